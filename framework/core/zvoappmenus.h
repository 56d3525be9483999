#pragma once
#include "base/core/zvostringlist.h"
#include "framework/core/zvocomando.h"
#include "framework/core/zvoformmenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QObject;
class QWidget;
class TZvoDB;

// Everything of one company's menus: its stored commands by identifier, the menu definitions
// of each form code, the merged definitions built once per form name, and the classes
// registered for form codes. Commands given this owner resolve their ID_COMANDO here.
class TZvoAppMenus {
public:
    TZvoAppMenus() = default;
    TZvoAppMenus(const TZvoAppMenus &) = delete;
    TZvoAppMenus &operator=(const TZvoAppMenus &) = delete;
    virtual ~TZvoAppMenus();

    // Reads the commands of the connection's application and the menu definitions.
    void Cargar(TZvoDB &session);

    // Takes ownership; the command's IdComando is its identifier.
    TZvoComando *AddComando(std::unique_ptr<TZvoComando> comando);
    virtual TZvoComando *GetComando(int32_t id) const;
    int ComandosCount() const { return int(comandos_.size()); }
    virtual TZvoFormMenu *GetFormMenu(const std::string &codigo) const;
    TZvoFormMenu *AddFormMenu(const std::string &codigo);
    virtual TZvoFormMenu *GetMenuMezclado(const std::string &formName) const;
    // Form code = class name.
    TStringList &FormClasses() { return formClasses_; }

    // Merges the definitions that apply to the form (its name, then its classes), binds
    // them to its menus and buttons and adds the menu items of commands; null when none.
    TZvoFormMenu *CrearMenus(QWidget *form);
    static std::string RutaClases(const QWidget *form);
    TZvoFormMenu *MezclarMenus(const std::string &ruta);
    // The click of a menu item made here.
    virtual void ItemClick(QObject *sender);

    std::function<void(QObject *sender, const std::string &comando)> OnEjecutarComando;
    bool AplicarAtajos = false;

private:
    void AplicarItem(TZvoFormMenuItem &item, QObject *control);
    void AgregarMenuItem(QWidget *form, QObject *padre, TZvoFormMenuItem &item);

    std::vector<std::unique_ptr<TZvoComando>> comandos_;
    std::vector<std::pair<std::string, std::unique_ptr<TZvoFormMenu>>> formMenus_;
    std::vector<std::pair<std::string, std::unique_ptr<TZvoFormMenu>>> menusMezclados_;
    TStringList formClasses_;
};
