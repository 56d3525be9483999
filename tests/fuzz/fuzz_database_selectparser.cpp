// Any text given to the SELECT parser, and the field resolution of what it accepts, ends in
// the parse nodes and the three lists, or in an exception of the program (a syntax error,
// a limit, a catalogue read that failed); never a crash, a leak or a hang. The catalogue is a
// small embedded database made once for the run.
#include "base/core/zvoexception.h"
#include "database/parser/parseselect.h"
#include "database/parser/selectexpr.h"
#include "database/parser/selectkeywords.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"
#include "database/parser/selectparseruserdata.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibscript.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

// The engine keeps its own caches for the life of the process; only our code is judged.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libEngine12\nleak:libfbclient\nleak:libicu\nleak:libtommath\nleak:libib_util\n";
}

namespace {

std::shared_ptr<TIBDatabase> database;
std::shared_ptr<TIBTransaction> transaction;
std::string folderName;

// The run leaves no database behind.
void DropCatalogue()
{
    try {
        transaction.reset();
        if (database && database->Connected())
            database->DropDatabase();
    } catch (...) {
    }
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folderName, ignored);  // the engine leaves its lock files there
}

void MakeCatalogue()
{
    char folder[] = "/tmp/zvo-fuzz-select-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    folderName = folder;
    setenv("FIREBIRD_LOCK", folder, 0);
    database = std::make_shared<TIBDatabase>();
    database->SetDatabaseName(std::string(folder) + "/fuzz.fdb");
    database->SetLoginPrompt(false);
    database->Params().Add("user_name=SYSDBA");
    database->Params().Add("num_buffers=256");
    database->Params().Add("force_write=0");
    database->CreateDatabase();
    TIBScript(database).ExecuteScript("CREATE TABLE T (A INTEGER, B VARCHAR(10), K INTEGER);\n"
                                      "CREATE TABLE U (C INTEGER, K INTEGER);\n"
                                      "SET TERM ^;\n"
                                      "CREATE PROCEDURE P (I1 INTEGER, I2 INTEGER) RETURNS (O1 INTEGER)\n"
                                      "AS BEGIN SUSPEND; END^\n"
                                      "SET TERM ;^\n");
    transaction = std::make_shared<TIBTransaction>(database);
    transaction->StartTransaction();
    std::atexit(DropCatalogue);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MakeCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string sql(reinterpret_cast<const char *>(data), size);
    {
        std::istringstream input(sql);
        TSelectParserUserData userData;
        userData.Query()->SetTransaction(transaction);
        TSelectLexer lexer;
        TSelectParser parser(&userData, SelectKeywords(), &lexer, &input);
        try {
            if (parser.Execute() != 0 || !parser.Result())
                std::abort();
            TSelectExpr *expr = parser.Result();
            for (int i = 0; i < expr->SelectedFieldCount(); ++i)
                if (!expr->SelectedField(i))
                    std::abort();
            for (int i = 0; i < expr->SelectedTableCount(); ++i)
                (void)expr->SelectedTable(i)->TableName;
            for (int i = 0; i < expr->ProcParamCount(); ++i)
                (void)expr->ProcParam(i)->FieldName;
        } catch (const EZvoError &) {
        }
    }
    // The driver over the same text never throws, and leaves the lists empty when it fails.
    TZovraFieldDescList fields;
    TZovraTableDescList tables;
    TZovraFieldDescList params;
    if (!ParseSelect("SELECT " + sql, transaction, &fields, &tables, &params) && (!fields.empty() || !tables.empty()))
        std::abort();
    return 0;
}
