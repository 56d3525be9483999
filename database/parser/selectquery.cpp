/*
 * Maps the select list of one query to dictionary field entries, resolving each column to the FROM
 * item that supplies it. Plain columns get that item's table and alias. A qualified star, or a
 * missing select list, expands through the FROM items' own column lists, which may read the
 * catalogue. Any other expression gets an empty entry. Entries are appended in output order, so
 * the n-th entry describes the n-th column.
 */
#include "database/parser/selectquery.h"

#include "base/core/zvoexception.h"
#include "database/parser/parserdebug.h"
#include "database/parser/selectitem.h"
#include "database/parser/tableprimary.h"

bool TQuerySpec::AddSelectedFields(TZovraFieldDescList &fields, const TParserObjectList *withList)
{
    ParserTraceStep("TQuerySpec.AddSelectedFields: Start...");
    if (SelectList) {
        for (int i = 0; i < SelectList->Count(); ++i) {
            TSelectItem *item = SelectList->ItemAs<TSelectItem>(i);
            // An item that is not a column still gets its entry, which keeps every later entry at
            // its column's position.
            TColumnName *column = item ? item->Column : nullptr;
            if (!column) {
                // An expression feeds no column of a table, alias or not.
                fields.push_back(std::make_unique<TZovraFieldDesc>());
                continue;
            }
            if (!column->ColumnName.empty()) {
                auto field = std::make_unique<TZovraFieldDesc>();
                GetTableForField(column->ColumnName, column->Qualifier, withList, field->TableName, field->TableAlias);
                field->ColumnName = column->ColumnName;
                field->AliasName = item->Alias;
                fields.push_back(std::move(field));
                continue;
            }
            // A column with no name is a qualified star; its qualifier must name a FROM item, or
            // the whole analysis fails with an exception.
            TTablePrimary *from = FindFromItem(column->Qualifier);
            if (!from)
                throw EZvoError("TQuerySpec.AddSelectedFields: selectItem of type a.* but without corresponding entry in fromList");
            from->GetFullSelectFields(fields, withList);
        }
    } else if (FromList) {
        for (int i = 0; i < FromList->Count(); ++i)
            if (TTablePrimary *from = FromList->ItemAs<TTablePrimary>(i))
                from->GetFullSelectFields(fields, withList);
    }
    ParserTraceStep("TQuerySpec.AddSelectedFields: ...end");
    return true;
}

void TQuerySpec::GetTableForField(const std::string &fieldName, const std::string &qualifier,
                                  const TParserObjectList *withList, std::string &tableName, std::string &tableAlias)
{
    tableName.clear();
    tableAlias.clear();
    if (fieldName.empty())
        return;
    // A qualifier matches the first FROM item whose table name or alias equals it exactly. With
    // "from CLIENTES C", both CLIENTES.X and C.X find that item; an unknown qualifier leaves both
    // outputs empty.
    if (!qualifier.empty()) {
        if (TTablePrimary *from = FindFromItem(qualifier)) {
            tableName = from->TableName;
            tableAlias = from->CorrelationName;
        }
    } else if (FromList && FromList->Count() == 1) {
        // The only table: no need to ask the catalogue whether it has the column.
        if (TTablePrimary *from = FromList->ItemAs<TTablePrimary>(0)) {
            tableName = from->TableName;
            tableAlias = from->CorrelationName;
        }
    } else if (FromList) {
        bool found = false;
        for (int i = 0; i < FromList->Count() && !found; ++i) {
            TTablePrimary *from = FromList->ItemAs<TTablePrimary>(i);
            if (!from)
                continue;
            TZovraFieldDescList columns;
            from->GetFullSelectFields(columns, withList);
            for (const auto &c : columns)
                if (c->ColumnName == fieldName) {
                    tableName = c->TableName;
                    tableAlias = c->TableAlias;
                    found = true;
                    break;
                }
        }
    }
    // The trace string is built only when debugging is on.
    if (SelectParserDebug())
        ParserTraceStep("TQuerySpec.GetTableForField: ...end (aOutTableName: " + tableName + "; aOutAliasTableName: " +
                        tableAlias + ")");
}

TTablePrimary *TQuerySpec::FindFromItem(const std::string &name) const
{
    if (!FromList)
        return nullptr;
    for (int i = 0; i < FromList->Count(); ++i) {
        TTablePrimary *from = FromList->ItemAs<TTablePrimary>(i);
        if (from && (from->TableName == name || from->CorrelationName == name))
            return from;
    }
    return nullptr;
}
