/*
 * These tests check the order in which a form resolves a key. The form's FiltroTeclas comes first,
 * then the shortcut of the database menus reached through MenusDB, then the main module's actions,
 * and last the focused control. The fixture gives a TDMPrincipal named actions that record their
 * name in ejecutadas and set TeclaUsada. The form has two edits, a grid, a button that
 * TMenusPrueba binds to F5, and its own F5 QAction whose DisparosPropios count must stay at zero.
 * Keys are sent either by QTest clicks or by calling FormKeyDown. FormKeyDown returns the key when
 * it is left to the control and 0 when it was taken.
 */
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The database menus of the test form: F5 is bound to its button.
class TMenusPrueba : public IZvoMenuAtajos {
public:
    // Only F5 asked for as a component shortcut, while Activo is set, yields the button. Every
    // other case returns null, meaning no menu binds the key.
    QObject *GetControlPorAtajo(QKeyCombination atajo, bool atajoDeComponente) override
    {
        return Activo && atajoDeComponente && atajo == QKeyCombination(Qt::Key_F5) ? Boton : nullptr;
    }
    bool Activo = true;
    QObject *Boton = nullptr;
};

class TFormTeclas : public TFormBase {
public:
    explicit TFormTeclas(QWidget *owner) : TFormBase(owner)
    {
        auto *lay = new QVBoxLayout(this);
        Edit1 = new QLineEdit(QStringLiteral("abc"), this);
        Edit2 = new QLineEdit(this);
        Grid = new QTableView(this);
        Boton = new QPushButton(QStringLiteral("Menú"), this);
        for (QWidget *w : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Grid),
                           static_cast<QWidget *>(Boton)})
            lay->addWidget(w);
        // ClicsBoton shows whether the key reached the menu step, since the button is what the
        // menu gives for F5.
        connect(Boton, &QPushButton::clicked, this, [this] { ++ClicsBoton; });
        // A shortcut the form itself carries, as a merged menu item would: it must not fire
        // on its own ahead of the dispatch.
        auto *propia = new QAction(this);
        propia->setShortcut(QKeySequence(Qt::Key_F5));
        addAction(propia);
        connect(propia, &QAction::triggered, this, [this] { ++DisparosPropios; });
        Menus.Boton = Boton;
    }
    QLineEdit *Edit1, *Edit2;
    QTableView *Grid;
    QPushButton *Boton;
    TMenusPrueba Menus;
    bool FiltroConsume = false;
    int ClicsBoton = 0, DisparosPropios = 0;

protected:
    // The base filter runs first. When FiltroConsume is set, F5 is then taken outright: no
    // processing, no menus, and the key is consumed.
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override
    {
        TFormBase::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
        if (FiltroConsume && key == Qt::Key_F5) {
            procesar = procesarMenus = false;
            consumir = true;
        }
    }
};

class KeyDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are the actions the fixed keys lead to. Each one records its name and sets
        // TeclaUsada, so the dispatch counts the key as used.
        for (const char *n : {"DBOjear", "DBEscape", "NavIzquierda", "NavDerecha", "NavArriba", "NavAbajo"}) {
            QAction *a = dm.AgregarAccion(n);
            QObject::connect(a, &QAction::triggered, &dm, [this, n] {
                ejecutadas.push_back(n);
                dm.TeclaUsada = true;
            });
        }
        // AccionF5 is the only action with a shortcut. Whether it takes the key depends on
        // accionTomaTecla.
        QAction *f5 = dm.AgregarAccion("AccionF5", QKeySequence(Qt::Key_F5));
        QObject::connect(f5, &QAction::triggered, &dm, [this] {
            ejecutadas.push_back("AccionF5");
            dm.TeclaUsada = accionTomaTecla;
        });
        form = TZvoFormBase::Crear<TFormTeclas>(nullptr);
        form->SetDMPrincipal(&dm);
        form->MenusDB = &form->Menus;  // what building the database menus gives it
        form->show();
        form->activateWindow();
        // The window must be active for QTest key clicks to reach the focused edit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override { delete form; }
    TDMPrincipal dm;
    TFormTeclas *form = nullptr;
    std::vector<std::string> ejecutadas;
    bool accionTomaTecla = true;
};

}  // namespace

// The same F5 goes through three cases, and each later step acts only when every earlier one
// declines. In every case the form's own F5 QAction stays silent.
TEST_F(KeyDispatchTest, FilterThenMenuShortcutThenActionForTheSameKey)
{
    form->Edit1->setFocus();
    struct Caso {
        bool filtroConsume, menu;
        int clics;
        std::vector<std::string> acciones;
    } casos[] = {
        {true, true, 0, {}},            // the form's filter wins
        {false, true, 1, {}},           // then its database menu
        {false, false, 0, {"AccionF5"}}, // then the main module's action
    };
    for (const Caso &c : casos) {
        form->FiltroConsume = c.filtroConsume;
        form->Menus.Activo = c.menu;
        form->ClicsBoton = 0;
        ejecutadas.clear();
        QTest::keyClick(form->Edit1, Qt::Key_F5);
        EXPECT_EQ(form->ClicsBoton, c.clics);
        EXPECT_EQ(ejecutadas, c.acciones);
        EXPECT_EQ(form->DisparosPropios, 0);
    }
}

TEST_F(KeyDispatchTest, AnActionThatDoesNotTakeTheKeyLeavesItToTheControl)
{
    form->Menus.Activo = false;
    accionTomaTecla = false;
    form->Edit1->setFocus();
    // The action runs but leaves TeclaUsada false, so FormKeyDown hands F5 back for the edit.
    EXPECT_EQ(form->FormKeyDown(Qt::Key_F5, Qt::NoModifier), Qt::Key_F5);
    EXPECT_EQ(ejecutadas, std::vector<std::string>{"AccionF5"});
}

TEST_F(KeyDispatchTest, FixedKeysFollowTheFocusedControl)
{
    // Ctrl+Enter looks up in an edit but stays with a grid.
    form->Edit1->setFocus();
    // Ctrl+Enter in an edit is taken (0) and runs DBOjear. In the grid it comes back untouched and
    // runs nothing, so DBOjear is recorded only once.
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Return, Qt::ControlModifier), 0);
    form->Grid->setFocus();
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Return, Qt::ControlModifier), Qt::Key_Return);
    EXPECT_EQ(ejecutadas, std::vector<std::string>{"DBOjear"});
    // Enter moves on from an edit, not from a button.
    form->Edit1->setFocus();
    // Enter in an edit moves the focus to the next edit. On a button, FormKeyDown returns it
    // untaken.
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
    form->Boton->setFocus();
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Return, Qt::NoModifier), Qt::Key_Return);
    // Whole text selected: Right stays in the edit, Left goes to the action.
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    ejecutadas.clear();
    // With all the text selected, Right stays with the edit, Left runs NavIzquierda, and Escape
    // runs DBEscape.
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Right, Qt::NoModifier), Qt::Key_Right);
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Left, Qt::NoModifier), 0);
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Escape, Qt::NoModifier), 0);
    EXPECT_EQ(ejecutadas, (std::vector<std::string>{"NavIzquierda", "DBEscape"}));
}

TEST_F(KeyDispatchTest, AFormWithItsOwnMenuBarSkipsTheActionsButKeepsTheFixedKeys)
{
    // A QMenuBar child makes the form skip the main module's actions, so F5 is returned. Escape, a
    // fixed key, still runs DBEscape.
    new QMenuBar(form);
    form->Menus.Activo = false;
    form->Edit1->setFocus();
    EXPECT_EQ(form->FormKeyDown(Qt::Key_F5, Qt::NoModifier), Qt::Key_F5);
    EXPECT_EQ(form->FormKeyDown(Qt::Key_Escape, Qt::NoModifier), 0);
    EXPECT_EQ(ejecutadas, std::vector<std::string>{"DBEscape"});
}
