// The statement builders of TIBFBTable.
#include "database/metadata/ibfbtable.h"

#include "base/text/strutils.h"
#include "database/access/connectionstring.h"

namespace {

// Quotes names for the general statements. The DataSet builders write names unquoted, as the
// metadata holds them.
std::string Q(const std::string &name) { return QuoteIdentifier(name, true); }

bool Named(const TStringList *columns, const std::string &column)
{
    // A null list means no filter. Otherwise the comparison is upper-cased, so "qty" matches
    // "QTY".
    if (!columns)
        return true;
    const std::string upper = UpperCase(column);
    for (int i = 0; i < columns->Count(); ++i)
        if (UpperCase((*columns)[i]) == upper)
            return true;
    return false;
}

const char *const kCrLf = "\r\n";

}  // namespace

std::string TIBFBTable::SelectStatement() const
{
    std::string columns;
    for (const auto &f : fields_)
        columns += (columns.empty() ? "" : ", ") + Q(f->Name);
    std::string text = "select " + columns + " from " + Q(Name);
    // Only procedures have params_. Their inputs follow the name in parentheses, each with a
    // colon, so a selectable procedure is read like a table.
    if (!params_.empty()) {
        std::string params;
        for (const auto &p : params_)
            params += (params.empty() ? ":" : ", :") + Q(p->Name);
        text += "(" + params + ")";
    }
    return text;
}

std::string TIBFBTable::InsertStatement(bool updateOrInsert) const
{
    std::string columns, values;
    for (const auto &f : fields_) {
        // Computed columns are left out because the server computes them. With nothing left, the
        // result is empty.
        if (f->IsComputed())
            continue;
        columns += (columns.empty() ? "" : ", ") + Q(f->Name);
        values += (values.empty() ? ":" : ", :") + Q(f->Name);
    }
    if (columns.empty())
        return {};
    // update or insert is used only when there is a primary key to match rows on; otherwise this
    // is a plain insert.
    const std::string head = updateOrInsert && PKFields.Count() > 0 ? "update or insert into " : "insert into ";
    return head + Q(Name) + " (" + columns + ") values (" + values + ")";
}

std::string TIBFBTable::ProcedureStatement(bool forceExecute) const
{
    std::string params;
    for (const auto &p : params_)
        params += (params.empty() ? ":" : ", :") + Q(p->Name);
    // Executable procedures, or any procedure when forced, take their parameters as a bare list
    // after the name. Selectable ones are selected from, with the parameters in parentheses.
    if (!Selectable || forceExecute)
        return "execute procedure " + Q(Name) + (params.empty() ? "" : " " + params);
    return "select * from " + Q(Name) + (params.empty() ? "" : "(" + params + ")");
}

std::string TIBFBTable::CreateTableStatement() const
{
    std::string columns;
    for (const auto &f : fields_)
        columns += (columns.empty() ? "" : ", ") + Q(f->Name) + " " + f->TypeText();
    if (columns.empty())
        return {};
    // The PRIMARY KEY clause is added only when the table has key columns.
    if (PKFields.Count() == 0)
        return "create table " + Q(Name) + "(" + columns + ")";
    std::string keys;
    for (int i = 0; i < PKFields.Count(); ++i)
        keys += (keys.empty() ? "" : ", ") + Q(PKFields[i]);
    return "create table " + Q(Name) + "(" + columns + ", PRIMARY KEY (" + keys + "))";
}

std::string TIBFBTable::DataSetInsertSQL() const
{
    // Only the key columns are inserted, and with no key the result is empty.
    if (PKFields.Count() == 0)
        return {};
    std::string columns, values;
    for (int i = 0; i < PKFields.Count(); ++i) {
        columns += (i == 0 ? "" : ", ") + PKFields[i];
        values += (i == 0 ? ":" : ", :") + PKFields[i];
    }
    return "insert into " + Name + " (" + columns + ") values (" + values + ")";
}

std::string TIBFBTable::DataSetModifySQL(const TStringList *columns) const
{
    std::string set, where;
    for (const auto &f : fields_) {
        // Key columns are never set. The row is found by the key's previous values through the
        // :OLD_ parameters.
        if (PKFields.IndexOf(f->Name) >= 0 || !Named(columns, f->Name))
            continue;
        set += (set.empty() ? "" : ", ") + std::string(kCrLf) + f->Name + " = :" + f->Name;
    }
    for (int i = 0; i < PKFields.Count(); ++i)
        where += (i == 0 ? "" : " and ") + PKFields[i] + " = :OLD_" + PKFields[i];
    // With nothing to set or no key to find the row, the result is empty.
    if (set.empty() || where.empty())
        return {};
    return "update " + Name + " set " + kCrLf + set + kCrLf + " where " + where;
}

std::string TIBFBTable::DataSetDeleteSQL() const
{
    if (PKFields.Count() == 0)
        return {};
    std::string where;
    for (int i = 0; i < PKFields.Count(); ++i)
        where += (i == 0 ? "" : " and ") + PKFields[i] + " = :OLD_" + PKFields[i];
    // Matches the row by the key's previous values.
    return "delete from " + Name + " where " + where;
}

std::string TIBFBTable::DataSetRefreshSQL(const TStringList *columns) const
{
    std::string cols, where;
    for (const auto &f : fields_) {
        if (!Named(columns, f->Name))
            continue;
        cols += (cols.empty() ? "" : ", ") + std::string(kCrLf) + f->Name;
    }
    for (int i = 0; i < PKFields.Count(); ++i)
        where += (i == 0 ? "" : " and ") + PKFields[i] + " = :" + PKFields[i];
    if (cols.empty() || where.empty())
        return {};
    return "select " + cols + kCrLf + " from " + Name + kCrLf + " where " + where;
}
