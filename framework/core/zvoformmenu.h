#pragma once
#include "framework/core/zvoformmenuitem.h"
#include "framework/core/zvomenuatajos.h"

#include <memory>
#include <string>
#include <vector>

// The menu definitions of one form code, or the merged definitions of one form.
class TZvoFormMenu : public IZvoMenuAtajos {
public:
    explicit TZvoFormMenu(TZvoAppMenus *appMenus) : AppMenus(appMenus) {}
    TZvoFormMenu(const TZvoFormMenu &) = delete;
    TZvoFormMenu &operator=(const TZvoFormMenu &) = delete;
    ~TZvoFormMenu() override = default;

    int Count() const { return int(items_.size()); }
    TZvoFormMenuItem *Add();
    virtual TZvoFormMenuItem *GetItem(int index) const;
    virtual void SetItem(int index, const TZvoFormMenuItem &item);
    virtual TZvoFormMenuItem *GetItemPorCodigo(const std::string &codigo) const;
    virtual void SetItemPorCodigo(const std::string &codigo, const TZvoFormMenuItem &item);
    // Copies of the items, without links.
    virtual void Assign(const TZvoFormMenu &source);
    // Adds a copy of every item of Otro whose code this menu does not have.
    virtual void Mezclar(const TZvoFormMenu &otro);
    // Links every item to its parent and hides what leads nowhere. Raises on a loop.
    virtual void Resolver();

    QObject *GetControlPorAtajo(QKeyCombination atajo, bool atajoDeComponente) override;

    TZvoAppMenus *AppMenus;

private:
    bool Verificar(TZvoFormMenuItem *item, int depth);

    std::vector<std::unique_ptr<TZvoFormMenuItem>> items_;
    std::vector<TZvoFormMenuItem *> cacheAtajos_;
    bool cacheHecha_ = false;
};
