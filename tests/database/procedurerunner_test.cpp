/*
 * Tests ExecProcedure, which binds an array of input values to a stored procedure's parameters in
 * order and fills unsupplied trailing ones from their defaults. It returns the outputs as a
 * zero-based array, or Empty when there are none. A transaction that is not running is started and
 * committed around the call; a running one is left open, or committed with CommitRetaining when
 * the last argument is true. A wrong input count raises before anything runs, and server errors
 * pass through as EIBError. Procedures are created once per suite; each test uses a new connection
 * and transaction.
 */
#include "database/access/procedurerunner.h"

#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"

#include <gtest/gtest.h>

namespace {

// P_CUATRO reports each input through COALESCE, so a bound null shows as -1 or null while a
// default shows its value. P_FALLA writes a row before raising, so a rollback can be seen.
const char *const kProcedures = R"SQL(
CREATE TABLE T_LOG (TEXTO VARCHAR(200));
SET TERM ^ ;
CREATE PROCEDURE P_NADA AS BEGIN INSERT INTO T_LOG VALUES ('nada'); END^
CREATE PROCEDURE P_UNO (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A * 2; END^
CREATE PROCEDURE P_CUATRO (A INTEGER, B VARCHAR(10), C INTEGER DEFAULT 3, D VARCHAR(10) DEFAULT 'd')
RETURNS (S VARCHAR(100)) AS
BEGIN
  S = COALESCE(A, -1) || ',' || COALESCE(B, 'null') || ',' || COALESCE(C, -1) || ',' || COALESCE(D, 'null');
END^
CREATE PROCEDURE P_DEFECTO (A INTEGER DEFAULT 7) RETURNS (R INTEGER) AS BEGIN R = A; END^
CREATE PROCEDURE P_SALIDAS (N INTEGER)
RETURNS (X INTEGER, Y VARCHAR(20), Z BLOB SUB_TYPE TEXT, F DATE) AS
BEGIN
  IF (N = 1) THEN BEGIN X = 5; Y = 'a' || ASCII_CHAR(241); Z = 'texto largo'; F = DATE '2024-02-29'; END
END^
CREATE EXCEPTION E_MAL 'fallo del procedimiento'^
CREATE PROCEDURE P_FALLA (A INTEGER) AS
BEGIN
  INSERT INTO T_LOG VALUES ('antes');
  EXCEPTION E_MAL;
END^
CREATE PROCEDURE P_ESCRIBE (T VARCHAR(200)) AS BEGIN INSERT INTO T_LOG VALUES (:T); END^
SET TERM ; ^
)SQL";

class ProcedureRunnerTest : public ::testing::Test {
protected:
    // The owning pointer is released into a raw static and freed in TearDownTestSuite.
    static void SetUpTestSuite() { db_ = CompanyDBWith(kProcedures).release(); }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override
    {
        database = db_->Connect();
        transaction = std::make_shared<TIBTransaction>(database);
    }
    static TZvoVariant Values(std::initializer_list<TZvoVariant> values, int low = 0)
    {
        // Bounds run from low to low plus count minus one, e.g. two values at low 1 give bounds 1
        // to 2.
        TZvoVariant array = TZvoVariant::Array(low, low + static_cast<int>(values.size()) - 1);
        int i = low;
        for (const TZvoVariant &v : values)
            array.At(i++) = v;
        return array;
    }
    static TTestDB *db_;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
};
TTestDB *ProcedureRunnerTest::db_ = nullptr;

// The missing C and D take their defaults, 3 and d.
TEST_F(ProcedureRunnerTest, InputsBoundInOrderWithTrailingDefaults)
{
    struct {
        TZvoVariant values;
        const char *expected;
    } cases[] = {
        {Values({1, "b"}), "1,b,3,d"},
        {Values({1, "b", 9}), "1,b,9,d"},
        {Values({1, "b", 9, "x"}), "1,b,9,x"},
        // A parameter within the values given is taken even when it has a default.
        {Values({1, TZvoVariant::Null(), TZvoVariant::Null(), "x"}), "1,null,-1,x"},
        {Values({2, "lb"}, 1), "2,lb,3,d"},  // lower bound 1: element 1 is the first input
    };
    for (auto &c : cases) {
        const TZvoVariant out = ExecProcedure(transaction, "P_CUATRO", c.values, false);
        ASSERT_TRUE(out.IsArray());
        // A procedure with a single output gives a one-element array with bounds 0 to 0.
        EXPECT_EQ(out.ArrayLowBound(1), 0);
        EXPECT_EQ(out.ArrayHighBound(1), 0);
        EXPECT_EQ(out.At(0).AsString(), c.expected);
        EXPECT_FALSE(transaction->InTransaction());  // started and committed here
    }
}

// P_NADA has no outputs and returns Empty; each of the three calls commits its own insert, hence
// the count of three.
TEST_F(ProcedureRunnerTest, NoValuesForms)
{
    // Empty, Null and a single value all count as no values.
    for (const TZvoVariant &none : {TZvoVariant(), TZvoVariant::Null(), TZvoVariant(5)}) {
        EXPECT_TRUE(ExecProcedure(transaction, "P_NADA", none, false).IsEmpty());
        const TZvoVariant d = ExecProcedure(transaction, "P_DEFECTO", none, false);
        EXPECT_EQ(d.At(0).AsInteger(), 7);  // the single value is ignored; the default applies
    }
    EXPECT_EQ(CommittedRows(database, "select count(*) from T_LOG where TEXTO = 'nada'"),
              std::vector<std::string>{"3"});
}

// The count is checked before running. The message starts with the fixed text and includes the
// procedure name as given, and no transaction is left running.
TEST_F(ProcedureRunnerTest, WrongCountRaisesBeforeRunning)
{
    struct {
        const char *proc;
        TZvoVariant values;
    } cases[] = {
        {"P_UNO", TZvoVariant(5)},                 // a single value: no values, no default
        {"P_UNO", Values({1, 2})},                 // too many
        {"P_CUATRO", Values({1})},                 // too few without defaults
        {"P_NADA", Values({1})},                   // values for a procedure without inputs
        {"p_uno", Values({1})},                    // the catalogue holds upper-case names
        {"NO_EXISTE", Values({1})},
    };
    for (auto &c : cases) {
        try {
            ExecProcedure(transaction, c.proc, c.values, false);
            ADD_FAILURE() << c.proc << " ran";
        } catch (const EZvoError &e) {
            EXPECT_EQ(std::string(e.what()).rfind("Número de parámetros de entrada está mal", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.proc), std::string::npos) << e.what();
        }
        EXPECT_FALSE(transaction->InTransaction()) << c.proc;
    }
}

TEST_F(ProcedureRunnerTest, OutputsAsArray)
{
    // With N = 0 no output is assigned, giving four nulls at indices 0 to 3.
    const TZvoVariant nulls = ExecProcedure(transaction, "P_SALIDAS", Values({0}), false);
    ASSERT_TRUE(nulls.IsArray());
    ASSERT_EQ(nulls.ArrayHighBound(1), 3);
    for (int i = 0; i <= 3; ++i)
        EXPECT_TRUE(nulls.At(i).IsNull()) << i;

    const TZvoVariant out = ExecProcedure(transaction, "P_SALIDAS", Values({1}), false);
    EXPECT_EQ(out.At(0).AsInteger(), 5);
    EXPECT_EQ(out.At(1).AsString(), "a\xC3\xB1");  // through the WIN1252 connection and back
    // Text blob output comes back as a string variant.
    EXPECT_EQ(out.At(2).VarType(), varString);
    EXPECT_EQ(out.At(2).AsString(), "texto largo");
    EXPECT_EQ(out.At(3).AsDateTime(), EncodeDate(2024, 2, 29));
}

// The call neither commits nor ends an already running transaction unless CommitRetaining is asked
// for; then both rows are committed and the transaction keeps running.
TEST_F(ProcedureRunnerTest, TransactionEndsAsTheCallerExpects)
{
    // A running transaction without CommitRetaining: left open, nothing committed.
    transaction->StartTransaction();
    ExecProcedure(transaction, "P_ESCRIBE", Values({"abierta"}), false);
    EXPECT_TRUE(transaction->InTransaction());
    EXPECT_TRUE(CommittedRows(database, "select * from T_LOG where TEXTO = 'abierta'").empty());
    // With CommitRetaining: committed and still running.
    ExecProcedure(transaction, "P_ESCRIBE", Values({"retenida"}), true);
    EXPECT_TRUE(transaction->InTransaction());
    EXPECT_EQ(CommittedRows(database, "select count(*) from T_LOG where TEXTO in ('abierta', 'retenida')"),
              std::vector<std::string>{"2"});
    transaction->Commit();
}

// The server exception passes through as EIBError. The transaction this call started is rolled
// back, so the row written before the exception is not committed.
TEST_F(ProcedureRunnerTest, ServerErrorPassesOnAndEndsOwnTransaction)
{
    try {
        ExecProcedure(transaction, "P_FALLA", Values({1}), false);
        FAIL() << "no error";
    } catch (const EIBError &e) {
        EXPECT_NE(std::string(e.what()).find("fallo del procedimiento"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(transaction->InTransaction());
    // The failed statement left nothing behind.
    EXPECT_TRUE(CommittedRows(database, "select * from T_LOG where TEXTO = 'antes'").empty());

    // A value the parameter cannot take is the server's error too.
    EXPECT_THROW(ExecProcedure(transaction, "P_UNO", Values({"no es un número"}), false), EIBError);
    EXPECT_FALSE(transaction->InTransaction());
}

} // namespace
