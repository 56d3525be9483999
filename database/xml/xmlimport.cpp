#include "database/xml/xmlimport.h"

#include "database/access/dbcomponents.h"
#include "database/xml/xmlanswerdocument.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "platform/firebird/ibcodepage.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QIODevice>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace {

const char *const kSavepoint = "ZVO_XML_IMPORT";

// The first 20 bytes of a value, without a character cut in two at the end.
std::string NodePreview(const std::string &value)
{
    if (value.size() <= 20)
        return value;
    size_t end = 20;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return value.substr(0, end);
}

// Rows go to the engine in blocks of this many per call, which costs the engine far less than
// a call per row; values longer than a block's value parameter go on their own, so that a
// block stays within the engine's message size.
constexpr int kBlockRows = 32;
constexpr int kBlockValueChars = 1024;
constexpr int kMessageBytes = 60000;

// What the import needs to know of table XML: the code pages its texts must fit (the
// connection's, and the columns', which the server converts to; none to check when the
// connection passes bytes unchanged), and the size of a block.
struct TXmlLayout {
    std::vector<uint16_t> pages;
    std::string charset;  // of VALOR; empty: the database's default
    int valueChars = kBlockValueChars;
    int blockRows = kBlockRows;
};

TXmlLayout ReadLayout(const std::shared_ptr<TIBDatabase> &database, const std::shared_ptr<TIBTransaction> &transaction)
{
    TXmlLayout layout;
    const uint16_t connection = database->CodePage();
    if (connection != CP_NONE)
        layout.pages.push_back(connection);
    TIBSQL q(database, transaction);
    q.SetSQL("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, "
             "TRIM(CS.RDB$CHARACTER_SET_NAME), CS.RDB$BYTES_PER_CHARACTER FROM RDB$RELATION_FIELDS RF "
             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
             "WHERE RF.RDB$RELATION_NAME = 'XML'");
    int rowBytes = 64;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        const std::string field = q.Fields(0).AsString();
        if (field == "ESPACIO_DE_NOMBRE" || field == "NOMBRE") {
            rowBytes += q.Fields(1).AsInteger();
        } else if (field == "VALOR") {
            layout.charset = q.Fields(3).AsString();
            const int chars = q.Fields(2).IsNull() ? kBlockValueChars : q.Fields(2).AsInteger();
            layout.valueChars = std::max(1, std::min(kBlockValueChars, chars));
            rowBytes += layout.valueChars * std::max(1, q.Fields(4).AsInteger());
            if (connection != CP_NONE && layout.charset != "OCTETS" && layout.charset != "NONE") {
                try {
                    const uint16_t column = CodePageFromLcCtype(layout.charset);
                    if (column != connection)
                        layout.pages.push_back(column);
                } catch (const std::exception &) {
                    // A character set we cannot convert with: only the connection's is checked.
                }
            }
        }
    }
    q.Close();
    layout.blockRows = std::max(1, std::min(kBlockRows, kMessageBytes / rowBytes));
    return layout;
}

// A text with what the code pages cannot hold replaced by "?"; Replaced counts them.
void Fit(std::string &text, const std::vector<uint16_t> &pages, size_t &replaced)
{
    for (uint16_t page : pages) {
        size_t n = 0;
        std::string fitted = CodePageFit(text, page, n);
        if (n > 0) {
            text.swap(fitted);
            replaced += n;
        }
    }
}

std::string Numbered(const std::string &text, int n)
{
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += std::to_string(n);
        else
            out += c;
    }
    return out;
}

const char *const kInsertRow = "INSERT INTO XML (ID, ESPACIO_DE_NOMBRE, NOMBRE, TIPO_PROLOGO, TIPO_ATRIBUTO, VALOR, "
                            "PERTENECE_A, CERRADO) VALUES (:I%, :E%, :N%, :P%, :A%, :V%, :R%, 'S'); ";

std::string BlockSQL(const TXmlLayout &layout)
{
    const std::string value = "VARCHAR(" + std::to_string(layout.valueChars) + ")" +
                              (layout.charset.empty() ? "" : " CHARACTER SET " + layout.charset);
    std::string sql = "EXECUTE BLOCK (";
    for (int i = 0; i < layout.blockRows; ++i)
        sql += Numbered(std::string(i ? ", " : "") +
                            "I% TYPE OF COLUMN XML.ID = ?, E% TYPE OF COLUMN XML.ESPACIO_DE_NOMBRE = ?, "
                            "N% TYPE OF COLUMN XML.NOMBRE = ?, P% TYPE OF COLUMN XML.TIPO_PROLOGO = ?, "
                            "A% TYPE OF COLUMN XML.TIPO_ATRIBUTO = ?, V% " + value + " = ?, "
                            "R% TYPE OF COLUMN XML.PERTENECE_A = ?",
                        i);
    sql += ") AS BEGIN ";
    for (int i = 0; i < layout.blockRows; ++i)
        sql += Numbered(kInsertRow, i);
    return sql + "END";
}

// The seven parameters of one row, from First on, in the order of the statements above.
void SetRow(TIBXSQLDA &params, int first, int id, const TXMLNodeRow &row)
{
    params[first].SetAsInteger(id);
    if (row.HasPrefix)
        params[first + 1].SetAsString(row.Prefix);
    else
        params[first + 1].SetIsNull(true);
    params[first + 2].SetAsString(row.Name);
    params[first + 3].SetAsString(row.Prologue ? "S" : "N");
    params[first + 4].SetAsString(row.Attribute ? "S" : "N");
    if (row.Value.empty())
        params[first + 5].SetIsNull(true);
    else
        params[first + 5].SetAsString(row.Value);
    if (row.Parent < 0)
        params[first + 6].SetIsNull(true);
    else
        params[first + 6].SetAsInteger(row.Parent);
}

void Execute(const std::shared_ptr<TIBDatabase> &database, const std::shared_ptr<TIBTransaction> &transaction,
             const std::string &sql)
{
    TIBSQL statement(database, transaction);
    statement.SetParamCheck(false);
    statement.SetSQL(sql);
    statement.ExecQuery();
}

} // namespace

int ImportXMLStream(const std::shared_ptr<TIBTransaction> &Transaction, QIODevice *Stream,
                    const TXMLImportEvent &Callback, TXMLImportStats *Stats)
{
    Trace(tlTrace, "ImportXMLStream...");
    if (!Transaction || !Transaction->DefaultDatabase())
        return 0;
    if (!Stream)
        throw EZvoError("ImportXMLStream: no stream");

    TXMLAnswerDocument document;
    Trace(tlTrace, "Leer stream...");
    {
        TXMLProgressWrapper wrapper(Callback, 10000, &document, true);
        document.LoadFromDevice(*Stream);
    }
    Trace(tlTrace, "...leido");
    if (!document.HasDocumentElement())
        throw EZvoError("Error en el formato xml (no root)");

    std::shared_ptr<TIBDatabase> database = Transaction->DefaultDatabase();
    std::shared_ptr<TIBTransaction> transaction = Transaction;
    std::unique_ptr<TIBSQL> query;
    bool wasActive = true;
    bool savepoint = false;
    int counter = -1;
    double engine = 0;
    std::exception_ptr failure;
    try {
        wasActive = CreateDBComponents("", "", "", "", database, transaction, query, true, true, false, "");
        // Half an answer must never stay behind for the database's procedures to take for a
        // whole one: a failure below goes back to before the delete.
        Execute(database, transaction, std::string("SAVEPOINT ") + kSavepoint);
        savepoint = true;
        // An answer may hold what the database cannot: those characters become "?", and the
        // answer goes in (the stored answer keeps them all).
        const TXmlLayout layout = ReadLayout(database, transaction);
        size_t replaced = 0;
        for (TXMLNodeRow &row : document.MutableRows()) {
            Fit(row.Prefix, layout.pages, replaced);
            Fit(row.Name, layout.pages, replaced);
            Fit(row.Value, layout.pages, replaced);
        }
        if (replaced > 0)
            Trace(tlWarning, "ImportXMLStream: " + std::to_string(replaced) +
                                 " caracteres sustituidos por \"?\" que el código de página de la base de datos no puede representar");

        // The engine's share of the time, for measurements.
        const auto Run = [&](TIBSQL &statement, bool prepare = false) {
            const auto start = std::chrono::steady_clock::now();
            if (prepare)
                statement.Prepare();
            else
                statement.ExecQuery();
            engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        query->SetParamCheck(false);
        query->SetSQL("delete from XML");
        Run(*query);
        // One row on its own: a long value, or what is left over after the last block.
        query->SetSQL("INSERT INTO XML (ID, ESPACIO_DE_NOMBRE, NOMBRE, TIPO_PROLOGO, TIPO_ATRIBUTO, VALOR, "
                      "PERTENECE_A, CERRADO) VALUES (?, ?, ?, ?, ?, ?, ?, 'S')");
        Run(*query, true);
        const auto &rows = document.Rows();
        std::unique_ptr<TIBSQL> block;
        if (rows.size() >= static_cast<size_t>(layout.blockRows)) {
            block = std::make_unique<TIBSQL>(database, transaction);
            block->SetParamCheck(false);
            block->SetSQL(BlockSQL(layout));
            Run(*block, true);
        }
        const size_t longValue = static_cast<size_t>(layout.valueChars);
        std::vector<int> pending;  // rows set in the block and not yet written
        pending.reserve(static_cast<size_t>(layout.blockRows));
        for (const TXMLNodeRow &row : rows) {
            ++counter;
            if (Callback)
                Callback(0, "NODE:" + row.Name, NodePreview(row.Value));
            // A UTF-8 text of no more bytes than the parameter's characters always fits it.
            if (!block || row.Value.size() > longValue) {
                SetRow(query->Params(), 0, counter, row);
                Run(*query);
                continue;
            }
            SetRow(block->Params(), static_cast<int>(pending.size()) * 7, counter, row);
            pending.push_back(counter);
            if (static_cast<int>(pending.size()) == layout.blockRows) {
                Run(*block);
                pending.clear();
            }
        }
        // The rows of an unfinished block, one by one.
        for (int id : pending) {
            SetRow(query->Params(), 0, id, rows[static_cast<size_t>(id)]);
            Run(*query);
        }
        Execute(database, transaction, std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
        savepoint = false;
    } catch (...) {
        failure = std::current_exception();
        if (savepoint) {
            try {
                Execute(database, transaction, std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
                Execute(database, transaction, std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
            } catch (const std::exception &e) {
                // Without the savepoint, only ending the whole transaction keeps the table whole.
                TraceSafe(tlError, std::string("ImportXMLStream: savepoint not restored: ") + e.what());
                try {
                    if (transaction && transaction->InTransaction())
                        transaction->Rollback();
                } catch (const std::exception &r) {
                    TraceSafe(tlError, std::string("ImportXMLStream rollback: ") + r.what());
                }
            }
        }
    }
    FreeDBComponent(query);
    if (!wasActive && transaction->InTransaction()) {
        try {
            transaction->Commit();
        } catch (const std::exception &e) {
            try {
                transaction->Rollback();
            } catch (const std::exception &r) {
                TraceSafe(tlError, std::string("ImportXMLStream rollback: ") + r.what());
            }
            if (!failure)
                throw;
            TraceSafe(tlError, std::string("ImportXMLStream commit: ") + e.what());
        }
    }
    if (Stats)
        Stats->EngineSeconds = engine;
    if (failure)
        std::rethrow_exception(failure);
    Trace(tlTrace, "...ImportXMLStream");
    return counter + 1;
}
