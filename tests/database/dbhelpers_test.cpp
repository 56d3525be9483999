/*
 * Tests three database helpers: RaiseStatusError, LogDebugToDB and GetExportSpreadsheetPath.
 * RaiseStatusError turns a Firebird status vector into an EIBError carrying the caller's context.
 * LogDebugToDB writes rows to Z_DEPURACION and depends on the Z_REGISTRA_DEPURACION procedure.
 * GetExportSpreadsheetPath reads a path setting from the database registry. The fixture tests
 * share one connection and one idle transaction. They read results through CommittedRows, so only
 * committed work counts.
 */
#include "database/access/dbhelpers.h"
#include "database/access/dbregistry.h"

#include "dbtesthelpers.h"

#include "platform/firebird/iberror.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <QTemporaryDir>

#include <fstream>

namespace {

TEST(RaiseStatusError, SuccessReturnsErrorRaisesWithContext)
{
    // A leading 1 followed by a zero code and an all-zero vector must both count as success, so
    // neither call may throw.
    ISC_STATUS ok[20] = {1, 0, isc_arg_end};
    EXPECT_NO_THROW(RaiseStatusError("nada", ok));
    ISC_STATUS empty[20] = {0};
    EXPECT_NO_THROW(RaiseStatusError("nada", empty));

    const char *file = "/no/existe.fdb";
    // String arguments go into the vector as pointers cast to ISC_STATUS, as the status vector
    // layout requires; the file name must reach the message text.
    ISC_STATUS error[20] = {isc_arg_gds, isc_io_error, isc_arg_string, reinterpret_cast<ISC_STATUS>("open"),
                            isc_arg_string, reinterpret_cast<ISC_STATUS>(file), isc_arg_end};
    try {
        RaiseStatusError("StartDatabase attach", error);
        FAIL() << "no error";
    } catch (const EIBError &e) {
        EXPECT_EQ(e.IBErrorCode(), isc_io_error);
        EXPECT_EQ(e.SQLCode(), -902);
        const std::string text = e.what();
        // rfind at position 0 is a prefix test: the message must begin with the context, " : ", a
        // CR LF and " -" before the server's text.
        EXPECT_EQ(text.rfind("StartDatabase attach : \r\n -", 0), 0u) << text;
        EXPECT_NE(text.find("/no/existe.fdb"), std::string::npos) << text;
    }
}

class DBHelpersTest : public ::testing::Test {
protected:
    // Every test gets its own connection and a transaction that is not started, so checks on
    // InTransaction show whether a helper opened and closed a transaction of its own.
    void SetUp() override
    {
        database = db.Connect();
        transaction = std::make_shared<TIBTransaction>(database);
    }
    TTestDB db;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
};

TEST_F(DBHelpersTest, LogDebugToDBOwnOrCallersTransaction)
{
    LogDebugToDB("x", "y", nullptr);  // nothing to do

    // Both strings overrun their columns; the expected lengths of 60 and 255 show that the cut is
    // made by characters, not bytes, and keeps the multibyte character whole, which the comparison
    // then finds as ascii_char(241).
    std::string objeto(59, 'o'), texto(254, 't');
    objeto += "\xC3\xB1" "cortado";  // the 60th character is two bytes
    texto += "\xE2\x82\xAC" "cortado";
    LogDebugToDB(objeto, texto, transaction);
    // The transaction was idle, so the helper must have started, committed and ended one of its
    // own.
    EXPECT_FALSE(transaction->InTransaction());
    EXPECT_EQ(CommittedRows(database, "select char_length(OBJETO), char_length(TEXTO), "
                                      "iif(OBJETO = '" + std::string(59, 'o') + "' || ascii_char(241), 'si', 'no') from Z_DEPURACION"),
              std::vector<std::string>{"60|255|si"});

    // With the caller's transaction running, the helper writes in it and leaves it open; the count
    // stays at the earlier row both before and after the rollback.
    transaction->StartTransaction();
    LogDebugToDB("caller", "pending", transaction);
    EXPECT_TRUE(transaction->InTransaction());
    EXPECT_EQ(CommittedRows(database, "select count(*) from Z_DEPURACION"), std::vector<std::string>{"1"});
    transaction->Rollback();
    EXPECT_EQ(CommittedRows(database, "select count(*) from Z_DEPURACION"), std::vector<std::string>{"1"});
}

TEST_F(DBHelpersTest, LogDebugToDBFailureRollsBackOwnTransaction)
{
    // Without the procedure the call fails, and the helper must end the transaction it opened
    // before the error escapes.
    ExecCommitted(database, "drop procedure Z_REGISTRA_DEPURACION");
    EXPECT_THROW(LogDebugToDB("x", "y", transaction), EIBError);
    EXPECT_FALSE(transaction->InTransaction());
}

TEST_F(DBHelpersTest, ExportSpreadsheetPathKeptOnlyWhileFileExists)
{
    // A non-empty starting value shows that the getter overwrites the path with an empty string
    // when no setting exists.
    std::string path = "sin tocar";
    GetExportSpreadsheetPath(transaction, path);
    EXPECT_EQ(path, "");

    QTemporaryDir dir;
    const std::string program = dir.filePath("hoja.exe").toStdString();
    std::ofstream(program) << "x";
    SetDBRegValue(2, "ZORIVUZIRUZ\\OPCIONES\\EXPORT", "EXCEL_PATH", TZvoVariant(program), transaction);
    GetExportSpreadsheetPath(transaction, path);
    EXPECT_EQ(path, program);
    EXPECT_EQ(GetExportSpreadsheetPath(transaction), program);

    // Once the file is gone the path comes back empty, and Z_REG is empty in committed data, so
    // the stale setting was deleted and the deletion committed.
    std::remove(program.c_str());
    GetExportSpreadsheetPath(transaction, path);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(CommittedRows(database, "select * from Z_REG").empty());
    EXPECT_FALSE(transaction->InTransaction());
}

} // namespace
