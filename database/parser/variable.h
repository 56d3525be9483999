#pragma once
#include "database/parser/parserbaseobject.h"
#include "database/parser/parservar.h"

#include <string>

// A :name parameter written as a value.
class TVariable : public TParserBaseObject {
public:
    explicit TVariable(const TParserVar *name) : VariableName(name ? name->Name : std::string()) {}
    std::string VariableName;
};
