/*
 * Implements the menu item's copying, its range-checked access to children and controls, and the
 * insertion that keeps the children sorted by Orden.
 */
#include "framework/core/zvoformmenuitem.h"

#include "base/core/zvoexception.h"

void TZvoFormMenuItem::Assign(const TZvoFormMenuItem &s)
{
    Codigo = s.Codigo;
    Tipo = s.Tipo;
    PerteneceA = s.PerteneceA;
    Raiz = s.Raiz;
    Orden = s.Orden;
    Etiqueta = s.Etiqueta;
    // A source without a shortcut leaves this item's ShortCut and AtajoDeComponente as they were.
    if (s.TieneAtajo()) {
        ShortCut = s.ShortCut;
        AtajoDeComponente = s.AtajoDeComponente;
    }
    IdComando = s.IdComando;
    Comando = s.Comando;
    EsFijo = s.EsFijo;
    Visible = s.Visible;
    controles_ = s.controles_;
}

TZvoFormMenuItem *TZvoFormMenuItem::GetHijos(int index) const
{
    if (index < 0 || index >= HijosCount())
        throw EZvoError("GetHijos index fuera del rango (" + std::to_string(index) + ")");
    return hijos_[size_t(index)];
}

QObject *TZvoFormMenuItem::GetControls(int index) const
{
    if (index < 0 || index >= ControlsCount())
        throw EZvoError("GetControls index fuera del rango (" + std::to_string(index) + ")");
    return controles_[size_t(index)].data();
}

void TZvoFormMenuItem::AddHijo(TZvoFormMenuItem *item)
{
    auto it = hijos_.begin();
    // Every child whose Orden is not greater is passed, so ties keep their arrival order: with
    // orders 1, 2, 2, a new 2 goes fourth.
    while (it != hijos_.end() && (*it)->Orden <= item->Orden)
        ++it;
    hijos_.insert(it, item);
}
