/*
 * Checks the schema listing functions against a company database that is built once for the suite
 * from kSchema, which adds tables, a view, an index, triggers and procedures, some of them under
 * names that need quotes. Each test connects again and sets an idle default transaction. The tests
 * show that lists are cleared before they are filled, that system objects depend on a flag, and
 * that quoted names keep their quotes. They also show that the caller's transaction state is left
 * as it was, and that a null database or list raises WRONG_PARAMETER.
 */
#include "database/access/dbcomponents.h"
#include "database/access/schemalists.h"

#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <gtest/gtest.h>

namespace {

const char *const kSchema = R"SQL(
CREATE TABLE T_CAB (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));
CREATE TABLE T_LIN (ID INTEGER NOT NULL, CAB INTEGER, CONSTRAINT PK_T_LIN PRIMARY KEY (ID),
                    CONSTRAINT FK_T_LIN_CAB FOREIGN KEY (CAB) REFERENCES T_CAB (ID));
CREATE TABLE "t minus" (A INTEGER);
CREATE INDEX IX_T_CAB_NOMBRE ON T_CAB (NOMBRE);
CREATE VIEW V_CAB AS SELECT ID FROM T_CAB;
SET TERM ^ ;
CREATE TRIGGER TR_CAB_BI FOR T_CAB BEFORE INSERT AS BEGIN END^
CREATE TRIGGER TR_CAB_BU FOR T_CAB BEFORE UPDATE AS BEGIN END^
CREATE TRIGGER check_propio FOR T_LIN BEFORE INSERT AS BEGIN END^
CREATE TRIGGER "Tr mixto" FOR T_LIN BEFORE DELETE AS BEGIN END^
CREATE PROCEDURE "proc minus" AS BEGIN END^
SET TERM ; ^
)SQL";

class SchemaListsTest : public ::testing::Test {
protected:
    // The database is created once for the whole suite. The raw pointer is owned by db_ and
    // deleted in TearDownTestSuite.
    static void SetUpTestSuite() { db_ = CompanyDBWith(kSchema).release(); }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override
    {
        database = db_->Connect();
        transaction = std::make_shared<TIBTransaction>(database);
        // The list functions find a transaction through the database's default.
        // DatabaseWithoutDefaultTransaction covers a connection that has none.
        database->SetDefaultTransaction(transaction);
    }
    static bool Has(const TStringList &list, const std::string &s) { return list.IndexOf(s) >= 0; }
    static TTestDB *db_;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
};
TTestDB *SchemaListsTest::db_ = nullptr;

TEST_F(SchemaListsTest, TablesAndViews)
{
    TStringList list;
    list.Add("old entry");
    // The list was seeded with an entry beforehand, so its absence afterwards shows the list is
    // cleared first. With both flags false, the list holds user tables only.
    ListTables(database, &list, false, false);
    EXPECT_FALSE(Has(list, "old entry"));
    EXPECT_TRUE(Has(list, "T_CAB") && Has(list, "XML") && Has(list, "Z_REG") && Has(list, "\"t minus\""));
    EXPECT_FALSE(Has(list, "V_CAB") || Has(list, "RDB$RELATIONS"));
    // A true last flag lists views instead of tables, so only V_CAB is found.
    ListTables(database, &list, false, true);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(Has(list, "V_CAB"));
    // A true first flag lists system relations instead of user ones.
    ListTables(database, &list, true, false);
    EXPECT_TRUE(Has(list, "RDB$RELATIONS"));
    EXPECT_FALSE(Has(list, "T_CAB"));
    // With both flags true, RDB$RELATIONS is absent, since it is a table and not a view.
    ListTables(database, &list, true, true);
    EXPECT_FALSE(Has(list, "RDB$RELATIONS"));
    EXPECT_FALSE(transaction->InTransaction());  // idle again, as it was
}

TEST_F(SchemaListsTest, TriggersWithTheirTables)
{
    TStringList list, tables;
    ListTriggers(database, &list, &tables);
    EXPECT_TRUE(Has(list, "TR_CAB_BI") && Has(list, "TR_CAB_BU") && Has(list, "\"Tr mixto\""));
    EXPECT_FALSE(Has(list, "CHECK_PROPIO"));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list[i].rfind("RDB$", 0), std::string::npos) << list[i];
    // The second list is sorted, and each entry has the form trigger=table. It holds one entry for
    // each listed trigger.
    EXPECT_TRUE(tables.Sorted());
    EXPECT_TRUE(Has(tables, "TR_CAB_BI=T_CAB") && Has(tables, "\"Tr mixto\"=T_LIN"));
    EXPECT_EQ(tables.Count(), list.Count());
    // A null second list is accepted and only the triggers are listed.
    ListTriggers(database, &list, nullptr);  // the second list is optional
}

TEST_F(SchemaListsTest, ProceduresIndicesConstraints)
{
    TStringList list;
    ListProcedures(database, &list);
    EXPECT_TRUE(Has(list, "Z_REG_SET_VALOR") && Has(list, "Z_SET_CONEXION") && Has(list, "\"proc minus\""));
    // A name that needs quotes is found as SQL writes it.
    EXPECT_TRUE(ProcedureExists(database, "\"proc minus\""));
    // Without its quotes, the lower-case name matches nothing.
    EXPECT_FALSE(ProcedureExists(database, "proc minus"));
    ListIndices(database, &list);
    EXPECT_TRUE(Has(list, "IX_T_CAB_NOMBRE"));
    // PK_T_LIN appears among the constraints but not among the indices.
    EXPECT_FALSE(Has(list, "PK_T_LIN"));
    ListConstraints(database, &list);
    // Each constraint entry has the form table:constraint.
    EXPECT_TRUE(Has(list, "T_LIN:FK_T_LIN_CAB") && Has(list, "T_LIN:PK_T_LIN") && Has(list, "XML:PK_XML"));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_NE(list[i].find(':'), std::string::npos);
}

TEST_F(SchemaListsTest, RunningTransactionStaysAndMissingArgumentsRaise)
{
    // A transaction that was already running when the function was called stays open afterwards.
    transaction->StartTransaction();
    TStringList list;
    ListProcedures(database, &list);
    EXPECT_TRUE(transaction->InTransaction());
    transaction->Commit();

    // Each call passes either a null database or a null list, and each must throw EZvoError with
    // the text WRONG_PARAMETER.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { ListTables(nullptr, &list, false, false); }, [&] { ListTables(database, nullptr, false, false); },
             [&] { ListTriggers(nullptr, &list, nullptr); }, [&] { ListProcedures(database, nullptr); },
             [&] { ListIndices(nullptr, &list); }, [&] { ListConstraints(database, nullptr); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EZvoError &e) {
            EXPECT_STREQ(e.what(), "WRONG_PARAMETER");
        }
    }
}

TEST_F(SchemaListsTest, DatabaseWithoutDefaultTransaction)
{
    auto bare = db_->Connect();
    TStringList list;
    ListTables(bare, &list, false, true);
    EXPECT_TRUE(Has(list, "V_CAB"));
    // The listing still works on a connection with no default transaction, and it leaves none set
    // afterwards.
    EXPECT_EQ(bare->DefaultTransaction(), nullptr);
}

} // namespace
