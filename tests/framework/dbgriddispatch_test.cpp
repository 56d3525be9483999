/*
 * Checks that, inside a form, the in-cell editor of a data grid keeps the grid's navigation keys
 * from the form's actions. A form holds a grid over a four-record in-memory table, plus a plain
 * line edit below it that gives the focus somewhere else to go. The test registers three logging
 * actions and focuses the grid so its editor opens. It then checks FormKeyDown and real key
 * clicks.
 */
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records C0 to C3 with N equal to 0 to 3. First leaves the cursor on the first record.
class TFormRejilla : public TFormBase {
public:
    explicit TFormRejilla(QWidget *owner) : TFormBase(owner)
    {
        resize(500, 300);
        Tabla.FieldDefs() = {{"CODIGO", ftString, 10}, {"N", ftInteger}};
        Tabla.Open();
        for (int i = 0; i < 4; ++i) {
            Tabla.Append();
            Tabla.FieldByName("CODIGO").SetAsString("C" + std::to_string(i));
            Tabla.FieldByName("N").SetAsInteger(i);
            Tabla.Post();
        }
        Tabla.First();
        Fuente.SetDataSet(&Tabla);
        Rejilla = new TZvoDBGrid(this);
        Rejilla->setGeometry(10, 10, 400, 200);
        Rejilla->SetDataSource(&Fuente);
        // Abajo is a second focusable control, so a Tab or a spatial move out of the grid would
        // have a real target.
        Abajo = new QLineEdit(this);
        Abajo->setGeometry(10, 230, 200, 24);
    }
    TZvoMemoryTable Tabla;
    TZvoDataSource Fuente;
    TZvoDBGrid *Rejilla;
    QLineEdit *Abajo;
};

}  // namespace

// In a form, the cell editor keeps the keys its grid keeps: Enter and the arrows move between
// cells and records instead of becoming Tab or the form's spatial moves.
TEST(DBGridDispatchTest, TheCellEditorKeepsTheGridsKeysInAForm)
{
    TDMPrincipal dm;
    std::vector<std::string> ejecutadas;
    for (const char *n : {"NavAbajo", "NavArriba", "DBSiguiente"}) {
        QAction *a = dm.AgregarAccion(n);
        // dm and ejecutadas are captured by reference. Both outlive the form, which is deleted
        // before the test returns.
        QObject::connect(a, &QAction::triggered, &dm, [&dm, &ejecutadas, n] {
            ejecutadas.push_back(n);
            dm.TeclaUsada = true;
        });
    }
    auto *form = TZvoFormBase::Crear<TFormRejilla>(nullptr);
    form->SetDMPrincipal(&dm);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Focusing the grid opens its editor, which takes the focus. The asserts check that the
    // focused widget is that editor inside the grid.
    form->Rejilla->setFocus();
    QApplication::processEvents();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(form->Rejilla->EditorAbierto(), nullptr);
    ASSERT_TRUE(form->Rejilla->isAncestorOf(editor));
    bool guardada = false;
    // Down from the editor is expected to be kept (guardada true) rather than passed to NavAbajo.
    form->FormKeyDown(Qt::Key_Down, Qt::NoModifier, &guardada);
    EXPECT_TRUE(guardada);

    // One real Down moves the table from the first record to the second, so RecNo goes from 1 to
    // 2.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(form->Tabla.RecNo(), 2);
    // The key goes to whatever holds focus now rather than the saved editor pointer. Enter moves
    // to column 1 of model row 1, the same record as RecNo 2, instead of acting as Tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form->Rejilla->currentIndex(), form->Rejilla->model()->index(1, 1));
    // The focus stays inside the grid after Enter.
    EXPECT_TRUE(form->Rejilla->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(ejecutadas.empty());
    delete form;
}
