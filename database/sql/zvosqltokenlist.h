#pragma once
#include "database/sql/zvotokenlist.h"

#include <memory>

// The operators of the SQL lexer as a comma text. The slash is among them, so that a
// division is an operator token wherever it stands, also right before the end of a statement.
extern const char *const ZvoSqlOperators;

// A token list set up to cut SQL: comments, identifiers (reserved words and keywords
// marked), hexadecimal and decimal numbers, strings, hexadecimal strings and the operators,
// with parentheses as the nesting pair.
std::unique_ptr<TZvoTokenList> NewSqlTokenList();
