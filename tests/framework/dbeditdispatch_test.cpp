/*
 * Checks how a form's key dispatch treats keys while a data-aware single-line edit or memo has
 * focus. A small form binds both controls to a three-record in-memory table. The fixture registers
 * six named actions on a principal data module, and each action logs its name and sets TeclaUsada
 * when triggered. Tests call FormKeyDown directly to see which keys are kept from the actions,
 * then send real key clicks to see the control act on the record itself. SetUp shows and activates
 * the form before any key is sent.
 */
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A form with an edit on CODIGO and a memo on NOTA, both reached through Fuente on Tabla, which
// holds records A, B and C.
class TFormDatos : public TFormBase {
public:
    explicit TFormDatos(QWidget *owner) : TFormBase(owner)
    {
        resize(400, 200);
        Tabla.FieldDefs() = {{"CODIGO", ftString, 10}, {"NOTA", ftMemo}};
        Tabla.Open();
        for (const char *c : {"A", "B", "C"}) {
            Tabla.Append();
            Tabla.FieldByName("CODIGO").SetAsString(c);
            Tabla.Post();
        }
        // After the appends the cursor sits on C. First puts it back on A, so the edit starts
        // showing A and one PgDn later shows B.
        Tabla.First();
        Fuente.SetDataSet(&Tabla);
        Codigo = new TZvoDBEdit(this);
        Codigo->setGeometry(140, 10, 150, 24);
        Codigo->SetDataSource(&Fuente);
        Codigo->SetDataField("CODIGO");
        Nota = new TZvoDBMemo(this);
        Nota->setGeometry(140, 50, 200, 60);
        Nota->SetDataSource(&Fuente);
        Nota->SetDataField("NOTA");
    }
    // Tabla is declared before Fuente, so it already exists when the constructor hands its address
    // to Fuente.
    TZvoMemoryTable Tabla;
    TZvoDataSource Fuente;
    TZvoDBEdit *Codigo;
    TZvoDBMemo *Nota;
};

class DBEditDispatchTest : public ::testing::Test {
protected:
    // Each action slot appends its name to ejecutadas in trigger order and sets TeclaUsada, which
    // marks the key as consumed.
    void SetUp() override
    {
        for (const char *n : {"DBSiguiente", "DBAnterior", "NavCtrlPgDown", "DBEscape", "NavAbajo", "NavDerecha"}) {
            QAction *a = dm.AgregarAccion(n);
            // The lambda captures n, a pointer to a string literal, so the pointer stays valid for
            // the whole run.
            QObject::connect(a, &QAction::triggered, &dm, [this, n] {
                ejecutadas.push_back(n);
                dm.TeclaUsada = true;
            });
        }
        // Crear builds the form with no owner, and TearDown deletes it.
        form = TZvoFormBase::Crear<TFormDatos>(nullptr);
        form->SetDMPrincipal(&dm);
        form->show();
        form->activateWindow();
        // An ASSERT in SetUp ends SetUp, and the test body is skipped if the window never becomes
        // active. Without activation the later setFocus and key clicks would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override { delete form; }
    TDMPrincipal dm;
    TFormDatos *form = nullptr;
    std::vector<std::string> ejecutadas;
};

}  // namespace

// The data edit keeps its navigation and editing keys from the form's actions and handles
// them itself; the others still reach the actions.
TEST_F(DBEditDispatchTest, TheDataEditKeepsItsKeys)
{
    // The keys FormKeyDown keeps are those of the focused control, so Codigo must hold focus
    // before any case runs.
    form->Codigo->setFocus();
    QApplication::processEvents();
    struct Caso {
        int key;
        Qt::KeyboardModifiers mods;
        bool guardada;
    };
    // Five combinations are expected to be kept (guardada true): PgDn, Shift+Down, F2, Enter and
    // Ctrl+Shift+Del. Ctrl+PgDn and Esc are not kept and go on to the actions.
    for (const Caso &c : {Caso{Qt::Key_PageDown, Qt::NoModifier, true}, Caso{Qt::Key_Down, Qt::ShiftModifier, true},
                          Caso{Qt::Key_F2, Qt::NoModifier, true}, Caso{Qt::Key_Return, Qt::NoModifier, true},
                          Caso{Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier, true},
                          Caso{Qt::Key_PageDown, Qt::ControlModifier, false}, Caso{Qt::Key_Escape, Qt::NoModifier, false}}) {
        // Labels any failure with the key code of the case.
        SCOPED_TRACE(c.key);
        // guardada is reset for each case, so a true left by an earlier case cannot mask a false.
        bool guardada = false;
        form->FormKeyDown(c.key, c.mods, &guardada);
        EXPECT_EQ(guardada, c.guardada);
    }
    // Only the two unkept keys fire actions, in case order. None of the other four registered
    // actions, DBSiguiente among them, is triggered.
    EXPECT_EQ(ejecutadas, (std::vector<std::string>{"NavCtrlPgDown", "DBEscape"}));

    // Through the dispatcher: PgDn moves the record in the control, not through DBSiguiente.
    ejecutadas.clear();
    // A real PgDn moves Tabla from A to B inside the control, and the edit then shows B.
    QTest::keyClick(form->Codigo, Qt::Key_PageDown);
    EXPECT_EQ(form->Codigo->text(), QStringLiteral("B"));
    // Enter where the focus cannot move on posts, rather than becoming Tab.
    form->Nota->setFocusPolicy(Qt::NoFocus);
    // end(false) puts the cursor after the text without selecting it, so the typed 2 is appended
    // to B rather than replacing it.
    form->Codigo->end(false);
    QTest::keyClicks(form->Codigo, "2");
    // Typing into the bound edit puts the table into dsEdit.
    EXPECT_EQ(form->Tabla.State(), dsEdit);
    QTest::keyClick(form->Codigo, Qt::Key_Return);
    // Enter posts the record: the state is back to dsBrowse and the field holds B2.
    EXPECT_EQ(form->Tabla.State(), dsBrowse);
    EXPECT_EQ(form->Tabla.FieldByName("CODIGO").AsString(), "B2");
    EXPECT_TRUE(ejecutadas.empty());
}

// In the memo, F2 is kept from the actions, and a real PgDn moves the table to record B without
// firing any action.
TEST_F(DBEditDispatchTest, TheDataMemoKeepsItsKeys)
{
    form->Nota->setFocus();
    QApplication::processEvents();
    bool guardada = false;
    form->FormKeyDown(Qt::Key_F2, Qt::NoModifier, &guardada);
    EXPECT_TRUE(guardada);
    QTest::keyClick(form->Nota, Qt::Key_PageDown);
    EXPECT_EQ(form->Tabla.FieldByName("CODIGO").AsString(), "B");
    EXPECT_TRUE(ejecutadas.empty());
}
