#pragma once
#include "database/parser/parserbaseobject.h"
#include "database/parser/parservar.h"

#include <string>

// A column reference of the select list: [qualifier.]column, or qualifier.* (column empty).
class TColumnName : public TParserBaseObject {
public:
    TColumnName(const TParserVar *qualifier, const TParserVar *column)
        : Qualifier(qualifier ? qualifier->Name : std::string()), ColumnName(column ? column->Name : std::string())
    {
    }
    std::string Qualifier;   // table name or alias before the dot; empty when unqualified
    std::string ColumnName;  // empty for qualifier.*
};
