#pragma once
#include "framework/forms/formbase.h"

#include <functional>
#include <string>

class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class TField;

// The main window of ZovraSii: a small window whose menus and panels of labels open the
// register sheets and the code tables, list the companies when there are several, answer
// the data controls' lookup and record messages and show the About box.
class TFormPrincipalSii : public TFormBase {
    Q_OBJECT
public:
    explicit TFormPrincipalSii(QWidget *owner = nullptr);
    ~TFormPrincipalSii() override;

    void SetDataModule(QObject *dm) override;
    void CancelarForm() override {}  // Escape never closes the main window
    void MostrarTextoEstado(const std::string &texto) override;

    // Opens the form of the menu item the sender stands for (by name: the item's own, or
    // "BTN", "PM" or "LBL" followed by it, letter case ignored).
    void MenuClick(QObject *sender);
    void EmpresaClick(QObject *sender);
    // The About box's text.
    std::string TextoAcercaDe();
    void AcercaDe();
    void ListaDeVentanas();
    // Opens the register sheet a field leads to (its lookup table SII_HOJA_CAB); the command
    // built is handed back in Comando, also when nothing is opened.
    void AbrirFicha(QWidget *form, TField *campo, std::string *comando = nullptr);

    QMenuBar *MainMenu() const { return mainMenu_; }
    QMenu *PopupMenuConf() const { return popupMenuConf_; }
    QStatusBar *StatusBar() const { return statusBar_; }
    static bool EsSenderDeItem(const QString &senderName, const QString &itemName);

protected:
    void DespuesDeCrear() override;
    void DMPrincipalListo() override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void DoClose(TCloseAction &action) override;

private:
    void CrearMenus();
    void CrearPaneles();
    QAction *Item(QMenu *menu, const char *name, const QString &caption, bool conClick = true);
    QLabel *Etiqueta(QWidget *panel, const char *name, const QString &caption);
    void PonerTituloPrincipal();
    void ActualizarHabilitados();

    QMenuBar *mainMenu_ = nullptr;
    QMenu *archivo_ = nullptr;
    QMenu *popupMenuConf_ = nullptr;
    QAction *archivoN2_ = nullptr;
    QStatusBar *statusBar_ = nullptr;
};
