/*
 * Tests TMemoryDataSet as an editable, navigable table. A fixture fills five rows through Append
 * and Post. Each test then drives one area through the public calls: navigation, the insert, edit
 * and cancel states, event order, bookmarks, Locate, filtering, calculated fields, field texts,
 * and data links reached through a TDataSource. Each TEST_F gets a fresh fixture, and the plain
 * TESTs build their own dataset, so no state passes between tests. Fields are set only after
 * Append, Insert or Edit; in browse state a set throws.
 */
#include "platform/dataset/datasource.h"
#include "platform/dataset/databaseerror.h"
#include "platform/dataset/fielddatalink.h"
#include "platform/dataset/floatfield.h"
#include "platform/dataset/integerfield.h"
#include "platform/dataset/memorydataset.h"
#include "platform/dataset/stringfield.h"

#include "base/core/formatsettings.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <string>
#include <vector>

namespace {

// Five rows: ID 1..5, NOMBRE Ana, Bea, Carlos, Dora, Eva, IMPORTE 10.5 * ID.
class MemoryDataSetTest : public ::testing::Test {
protected:
    // ALTA is defined but never set, so it stays null in every row. The final First leaves each
    // test on row 1 with Bof true.
    void SetUp() override
    {
        ds.setObjectName("Tabla");
        ds.FieldDefs() = {{"ID", ftInteger}, {"NOMBRE", ftString, 20}, {"IMPORTE", ftFloat}, {"ALTA", ftDate}};
        ds.Open();
        const char *names[] = {"Ana", "Bea", "Carlos", "Dora", "Eva"};
        for (int i = 0; i < 5; ++i) {
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(i + 1);
            ds.FieldByName("NOMBRE").SetAsString(names[i]);
            ds.FieldByName("IMPORTE").SetAsFloat(10.5 * (i + 1));
            ds.Post();
        }
        ds.First();
    }
    // Walks from First to Eof, so it leaves the cursor past the last row. With a filter on, it
    // lists only the accepted rows.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names.push_back(ds.FieldByName("NOMBRE").AsString());
        return names;
    }
    TMemoryDataSet ds;
};

TEST_F(MemoryDataSetTest, NavigationBofEofAndRecNo)
{
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    // From row 1, MoveBy(10) stops at the last row and returns the rows actually moved, 5 - 1 = 4,
    // setting Eof.
    EXPECT_EQ(ds.MoveBy(10), 4);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Eva");
    // Prior from the end goes back to row 4 and clears Eof.
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "Bea", "Carlos", "Dora", "Eva"}));
}

// Insert scrolls to the new row, so BeforeScroll comes between BeforeInsert and OnNewRecord, and
// AfterScroll follows AfterInsert. Delete scrolls too, because the cursor lands on another row.
// Post, Edit and Cancel on the same row fire no scroll events.
TEST_F(MemoryDataSetTest, EventsFireInTheClassLibraryOrder)
{
    std::vector<std::string> log;
    auto note = [&log](const char *name) { return [&log, name](TDataSet &) { log.push_back(name); }; };
    ds.BeforeInsert = note("BeforeInsert");
    ds.AfterInsert = note("AfterInsert");
    ds.OnNewRecord = note("OnNewRecord");
    ds.BeforeScroll = note("BeforeScroll");
    ds.AfterScroll = note("AfterScroll");
    ds.BeforePost = note("BeforePost");
    ds.AfterPost = note("AfterPost");
    ds.BeforeEdit = note("BeforeEdit");
    ds.AfterEdit = note("AfterEdit");
    ds.BeforeCancel = note("BeforeCancel");
    ds.AfterCancel = note("AfterCancel");
    ds.BeforeDelete = note("BeforeDelete");
    ds.AfterDelete = note("AfterDelete");
    ds.Insert();
    ds.FieldByName("ID").SetAsInteger(9);
    ds.Post();
    ds.Edit();
    ds.Cancel();
    ds.Delete();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                             "BeforePost", "AfterPost", "BeforeEdit", "AfterEdit", "BeforeCancel",
                                             "AfterCancel", "BeforeDelete", "BeforeScroll", "AfterDelete",
                                             "AfterScroll"}));
}

TEST_F(MemoryDataSetTest, InsertGoesBeforeTheCurrentRowAndCancelLeavesNothing)
{
    // The new row takes position 3 and pushes Carlos to 4, so RecNo stays 3 after Post.
    ds.SetRecNo(3);
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_TRUE(ds.FieldByName("ID").IsNull());
    ds.FieldByName("NOMBRE").SetAsString("Nuevo");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "Bea", "Nuevo", "Carlos", "Dora", "Eva"}));
    ds.Insert();
    ds.FieldByName("NOMBRE").SetAsString("Descartado");
    // Cancelling an insert drops the unposted row, so the count stays at 6 rather than 7.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(MemoryDataSetTest, EditKeepsOldValueUntilPost)
{
    // OldValue keeps the posted value until Post, while Modified reports the pending change.
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("NOMBRE").SetAsString("Beatriz");
    EXPECT_EQ(ds.FieldByName("NOMBRE").OldValue().AsString(), "Bea");
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Beatriz");
    EXPECT_EQ(ds.State(), dsBrowse);
}

// Each failure leaves the dataset usable. A failed Post keeps dsInsert so the row can still be
// fixed or cancelled. The final count of 5 shows no cancelled insert or edit added a row.
TEST_F(MemoryDataSetTest, MisuseRaisesAndLosesNothing)
{
    EXPECT_THROW(ds.FieldByName("ID").SetAsInteger(3), EDatabaseError);  // browse state
    EXPECT_THROW(ds.FieldByName("NOSUCH"), EDatabaseError);
    ds.FieldByName("NOMBRE").Required = true;
    ds.Insert();
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_THROW(ds.FieldByName("ID").SetAsString("doce"), EConvertError);
    ds.Cancel();
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("ID").SetAsFloat(1e12), EDatabaseError);  // out of an integer's range
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.Close();
    EXPECT_THROW(ds.Edit(), EDatabaseError);
}

TEST_F(MemoryDataSetTest, BookmarksSurviveRowsInsertedBefore)
{
    // A bookmark follows the row, not its position: inserting before Dora moves her from RecNo 4
    // to 5. Once she is deleted, the bookmark is invalid and GotoBookmark throws.
    ds.SetRecNo(4);
    TBookmark dora = ds.GetBookmark();
    ds.First();
    ds.Insert();
    ds.FieldByName("NOMBRE").SetAsString("Primero");
    ds.Post();
    ds.GotoBookmark(dora);
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Dora");
    EXPECT_EQ(ds.RecNo(), 5);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(dora));
    EXPECT_THROW(ds.GotoBookmark(dora), EDatabaseError);
}

TEST_F(MemoryDataSetTest, LocateOnOneOrSeveralFields)
{
    struct Case {
        const char *fields;
        TZvoVariant values;
        TLocateOptions options;
        int found;  // ID, 0 for none
    };
    // Array(0, 1) gives elements 0 and 1, one value per field in "ID;NOMBRE", in that order.
    TZvoVariant pair = TZvoVariant::Array(0, 1);
    pair.At(0) = 4;
    pair.At(1) = "Dora";
    TZvoVariant wrongPair = TZvoVariant::Array(0, 1);
    wrongPair.At(0) = 4;
    wrongPair.At(1) = "Eva";
    const Case cases[] = {
        {"NOMBRE", "Carlos", 0, 3},
        {"NOMBRE", "carlos", 0, 0},
        {"NOMBRE", "carlos", loCaseInsensitive, 3},
        {"NOMBRE", "Car", 0, 0},
        {"NOMBRE", "car", loCaseInsensitive | loPartialKey, 3},
        {"ID", "2", 0, 2},  // a text that reads as the number
        {"ID;NOMBRE", pair, 0, 4},
        {"ID;NOMBRE", wrongPair, 0, 0},
    };
    // Each case starts at First because a failed Locate leaves the cursor where it was. The check
    // below relies on this: for found 0 it expects ID 1. For example, "Car" without loPartialKey
    // fails and stays on Ana.
    for (const Case &c : cases) {
        ds.First();
        bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0) << c.fields << " " << c.values.AsString();
        EXPECT_EQ(ds.FieldByName("ID").AsInteger(), c.found ? c.found : 1) << c.fields;
    }
    // Two field names with a single value rather than an array are rejected.
    EXPECT_THROW(ds.Locate("ID;NOMBRE", 4), EDatabaseError);
}

TEST_F(MemoryDataSetTest, FilterSkipsRejectedRows)
{
    // Only odd IDs (1, 3, 5) are accepted. Locate also skips rejected rows, so Bea cannot be found
    // while the filter is on.
    ds.OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName("ID").AsInteger() % 2 == 1; };
    ds.SetFiltered(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "Carlos", "Eva"}));
    EXPECT_FALSE(ds.Locate("NOMBRE", "Bea"));
    ds.SetFiltered(false);
    EXPECT_EQ(Names().size(), 5u);
}

// OnCalcFields refills SUMA whenever the record changes, including during an insert.
TEST(MemoryDataSet, CalculatedFieldsFollowTheRecord)
{
    TMemoryDataSet ds;
    ds.FieldDefs() = {{"A", ftInteger}, {"B", ftInteger}};
    auto a = std::make_unique<TIntegerField>();
    a->SetFieldName("A");
    auto b = std::make_unique<TIntegerField>();
    b->SetFieldName("B");
    auto sum = std::make_unique<TIntegerField>();
    sum->SetFieldName("SUMA");
    sum->FieldKind = fkCalculated;
    ds.AddField(std::move(a));
    ds.AddField(std::move(b));
    ds.AddField(std::move(sum));
    ds.OnCalcFields = [](TDataSet &d) {
        d.FieldByName("SUMA").SetAsInteger(d.FieldByName("A").AsInteger() + d.FieldByName("B").AsInteger());
    };
    ds.Open();
    ds.Append();
    ds.FieldByName("A").SetAsInteger(2);
    ds.FieldByName("B").SetAsInteger(3);
    EXPECT_EQ(ds.FieldByName("SUMA").AsInteger(), 5);  // while inserting
    ds.Post();
    ds.Append();
    // B is left null in the second row, and the sum still reads 10, so the null B counts as 0
    // here.
    ds.FieldByName("A").SetAsInteger(10);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("SUMA").AsInteger(), 10);
    ds.First();
    EXPECT_EQ(ds.FieldByName("SUMA").AsInteger(), 5);
    // RowValue(1, ...) gives 10, the second row's value, so its row index starts at 0. Meanwhile
    // the cursor, at First, still shows 5.
    EXPECT_EQ(ds.RowValue(1, ds.FieldByName("SUMA")).AsInteger(), 10);
    // A calculated field refuses writes outside OnCalcFields.
    EXPECT_THROW(ds.FieldByName("SUMA").SetAsInteger(1), EDatabaseError);
    // Persistent fields stay with the dataset across close and open.
    ds.Close();
    // The three fields were added with AddField, so they remain after Close.
    EXPECT_EQ(ds.FieldCount(), 3);
}

TEST(MemoryDataSet, FieldTextsFollowTheirKind)
{
    TMemoryDataSet ds;
    ds.FieldDefs() = {{"F", ftFloat}, {"D", ftDateTime}, {"B", ftBoolean}, {"S", ftString, 5}, {"M", ftMemo}};
    ds.Open();
    ds.Append();
    TField &f = ds.FieldByName("F");
    f.SetText("1234.5");
    // DisplayFormat shapes only DisplayText; Text keeps the plain value as entered.
    static_cast<TFloatField &>(f).DisplayFormat = "#,##0.00";
    EXPECT_EQ(f.DisplayText(), "1,234.50");
    EXPECT_EQ(f.Text(), "1234.5");
    // The date is read day first, and the display adds seconds.
    ds.FieldByName("D").SetText("31/12/2024 13:45");
    EXPECT_EQ(ds.FieldByName("D").DisplayText(), "31/12/2024 13:45:00");
    ds.FieldByName("B").SetText("t");
    EXPECT_TRUE(ds.FieldByName("B").AsBoolean());
    // "t" reads as true, while a text that is no boolean raises EConvertError.
    EXPECT_THROW(ds.FieldByName("B").SetText("quizá"), EConvertError);
    // An empty text on a string field stores null, not an empty string.
    ds.FieldByName("S").SetText("");
    EXPECT_TRUE(ds.FieldByName("S").IsNull());
    ds.FieldByName("M").SetAsString("línea 1\nlínea 2");
    // A memo shows "(MEMO)" for display but keeps its full text for AsString.
    EXPECT_EQ(ds.FieldByName("M").DisplayText(), "(MEMO)");
    EXPECT_EQ(ds.FieldByName("M").AsString(), "línea 1\nlínea 2");
    // Field properties are reached through Qt's property system; an unknown name gives an invalid
    // QVariant.
    EXPECT_EQ(ds.FieldByName("S").property("Size").toInt(), 5);
    EXPECT_FALSE(ds.FieldByName("S").property("NoSuchProperty").isValid());
}

TEST_F(MemoryDataSetTest, DataLinksFollowTheDataSet)
{
    TDataSource source(&ds);
    TFieldDataLink link;
    int changes = 0, editing = 0;
    std::string pending;
    link.OnDataChange = [&] { ++changes; };
    link.OnEditingChange = [&] { ++editing; };
    link.OnUpdateData = [&] { link.Field()->SetAsString(pending); };
    link.SetDataSource(&source);
    link.SetFieldName("NOMBRE");
    ASSERT_NE(link.Field(), nullptr);
    // Linking the field already fires OnDataChange, so the counter restarts here.
    changes = 0;
    ds.Next();
    EXPECT_EQ(changes, 1);
    // A control edits through AutoEdit and writes its text when the record is posted.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(editing, 1);
    pending = "Bárbara";
    // SetModified makes Post call OnUpdateData, which writes pending into the field before the row
    // is stored. editing reaches 2: once on entering edit and once on leaving it.
    link.SetModified();
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Bárbara");
    EXPECT_EQ(editing, 2);
    // With controls disabled nothing reaches them until they are enabled, then once.
    changes = 0;
    // The three moves made while controls are disabled produce a single OnDataChange, sent by
    // EnableControls.
    ds.DisableControls();
    ds.First();
    ds.Next();
    ds.Next();
    EXPECT_EQ(changes, 0);
    ds.EnableControls();
    EXPECT_EQ(changes, 1);
    source.AutoEdit = false;
    EXPECT_FALSE(link.Edit());
    // Closing detaches the link from its field and makes it inactive.
    ds.Close();
    EXPECT_EQ(link.Field(), nullptr);
    EXPECT_FALSE(link.Active());
}

}  // namespace
