#pragma once
#include <string>

// One selected field of a dataset's statement, or one input parameter of a stored
// procedure used in its FROM list.
class TZovraFieldDesc {
public:
    std::string FieldName;   // as the dataset names it (alias, else column, numbered when repeated)
    std::string TableName;   // table, view or procedure the column comes from
    std::string TableAlias;  // correlation name of that table in the FROM list
    std::string ColumnName;  // source column; for a procedure parameter its name
    std::string AliasName;   // output alias written in the select list
    bool WildCard = false;   // came from expanding "*"

    void Assign(const TZovraFieldDesc &source) { *this = source; }
};

// One table, view or procedure of a statement's FROM list.
class TZovraTableDesc {
public:
    std::string BaseTableName;  // for a temporary table, what it stands for
    std::string TableName;
    std::string TableAlias;

    void Assign(const TZovraTableDesc &source) { *this = source; }
};
