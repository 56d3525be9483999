/*
 * Gives each FROM item the columns it supplies and, for a procedure, its input parameters. A
 * derived table or WITH item takes its names from its column list or its inner select. Any other
 * item reads the catalogue through the query taken from the parser's user data. Every item shares
 * that query and sets its text again before each read. Catalogue columns are read once per item
 * and kept.
 */
#include "database/parser/tableprimary.h"

#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "database/parser/parserdebug.h"
#include "database/parser/selectexpr.h"
#include "database/parser/selectitem.h"
#include "database/parser/selectparseruserdata.h"
#include "database/parser/variable.h"
#include "database/parser/withitem.h"
#include "platform/firebird/ibsql.h"

namespace {

// Returns the column names of a table, or the output parameters of a procedure, in position order.
// Both parameters get the same name, so whichever kind the name is supplies the rows.
const char *const kColumnsSql =
    "select RDB$FIELD_NAME, RDB$FIELD_POSITION from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :tableName "
    "UNION ALL select RDB$PARAMETER_NAME as RDB$FIELD_NAME, RDB$PARAMETER_NUMBER from RDB$PROCEDURE_PARAMETERS "
    "where RDB$PROCEDURE_NAME = :procName and RDB$PARAMETER_TYPE = 1 order by 2 ";
// Input parameters come in number order, so the n-th row pairs with the n-th argument.
const char *const kInputsSql =
    "select RDB$PARAMETER_NAME from RDB$PROCEDURE_PARAMETERS where RDB$PROCEDURE_NAME = :tableName "
    "and RDB$PARAMETER_TYPE = 0 order by RDB$PARAMETER_NUMBER ";

TIBSQL *QueryOf(TSelectParserUserData *userData)
{
    // This is raised during construction, so no FROM item exists without a catalogue query.
    if (!userData || !userData->Query())
        throw EZvoError("TTablePrimary.Create: aIBDBObject is not assigned or is of wrong type");
    return userData->Query();
}

// Closes the catalogue query on every way out, so that a failed read leaves no cursor open.
class TQueryCloser {
public:
    explicit TQueryCloser(TIBSQL *query) : query_(query) {}
    ~TQueryCloser() { query_->Close(); }
    TQueryCloser(const TQueryCloser &) = delete;
    TQueryCloser &operator=(const TQueryCloser &) = delete;

private:
    TIBSQL *query_;
};

std::unique_ptr<TZovraFieldDesc> Entry(const std::string &table, const std::string &alias, const std::string &column)
{
    auto field = std::make_unique<TZovraFieldDesc>();
    field->TableName = table;
    field->TableAlias = alias;
    field->ColumnName = column;
    return field;
}

}  // namespace

TTablePrimary::TTablePrimary(TSelectParserUserData *userData, TSelectExpr *selectExpr, const TParserVar *tableName,
                             const TParserVar *correlationName, TParserObjectList *columnList,
                             TParserObjectList *procedureArguments)
    : TParserIBDBObject(QueryOf(userData)),
      SelectExpr(selectExpr),
      TableName(tableName ? tableName->Name : std::string()),
      CorrelationName(correlationName ? correlationName->Name : std::string()),
      ColumnList(columnList),
      ProcedureArguments(procedureArguments)
{
}

void TTablePrimary::GetFullSelectFields(TZovraFieldDescList &fields, const TParserObjectList *withList)
{
    // A derived table names no table: its entries carry an empty table name and the item's alias.
    // Without a column list, the names are the inner select's source column names, not their
    // aliases, and an expression column gives an empty name.
    if (SelectExpr) {
        ParserTraceStep("TTablePrimary.GetFullSelectFields: ...derived table: add its fields...");
        if (ColumnList) {
            for (int i = 0; i < ColumnList->Count(); ++i)
                if (TSelectItem *item = ColumnList->ItemAs<TSelectItem>(i))
                    fields.push_back(Entry("", CorrelationName, item->Alias));
        } else {
            for (int i = 0; i < SelectExpr->SelectedFieldCount(); ++i)
                fields.push_back(Entry("", CorrelationName, SelectExpr->SelectedField(i)->ColumnName));
        }
        return;
    }
    if (withList)
        for (int w = 0; w < withList->Count(); ++w) {
            TWithItem *with = withList->ItemAs<TWithItem>(w);
            // The WITH item is matched by exact name, and only the first match counts.
            if (!with || with->Name != TableName)
                continue;
            ParserTraceStep("TTablePrimary.GetFullSelectFields: ...WITH item: add its fields...");
            if (with->ColumnNames) {
                for (int i = 0; i < with->ColumnNames->Count(); ++i)
                    if (TSelectItem *item = with->ColumnNames->ItemAs<TSelectItem>(i))
                        fields.push_back(Entry(with->Name, CorrelationName, item->Alias));
            } else if (with->SelectExpr) {
                for (int i = 0; i < with->SelectExpr->SelectedFieldCount(); ++i)
                    fields.push_back(Entry(with->Name, CorrelationName, with->SelectExpr->SelectedField(i)->ColumnName));
            }
            return;
        }
    ParserTraceStep("TTablePrimary.GetFullSelectFields: ...normal case: add fields from table or procedure name...");
    for (const std::string &column : CatalogueColumns()) {
        auto field = Entry(TableName, CorrelationName, column);
        // Only catalogue columns are marked as wild-card entries; derived and WITH columns are
        // not.
        field->WildCard = true;
        fields.push_back(std::move(field));
    }
}

const std::vector<std::string> &TTablePrimary::CatalogueColumns()
{
    // The columns are cached only after a complete read; a read that raises caches nothing, so the
    // next call queries again.
    if (catalogueColumns_)
        return *catalogueColumns_;
    TIBSQL *query = Query();
    query->SetSQL(kColumnsSql);
    query->Prepare();
    // The name as written: unquoted names come upper-cased from the scanner, and a quoted
    // mixed-case name is stored in the catalogue just as it was quoted.
    query->ParamByName("tableName").SetAsString(TableName);
    query->ParamByName("procName").SetAsString(TableName);
    std::vector<std::string> columns;
    {
        TQueryCloser closer(query);
        for (query->ExecQuery(); !query->Eof(); query->Next())
            columns.push_back(Trim(query->Fields(0).AsString()));
    }
    catalogueColumns_ = std::move(columns);
    return *catalogueColumns_;
}

bool TTablePrimary::GetProcInputs(TZovraFieldDescList *fields)
{
    // A FROM item with no arguments, such as a plain table, queries nothing and returns false.
    if (!fields || !ProcedureArguments || ProcedureArguments->Count() == 0)
        return false;
    TIBSQL *query = Query();
    query->SetSQL(kInputsSql);
    query->Prepare();
    query->ParamByName("tableName").SetAsString(TableName);
    TQueryCloser closer(query);
    int n = 0;
    for (query->ExecQuery(); !query->Eof(); query->Next(), ++n) {
        auto field = Entry(TableName, CorrelationName, Trim(query->Fields(0).AsString()));
        // The n-th input is paired with the n-th argument, and only a variable argument names the
        // field. For P(:A, 5) with inputs X and Y, X gets the name of variable A and Y gets none.
        // Inputs past the last argument are still added.
        if (n < ProcedureArguments->Count())
            if (TVariable *variable = ProcedureArguments->ItemAs<TVariable>(n))
                field->FieldName = variable->VariableName;
        fields->push_back(std::move(field));
    }
    return true;
}
