#pragma once
#include "framework/dialogs/dlgoutput.h"

#include <functional>
#include <string>

class TZvoBitBtn;
class TZvoAppOpt;

// Shown after a dataset was exported: how many records went where, with buttons to open the
// file in the spreadsheet program and to move it to another folder.
class TDlgExportResultado : public TDlgOutput {
    Q_OBJECT
public:
    explicit TDlgExportResultado(QWidget *owner = nullptr);

    // The full path of the exported file, set by the creator.
    std::string FicheroExportado;
    // The program's options (CARPETA.AccesoExcel, CARPETA.Export); the main data module's
    // when not set.
    TZvoAppOpt *Opciones = nullptr;
    void SetMensaje(const std::string &texto);
    std::string Mensaje() const;

    // Closes the dialog once the current event is done.
    virtual void CerrarDiferido();

    // The folder chooser of "Cambiar carpeta"; empty when the user cancels. Tests replace it.
    static std::function<std::string(QWidget *parent, const std::string &inicial)> PedirCarpeta;

    TZvoBitBtn *BtnEnviar = nullptr;
    TZvoBitBtn *BtnAbrir = nullptr;
    TZvoBitBtn *BtnCambiar = nullptr;

public slots:
    void BtnEnviarClick() {}
    // Opens the file with CARPETA.AccesoExcel, or with the desktop's opener (xdg-open) when
    // none is set.
    void BtnAbrirClick();
    // Moves the file to a folder the user chooses. A file of that name there is replaced only
    // when the user agrees; a move that fails leaves both files as they were.
    void BtnCambiarClick();

private:
    TZvoAppOpt *Opts() const;
};
