#pragma once
#include <QKeyCombination>

class QKeyEvent;

// The register-sheet window's keys as the class library numbers them (virtual-key codes and
// shortcut values), and their Qt counterparts. The numeric keypad's digits are keys of their
// own there (VK_NUMPAD0..9, 96..105): in Qt a digit with the keypad modifier.
namespace SiiTeclas {

enum : int {
    VK_ESCAPE = 27,
    VK_NUMPAD0 = 96,
    VK_NUMPAD3 = 99,
    VK_NUMPAD9 = 105,
    VK_F1 = 112,
    VK_F10 = 121,
    VK_F11 = 122,
    VK_F12 = 123,
    // Modifier bits of a shortcut value.
    scShift = 0x2000,
    scCtrl = 0x4000,
    scAlt = 0x8000,
};

// The Qt key combination of a shortcut value (virtual-key code | scShift | scCtrl | scAlt);
// a keypad digit carries Qt::KeypadModifier. An unknown code gives Qt::Key_unknown.
QKeyCombination DeAtajo(int atajo);
// The virtual-key code of a key event (0 when it has none here), and its modifiers without
// the keypad one, as the class library's shift state.
int CodigoVK(int key, Qt::KeyboardModifiers mods);
int CodigoVK(const QKeyEvent &e);
Qt::KeyboardModifiers Estado(Qt::KeyboardModifiers mods);

// The window's shortcuts.
constexpr int kCalcular = VK_F10;
constexpr int kConfirmar = VK_F11;
constexpr int kEnviar = scCtrl | VK_F11;
constexpr int kMarcarRegistro = scCtrl | VK_F10;

// The keys that interrupt a submission or a query: Escape, or key code 99 (keypad 3) with
// Ctrl as the only modifier.
bool EsInterrupcion(int key, Qt::KeyboardModifiers mods);
bool EsInterrupcion(const QKeyEvent &e);

}  // namespace SiiTeclas
