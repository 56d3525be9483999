#pragma once
#include "framework/dialogs/dlginput.h"

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class TZvoInstalaciones;

// The installation chooser: one line per installation; a desktop launcher can be made that
// starts the program straight on the chosen one.
class TDlgSelEmpresa : public TDlgInput {
    Q_OBJECT
public:
    TDlgSelEmpresa(QWidget *owner, const std::string &prefijo);

    std::string PrefijoIcono;
    void Rellenar(const TZvoInstalaciones &instalaciones);
    // The key of the selected line; empty when none is selected.
    std::string ClaveSeleccionada() const;
    // Makes the desktop launcher of the selected installation and tells the user; raises when
    // no line is selected or the launcher has no name.
    void BtnCrearIconoClick();

    QListWidget *LBEmpresas() const { return lista_; }
    QPushButton *BtnCrearIcono() const { return btnCrearIcono_; }

    // The launcher's arguments: "-c" and the key, then the program's own arguments without
    // any "-c <key>" pair they held (it would come last and win).
    static std::vector<std::string> ArgumentosIcono(const std::string &clave,
                                                    const std::vector<std::string> &argumentosPrograma);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;

private:
    QListWidget *lista_ = nullptr;
    QLabel *imagen_ = nullptr;
    QPushButton *btnCrearIcono_ = nullptr;
    std::vector<std::pair<std::string, std::string>> entradas_;  // key, name
};

// Chooses one of the installations: with two or more the dialog asks (Cancel: empty key),
// with one its key, with none an empty key.
void SeleccionarEmpresa(const TZvoInstalaciones &instalaciones, const std::string &prefijo, std::string &clave);
