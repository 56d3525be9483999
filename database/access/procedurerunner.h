#pragma once
#include "base/core/zvovariant.h"

#include <memory>
#include <string>

class TIBTransaction;

// Runs the executable stored procedure ProcName (as the catalogue stores it) in Transaction
// with the input values of Values, a one-dimensional variant array in declaration order (any
// other variant counts as no values). Trailing inputs with a default may be left out; any
// other difference between the values and the declared inputs raises "Número de parámetros
// de entrada está mal" before the procedure runs. The result holds the output parameters,
// 0 to n-1 (NULL as Null, a blob as its text), or is unassigned when there are none.
// A transaction that was not running is started and committed at the end, also after a
// failure; a running one is committed with retaining only when CommitRetaining asks for it.
TZvoVariant ExecProcedure(const std::shared_ptr<TIBTransaction> &Transaction, const std::string &ProcName,
                          const TZvoVariant &Values, bool CommitRetaining = false);
