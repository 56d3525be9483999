/*
 * Tests the dataset layer: TIBQuery as a read-only cursor, TIBDataSet as an editable one driven by
 * separate select, insert, modify, delete and refresh statements, and TIBTable, which builds its
 * statements from a table name. The fixture creates a fresh ARTICULOS table with four rows and one
 * transaction that every dataset and Stored share, so posted but uncommitted changes are visible
 * to the read-back checks. The tests cover fetching on demand, posting, generators, filters,
 * rewriting a statement item, refreshing by keys and looking up prior values.
 */
#include "platform/dataset/databaseerror.h"
#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"
#include "platform/dataset/ibtable.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace {

// TOTAL is computed by the server, so datasets can read it but the insert and modify statements
// leave it out; row 3 holds nulls in PRECIO, ALTA, ACTIVO and NOTAS.
const char *kSchema = R"(
create generator G_ARTICULOS;
create table ARTICULOS (
  ID integer not null primary key,
  CODIGO varchar(10) not null,
  NOMBRE varchar(40),
  PRECIO numeric(15,2),
  STOCK smallint,
  ALTA date,
  ACTIVO boolean,
  NOTAS blob sub_type text,
  TOTAL computed by (PRECIO * STOCK)
);
insert into ARTICULOS values (1, 'A1', 'Café', 1.50, 10, '2024-01-15', true, 'notas de café');
insert into ARTICULOS values (2, 'B2', 'Té', 2.25, 4, '2024-02-01', false, null);
insert into ARTICULOS values (3, 'C3', 'Azúcar', null, 7, null, null, null);
insert into ARTICULOS values (4, 'D4', 'Leche', 0.95, 0, '2024-03-10', true, null);
)";

class IBDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = TTestDB::FromSQL({kSchema});
        transaction_ = db_->Transaction();
    }
    void Editable(TIBDataSet &ds)
    {
        // OLD_ID takes the key as it was before editing, so an update or delete still finds its
        // row after ID itself has changed.
        ds.SetTransaction(transaction_);
        ds.SetSelectSQL("select ID, CODIGO, NOMBRE, PRECIO, STOCK, ALTA, ACTIVO, NOTAS, TOTAL from ARTICULOS order by ID");
        ds.SetInsertSQL("insert into ARTICULOS (ID, CODIGO, NOMBRE, PRECIO, STOCK) values (:ID, :CODIGO, :NOMBRE, :PRECIO, :STOCK)");
        ds.SetModifySQL("update ARTICULOS set ID = :ID, CODIGO = :CODIGO, NOMBRE = :NOMBRE, PRECIO = :PRECIO, "
                        "STOCK = :STOCK where ID = :OLD_ID");
        ds.SetDeleteSQL("delete from ARTICULOS where ID = :OLD_ID");
        ds.SetRefreshSQL("select ID, CODIGO, NOMBRE, PRECIO, STOCK, ALTA, ACTIVO, NOTAS, TOTAL from ARTICULOS where ID = :ID");
    }
    std::string Stored(const std::string &select)
    {
        TIBSQL q(transaction_);
        q.SetSQL(select);
        q.ExecQuery();
        std::string value = q.Eof() ? "<none>" : q.Fields(0).AsString();
        q.Close();
        return value;
    }
    std::unique_ptr<TTestDB> db_;
    std::shared_ptr<TIBTransaction> transaction_;
};

TEST_F(IBDataSetTest, QueryDescribesFieldsAndFetchesRowsAsNeeded)
{
    TIBQuery q;
    q.SetTransaction(transaction_);
    q.SetSQL("select * from ARTICULOS where ID >= :desde order by ID");
    q.ParamByName("desde").SetAsInteger(1);
    q.Open();
    // Rows are fetched lazily, so after Open only the first row is in the buffer.
    EXPECT_EQ(q.RecordCount(), 1);  // only what the first record needs
    struct Expect {
        const char *name;
        TFieldType type;
        const char *text;
    };
    // NUMERIC 1.50 displays as 1.5, dates as day/month/year, and a text blob as (MEMO) while
    // AsString gives its content; TOTAL is 1.50 * 10 = 15.
    const Expect expect[] = {{"ID", ftInteger, "1"},           {"CODIGO", ftString, "A1"},
                             {"NOMBRE", ftString, "Café"},     {"PRECIO", ftBCD, "1.5"},
                             {"STOCK", ftSmallint, "10"},      {"ALTA", ftDate, "15/01/2024"},
                             {"ACTIVO", ftBoolean, "True"},    {"NOTAS", ftMemo, "(MEMO)"},
                             {"TOTAL", ftBCD, "15"}};
    for (const Expect &e : expect) {
        TField &f = q.FieldByName(e.name);
        EXPECT_EQ(f.DataType(), e.type) << e.name;
        EXPECT_EQ(f.DisplayText(), e.text) << e.name;
    }
    EXPECT_TRUE(q.FieldByName("ID").Required);
    EXPECT_EQ(q.FieldByName("CODIGO").Size, 10);
    EXPECT_EQ(q.FieldByName("NOTAS").AsString(), "notas de café");
    q.Next();
    q.Next();
    // The third row, ID 3, has nulls.
    EXPECT_TRUE(q.FieldByName("PRECIO").IsNull());
    EXPECT_TRUE(q.FieldByName("ALTA").IsNull());
    // Last fetches the remaining rows, so the count becomes four.
    q.Last();
    EXPECT_EQ(q.RecordCount(), 4);
    // A TIBQuery has no modify statement and refuses Edit.
    EXPECT_THROW(q.Edit(), EDatabaseError);
    // loCaseInsensitive lets 'té' match 'Té'.
    EXPECT_TRUE(q.Locate("NOMBRE", "té", loCaseInsensitive));
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
}

TEST_F(IBDataSetTest, PostInsertsModifiesAndDeletesThroughItsStatements)
{
    TIBDataSet ds;
    Editable(ds);
    // ForcedRefresh re-reads the row through the refresh statement after Post, which is how TOTAL
    // gets the value the server computed.
    ds.ForcedRefresh = true;
    ds.Open();
    ds.Locate("ID", 2);
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(20);  // the key itself: OLD_ID finds the row
    ds.FieldByName("NOMBRE").SetAsString("Té verde");
    ds.FieldByName("PRECIO").SetAsFloat(3);
    ds.Post();
    EXPECT_FALSE(ds.WasInserting);
    EXPECT_EQ(Stored("select NOMBRE from ARTICULOS where ID = 20"), "Té verde");
    // The new PRECIO 3 times row 2's STOCK of 4 gives 12.
    EXPECT_EQ(ds.FieldByName("TOTAL").AsFloat(), 12.0);  // computed by the server, read back
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(5);
    ds.FieldByName("CODIGO").SetAsString("E5");
    ds.FieldByName("NOMBRE").Clear();
    ds.Post();
    // WasInserting tells which statement the last Post ran: insert after Append, modify after
    // Edit.
    EXPECT_TRUE(ds.WasInserting);
    EXPECT_EQ(Stored("select coalesce(NOMBRE, '<null>') from ARTICULOS where ID = 5"), "<null>");
    ds.Locate("ID", 1);
    ds.Delete();
    // Rows 20, 3, 4 and 5 remain after the insert and the delete.
    EXPECT_EQ(Stored("select count(*) from ARTICULOS"), "4");
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 20);  // the next row takes its place
}

TEST_F(IBDataSetTest, RejectedPostKeepsTheRecordInEditState)
{
    TIBDataSet ds;
    Editable(ds);
    ds.Open();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(1);  // a key that exists
    ds.FieldByName("CODIGO").SetAsString("X");
    // The duplicate key makes Post fail while the record stays in insert state with its values, so
    // the key can be corrected and posted again.
    EXPECT_THROW(ds.Post(), EIBError);
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("ID").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(Stored("select CODIGO from ARTICULOS where ID = 9"), "X");
    ds.Cancel();
    // Statements the dataset lacks: it says so.
    ds.SetDeleteSQL("");
    ds.Open();
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(IBDataSetTest, GeneratorGivesTheKeyOfANewRecord)
{
    TIBDataSet ds;
    Editable(ds);
    // Field ID, generator G_ARTICULOS, increment 100, applied when a record is created; the fresh
    // generator gives 100 and then 200.
    ds.GeneratorField = {"ID", "G_ARTICULOS", 100, gamOnNewRecord};
    ds.Open();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 100);
    ds.FieldByName("CODIGO").SetAsString("G");
    ds.Post();
    // With gamOnPost the key stays null until Post takes the next value, 200.
    ds.GeneratorField.ApplyEvent = gamOnPost;
    ds.Append();
    EXPECT_TRUE(ds.FieldByName("ID").IsNull());
    ds.FieldByName("CODIGO").SetAsString("H");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 200);
    EXPECT_EQ(Stored("select count(*) from ARTICULOS where ID in (100, 200)"), "2");
}

TEST_F(IBDataSetTest, TableMakesItsStatementsFromNameFilterAndOrder)
{
    TIBTable t;
    t.SetTransaction(transaction_);
    t.SetTableName("ARTICULOS");
    // Ordering by NOMBRE puts Azúcar first.
    t.SetIndexFieldNames("NOMBRE");
    t.Open();
    EXPECT_EQ(t.PrimaryKey(), std::vector<std::string>{"ID"});
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "Azúcar");
    // Rows with STOCK above 5, by name: Azúcar (ID 3, stock 7) and Café (ID 1, stock 10); Té and
    // Leche drop out. Changing the filter keeps the table open.
    t.SetFilter("STOCK > 5");
    t.SetFiltered(true);
    EXPECT_TRUE(t.Active());
    std::vector<int> ids;
    for (t.First(); !t.Eof(); t.Next())
        ids.push_back(t.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{3, 1}));
    // After the loop the cursor is on the last row, Café with ID 1, which the table updates
    // through a statement it builds itself.
    t.Edit();
    t.FieldByName("STOCK").SetAsInteger(6);
    t.Post();
    EXPECT_EQ(Stored("select STOCK from ARTICULOS where ID = 1"), "6");
    // TableName can also be read as a Qt property by name.
    EXPECT_EQ(t.property("TableName").value<std::string>(), "ARTICULOS");
}

TEST_F(IBDataSetTest, CloseAfterGridFilterSwitchesTheFilterOff)
{
    TIBQuery q;
    q.SetTransaction(transaction_);
    q.SetSQL("select ID from ARTICULOS");
    q.Open();
    // GridFiltered marks the filter as one set from a grid; closing in that case turns Filtered
    // off, so the next Open shows every row.
    q.OnFilterRecord = [](TDataSet &, bool &accept) { accept = true; };
    q.SetFiltered(true);
    q.GridFiltered = true;
    q.Close();
    q.Open();
    EXPECT_FALSE(q.Filtered());
}

// A stand-in for the SQL analysis: kind 0 items become the WHERE clause.
class TStandInParsed : public TIBParsedStatement {
public:
    // Keeps the select text and a single WHERE condition. SetItem ignores kind, name and flag,
    // replaces the condition and returns the previous one so that the caller can put it back.
    explicit TStandInParsed(std::string sql) : sql_(std::move(sql)) {}
    bool GetModified() const override { return !where_.empty(); }
    std::string GetModSql() const override { return sql_ + " where " + where_; }
    std::string SetItem(int, const std::string &, const std::string &value, bool) override
    {
        std::string old = where_;
        where_ = value;
        return old;
    }

private:
    std::string sql_, where_;
};

TEST_F(IBDataSetTest, SetSQLItemReprepardsKeepingParametersOrRestoresTheOldItem)
{
    // The factory is global, so every query that needs its SQL parsed builds this class until the
    // factory is reset.
    TIBParsedStatement::Factory() = [](const std::string &sql) { return std::make_unique<TStandInParsed>(sql); };
    TIBQuery q;
    q.SetTransaction(transaction_);
    q.SetSQL("select ID, NOMBRE from (select * from ARTICULOS where STOCK >= :minimo and (CODIGO = :codigo or "
             "cast(:codigo as varchar(10)) is null))");
    q.Prepare();
    q.ParamByName("minimo").SetAsInteger(4);
    q.ParamByName("codigo").Clear();
    q.Open();
    // Replacing item 0 prepares the statement again and reopens it, carrying over the parameter
    // values. ID > 1 with STOCK >= 4 leaves IDs 2 (stock 4) and 3 (stock 7).
    EXPECT_TRUE(q.SetSQLItem(0, "USR", "ID > 1", false));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.ParamByName("minimo").AsInteger(), 4);
    EXPECT_TRUE(q.ParamByName("codigo").IsNull());
    std::vector<int> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids.push_back(q.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
    // The server rejects the new condition: the old one comes back and the query reopens.
    EXPECT_FALSE(q.SetSQLItem(0, "USR", "NOSUCHCOLUMN = 1", false));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.QSelect().ProcessedSQL().find("NOSUCH"), std::string::npos);
    // A new select text drops the parsed one and its items.
    q.SetSQL("select ID from ARTICULOS");
    q.Open();
    // Setting new SQL discards the parsed statement.
    EXPECT_EQ(q.QSelect().ParsedSQL(), nullptr);
    q.Last();
    EXPECT_EQ(q.RecordCount(), 4);
    // Resetting the factory keeps it from affecting later tests; without a factory, SetSQLItem
    // raises.
    TIBParsedStatement::Factory() = nullptr;
    EXPECT_THROW(q.SetSQLItem(0, "USR", "ID = 1", false), EIBError);
}

TEST_F(IBDataSetTest, RefreshByKeysRereadsOnlyMatchingRows)
{
    TIBDataSet ds;
    Editable(ds);
    ds.Open();
    // Last fetches every row, so refresh can find them in the buffer.
    ds.Last();
    EXPECT_FALSE(ds.RefreshRecordsByKeys());  // nothing queued
    {
        TIBSQL u(transaction_);
        // The update runs in the shared transaction, so the refresh can see it.
        u.SetSQL("update ARTICULOS set NOMBRE = NOMBRE || '*'");
        u.ExecQuery();
    }
    // Keys are field=value pairs joined by ';', and queuing a key already present returns false.
    EXPECT_TRUE(ds.AddRefreshKey("ID=2"));
    EXPECT_FALSE(ds.AddRefreshKey("ID=2"));
    EXPECT_TRUE(ds.AddRefreshKey("CODIGO='D4';ID=4"));
    // Returns true when any record was re-read, and empties the queue.
    EXPECT_TRUE(ds.RefreshRecordsByKeys());
    EXPECT_EQ(ds.RefreshKeys.Count(), 0);
    std::vector<std::string> names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names.push_back(ds.FieldByName("NOMBRE").AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"Café", "Té*", "Azúcar", "Leche*"}));
    // A key naming no column refreshes every record.
    ds.AddRefreshKey("NOSUCHCOLUMN=1");
    EXPECT_TRUE(ds.RefreshRecordsByKeys());
    ds.First();
    EXPECT_EQ(ds.FieldByName("NOMBRE").AsString(), "Café*");
    // No row has ID 99, so nothing is re-read and the call returns false.
    ds.AddRefreshKey("ID=99");
    EXPECT_FALSE(ds.RefreshRecordsByKeys());
}

TEST_F(IBDataSetTest, PriorFieldValueSkipsHiddenRecords)
{
    TIBDataSet ds;
    Editable(ds);
    ds.Open();
    TField &name = ds.FieldByName("NOMBRE");
    // The first record has no prior record, so the value is empty.
    EXPECT_TRUE(ds.GetPriorFieldValue(name).IsEmpty());
    // Record 3 is Azúcar, whose prior record is Té.
    ds.SetRecNo(3);
    EXPECT_EQ(ds.GetPriorFieldValue(name).AsString(), "Té");
    ds.OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName("ID").AsInteger() != 2; };
    ds.SetFiltered(true);
    ds.Locate("ID", 3);
    // The filter hides ID 2, so the record before ID 3 is Café.
    EXPECT_EQ(ds.GetPriorFieldValue(name).AsString(), "Café");
    ds.Insert();  // before record 3 (the third fetched)
    // Even here the hidden row is skipped, and the new record's prior value is still Café.
    EXPECT_EQ(ds.InsertRecNo, 2);
    EXPECT_EQ(ds.GetPriorFieldValue(name).AsString(), "Café");
    ds.Cancel();
}

}  // namespace
