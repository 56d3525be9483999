// The analysis driver: dataset field names, what it refuses, and how a failure is reported.
#include "database/parser/parseselect.h"

#include "platform/dataset/ibquery.h"
#include "platform/dataset/integerfield.h"
#include "platform/firebird/ibsql.h"
#include "selectparsing.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Creates the test database once per suite, adding a Z_DEPURACION table and Z_REGISTRA_DEPURACION
// procedure that an analysis failure writes into. Each test gets a fresh started transaction,
// rolled back afterwards, so those rows never persist beyond a test.
class ParseSelectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = TTestDB::FromSQL({std::string(SelectFixtureSql()) +
                                "CREATE TABLE Z_DEPURACION (OBJETO VARCHAR(60), TEXTO VARCHAR(255));\n"
                                "SET TERM ^;\n"
                                "CREATE PROCEDURE Z_REGISTRA_DEPURACION (OBJETO VARCHAR(60), TEXTO VARCHAR(255))\n"
                                "AS BEGIN INSERT INTO Z_DEPURACION (OBJETO, TEXTO) VALUES (:OBJETO, :TEXTO); END^\n"
                                "SET TERM ;^\n"});
    }
    static void TearDownTestSuite() { db_.reset(); }

    void SetUp() override
    {
        tr_ = std::make_shared<TIBTransaction>(db_->Database());
        tr_->StartTransaction();
    }
    void TearDown() override
    {
        // Some tests end the transaction themselves, and rolling back an ended transaction must be
        // avoided.
        if (tr_->InTransaction())
            tr_->Rollback();
    }

    // Calls ParseSelect with the fixture's three lists and an optional name list.
    bool Parse(const std::string &sql, const std::vector<std::string> *names = nullptr)
    {
        return ParseSelect(sql, tr_, &fields_, &tables_, &params_, names);
    }
    std::vector<std::string> FieldNames() const
    {
        std::vector<std::string> out;
        for (const auto &f : fields_)
            out.push_back(f->FieldName);
        return out;
    }
    // The debug log written in this test's transaction, "OBJETO|TEXTO" per row.
    std::vector<std::string> DebugLog()
    {
        // Reads through tr_ itself, so rows written but not committed in this test's transaction
        // are visible.
        std::vector<std::string> rows;
        TIBSQL q(tr_);
        q.SetSQL("select OBJETO, TEXTO from Z_DEPURACION");
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows.push_back(q.Fields(0).AsString() + "|" + q.Fields(1).AsString());
        return rows;
    }
    // One dummy entry per list lets the tests show that ParseSelect empties all three even when it
    // returns false.
    void Prefill()
    {
        fields_.push_back(std::make_unique<TZovraFieldDesc>());
        tables_.push_back(std::make_unique<TZovraTableDesc>());
        params_.push_back(std::make_unique<TZovraFieldDesc>());
    }
    bool ListsEmpty() const { return fields_.empty() && tables_.empty() && params_.empty(); }

    static std::unique_ptr<TTestDB> db_;
    std::shared_ptr<TIBTransaction> tr_;
    TZovraFieldDescList fields_;
    TZovraTableDescList tables_;
    TZovraFieldDescList params_;
};

std::unique_ptr<TTestDB> ParseSelectTest::db_;

using TList = std::vector<std::string>;

}  // namespace

TEST_F(ParseSelectTest, FillsTheDictionaryLists)
{
    Prefill();
    TTraceCapture trace(tlTrace);
    // The procedure call has three arguments, and the literal 2 still takes a slot, so TRES is the
    // third parameter entry.
    ASSERT_TRUE(Parse("select X.A, Y.O1 AS SALIDA from T X, P(:UNO, 2, :TRES) Y"));
    // The prefilled dummies are gone: only the two analysed fields remain. The alias SALIDA
    // becomes the field name, while ColumnName and TableName keep O1 and P.
    EXPECT_EQ(FieldNames(), (TList{"A", "SALIDA"}));
    EXPECT_EQ(fields_[1]->TableName, "P");
    EXPECT_EQ(fields_[1]->ColumnName, "O1");
    ASSERT_EQ(tables_.size(), 2u);
    EXPECT_EQ(tables_[1]->TableAlias, "Y");
    ASSERT_EQ(params_.size(), 3u);
    EXPECT_EQ(params_[0]->FieldName, "UNO");
    EXPECT_EQ(params_[2]->FieldName, "TRES");
    EXPECT_TRUE(trace.Contains("ParseSelect(select X.A"));
    EXPECT_TRUE(trace.Contains("SelectParser success: select X.A"));
    // The routine neither ends nor starts the caller's transaction.
    EXPECT_TRUE(tr_->InTransaction());
    // Without a procedure list the rest still comes.
    EXPECT_TRUE(ParseSelect("SELECT A FROM T", tr_, &fields_, &tables_, nullptr));
    EXPECT_EQ(FieldNames(), TList{"A"});
}

// Duplicate names get 1, 2 and so on in select order. The counter does not look at aliases, so in
// the second case the generated CODIGO1 repeats the alias CODIGO1. An unaliased expression gets an
// empty name.
TEST_F(ParseSelectTest, RepeatedNamesAreNumberedInOnePass)
{
    ASSERT_TRUE(Parse("SELECT T.CODIGO, U.CODIGO, V.CODIGO FROM T, U, V"));
    EXPECT_EQ(FieldNames(), (TList{"CODIGO", "CODIGO1", "CODIGO2"}));
    ASSERT_TRUE(Parse("SELECT T.A AS CODIGO1, U.CODIGO, V.CODIGO FROM T, U, V"));
    EXPECT_EQ(FieldNames(), (TList{"CODIGO1", "CODIGO", "CODIGO1"}));
    ASSERT_TRUE(Parse("SELECT A + 1, B FROM T"));
    EXPECT_EQ(FieldNames(), (TList{"", "B"}));
}

// Leading blanks, WITH, a leading comment, other statements and empty text are refused before any
// analysis. Each returns false, empties the lists and writes nothing to the trace even at tlAll.
TEST_F(ParseSelectTest, TextsNotAnalysed)
{
    for (const char *sql : {" SELECT A FROM T", "WITH W AS (SELECT A FROM T) SELECT * FROM W", "/* c */ SELECT A FROM T",
                            "UPDATE T SET A = 1", ""}) {
        Prefill();
        TTraceCapture trace(tlAll);
        EXPECT_FALSE(Parse(sql)) << sql;
        EXPECT_TRUE(ListsEmpty()) << sql;
        EXPECT_EQ(trace.Text(), "") << sql;
    }
    // The first six characters are trimmed of control characters and read without case.
    EXPECT_TRUE(Parse("select\nA FROM T"));
    // A null field list or a null table list also gives false.
    EXPECT_FALSE(ParseSelect("SELECT A FROM T", tr_, nullptr, &tables_, &params_));
    EXPECT_FALSE(ParseSelect("SELECT A FROM T", tr_, &fields_, nullptr, &params_));
}

// A transaction that is not running is refused with a traced error and emptied lists; a null
// transaction gives false as well.
TEST_F(ParseSelectTest, TransactionNotStarted)
{
    tr_->Rollback();
    Prefill();
    TTraceCapture trace(tlAll);
    EXPECT_FALSE(Parse("SELECT A FROM T"));
    EXPECT_TRUE(ListsEmpty());
    EXPECT_TRUE(trace.Contains("(Error") || trace.Contains("(error"));
    EXPECT_TRUE(trace.Contains("ParseSelect: La transacción de aIBCustomDataset no está asignada o no está abierta"));
    EXPECT_FALSE(ParseSelect("SELECT A FROM T", nullptr, &fields_, &tables_, &params_));
    tr_->StartTransaction();
    // After restarting, the debug log is empty: this refusal writes no rows.
    EXPECT_TRUE(DebugLog().empty());
}

TEST_F(ParseSelectTest, FailureGoesToTheTraceAndTheDebugLog)
{
    // 600 characters that fail at their end: the text is logged in pieces from 1, 256 and 511.
    std::string sql = "SELECT A FROM T WHERE A IN (1";
    // The IN list is padded with ",1" and cut to 598 characters, then " ^" makes exactly 600, with
    // the syntax error at the end.
    while (sql.size() < 598)
        sql += ",1";
    sql.resize(598);
    sql += " ^";
    ASSERT_EQ(sql.size(), 600u);
    TTraceCapture trace(tlAll);
    EXPECT_FALSE(Parse(sql));
    EXPECT_TRUE(ListsEmpty());
    EXPECT_TRUE(trace.Contains("syntax error"));
    const TList log = DebugLog();
    // One row holds the message and the SQL follows in 255-character pieces labelled by 1-based
    // start. Pieces start at 1, 256 and 511, and the last holds the remaining 90 characters.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "EXCEPCION ParseSelect mensaje|syntax error");
    EXPECT_EQ(log[1], "EXCEPCION ParseSelect sql (1)|" + sql.substr(0, 255));
    EXPECT_EQ(log[2], "EXCEPCION ParseSelect sql (256)|" + sql.substr(255, 255));
    EXPECT_EQ(log[3], "EXCEPCION ParseSelect sql (511)|" + sql.substr(510));
}

TEST_F(ParseSelectTest, FailureWhileResolvingTracesWhatWasFound)
{
    TTraceCapture trace(tlAll);
    // Z.* names no table in the FROM list, so analysis fails during resolution, after parsing
    // succeeded.
    EXPECT_FALSE(Parse("SELECT A, Z.* FROM T"));
    EXPECT_TRUE(ListsEmpty());
    EXPECT_TRUE(trace.Contains("selectItem of type a.* but without corresponding entry in fromList"));
    // The next analysis starts clean on the shared parser.
    EXPECT_TRUE(Parse("SELECT B FROM T"));
    EXPECT_EQ(FieldNames(), TList{"B"});
}

TEST_F(ParseSelectTest, StatementColumnsWithoutEntryAreTraced)
{
    TIBSQL statement(tr_);
    statement.SetSQL("SELECT A, B AS BB, A + 1 AS SUMA FROM T");
    statement.Prepare();
    TTraceCapture trace(tlAll);
    // For a prepared statement, each statement column is matched against the analysis. The
    // expression aliased SUMA has no entry, gets an empty name, and is the only column traced as
    // missing.
    EXPECT_TRUE(ParseSelect(&statement, &fields_, &tables_, &params_));
    EXPECT_EQ(FieldNames(), (TList{"A", "BB", ""}));
    EXPECT_FALSE(trace.Contains("para el campo A "));
    EXPECT_FALSE(trace.Contains("para el campo BB "));
    EXPECT_TRUE(trace.Contains("ParseSelect: Falta la entrada correspondiente para el campo SUMA en el sql '"));
    EXPECT_FALSE(ParseSelect(static_cast<TIBSQL *>(nullptr), &fields_, &tables_, &params_));
}

TEST_F(ParseSelectTest, DatasetFieldsOtherThanCalculatedAreChecked)
{
    TIBQuery query;
    query.SetTransaction(tr_);
    query.SetSQL("SELECT A, B AS BB FROM T");
    for (const char *name : {"A", "BB", "TOTAL", "FALTA"}) {
        auto field = std::make_unique<TIntegerField>();
        field->SetFieldName(name);
        if (std::string(name) == "TOTAL")
            field->FieldKind = fkCalculated;
        query.AddField(std::move(field));
    }
    TTraceCapture trace(tlAll);
    EXPECT_TRUE(ParseSelect(&query, &fields_, &tables_, &params_));
    // The field list follows the SQL, not the dataset's declared fields.
    EXPECT_EQ(FieldNames(), (TList{"A", "BB"}));
    EXPECT_FALSE(trace.Contains("para el campo TOTAL "));
    EXPECT_TRUE(trace.Contains("ParseSelect: Falta la entrada correspondiente para el campo FALTA en el sql '"));

    // Without a running transaction nothing is analysed.
    TIBQuery idle;
    idle.SetSQL("SELECT A FROM T");
    // A dataset with no running transaction gives false and empties the field list.
    EXPECT_FALSE(ParseSelect(&idle, &fields_, &tables_, &params_));
    EXPECT_TRUE(fields_.empty());
    EXPECT_FALSE(ParseSelect(static_cast<TIBCustomDataSet *>(nullptr), &fields_, &tables_, &params_));
}

TEST_F(ParseSelectTest, AnalysesFromSeveralThreadsAreSerialised)
{
    // Each thread has its own connection; the scanner and parser they share must not mix them up.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            // Each thread uses its own connection and transaction, and runs 40 analyses.
            auto database = db_->Connect();
            auto transaction = std::make_shared<TIBTransaction>(database);
            transaction->StartTransaction();
            const std::string column = t % 2 ? "C" : "A";
            const std::string table = t % 2 ? "U" : "T";
            for (int i = 0; i < 40; ++i) {
                TZovraFieldDescList fields;
                TZovraTableDescList tables;
                // The alias X followed by the thread number makes each thread's result
                // recognisable, so a mixed-up analysis would show the wrong alias or table.
                const bool ok = ParseSelect("SELECT " + column + ", X" + std::to_string(t) + ".* FROM " + table + " X" +
                                                std::to_string(t),
                                            transaction, &fields, &tables, nullptr);
                // Each analysis must give five fields whose first column and table match this
                // thread's SELECT, and one table with this thread's alias; any miss is counted.
                if (!ok || fields.size() != 5 || fields[0]->ColumnName != column || fields[0]->TableName != table ||
                    tables.size() != 1 || tables[0]->TableAlias != "X" + std::to_string(t))
                    ++wrong;
            }
            transaction->Commit();
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
