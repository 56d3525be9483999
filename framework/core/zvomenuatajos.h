#pragma once
#include <QKeyCombination>

class QObject;

// What the key dispatch asks of a form's database menus: the first visible component bound
// to a menu entry with that shortcut and that AtajoDeComponente value, or null.
class IZvoMenuAtajos {
public:
    virtual ~IZvoMenuAtajos() = default;
    virtual QObject *GetControlPorAtajo(QKeyCombination atajo, bool atajoDeComponente) = 0;
};
