#pragma once
#include "framework/forms/formbase.h"

#include <functional>

class QFrame;
class TZvoBitBtn;

// The base of the framework's dialogs: a fixed frame of panels (top, bottom with the buttons,
// left, right and the centre) and the Aceptar/Cancelar pair driven by the keyboard: Esc
// cancels, Enter accepts (or clicks the button it is on). Every dialog is made with
// Crear<T>, run with ShowModal and freed by whoever ran it (EjecutarDialogo frees it once).
class TDlgBase : public TFormBase {
    Q_OBJECT
public:
    explicit TDlgBase(QWidget *owner = nullptr);
    ~TDlgBase() override;

    QFrame *PanelBase = nullptr;
    QFrame *PanelTop = nullptr;
    QFrame *PanelBottom = nullptr;
    QFrame *PanelLeft = nullptr;
    QFrame *PanelRight = nullptr;
    QFrame *PanelCenter = nullptr;
    TZvoBitBtn *BtnCancelar = nullptr;
    TZvoBitBtn *BtnAceptar = nullptr;

    // Centres the dialog on its owner's window, or on the screen without one.
    void Centrar();
    // Lays the panels out now, before the window is shown (Qt waits for the first show), so
    // that the sizes of the panels are known to whoever fills them.
    void AplicarDisposicion();

public slots:
    void BtnCancelarClick();
    void BtnAceptarClick();

protected:
    // A button of the bottom panel: bold 10 pt, at least 89 x 31, no tab stop.
    static TZvoBitBtn *CrearBoton(QWidget *padre, const char *nombre, const char *caption);
    // Accepts once the key that asked for it has been handled (the dialog may close meanwhile).
    void AceptarDespues();
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;
};

// Runs a dialog modally and frees it exactly once, whether it was closed (its close action
// frees it) or only hidden, and also when `antes`, showing or `despues` raises. `antes` fills
// the dialog before it is shown; `despues` reads it before it goes (not called when the
// dialog is gone already). Returns the modal result.
int EjecutarDialogo(TDlgBase *dialogo, const std::function<void(TDlgBase &, int)> &despues = {},
                    const std::function<void()> &antes = {});
