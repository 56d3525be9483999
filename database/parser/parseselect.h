#pragma once
#include "database/parser/selectquery.h"

#include <memory>
#include <string>
#include <vector>

class TIBCustomDataSet;
class TIBSQL;
class TIBTransaction;

// Analyses one SELECT text with the shared parser, under one process-wide lock, and fills a
// dictionary's lists: the selected fields (each with its dataset field name, numbered when
// repeated: CODIGO, CODIGO1, ...), the FROM tables and the procedure inputs (ProcParams may
// be absent). The catalogue is read in Transaction, which must be active; it is never
// started nor ended here. FieldNames, when given, are the dataset's field names: one with no
// entry is traced at tlError. True when the text was analysed; false otherwise, with the
// lists empty, the failure traced and, on an active transaction, written to the debug log.
// No exception leaves it. A text that does not start with SELECT (a leading blank or
// comment, WITH) is not analysed.
bool ParseSelect(const std::string &selectSql, const std::shared_ptr<TIBTransaction> &transaction,
                 TZovraFieldDescList *selectedFields, TZovraTableDescList *selectedTables, TZovraFieldDescList *procParams,
                 const std::vector<std::string> *fieldNames = nullptr);

// The same for a statement: its text and transaction, and, once it is prepared, its output
// columns as the names to check.
bool ParseSelect(TIBSQL *statement, TZovraFieldDescList *selectedFields, TZovraTableDescList *selectedTables,
                 TZovraFieldDescList *procParams);

// The same for a dataset: its select text and transaction, and the names of its fields other
// than calculated ones (lookup fields included) as the names to check.
bool ParseSelect(TIBCustomDataSet *dataSet, TZovraFieldDescList *selectedFields, TZovraTableDescList *selectedTables,
                 TZovraFieldDescList *procParams);
