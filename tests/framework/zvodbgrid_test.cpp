#include "framework/controls/zvodbgrid.h"

#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "mensajesdeprueba.h"
#include "platform/dataset/datasetmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A memory table of the usual column kinds behind a data source, shown in a grid.
class ZvoDBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.FieldDefs() = {{"NOMBRE", ftString, 20}, {"N", ftInteger}, {"IMPORTE", ftFloat}, {"FECHA", ftDate},
                         {"ACTIVO", ftBoolean}};
        t.Open();
        for (int i = 0; i < 5; ++i)
            Add("Fila" + std::to_string(i), i, i * 1.5, "01/02/2024", i % 2 == 0);
        t.First();
        ds.SetDataSet(&t);
        grid = std::make_unique<TZvoDBGrid>();
        grid->resize(600, 300);
        grid->SetDataSource(&ds);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override { grid.reset(); }
    void Add(const std::string &nombre, int n, double importe, const char *fecha, bool activo)
    {
        t.Append();
        t.FieldByName("NOMBRE").SetAsString(nombre);
        t.FieldByName("N").SetAsInteger(n);
        t.FieldByName("IMPORTE").SetAsFloat(importe);
        t.FieldByName("FECHA").SetText(fecha);
        t.FieldByName("ACTIVO").SetAsBoolean(activo);
        t.Post();
    }
    QModelIndex Cell(int row, int col) { return grid->model()->index(row, col); }
    QLineEdit *Editor() { return grid->viewport()->findChild<QLineEdit *>(); }

    TMensajesDePrueba mensajes;
    TZvoMemoryTable t;
    TZvoDataSource ds;
    std::unique_ptr<TZvoDBGrid> grid;
};

}  // namespace

TEST_F(ZvoDBGridTest, ShowsTheDatasetAndKeepsTheCurrentRecordInStep)
{
    ASSERT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->model()->columnCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // The dataset moves: the grid follows.
    t.MoveBy(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // The grid moves: the dataset follows.
    grid->setCurrentIndex(Cell(1, 2));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(grid->SelectedField(), t.FindField("IMPORTE"));
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(t.RecNo(), 3);
    t.Last();
    EXPECT_EQ(grid->currentIndex().row(), 4);
}

TEST_F(ZvoDBGridTest, EditsACellIntoTheFieldAndPostsWhenTheCellIsLeft)
{
    grid->setCurrentIndex(Cell(1, 0));
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QLineEdit *e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "Fila1");
    e->selectAll();
    QTest::keyClicks(e, "Otro");
    // Enter writes the text into the field and moves on to the next cell; the post follows.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "Otro");
    EXPECT_EQ(grid->currentIndex(), Cell(1, 1));
    EXPECT_EQ(grid->model()->data(Cell(1, 0)).toString(), "Otro");
}
