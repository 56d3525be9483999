#pragma once
#include "framework/dialogs/abrirbd.h"
#include "framework/forms/formbase.h"

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The login dialog: connection, user, group and password, with the reason it is shown.
class TDlgAbrirBD : public TFormBase {
    Q_OBJECT
public:
    explicit TDlgAbrirBD(QWidget *owner = nullptr);

    void SetCredenciales(const TCredencialesBD &c);
    TCredencialesBD Credenciales() const;
    // Bits of abrirbd.h (abConexion...): those fields cannot be changed.
    void SetSoloLectura(int soloLectura);
    void AgregarMensaje(const std::string &linea);
    // The field that gets the focus when the dialog shows: the first empty one of connection,
    // user and password that can be edited, else the first of them that can; never the group.
    QLineEdit *PrimerCampo() const;

    QLineEdit *Edit(int i) const { return edits_[i]; }
    QPlainTextEdit *MemoMsg() const { return memoMsg_; }
    QPushButton *BtnAceptar() const { return btnAceptar_; }
    QPushButton *BtnCancelar() const { return btnCancelar_; }

    // The dialog of AbrirBD's loop: shows it modally; false on Cancel.
    static bool Ejecutar(TCredencialesBD &credenciales, const std::string &mensaje, int soloLectura);

protected:
    void showEvent(QShowEvent *e) override;
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;

private:
    QLineEdit *edits_[4] = {};
    QPlainTextEdit *memoMsg_ = nullptr;
    QPushButton *btnAceptar_ = nullptr, *btnCancelar_ = nullptr;
};

// Makes TDlgAbrirBD the dialog of AbrirBD's login loop.
void InstalarDialogoLogin();
