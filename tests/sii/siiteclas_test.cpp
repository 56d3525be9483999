/*
 * Tests how shortcut codes, built from modifier flags and a key number, become Qt key combinations
 * through DeAtajo, and which key presses EsInterrupcion treats as an interrupt. The last test runs
 * TSiiTeclasInterrupcion on a real window. The filter asks its first callback whether a submission
 * is active and reports each interrupt through its second callback. It counts only interrupt keys,
 * only while active, and keeps them from the window.
 */
#include "sii/siiteclas.h"
#include "sii/siiteclasinterrupcion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using namespace SiiTeclas;

TEST(SiiTeclas, AtajosDeLaClaseLibComoTeclasDeQt)
{
    struct Caso {
        int atajo;
        QKeyCombination esperado;
    };
    // Each case pairs a code with the Qt combination DeAtajo must return, for example kEnviar with
    // Ctrl+F11.
    const Caso casos[] = {
        {kCalcular, QKeyCombination(Qt::Key_F10)},
        {kConfirmar, QKeyCombination(Qt::Key_F11)},
        {kEnviar, QKeyCombination(Qt::ControlModifier, Qt::Key_F11)},
        {kMarcarRegistro, QKeyCombination(Qt::ControlModifier, Qt::Key_F10)},
        // 99 is the keypad's 3, not the letter c (67).
        {scCtrl | 99, QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_3)},
        {scCtrl | 67, QKeyCombination(Qt::ControlModifier, Qt::Key_C)},
        {scCtrl | 51, QKeyCombination(Qt::ControlModifier, Qt::Key_3)},
        {scShift | scAlt | 27, QKeyCombination(Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Escape)},
        {34, QKeyCombination(Qt::Key_PageDown)},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(DeAtajo(c.atajo), c.esperado) << c.atajo;
}

TEST(SiiTeclas, SoloEscapeYCtrlTecladoNumerico3Interrumpen)
{
    struct Caso {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool interrumpe;
    };
    const Caso casos[] = {
        {Qt::Key_Escape, Qt::NoModifier, true},
        {Qt::Key_Escape, Qt::ShiftModifier, true},
        {Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_3, Qt::ControlModifier, false},  // the 3 of the main keys
        {Qt::Key_C, Qt::ControlModifier, false},
        {Qt::Key_3, Qt::KeypadModifier, false},
        {Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, false},
        {Qt::Key_PageDown, Qt::ControlModifier | Qt::KeypadModifier, false},  // keypad 3 without Num Lock
    };
    // The events are built directly, with no widget, so only EsInterrupcion's test of key and
    // modifiers is exercised.
    for (const Caso &c : casos) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(EsInterrupcion(e), c.interrumpe) << c.key << " " << c.mods.toInt();
    }
}

// While a submission runs every window is disabled; the interrupt keys still reach the
// filter, through the window system as a user's key would come.
TEST(SiiTeclas, LaInterrupcionLlegaConLaVentanaDeshabilitada)
{
    // A real window is shown and exposed so that keyClick on its window handle goes through the
    // window system.
    QWidget ventana;
    auto *lay = new QVBoxLayout(&ventana);
    auto *edit = new QLineEdit(&ventana);
    lay->addWidget(edit);
    ventana.resize(200, 80);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    ventana.activateWindow();
    edit->setFocus();

    bool activo = false;
    int interrupciones = 0;
    // The filter reads the local flag and counter through the lambdas, so the test switches it on
    // by setting activo.
    TSiiTeclasInterrupcion filtro([&] { return activo; }, [&] { ++interrupciones; });

    // Not sending: the keys pass to the window as always.
    QTest::keyClick(ventana.windowHandle(), Qt::Key_X);
    // While activo is false, Escape is not counted and X reaches the edit.
    QTest::keyClick(ventana.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(interrupciones, 0);
    EXPECT_EQ(edit->text(), "x");

    activo = true;
    // The window is disabled as during a submission, yet the filter still sees the keys.
    ventana.setEnabled(false);
    QTest::keyClick(ventana.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(ventana.windowHandle(), Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(ventana.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(ventana.windowHandle(), Qt::Key_3, Qt::ControlModifier);
    // Only Escape and Ctrl with keypad 3 count; Ctrl+C and Ctrl with the main 3 do not.
    EXPECT_EQ(interrupciones, 2);
    ventana.setEnabled(true);
    edit->setFocus();
    // Claimed keys never reach the window: the edit got nothing while sending.
    QTest::keyClick(ventana.windowHandle(), Qt::Key_Escape);
    // The window is enabled again but activo is still true, so this Escape is the third interrupt.
    EXPECT_EQ(interrupciones, 3);
    EXPECT_EQ(edit->text(), "x");
}

}  // namespace
