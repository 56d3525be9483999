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

#include <exception>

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

// The code pages a text of table XML must fit: the connection's, and the column's, which the
// server converts to (none to check when the connection passes bytes unchanged).
std::vector<uint16_t> TextCodePages(const std::shared_ptr<TIBDatabase> &database,
                                    const std::shared_ptr<TIBTransaction> &transaction)
{
    const uint16_t connection = database->CodePage();
    if (connection == CP_NONE)
        return {};
    std::vector<uint16_t> pages{connection};
    TIBSQL q(database, transaction);
    q.SetSQL("SELECT CS.RDB$CHARACTER_SET_NAME FROM RDB$RELATION_FIELDS RF "
             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
             "WHERE RF.RDB$RELATION_NAME = 'XML' AND RF.RDB$FIELD_NAME = 'VALOR'");
    q.ExecQuery();
    if (!q.Eof()) {
        const std::string name = Trim(q.Fields(0).AsString());
        if (name != "OCTETS" && name != "NONE") {
            try {
                const uint16_t column = CodePageFromLcCtype(name);
                if (column != connection)
                    pages.push_back(column);
            } catch (const std::exception &) {
                // A character set we cannot convert with: only the connection's is checked.
            }
        }
    }
    q.Close();
    return pages;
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
                    const TXMLImportEvent &Callback)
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
    std::exception_ptr failure;
    try {
        wasActive = CreateDBComponents("", "", "", "", database, transaction, query, true, true, false, "");
        // Half an answer must never stay behind for the database's procedures to take for a
        // whole one: a failure below goes back to before the delete.
        Execute(database, transaction, std::string("SAVEPOINT ") + kSavepoint);
        savepoint = true;
        query->SetSQL("delete from XML");
        query->ExecQuery();
        query->SetSQL("insert into XML (ID, ESPACIO_DE_NOMBRE, NOMBRE, TIPO_PROLOGO, TIPO_ATRIBUTO, VALOR, "
                      "PERTENECE_A, CERRADO) values (:ID, :ESPACIO_DE_NOMBRE, :NOMBRE, :TIPO_PROLOGO, "
                      ":TIPO_ATRIBUTO, :VALOR, :PERTENECE_A, 'S') ");
        query->Prepare();
        TIBXSQLVAR &id = query->ParamByName("ID");
        TIBXSQLVAR &prefix = query->ParamByName("ESPACIO_DE_NOMBRE");
        TIBXSQLVAR &name = query->ParamByName("NOMBRE");
        TIBXSQLVAR &prologue = query->ParamByName("TIPO_PROLOGO");
        TIBXSQLVAR &attribute = query->ParamByName("TIPO_ATRIBUTO");
        TIBXSQLVAR &value = query->ParamByName("VALOR");
        TIBXSQLVAR &parent = query->ParamByName("PERTENECE_A");
        // An answer may hold what the database cannot: those characters become "?", and the
        // answer goes in (the stored answer keeps them all).
        const std::vector<uint16_t> pages = TextCodePages(database, transaction);
        size_t replaced = 0;
        for (TXMLNodeRow &row : document.MutableRows()) {
            Fit(row.Prefix, pages, replaced);
            Fit(row.Name, pages, replaced);
            Fit(row.Value, pages, replaced);
        }
        if (replaced > 0)
            Trace(tlWarning, "ImportXMLStream: " + std::to_string(replaced) +
                                 " caracteres sustituidos por \"?\" que el código de página de la base de datos no puede representar");
        for (const TXMLNodeRow &row : document.Rows()) {
            if (row.Parent < 0)
                parent.SetIsNull(true);
            else
                parent.SetAsInteger(row.Parent);
            if (row.HasPrefix)
                prefix.SetAsString(row.Prefix);
            else
                prefix.SetIsNull(true);
            name.SetAsString(row.Name);
            if (row.Value.empty())
                value.SetIsNull(true);
            else
                value.SetAsString(row.Value);
            attribute.SetAsString(row.Attribute ? "S" : "N");
            prologue.SetAsString(row.Prologue ? "S" : "N");
            ++counter;
            id.SetAsInteger(counter);
            if (Callback)
                Callback(0, "NODE:" + row.Name, NodePreview(row.Value));
            query->ExecQuery();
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
    if (failure)
        std::rethrow_exception(failure);
    Trace(tlTrace, "...ImportXMLStream");
    return counter + 1;
}
