#pragma once
#include "database/parser/columnname.h"
#include "database/parser/parserbaseobject.h"
#include "database/parser/parservar.h"

#include <string>

// One item of a select list, or one name of a column-name list (then without column and
// the name in Alias).
class TSelectItem : public TParserBaseObject {
public:
    TSelectItem(TParserBaseObject *value, const TParserVar *alias)
        : Column(dynamic_cast<TColumnName *>(value)), Alias(alias ? alias->Name : std::string())
    {
    }
    TColumnName *Column;  // absent unless the value is a plain column reference
    std::string Alias;
};
