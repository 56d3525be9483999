/*
 * Keeps a form's menu items, owns them, and links them into trees. Resolver connects each item to
 * its parent and hides branches that lead nowhere. GetControlPorAtajo finds a visible control for
 * a shortcut through a cache. Assign, Mezclar and Resolver clear that cache so it is rebuilt.
 */
#include "framework/core/zvoformmenu.h"

#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "framework/forms/zovrautilswin.h"

#include <QWidget>

// Each new item shares this menu's AppMenus.
TZvoFormMenuItem *TZvoFormMenu::Add()
{
    items_.push_back(std::make_unique<TZvoFormMenuItem>());
    items_.back()->AppMenus = AppMenus;
    return items_.back().get();
}

TZvoFormMenuItem *TZvoFormMenu::GetItem(int index) const
{
    // An index outside 0..Count()-1 gives nullptr.
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

void TZvoFormMenu::SetItem(int index, const TZvoFormMenuItem &item)
{
    if (TZvoFormMenuItem *i = GetItem(index))
        i->Assign(item);
}

// The query is upper-cased but stored codes are compared as they are, so only upper-case stored
// codes match.
TZvoFormMenuItem *TZvoFormMenu::GetItemPorCodigo(const std::string &codigo) const
{
    const std::string c = UpperCase(codigo);
    for (const auto &i : items_)
        if (i->Codigo == c)
            return i.get();
    return nullptr;
}

// The given code must equal the item's code exactly. An existing item is overwritten; otherwise
// one is added.
void TZvoFormMenu::SetItemPorCodigo(const std::string &codigo, const TZvoFormMenuItem &item)
{
    if (codigo != item.Codigo)
        throw EZvoError("Error interno en SetItemByCode: No coincide el código dado (" + codigo +
                        ") con el código del elemento (" + item.Codigo + ")");
    TZvoFormMenuItem *i = GetItemPorCodigo(codigo);
    (i ? i : Add())->Assign(item);
}

void TZvoFormMenu::Assign(const TZvoFormMenu &source)
{
    items_.clear();
    cacheAtajos_.clear();
    cacheHecha_ = false;
    for (const auto &i : source.items_)
        Add()->Assign(*i);
}

// Items already present by code keep their own values.
void TZvoFormMenu::Mezclar(const TZvoFormMenu &otro)
{
    cacheAtajos_.clear();
    cacheHecha_ = false;
    for (const auto &i : otro.items_) {
        bool existe = false;
        for (const auto &mio : items_)
            if (mio->Codigo == i->Codigo) {
                existe = true;
                break;
            }
        if (!existe)
            Add()->Assign(*i);
    }
}

// Children are cleared first so a second call does not link them twice. A hidden parent hides its
// child.
void TZvoFormMenu::Resolver()
{
    cacheAtajos_.clear();
    cacheHecha_ = false;
    for (const auto &i : items_)
        i->ClearHijos();
    for (const auto &i : items_) {
        if (i->PerteneceA.empty())
            continue;
        for (const auto &p : items_)
            if (p->Codigo == i->PerteneceA) {
                p->AddHijo(i.get());
                if (!p->Visible)
                    i->Visible = false;
                break;
            }
    }
    for (const auto &i : items_)
        if (i->PerteneceA.empty())
            Verificar(i.get(), 0);
}

// Chains deeper than 21 levels also throw, not only loops.
bool TZvoFormMenu::Verificar(TZvoFormMenuItem *item, int depth)
{
    if (depth > 20)
        throw EZvoError("Posiblemente hay un búcle en la definición de los menús");
    if (!item->Visible)
        return false;
    bool alguno = false;
    for (int k = 0; k < item->HijosCount(); ++k)
        if (Verificar(item->GetHijos(k), depth + 1))
            alguno = true;
    // An item that is not fixed, has no command and has no visible child is hidden.
    if (!alguno && !item->EsFijo && !item->Comando)
        item->Visible = false;
    return item->Visible;
}

QObject *TZvoFormMenu::GetControlPorAtajo(QKeyCombination atajo, bool atajoDeComponente)
{
    if (!cacheHecha_) {
        for (const auto &i : items_)
            if (i->TieneAtajo() && i->ControlsCount() > 0)
                cacheAtajos_.push_back(i.get());
        cacheHecha_ = true;
    }
    QObject *r = nullptr;
    // The outer loop keeps going, so when several items match, the last one with a visible control
    // wins.
    for (TZvoFormMenuItem *i : cacheAtajos_) {
        if (i->ShortCut != atajo || i->AtajoDeComponente != atajoDeComponente)
            continue;
        for (int k = 0; k < i->ControlsCount(); ++k) {
            QObject *c = i->GetControls(k);
            auto *w = qobject_cast<QWidget *>(c);
            // A menu item counts as visible when it is set visible.
            const bool visible = w ? EsVisible(w) : (c && c->property("visible").toBool());
            if (visible) {
                r = c;
                break;
            }
        }
    }
    return r;
}
