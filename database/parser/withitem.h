#pragma once
#include "database/parser/parserbaseobject.h"
#include "database/parser/parserobjectlist.h"
#include "database/parser/parservar.h"

#include <string>

class TSelectExpr;

// One item of a WITH list: name [(columns)] AS (select).
class TWithItem : public TParserBaseObject {
public:
    TWithItem(const TParserVar *name, TParserObjectList *columnNames, TSelectExpr *selectExpr)
        : Name(name ? name->Name : std::string()), ColumnNames(columnNames), SelectExpr(selectExpr)
    {
    }
    std::string Name;
    TParserObjectList *ColumnNames;  // of TSelectItem, names in their aliases; absent when none was written
    TSelectExpr *SelectExpr;
};
