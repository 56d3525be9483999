#pragma once
#include "base/core/zvovariant.h"

#include <string>

class TDataSet;

// Evaluates a condition against the current record of DataSet: comparisons (= <> < <= > >=)
// of field names, quoted texts, bare words and numbers, IN lists, parentheses, and AND, OR
// and NOT, each of which takes everything to its right ("A=1 AND B=2 OR C=3" reads
// A=1 AND (B=2 OR C=3)). Result: a Boolean, a lone value as it is, or unassigned for an
// empty text. Syntax errors raise EZvoError "Error de sintaxis para la condición '...", and so
// does a condition nested more than 200 levels deep.
void EvaluateCondition(TDataSet *dataSet, const std::string &condition, TZvoVariant &result);
