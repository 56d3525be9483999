#pragma once
#include "database/parser/parserbaseobject.h"
#include "database/parser/parserobjectlist.h"
#include "database/parser/selectquery.h"

// A whole SELECT: its WITH list and its (first) query, and what an analysis reads of it:
// the selected fields, the FROM tables and the input parameters of procedures in the FROM
// list. Each list is computed on first use and kept; the expression owns their entries.
class TSelectExpr : public TParserBaseObject {
public:
    TSelectExpr(TParserObjectList *withList, TQuerySpec *querySpec) : WithList(withList), QuerySpec(querySpec) {}

    int SelectedFieldCount();
    TZovraFieldDesc *SelectedField(int index);  // absent outside 0..count-1
    int SelectedTableCount();
    TZovraTableDesc *SelectedTable(int index);
    int ProcParamCount();
    TZovraFieldDesc *ProcParam(int index);

    TParserObjectList *WithList;  // of TWithItem; absent without WITH
    TQuerySpec *QuerySpec;

private:
    void ComputeSelectedFields();
    void ComputeSelectedTables();
    void ComputeProcParams();

    TZovraFieldDescList selectedFields_;
    bool fieldsComputed_ = false;
    TZovraTableDescList selectedTables_;
    bool tablesComputed_ = false;
    TZovraFieldDescList procParams_;
    bool paramsComputed_ = false;
};
