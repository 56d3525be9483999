#pragma once
#include "framework/dialogs/dlgbase.h"

class QLabel;

// A frame for dialogs that show a result in large type (the export result): a picture and a
// centred label over the centre panel.
class TDlgOutput : public TDlgBase {
    Q_OBJECT
public:
    explicit TDlgOutput(QWidget *owner = nullptr);

    QLabel *Imagen = nullptr;
    QLabel *LblMsg = nullptr;
};
