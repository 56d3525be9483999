/*
 * Translates between the class library's virtual-key codes and shortcut values and Qt's keys and
 * modifiers, in both directions. Digits, letters, keypad digits and function keys go by range
 * arithmetic, and the other keys through the shared kPares table. EsInterrupcion is built on
 * CodigoVK and Estado.
 */
#include "sii/siiteclas.h"

#include <QKeyEvent>

namespace SiiTeclas {

namespace {

// Virtual-key codes that are the same key in Qt, apart from letters, digits and keypad.
struct TPar {
    int vk;
    Qt::Key key;
};
constexpr TPar kPares[] = {
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},     {13, Qt::Key_Return}, {27, Qt::Key_Escape},  {32, Qt::Key_Space},
    {33, Qt::Key_PageUp},   {34, Qt::Key_PageDown}, {35, Qt::Key_End},  {36, Qt::Key_Home},    {37, Qt::Key_Left},
    {38, Qt::Key_Up},       {39, Qt::Key_Right},  {40, Qt::Key_Down},   {45, Qt::Key_Insert},  {46, Qt::Key_Delete},
};

}  // namespace

QKeyCombination DeAtajo(int atajo)
{
    // The low byte is the key code and the higher bits are the modifiers. For example, kEnviar =
    // scCtrl | VK_F11 = 0x4000 | 122 gives code 122 with Ctrl, that is Ctrl+F11.
    const int vk = atajo & 0xFF;
    Qt::KeyboardModifiers mods;
    if (atajo & scShift)
        mods |= Qt::ShiftModifier;
    if (atajo & scCtrl)
        mods |= Qt::ControlModifier;
    if (atajo & scAlt)
        mods |= Qt::AltModifier;
    Qt::Key key = Qt::Key_unknown;
    if (vk >= '0' && vk <= '9')
        key = static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    else if (vk >= 'A' && vk <= 'Z')
        key = static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        key = static_cast<Qt::Key>(Qt::Key_0 + (vk - VK_NUMPAD0));
        mods |= Qt::KeypadModifier;
    } else if (vk >= VK_F1 && vk <= VK_F1 + 23)
        key = static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    else
        for (const TPar &p : kPares)
            if (p.vk == vk)
                key = p.key;
    return QKeyCombination(mods, key);
}

int CodigoVK(const QKeyEvent &e) { return CodigoVK(e.key(), e.modifiers()); }

int CodigoVK(int key, Qt::KeyboardModifiers mods)
{
    const bool keypad = mods & Qt::KeypadModifier;
    // A digit is a keypad code only with the keypad modifier: a plain 3 gives '3', not VK_NUMPAD3.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    // Qt's Enter maps to 13 like Return, while DeAtajo(13) gives Return.
    if (key == Qt::Key_Enter)
        return 13;
    for (const TPar &p : kPares)
        if (p.key == key)
            return p.vk;
    return 0;
}

Qt::KeyboardModifiers Estado(Qt::KeyboardModifiers mods)
{
    // Keeps only Shift, Ctrl, Alt and Meta, so the keypad modifier cannot spoil a comparison with
    // Qt::ControlModifier.
    return mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool EsInterrupcion(int key, Qt::KeyboardModifiers mods)
{
    const int vk = CodigoVK(key, mods);
    // Ctrl must be the only modifier left, so Ctrl+Shift with keypad 3 is no interrupt.
    return vk == VK_ESCAPE || (vk == VK_NUMPAD3 && Estado(mods) == Qt::ControlModifier);
}

bool EsInterrupcion(const QKeyEvent &e) { return EsInterrupcion(e.key(), e.modifiers()); }

}  // namespace SiiTeclas
