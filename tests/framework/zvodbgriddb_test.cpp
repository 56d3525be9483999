/*
 * Tests the grid on the application's editable IB dataset over a real company database. The suite
 * creates the database once with a three-row CLIENTES table. Each test opens a dataset with select
 * and update SQL on the database's transaction, binds it to the grid and shows the grid. TearDown
 * unbinds everything and rolls back any transaction still open. The tests check filtering through
 * the select, posting and committing an edited cell, and how Ctrl+End behaves on a dataset marked
 * as a large table.
 */
#include "framework/controls/zvodbgrid.h"

#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dbtesthelpers.h"
#include "database/dictionary/dictionaryreader.h"
#include "mensajesdeprueba.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// In ID order Ana, Benito and Carmen are grid rows 0, 1 and 2. Column 1 is NOMBRE and column 2 is
// IMPORTE.
const char *kClientes = R"SQL(
CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30), IMPORTE DOUBLE PRECISION);
INSERT INTO CLIENTES VALUES (1, 'Ana', 1.5);
INSERT INTO CLIENTES VALUES (2, 'Benito', 2);
INSERT INTO CLIENTES VALUES (3, 'Carmen', 3);
)SQL";

// The application's editable dataset on a small company database, shown in a grid.
class ZvoDBGridDBTest : public ::testing::Test {
protected:
    // The database is built once for the whole suite and kept in a raw static pointer.
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() { db = CompanyDBWith(kClientes).release(); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        SetDicAppCode("SII");
        d = std::make_unique<TZvoIBDataSet>();
        d->setObjectName("qClientes");
        d->SetTransaction(db->Transaction());
        d->SetSelectSQL("select * from CLIENTES order by ID");
        // :OLD_ID binds the record's ID as it was read, so the update finds the row even though ID
        // is part of the select.
        d->SetModifySQL("update CLIENTES set NOMBRE = :NOMBRE, IMPORTE = :IMPORTE where ID = :OLD_ID");
        d->Open();
        ds.SetDataSet(d.get());
        grid = std::make_unique<TZvoDBGrid>();
        grid->resize(500, 300);
        grid->SetDataSource(&ds);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    // The grid goes first, then the data source is unbound, then the dataset is destroyed. After
    // that, anything left uncommitted in the shared transaction is rolled back.
    void TearDown() override
    {
        grid.reset();
        ds.SetDataSet(nullptr);
        d.reset();
        if (db->Transaction()->InTransaction())
            db->Transaction()->Rollback();
    }
    QModelIndex Cell(int row, int col) { return grid->model()->index(row, col); }

    static TTestDB *db;
    TMensajesDePrueba mensajes;
    std::unique_ptr<TZvoIBDataSet> d;
    TZvoDataSource ds;
    std::unique_ptr<TZvoDBGrid> grid;
};
TTestDB *ZvoDBGridDBTest::db = nullptr;

}  // namespace

// GridFiltered is on while the filter row is shown. "Be" in column 1 (NOMBRE) leaves only Benito.
// MostrarTodo turns the flag off again, brings back all three rows and shows no message.
TEST_F(ZvoDBGridDBTest, TheFilterRowFiltersTheSelectAndGridFilteredFollowsIt)
{
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_FALSE(d->GridFiltered);
    grid->FiltrarRapido();
    EXPECT_TRUE(d->GridFiltered);
    grid->SetTextoFiltro(1, "Be");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(d->FieldByName("NOMBRE").AsString(), "Benito");
    grid->MostrarTodo();
    EXPECT_FALSE(d->GridFiltered);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_TRUE(mensajes.Mensajes.empty());
}

TEST_F(ZvoDBGridDBTest, AnEditedNumberCellIsPostedAndCommittedWhenLeft)
{
    grid->setCurrentIndex(Cell(1, 2));
    grid->setFocus();
    QTest::keyClicks(grid.get(), "7");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLineEdit *e = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, ".25");
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(CommittedRows(db->Database(), "select IMPORTE from CLIENTES where ID = 2"),
              (std::vector<std::string>{"7.25"}));
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

// With GranTabla set, Ctrl+End shows the message and the dataset stays on record 1. With it
// cleared, the same keys reach record 3 and no second message appears.
TEST_F(ZvoDBGridDBTest, CtrlEndOnAGreatTableShowsTheMessageAndStays)
{
    d->GranTabla = true;
    grid->setCurrentIndex(Cell(0, 1));
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(mensajes.Mensajes.size(), 1u);
    EXPECT_EQ(mensajes.Mensajes[0], "La tabla es demasiado grande.\rUtilice filtros y AvPág en lugar de Ctrl+Fin");
    EXPECT_EQ(d->RecNo(), 1);
    d->GranTabla = false;
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(d->RecNo(), 3);
    EXPECT_EQ(mensajes.Mensajes.size(), 1u);
}
