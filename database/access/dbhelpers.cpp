/*
 * Small helpers on the database: raising an EIBError from a client status vector, writing a debug
 * log entry through Z_REGISTRA_DEPURACION, and reading the stored spreadsheet path through the
 * settings routines of dbregistry. LeftChars trims texts to a character count for the log's
 * parameters.
 */
#include "database/access/dbhelpers.h"

#include "database/access/dbregistry.h"

#include "base/core/trace.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <filesystem>

namespace {

// The first Count characters of a UTF-8 text; a character is never cut in two, which the
// conversion to the connection's code page would refuse.
std::string LeftChars(const std::string &text, size_t count)
{
    // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "año" with count 2 steps
    // past a, then past both bytes of ñ, giving "añ".
    size_t pos = 0, chars = 0;
    while (pos < text.size() && chars < count) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
        ++chars;
    }
    return text.substr(0, pos);
}

} // namespace

void RaiseStatusError(const std::string &Context, const intptr_t *StatusVector)
{
    // A null vector or one without an error means there is nothing to raise.
    if (!StatusVector || !StatusHasError(StatusVector))
        return;
    const TIBStatusText status = ReadStatusVector(StatusVector, 65535);
    std::string text;
    for (const std::string &line : status.lines)
        text += "\r\n -" + line;
    throw EIBError(status.sqlCode, status.errorCode, Context + " : " + text);
}

void LogDebugToDB(const std::string &Objeto, const std::string &Texto, const std::shared_ptr<TIBTransaction> &Transaction)
{
    if (!Transaction)
        return;
    TIBSQL query(Transaction);
    query.SetSQL("execute procedure Z_REGISTRA_DEPURACION (:objeto, :texto) ");
    // Decides who ends the transaction: only one started here is committed or rolled back.
    const bool startedHere = !Transaction->InTransaction();
    if (startedHere)
        Transaction->StartTransaction();
    try {
        query.Prepare();
        query.ParamByName("objeto").SetAsString(LeftChars(Objeto, 60));
        query.ParamByName("texto").SetAsString(LeftChars(Texto, 255));
        query.ExecQuery();
        query.Close();
        if (startedHere)
            Transaction->Commit();
    } catch (...) {
        if (startedHere && Transaction->InTransaction()) {
            try {
                Transaction->Rollback();
            } catch (const std::exception &e) {
                TraceSafe(tlError, std::string("LogDebugToDB rollback: ") + e.what());
            }
        }
        throw;
    }
}

void GetExportSpreadsheetPath(const std::shared_ptr<TIBTransaction> &Transaction, std::string &Path)
{
    static const char *const key = "ZORIVUZIRUZ\\OPCIONES\\EXPORT";
    Path.clear();
    TZvoVariant value;
    // Flags 2 selects the station's branch (HDBKEY_LOCAL_MACH) with no user.
    if (!GetDBRegValue(2, key, "EXCEL_PATH", value, Transaction))
        return;
    Path = value.AsString();
    std::error_code ec;
    // A check that errors out also counts as missing, since exists with an error code returns
    // false then, and the setting is deleted.
    if (!std::filesystem::exists(Path, ec)) {
        DeleteDBRegValue(2, key, "EXCEL_PATH", Transaction);
        Path.clear();
    }
}

std::string GetExportSpreadsheetPath(const std::shared_ptr<TIBTransaction> &Transaction)
{
    std::string path;
    GetExportSpreadsheetPath(Transaction, path);
    return path;
}
