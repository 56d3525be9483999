/*
 * Exercises the dataset helpers against a Firebird test database holding four FACTURAS rows. It
 * covers named filter and ordering items in a parsed select, print SQL changes, table names taken
 * from SQL text or the dictionary, transaction and primary-key lookups, record captions, reopening
 * on the same record, and tree-view definitions. The fixture installs TZvoDataSetHooks before each
 * test and gives the dataset a select with a :minimo parameter, so every test that opens it sets
 * that parameter first. Dictionaries and KeyFields are attached per test.
 */
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/zovradesc.h"
#include "database/sql/zvoparsedsql.h"
#include "database/sql/zvoparsererror.h"
#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"
#include "platform/dataset/ibtable.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

// Two-column primary key (SERIE, NUMERO). PADRE holds NUMERO values for the tree cases, and row
// B/2 has a null CONFIRMADO.
const char *kSchema = R"(
create table FACTURAS (
  SERIE varchar(2) not null,
  NUMERO integer not null,
  NOMBRE varchar(30),
  PADRE integer,
  CONFIRMADO char(1),
  primary key (SERIE, NUMERO)
);
insert into FACTURAS values ('A', 1, 'Uno', null, 'N');
insert into FACTURAS values ('A', 2, 'Dos', 1, 'S');
insert into FACTURAS values ('B', 1, 'Tres', 1, 'N');
insert into FACTURAS values ('B', 2, 'Cuatro', 3, null);
)";

class DataSetExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so each test gets a database built from the script and its
        // own transaction.
        db_ = TTestDB::FromSQL({kSchema});
        transaction_ = db_->Transaction();
        TZvoDataSetHooks::Install();
        ds.setObjectName("Facturas");
        ds.SetTransaction(transaction_);
        ds.SetSelectSQL("select SERIE, NUMERO, NOMBRE, PADRE, CONFIRMADO from FACTURAS where NUMERO >= :minimo "
                        "order by SERIE, NUMERO");
        ds.SetModifySQL("update FACTURAS set NOMBRE = :NOMBRE where SERIE = :OLD_SERIE and NUMERO = :OLD_NUMERO");
    }
    // Walks from the first record to Eof, so the dataset is left at Eof.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names.push_back(ds.FieldByName("NOMBRE").AsString());
        return names;
    }
    std::unique_ptr<TTestDB> db_;
    std::shared_ptr<TIBTransaction> transaction_;
    TIBDataSet ds;
};

TEST_F(DataSetExtensionsTest, NamedFilterAndOrderingThroughTheParsedSelect)
{
    // Closed and unprepared: only the parsed text changes; the next open prepares it.
    EXPECT_TRUE(ds.SetSQLItem(0, "USR", "SERIE = 'B'", false));
    // Only the parsed statement changes and is marked Modified; nothing is prepared yet.
    EXPECT_FALSE(ds.Prepared());
    EXPECT_TRUE(GetParsedSQL(ds.QSelect()).Modified());
    ds.ParamByName("minimo").SetAsInteger(2);
    ds.Open();
    // With SERIE = 'B' and NUMERO >= 2, only Cuatro is left.
    EXPECT_EQ(Names(), std::vector<std::string>{"Cuatro"});
    // On an open dataset: reopened, the parameter keeps its value.
    EXPECT_TRUE(ds.SetSQLItem(1, "USR", "NOMBRE desc", true));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.ParamByName("minimo").AsInteger(), 2);
    // An empty text clears item 0, so rows A/2 and B/2 come back in descending name order.
    EXPECT_TRUE(ds.SetSQLItem(0, "USR", "", false));
    EXPECT_TRUE(GetParsedSQL(ds.QSelect()).Modified());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Dos", "Cuatro"}));
    // Rejected by the server: the old item comes back and the dataset reopens.
    EXPECT_FALSE(ds.SetSQLItem(0, "USR", "NOSUCH = 1", false));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Dos", "Cuatro"}));
    // A new select text comes without the old items.
    ds.SetSelectSQL("select SERIE, NUMERO, NOMBRE from FACTURAS order by NUMERO, SERIE");
    ds.Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Uno", "Tres", "Dos", "Cuatro"}));
    // A text the parser cannot read raises, leaving the dataset closed.
    ds.SetSelectSQL("select NOMBRE from FACTURAS where NOMBRE = 'x");
    // The unclosed quote makes the parser raise EZvoParser.
    EXPECT_THROW(ds.SetSQLItem(0, "USR", "1 = 1", false), EZvoParser);
    EXPECT_FALSE(ds.Active());
}

TEST_F(DataSetExtensionsTest, PrintSQLOfTheSameTextLeavesTheDataSetOpen)
{
    ds.SetPrintSQL("select * from FACTURAS");
    ds.ParamByName("minimo").SetAsInteger(0);
    ds.Open();
    // Opening the dataset prepares the print query as well.
    EXPECT_TRUE(ds.QPrint().Prepared());
    ds.SetPrintSQL("select * from FACTURAS");
    EXPECT_TRUE(ds.Active());
    // A different text closes the dataset and leaves it unprepared.
    ds.SetPrintSQL("select NOMBRE from FACTURAS");
    EXPECT_FALSE(ds.Active());
    EXPECT_FALSE(ds.Prepared());
}

TEST(TableNameFromSQL, OutermostFromGivesTheTable)
{
    // Only a select starting at the first character counts. A leading space, another statement, a
    // missing name or a derived table give an empty name. Subqueries and comments are skipped, a
    // CTE name is taken as the table, bare names are upper-cased, and quoted names keep their
    // quotes.
    const std::pair<const char *, const char *> cases[] = {
        {"select * from clientes where x = 1", "CLIENTES"},
        {"select a, (select max(b) from t2) from t1", "T1"},
        {"WITH c AS (SELECT * FROM t2) SELECT * FROM c", "C"},
        {"update t set a = 1", ""},
        {"select a from", ""},
        {" select a from t", ""},
        {"select * from (select a from t) x", ""},
        {"select * /* from comentario */ from \"Mi Tabla\"", "\"Mi Tabla\""},
    };
    for (const auto &c : cases) {
        // Preset, so the test shows that the output is overwritten even when the result is empty.
        std::string table = "stale";
        TableNameFromSQL(c.first, table);
        EXPECT_EQ(table, c.second) << c.first;
    }
}

TEST_F(DataSetExtensionsTest, TableNameTransactionAndKeyOfADataSet)
{
    std::string table, sql;
    GetDatasetTableName(&ds, table);
    EXPECT_EQ(table, "FACTURAS");  // from the select text
    auto dic = std::make_shared<TDicInterno>();
    dic->SelectedTables().push_back(std::make_unique<TZovraTableDesc>());
    dic->SelectedTables()[0]->TableName = "VISTA_FACTURAS";
    ds.SetDicInterno(dic);
    // The dictionary's first selected table takes precedence over the select text.
    GetDatasetTableName(&ds, table);
    EXPECT_EQ(table, "VISTA_FACTURAS");
    TIBTable t;
    t.SetTableName("OTRA");
    // A TIBTable answers with its TableName.
    GetDatasetTableName(&t, table);
    EXPECT_EQ(table, "OTRA");
    TZvoMemoryTable memory;
    memory.SetDicInterno(dic);
    GetDatasetTableName(&memory, table);
    EXPECT_EQ(table, "");  // nothing but its own TableName
    GetSelectSQL(&memory, sql);
    EXPECT_EQ(sql, "");
    QObject other;
    // An object that is not a dataset gives an empty name and a null transaction.
    GetDatasetTableName(&other, table);
    EXPECT_EQ(table, "");
    EXPECT_EQ(GetDatasetTransaction(&ds), transaction_);
    EXPECT_EQ(GetDatasetTransaction(&other), nullptr);

    ds.SetDicInterno(nullptr);
    ds.ParamByName("minimo").SetAsInteger(0);
    ds.Open();
    // NUMERO belongs to the table's primary key and NOMBRE does not, as the database defines them.
    EXPECT_TRUE(IsPrimaryKeyField(&ds.FieldByName("NUMERO")));
    EXPECT_FALSE(IsPrimaryKeyField(&ds.FieldByName("NOMBRE")));
    TZvoMemoryTable loose;
    loose.FieldDefs() = {{"NUMERO", ftInteger}};
    loose.TableName = "FACTURAS";
    loose.Open();
    EXPECT_FALSE(IsPrimaryKeyField(&loose.FieldByName("NUMERO")));  // not a dataset of the component set
}

TEST_F(DataSetExtensionsTest, RecordCaptionFromTitleKeysNameAndConfirmation)
{
    std::string caption = "stale";
    // Without a dictionary the caption is cleared.
    GetRecordCaption(ds, "Facturas", caption);
    EXPECT_EQ(caption, "");  // no dictionary
    auto dic = std::make_shared<TDicInterno>();
    dic->Titulo = "Facturas emitidas";
    ds.SetDicInterno(dic);
    ds.KeyFields.Add("SERIE");
    ds.KeyFields.Add("NUMERO");
    ds.ParamByName("minimo").SetAsInteger(0);
    ds.Open();
    GetRecordCaption(ds, "", caption);
    // The caption is made of the title, ' - ', the key values joined by commas, '-' and the name;
    // with an empty title argument, the dictionary's Titulo is used.
    EXPECT_EQ(caption, "Facturas emitidas - A,1-Uno");
    ds.Next();
    ds.FieldByName("NUMERO").Visible = false;
    GetRecordCaption(ds, "Mis facturas", caption);
    // The hidden NUMERO drops out of the key part, and this record's CONFIRMADO of 'S' appends
    // (CONFIRMADO), which the first record, holding 'N', did not get.
    EXPECT_EQ(caption, "Mis facturas - A-Dos (CONFIRMADO)");
    ds.Close();
    GetRecordCaption(ds, "", caption);
    // A closed dataset gives only the title.
    EXPECT_EQ(caption, "Facturas emitidas");
}

TEST_F(DataSetExtensionsTest, ReopenKeepsThePositionByKeyFields)
{
    ds.ParamByName("minimo").SetAsInteger(0);
    ds.KeyFields.Add("SERIE");
    ds.KeyFields.Add("NUMERO");
    ds.Open();
    // Positions on B/1 before another statement in the same transaction renames that row.
    ds.Locate("NOMBRE", "Tres");
    {
        TIBSQL u(transaction_);
        u.SetSQL("update FACTURAS set NOMBRE = 'Tres bis' where SERIE = 'B' and NUMERO = 1");
        u.ExecQuery();
    }
    int scrolls = 0;
    ds.AfterScroll = [&scrolls](TDataSet &) { ++scrolls; };
    // With true, the record is found again by its key values and shows the new name, and controls
    // are enabled again afterwards.
    ReopenKeepingPosition(ds, true);
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Tres bis");
    EXPECT_FALSE(ds.ControlsDisabled());
    // With false, the dataset reopens on its first record.
    ReopenKeepingPosition(ds, false);
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Uno");
    // Without key fields, all fields find the record.
    ds.KeyFields.Clear();
    ds.Last();
    // Cuatro is found again by matching all of its field values.
    ReopenKeepingPosition(ds, true);
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Cuatro");
}

TEST_F(DataSetExtensionsTest, TreeDefinitionsOfTheDictionary)
{
    struct Case {
        const char *tree;
        const char *keys;  // ";"-separated
        bool result;
        const char *key, *ref, *label;
        bool sideBySide;
    };
    // Tree texts: a bare reference field, reference\label, or [reference] label, which sets
    // sideBySide to false. A missing field, or anything but exactly one key field, gives false,
    // with the outputs filled as far as they were read.
    const Case cases[] = {
        {"PADRE", "NUMERO", true, "NUMERO", "PADRE", "", true},
        {"PADRE\\NOMBRE", "NUMERO", true, "NUMERO", "PADRE", "NOMBRE", true},
        {"[PADRE] NOMBRE", "NUMERO", true, "NUMERO", "PADRE", "NOMBRE", false},
        {"[.]-NOMBRE", "NUMERO", true, "NUMERO", ".", "NOMBRE", false},
        {".", "NUMERO", true, "NUMERO", ".", "", true},
        {"NOSUCH", "NUMERO", false, "", "NOSUCH", "", true},
        {"PADRE\\NOSUCH", "NUMERO", false, "", "PADRE", "NOSUCH", true},
        {"PADRE", "SERIE;NUMERO", false, "SERIE", "PADRE", "", true},  // two key fields
        {"PADRE", "NOSUCH", false, "", "PADRE", "", true},
    };
    ds.ParamByName("minimo").SetAsInteger(0);
    ds.Open();
    auto dic = std::make_shared<TDicInterno>();
    ds.SetDicInterno(dic);
    for (const Case &c : cases) {
        dic->TreeView = c.tree;
        // Strict ';' splitting makes each case's key list exactly the listed names.
        ds.KeyFields.SetDelimiter(';');
        ds.KeyFields.SetStrictDelimiter(true);
        ds.KeyFields.SetDelimitedText(c.keys);
        std::string key, ref, label;
        // visible is not checked in the table; the case after the loop covers it.
        bool side = false, visible = false;
        EXPECT_EQ(GetTreeViewFields(ds, key, ref, label, side, visible), c.result) << c.tree;
        EXPECT_EQ(key, c.key) << c.tree;
        EXPECT_EQ(ref, c.ref) << c.tree;
        EXPECT_EQ(label, c.label) << c.tree;
        EXPECT_EQ(side, c.sideBySide) << c.tree;
    }
    // An invisible key counts only as the last key and the only one taken.
    dic->TreeView = "PADRE";
    ds.KeyFields.SetDelimitedText("SERIE;NUMERO");
    ds.FieldByName("SERIE").Visible = false;
    ds.FieldByName("NUMERO").Visible = false;
    std::string key, ref, label;
    bool side, visible;
    EXPECT_TRUE(GetTreeViewFields(ds, key, ref, label, side, visible));
    // Both keys are hidden, the call still succeeds, and the last key is reported as invisible.
    EXPECT_EQ(key, "NUMERO");
    EXPECT_FALSE(visible);
}

}  // namespace
