#pragma once
#include "database/parser/parseribdbobject.h"
#include "database/parser/parserobjectlist.h"
#include "database/parser/parservar.h"
#include "database/parser/selectquery.h"

#include <optional>
#include <string>
#include <vector>

class TSelectExpr;
class TSelectParserUserData;

// One item of a FROM list: a table, view, stored procedure (with its arguments) or WITH
// item by name, or a derived table. It reads the catalogue through the user data's query.
class TTablePrimary : public TParserIBDBObject {
public:
    TTablePrimary(TSelectParserUserData *userData, TSelectExpr *selectExpr, const TParserVar *tableName,
                  const TParserVar *correlationName, TParserObjectList *columnList, TParserObjectList *procedureArguments);

    // Appends one entry per column the item contributes, in order, without output alias.
    void GetFullSelectFields(TZovraFieldDescList &fields, const TParserObjectList *withList);
    // Appends the procedure's input parameters, each paired with the :name argument written at
    // its place; false (nothing appended) without arguments or without a list.
    bool GetProcInputs(TZovraFieldDescList *fields);

    TSelectExpr *SelectExpr;  // of a derived table, else absent
    std::string TableName;    // empty for a derived table
    std::string CorrelationName;
    TParserObjectList *ColumnList;          // of TSelectItem, names after a derived table's alias
    TParserObjectList *ProcedureArguments;  // TColumnName, TVariable, TSelectExpr or absent each

private:
    // The columns of a table or view, or the outputs of a procedure, by position; read once.
    const std::vector<std::string> &CatalogueColumns();

    std::optional<std::vector<std::string>> catalogueColumns_;
};
