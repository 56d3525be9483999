#pragma once
#include "database/dataset/zvodatetimefield.h"

// The application's date field.
class TZvoDateField : public TZvoDateTimeField {
    Q_OBJECT
public:
    TZvoDateField() : TZvoDateTimeField(ftDate) {}
};
