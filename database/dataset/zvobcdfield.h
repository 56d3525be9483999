#pragma once
#include "platform/dataset/bcdfield.h"

// The decimal column as the application shows it: the class library's decimal field, with
// the decimal comma in what users see and type.
class TZvoBCDField : public TBCDField {
    Q_OBJECT
public:
    // As the float field: the comma in Text, DisplayText and SetText, "." in AsString.
    TZvoBCDField();
};
