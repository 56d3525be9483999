#pragma once
#include <QKeyCombination>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class TZvoAppMenus;
class TZvoComando;

// One menu definition of the database: an item of a form's menus or buttons, with its
// caption, order, shortcut and stored command, linked to its parent by Resolver.
class TZvoFormMenuItem {
public:
    TZvoFormMenuItem() = default;
    TZvoFormMenuItem(const TZvoFormMenuItem &) = delete;
    TZvoFormMenuItem &operator=(const TZvoFormMenuItem &) = delete;
    virtual ~TZvoFormMenuItem() = default;

    // Copies the definition and its controls, not its children.
    virtual void Assign(const TZvoFormMenuItem &source);
    TZvoFormMenuItem *GetHijos(int index) const;  // raises outside the range
    int HijosCount() const { return int(hijos_.size()); }
    QObject *GetControls(int index) const;  // raises outside the range
    int ControlsCount() const { return int(controles_.size()); }
    // Before the first child of a greater Orden: equal orders keep their arrival.
    void AddHijo(TZvoFormMenuItem *item);
    void AddControl(QObject *control) { controles_.emplace_back(control); }
    void ClearControls() { controles_.clear(); }
    void ClearHijos() { hijos_.clear(); }

    TZvoAppMenus *AppMenus = nullptr;
    std::string Codigo, Tipo, PerteneceA, Raiz;
    int16_t Orden = 0;
    std::string Etiqueta;
    // None: Qt's default combination is Key_unknown, which would count as a shortcut.
    QKeyCombination ShortCut = QKeyCombination::fromCombined(0);
    bool AtajoDeComponente = true;
    int32_t IdComando = -1;
    TZvoComando *Comando = nullptr;
    bool EsFijo = false;
    bool Visible = false;

    bool TieneAtajo() const { return ShortCut.toCombined() != 0 && ShortCut.key() != Qt::Key_unknown; }

private:
    std::vector<TZvoFormMenuItem *> hijos_;
    std::vector<QPointer<QObject>> controles_;
};
