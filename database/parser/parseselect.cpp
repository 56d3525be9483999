/*
 * Turns a SELECT statement into field, table and procedure-parameter descriptions. Every call
 * parses through one process-wide lexer and parser guarded by a mutex, copies the nodes into the
 * caller's lists and releases them. Dataset field names are derived with duplicate numbering, and
 * field names passed in are checked against the entries, with mismatches only traced. Failures
 * trace and clear the lists and log to the database when the transaction is open; the TIBSQL and
 * dataset overloads gather SQL, transaction and names, then delegate.
 */
#include "database/parser/parseselect.h"
#include "database/dataset/datasethelpers.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibcustomdataset.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "database/access/dbhelpers.h"
#include "database/parser/selectexpr.h"
#include "database/parser/selectkeywords.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"
#include "database/parser/selectparseruserdata.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <mutex>
#include <sstream>

namespace {

// The scanner and parser hold the state of one parse, so the whole process shares one pair
// and one lock.
struct TSharedParser {
    std::mutex lock;
    std::unique_ptr<TSelectLexer> lexer;
    std::unique_ptr<TSelectParser> parser;
    // The parser holds a pointer to the lexer, so it is destroyed first.
    ~TSharedParser()
    {
        parser.reset();
        lexer.reset();
    }
};

TSharedParser &Shared()
{
    // Built on first use; later calls reuse the same instance and its parser.
    static TSharedParser shared;
    return shared;
}

bool StartsWithSelect(const std::string &text)
{
    // Only the first six characters are examined, trimmed of bytes below 33 and ASCII upper-cased.
    // "select *" passes, while " select" trims to SELEC and fails.
    std::string head = text.substr(0, 6);
    size_t b = 0, e = head.size();
    while (b < e && static_cast<unsigned char>(head[b]) < 33)
        ++b;
    while (e > b && static_cast<unsigned char>(head[e - 1]) < 33)
        --e;
    head = head.substr(b, e - b);
    for (char &c : head)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return head == "SELECT";
}

// The dataset field name of each entry: its alias, else its column, numbered against the
// names before it in one pass (so CODIGO1, CODIGO, CODIGO gives a second CODIGO1).
std::string DatasetFieldName(const TZovraFieldDescList &before, const TZovraFieldDesc &field)
{
    const std::string &base = field.AliasName.empty() ? field.ColumnName : field.AliasName;
    std::string candidate = base;
    int n = 0;
    for (const auto &other : before)
        if (other->FieldName == candidate)
            candidate = base + std::to_string(++n);
    return candidate;
}

// Only traces. A name matches an entry whose column is a prefix of it (so CODIGO1 matches CODIGO),
// or whose column or alias equals it plain or double-quoted. Entries with no column (qualifier.*)
// are skipped, and an empty field list checks nothing.
void CheckFieldNames(const TZovraFieldDescList &fields, const std::vector<std::string> &names, const std::string &sql)
{
    if (fields.empty())
        return;
    for (const std::string &name : names) {
        bool found = false;
        for (const auto &f : fields) {
            if (f->ColumnName.empty())
                continue;
            if (name.compare(0, f->ColumnName.size(), f->ColumnName) == 0 || "\"" + name + "\"" == f->ColumnName ||
                name == f->AliasName || "\"" + name + "\"" == f->AliasName) {
                found = true;
                break;
            }
        }
        if (!found)
            Trace(tlError, "ParseSelect: Falta la entrada correspondiente para el campo " + name + " en el sql '" + sql +
                               "'");
    }
}

void ReportFailure(const std::string &message, const std::string &sql, const std::shared_ptr<TIBTransaction> &transaction,
                   TZovraFieldDescList &fields, TZovraTableDescList &tables, TZovraFieldDescList *params) noexcept
{
    TraceSafe(tlError, message);
    TraceSafe(tlInfo, sql);
    // The lists are traced entry by entry and then cleared, so a failed parse never returns
    // partial results. If tracing itself throws, the catch still clears them.
    try {
        for (size_t i = 0; i < fields.size(); ++i) {
            const TZovraFieldDesc &f = *fields[i];
            TraceSafe(tlTrace, "Campo " + std::to_string(i) + ": " + f.TableAlias + "(" + f.TableName + ")." + f.ColumnName +
                                   " as " + f.AliasName);
        }
        fields.clear();
        for (size_t i = 0; i < tables.size(); ++i)
            TraceSafe(tlTrace, "Tabla " + std::to_string(i) + ": " + tables[i]->TableAlias + "(" + tables[i]->TableName + ")");
        tables.clear();
        if (params) {
            for (size_t i = 0; i < params->size(); ++i) {
                const TZovraFieldDesc &p = *(*params)[i];
                TraceSafe(tlTrace, "Parametro " + std::to_string(i) + ": " + p.ColumnName + " para proc. " + p.TableAlias +
                                       "(" + p.TableName + ").");
            }
            params->clear();
        }
    } catch (...) {
        fields.clear();
        tables.clear();
        if (params)
            params->clear();
    }
    // The database log needs an open transaction; without one the failure is only traced.
    if (!transaction || !transaction->InTransaction())
        return;
    try {
        LogDebugToDB("EXCEPCION ParseSelect mensaje", message.substr(0, 255), transaction);
        // The SQL is logged in 255-character pieces labelled with a 1-based offset: 600 characters
        // give pieces (1), (256) and (511).
        for (size_t p = 0; p < sql.size(); p += 255)
            LogDebugToDB("EXCEPCION ParseSelect sql (" + std::to_string(p + 1) + ")", sql.substr(p, 255), transaction);
    } catch (...) {
        // The log is a help, never a second failure.
    }
}

}  // namespace

bool ParseSelect(const std::string &selectSql, const std::shared_ptr<TIBTransaction> &transaction,
                 TZovraFieldDescList *selectedFields, TZovraTableDescList *selectedTables, TZovraFieldDescList *procParams,
                 const std::vector<std::string> *fieldNames)
{
    // Both result lists are required; without them nothing is touched and the call fails.
    if (!selectedFields || !selectedTables)
        return false;
    // Cleared first, so every later false return leaves the lists empty.
    selectedFields->clear();
    selectedTables->clear();
    if (procParams)
        procParams->clear();

    TSharedParser &shared = Shared();
    // Held until the function returns, including ReportFailure's database log.
    std::lock_guard<std::mutex> guard(shared.lock);
    bool result = false;
    try {
        // A statement that does not start with SELECT fails without a trace or log.
        if (!StartsWithSelect(selectSql))
            return false;
        Trace(tlTrace, "ParseSelect(" + selectSql + ")");
        // Thrown so that this refusal goes through the same report as parse errors.
        if (!transaction || !transaction->InTransaction())
            throw EZvoError("ParseSelect: La transacción de aIBCustomDataset no está asignada o no está abierta");

        std::istringstream input(selectSql);
        // userData carries this call's query, bound to the caller's transaction. The parser is
        // built once with the keyword table, and later calls only rebind it through Reset to this
        // call's user data, lexer and input.
        TSelectParserUserData userData;
        userData.Query()->SetTransaction(transaction);
        if (!shared.lexer)
            shared.lexer = std::make_unique<TSelectLexer>();
        if (!shared.parser)
            shared.parser = std::make_unique<TSelectParser>(&userData, SelectKeywords(), shared.lexer.get(), &input);
        else
            shared.parser->Reset(&userData, shared.lexer.get(), &input);
        TSelectParser &parser = *shared.parser;
        try {
            parser.Execute();
            // A null result still counts as success, with empty lists.
            TSelectExpr *expr = parser.Result();
            if (expr) {
                for (int i = 0; i < expr->SelectedFieldCount(); ++i) {
                    // Fields, tables and parameters are copied out of the nodes, because the nodes
                    // are released before returning.
                    auto field = std::make_unique<TZovraFieldDesc>(*expr->SelectedField(i));
                    field->FieldName = DatasetFieldName(*selectedFields, *field);
                    selectedFields->push_back(std::move(field));
                }
                for (int i = 0; i < expr->SelectedTableCount(); ++i)
                    selectedTables->push_back(std::make_unique<TZovraTableDesc>(*expr->SelectedTable(i)));
                if (procParams)
                    for (int i = 0; i < expr->ProcParamCount(); ++i)
                        procParams->push_back(std::make_unique<TZovraFieldDesc>(*expr->ProcParam(i)));
            }
        } catch (...) {
            // The nodes hold the connection and point at this call's query: none may outlive it.
            parser.ReleaseNodes();
            throw;
        }
        // Released on the success path as well, so no node outlives the call.
        parser.ReleaseNodes();

        if (fieldNames)
            CheckFieldNames(*selectedFields, *fieldNames, selectSql);
        result = true;
        Trace(tlTrace, "SelectParser success: " + selectSql);
    } catch (const std::exception &e) {
        ReportFailure(e.what(), selectSql, transaction, *selectedFields, *selectedTables, procParams);
        result = false;
    } catch (...) {
        ReportFailure("ParseSelect: unknown exception", selectSql, transaction, *selectedFields, *selectedTables, procParams);
        result = false;
    }
    return result;
}

// Field names come from the prepared statement's current row description. An unprepared statement
// gives none, so no name is checked.
bool ParseSelect(TIBSQL *statement, TZovraFieldDescList *selectedFields, TZovraTableDescList *selectedTables,
                 TZovraFieldDescList *procParams)
{
    if (!selectedFields || !selectedTables)
        return false;
    // A missing statement still clears the lists, in line with the main overload's false results.
    if (!statement) {
        selectedFields->clear();
        selectedTables->clear();
        if (procParams)
            procParams->clear();
        return false;
    }
    std::vector<std::string> names;
    if (statement->Prepared())
        for (int i = 0; i < statement->Current().Count(); ++i)
            names.push_back(statement->Current()[i].Name());
    return ParseSelect(statement->SQL(), statement->Transaction(), selectedFields, selectedTables, procParams, &names);
}

bool ParseSelect(TIBCustomDataSet *dataSet, TZovraFieldDescList *selectedFields, TZovraTableDescList *selectedTables,
                 TZovraFieldDescList *procParams)
{
    if (!selectedFields || !selectedTables)
        return false;
    if (!dataSet) {
        selectedFields->clear();
        selectedTables->clear();
        if (procParams)
            procParams->clear();
        return false;
    }
    std::string sql;
    std::shared_ptr<TIBTransaction> transaction;
    // A failure reading the SQL or transaction is only traced. Empty SQL then fails the SELECT
    // test silently, and a missing transaction is reported by the main overload.
    try {
        GetSelectSQL(dataSet, sql);
        transaction = GetDatasetTransaction(dataSet);
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("ParseSelect: ") + e.what());
    }
    std::vector<std::string> names;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField *field = dataSet->Fields(i);
        // Calculated fields have no column in the statement, so they are left out of the name
        // check.
        if (field->FieldKind != fkCalculated)
            names.push_back(field->FieldName());
    }
    return ParseSelect(sql, transaction, selectedFields, selectedTables, procParams, &names);
}
