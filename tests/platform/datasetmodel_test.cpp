/*
 * Tests TDataSetModel, the Qt item model over a dataset. One test uses a TMemoryDataSet, where all
 * rows are already at hand. The other uses a TIBQuery over a test database, whose rows arrive a
 * page at a time. QAbstractItemModelTester checks the model's consistency while the tests act on
 * both sides: changes to the dataset must reach the model, and setData must go through the
 * dataset's edit and post.
 */
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/ibquery.h"
#include "platform/dataset/memorydataset.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// IMPORTE is i * 0.5. The dataset ends on First.
void Fill(TMemoryDataSet &ds, int rows)
{
    ds.FieldDefs() = {{"ID", ftInteger}, {"NOMBRE", ftString, 20}, {"IMPORTE", ftFloat}};
    ds.Open();
    for (int i = 1; i <= rows; ++i) {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(i);
        ds.FieldByName("NOMBRE").SetAsString("Fila " + std::to_string(i));
        ds.FieldByName("IMPORTE").SetAsFloat(i * 0.5);
        ds.Post();
    }
    ds.First();
}

TEST(DataSetModel, ShowsPagesAndFollowsTheDataSet)
{
    TMemoryDataSet ds;
    Fill(ds, 250);
    // Hiding IMPORTE removes its column, leaving ID and NOMBRE as columns 0 and 1.
    ds.FieldByName("IMPORTE").Visible = false;
    // The page size is 100. All 250 memory rows are present already, so there is nothing more to
    // fetch.
    TDataSetModel model(&ds, 100);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NOMBRE");
    // Rows already at hand come at once; a view scrolling past them asks for more.
    EXPECT_EQ(model.rowCount(), 250);
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.data(model.index(249, 1)).toString(), "Fila 250");
    // An edit goes through the dataset's states and events.
    int posts = 0;
    ds.AfterPost = [&posts](TDataSet &) { ++posts; };
    // Model row 9 is RecNo 10, because model rows start at 0. The edit posts through the dataset,
    // firing AfterPost once.
    EXPECT_TRUE(model.setData(model.index(9, 1), "Décima"));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(ds.RecNo(), 10);
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Décima");
    QSignalSpy failed(&model, &TDataSetModel::editFailed);
    // Text that fails conversion emits editFailed and cancels the edit, leaving browse state and
    // the old value "4".
    EXPECT_FALSE(model.setData(model.index(3, 0), "cuatro"));  // not a number
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), "4");
    // Filtering, inserting and deleting reach the view.
    ds.OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName("ID").AsInteger() % 10 == 0; };
    // Accepting IDs divisible by 10 leaves 25 rows. The first of them is ID 10, renamed above.
    ds.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 25);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Décima");
    ds.SetFiltered(false);
    ds.First();
    // The unposted inserted row already appears as model row 0, and CacheRow(0) gives -1 for it.
    ds.Insert();
    EXPECT_EQ(model.rowCount(), 251);
    EXPECT_EQ(model.CacheRow(0), -1);
    ds.FieldByName("NOMBRE").SetAsString("Cero");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Cero");
    ds.Post();
    ds.Delete();
    EXPECT_EQ(model.rowCount(), 250);
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST(DataSetModel, QueryRowsComeAPageAtATime)
{
    auto db = TTestDB::FromSQL({"create table N (I integer, T varchar(10));"});
    auto transaction = db->Transaction();
    {
        TIBSQL fill(transaction);
        fill.SetParamCheck(false);
        fill.SetSQL("execute block as declare i integer = 0; begin while (i < 1000) do begin "
                    "insert into N values (:i, 'n' || :i); i = i + 1; end end");
        fill.ExecQuery();
    }
    TIBQuery q;
    q.SetTransaction(transaction);
    q.SetSQL("select I, T from N order by I");
    q.Open();
    // With pages of 64, opening yields at least one page but no more than 128 rows. The model
    // counts only the rows the query has fetched so far.
    TDataSetModel model(&q, 64);
    EXPECT_GE(model.rowCount(), 64);
    EXPECT_EQ(model.rowCount(), q.RecordCount());
    EXPECT_LE(q.RecordCount(), 128);  // the first page, not the rest
    EXPECT_TRUE(model.canFetchMore());
    // The tester fetches pages itself while it checks.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Query rows are offered read-only.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // Each fetchMore reads another page until all 1000 rows are present.
    while (model.canFetchMore())
        model.fetchMore();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.data(model.index(999, 1)).toString(), "n999");
    EXPECT_EQ(model.data(model.index(999, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

}  // namespace
