#pragma once
#include "framework/dialogs/abrirbd.h"
#include "framework/dialogs/dlginput.h"

#include <string>

class QLabel;
class QLineEdit;
class TZvoDBEdit;

// The login dialog: connection, user, group and password (fields of the input dialog's
// memory table, edited in data-aware edits), with the reason it is shown below them.
class TDlgAbrirBD : public TDlgInput {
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
    TZvoDBEdit *PrimerCampo() const;

    TZvoDBEdit *Edit(int i) const { return edits_[i]; }

    // The dialog of AbrirBD's loop: shows it modally; false on Cancel.
    static bool Ejecutar(TCredencialesBD &credenciales, const std::string &mensaje, int soloLectura);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;

private:
    TZvoDBEdit *edits_[4] = {};
    QWidget *campos_ = nullptr;
};

// Makes TDlgAbrirBD the dialog of AbrirBD's login loop.
void InstalarDialogoLogin();
