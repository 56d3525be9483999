// Any filter text gives a condition in which the user's text stands only inside literals
// (quotes doubled) or as a plain number: outside the literals there is nothing but the
// column, the words the language writes, operators and numbers. Each condition is then
// prepared on a small database (the server may refuse a malformed one, nothing else).
#include "base/core/zvoexception.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/filter/filtertosql.h"
#include "platform/dataset/bcdfield.h"
#include "platform/dataset/datefield.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibscript.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <memory>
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
TIBQuery *query = nullptr;  // fields only, never opened

// The run leaves no database behind.
void DropDatabase()
{
    try {
        transaction.reset();
        if (database && database->Connected())
            database->DropDatabase();
    } catch (...) {
    }
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folderName, ignored);
}

template <class F>
void AddField(const char *name, int size)
{
    auto f = std::make_unique<F>();
    f->SetFieldName(name);
    f->Size = size;
    query->AddField(std::move(f));
}

void MakeDatabase()
{
    char folder[] = "/tmp/zvo-fuzz-filter-XXXXXX";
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
    database->Params().Add("lc_ctype=WIN1252");
    database->CreateDatabase("WIN1252", 8192);
    TIBScript(database).ExecuteScript("CREATE TABLE T (NOMBRE VARCHAR(40), IMPORTE NUMERIC(15,2), FECHA DATE, "
                                      "NOTAS BLOB SUB_TYPE TEXT);\n");
    transaction = std::make_shared<TIBTransaction>(database);
    transaction->StartTransaction();
    query = new TIBQuery;
    AddField<TZvoIBStringField>("NOMBRE", 40);
    AddField<TBCDField>("IMPORTE", 2);
    AddField<TDateField>("FECHA", 0);
    AddField<TZvoIBMemoField>("NOTAS", 0);
    std::atexit(DropDatabase);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Outside literals: the column, blanks, the language's words, operators and plain numbers.
bool OnlyLanguage(const std::string &cond, const std::string &column)
{
    static const char *const words[] = {" and ", " or ", " NOT LIKE ", " LIKE ", " IS NOT NULL", " IS NULL", "NULL"};
    size_t i = 0;
    while (i < cond.size()) {
        if (cond[i] == '\'') {
            size_t j = i + 1;
            for (;;) {
                if (j >= cond.size())
                    return false;  // an open literal
                if (cond[j] == '\'') {
                    if (j + 1 < cond.size() && cond[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (cond.compare(i, column.size(), column) == 0) {
            i += column.size();
            continue;
        }
        bool word = false;
        for (const char *w : words) {
            const std::string s(w);
            if (cond.compare(i, s.size(), s) == 0) {
                i += s.size();
                word = true;
                break;
            }
        }
        if (word)
            continue;
        const char c = cond[i];
        if (c == '<' || c == '=' || c == '>' || c == ' ') {
            ++i;
            continue;
        }
        if (c == '-' || c == '+' || c == '.' || IsDigit(c)) {
            size_t j = i + 1;
            while (j < cond.size() && (IsDigit(cond[j]) || cond[j] == '.'))
                ++j;
            // A number ends where a word, blank or operator begins, never inside a name.
            if (j < cond.size() && (cond[j] == '_' || std::isalpha(static_cast<unsigned char>(cond[j]))))
                return false;
            i = j;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MakeDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const fields[] = {"NOMBRE", "IMPORTE", "FECHA", "NOTAS"};
    const char *field = fields[data[0] & 3];
    const bool insensitive = (data[0] & 4) != 0;
    const std::string filter(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string column = std::string("A.") + field;
    const std::string cond = FilterToSQL(query, field, column, filter, insensitive);
    if (cond.empty())
        return 0;
    const std::string wrapped = insensitive ? AccentInsensitiveExpr(query->FindField(field), column) : column;
    if (!OnlyLanguage(cond, wrapped)) {
        std::fprintf(stderr, "user text outside the literals: %s\n", cond.c_str());
        std::abort();
    }
    try {
        TIBSQL s(transaction);
        s.SetSQL("select count(*) from T A where (" + cond + ")");
        s.Prepare();
    } catch (const EIBError &) {
        // A malformed filter may be refused by the server; that is reported to the user.
    } catch (const EZvoError &) {
        // Text that does not convert to the connection's code page.
    }
    return 0;
}
