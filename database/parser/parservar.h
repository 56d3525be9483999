#pragma once
#include "database/parser/parserbaseobject.h"

#include <string>

// One word of the text as the scanner made it: an identifier (upper-cased), a name in double
// quotes (case kept) or the name of a :name parameter.
class TParserVar : public TParserBaseObject {
public:
    explicit TParserVar(std::string name) : Name(std::move(name)) {}
    std::string Name;
};
