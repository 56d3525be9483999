/*
 * Builds the SQL texts of a table dataset from its table name, filter, ordering and the primary
 * key read from the system tables. Each property setter whose value really changes calls Reset,
 * which closes the dataset and empties the select text. The next InternalOpen sees that empty text
 * and calls BuildStatements, which sets the select, delete and refresh texts. The insert and
 * update texts are made only after the base open has described the fields, because they list the
 * writable columns by name. Without a key only the select text is set.
 */
#include "platform/dataset/ibtable.h"

#include "base/text/strutils.h"
#include "platform/dataset/databaseerror.h"

#include <algorithm>

namespace {

// A name as the server wants it in a statement: upper-case names bare, others quoted.
std::string Quote(const std::string &name)
{
    // A name stays bare only when it is non-empty, does not start with a digit and uses only
    // upper-case letters, digits, '_' and '$'. So CUSTOMER stays CUSTOMER, Customer becomes
    // "Customer", and A"B becomes "A""B".
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            plain = false;
    if (plain)
        return name;
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

void TIBTable::Reset()
{
    // Emptying the select text is what makes the next InternalOpen rebuild every statement from
    // the current properties.
    Close();
    Unprepare();
    QSelect().SetSQL("");
}

void TIBTable::SetTableName(const std::string &name)
{
    if (name == tableName_)
        return;
    Reset();
    tableName_ = name;
}

void TIBTable::SetFilter(const std::string &condition)
{
    if (condition == filter_)
        return;
    // The state is read before Reset closes the dataset, so an open table reopens with the new
    // condition.
    bool active = Active();
    Reset();
    filter_ = condition;
    if (active)
        Open();
}

void TIBTable::SetIndexFieldNames(const std::string &names)
{
    if (names == indexFieldNames_)
        return;
    bool active = Active();
    Reset();
    indexFieldNames_ = names;
    if (active)
        Open();
}

void TIBTable::SetFiltered(bool value)
{
    if (value == Filtered())
        return;
    bool active = Active();
    Reset();
    // The flag is set after Reset and before Open, because BuildStatements reads Filtered to
    // decide whether to add the where clause.
    TIBCustomDataSet::SetFiltered(value);
    if (active)
        Open();
}

void TIBTable::BuildStatements()
{
    if (Trim(tableName_).empty())
        throw EDatabaseError(objectName().toStdString() + ": Table name is not set");
    std::string table = Quote(tableName_);
    // The primary key, from the catalogue.
    primaryKey_.clear();
    {
        TIBSQL q(Database(), Transaction());
        // Key columns come back in position order, so a composite key keeps its declared order in
        // the where clauses built below.
        q.SetSQL("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s on "
                 "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = :t and c.RDB$CONSTRAINT_TYPE = "
                 "'PRIMARY KEY' order by s.RDB$FIELD_POSITION");
        q.ParamByName("t").SetAsString(tableName_);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            primaryKey_.push_back(q.Fields(0).AsString());
        q.Close();
    }
    std::string select = "select * from " + table;
    if (Filtered() && !Trim(filter_).empty())
        select += " where " + filter_;
    if (!Trim(indexFieldNames_).empty()) {
        std::string order;
        size_t start = 0;
        // Splits on ';', trims and quotes each piece, then joins the pieces with ", ". For
        // example, " NAME; city" gives "order by NAME, "city"".
        while (start <= indexFieldNames_.size()) {
            size_t semi = indexFieldNames_.find(';', start);
            std::string name = Trim(indexFieldNames_.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (!name.empty())
                order += (order.empty() ? "" : ", ") + Quote(name);
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        select += " order by " + order;
    }
    QSelect().SetSQL(select);
    // With no key no row can be addressed, so every write and refresh text is emptied.
    if (primaryKey_.empty()) {
        QInsert().SetSQL("");
        QModify().SetSQL("");
        QDelete().SetSQL("");
        QRefresh().SetSQL("");
        return;
    }
    std::string where;
    // Adds one condition per key column, each parameter named OLD_ plus the column as read. Key
    // (ID, LINE) gives " where ID = :OLD_ID and LINE = :OLD_LINE".
    for (const std::string &key : primaryKey_)
        where += (where.empty() ? " where " : " and ") + Quote(key) + " = :OLD_" + key;
    QDelete().SetSQL("delete from " + table + where);
    QRefresh().SetSQL("select * from " + table + where);
    // Insert and modify name the columns once the select has described them.
    QInsert().SetSQL("");
    QModify().SetSQL("");
}

void TIBTable::InternalOpen()
{
    // A select text left from an earlier build is reused; statements are built only when the text
    // is blank, as it is after Reset.
    if (Trim(QSelect().SQL()).empty())
        BuildStatements();
    TIBCustomDataSet::InternalOpen();
    // A filled insert text means the writable texts already exist for this build.
    if (primaryKey_.empty() || !Trim(QInsert().SQL()).empty())
        return;
    // Computed columns are read, never written.
    std::vector<std::string> writable;
    {
        TIBSQL q(Database(), Transaction());
        q.SetSQL("select trim(r.RDB$FIELD_NAME) from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = "
                 "r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = :t and f.RDB$COMPUTED_BLR is null");
        q.ParamByName("t").SetAsString(tableName_);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            writable.push_back(q.Fields(0).AsString());
        q.Close();
    }
    std::string columns, values, sets;
    // Columns keep the order of the described fields, and computed ones are left out. With fields
    // ID, NAME and computed TOTAL on table T this gives "insert into T (ID, NAME) values (:ID,
    // :NAME)" and "update T set ID = :ID, NAME = :NAME where ID = :OLD_ID".
    for (const TFieldDef &def : FieldDefs()) {
        if (std::find(writable.begin(), writable.end(), def.Name) == writable.end())
            continue;
        columns += (columns.empty() ? "" : ", ") + Quote(def.Name);
        values += (values.empty() ? ":" : ", :") + def.Name;
        sets += (sets.empty() ? "" : ", ") + Quote(def.Name) + " = :" + def.Name;
    }
    std::string where;
    for (const std::string &key : primaryKey_)
        where += (where.empty() ? " where " : " and ") + Quote(key) + " = :OLD_" + key;
    std::string table = Quote(tableName_);
    // Setting these texts must not close the select just opened.
    auto keep = QInsert().OnSQLChanging;
    QInsert().OnSQLChanging = nullptr;
    QModify().OnSQLChanging = nullptr;
    QInsert().SetSQL("insert into " + table + " (" + columns + ") values (" + values + ")");
    QModify().SetSQL("update " + table + " set " + sets + where);
    QInsert().OnSQLChanging = keep;
    QModify().OnSQLChanging = keep;
}
