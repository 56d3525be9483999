#pragma once
#include "database/dictionary/zovradesc.h"
#include "database/parser/parserbaseobject.h"
#include "database/parser/parserobjectlist.h"

#include <memory>
#include <string>
#include <vector>

class TTablePrimary;

using TZovraFieldDescList = std::vector<std::unique_ptr<TZovraFieldDesc>>;
using TZovraTableDescList = std::vector<std::unique_ptr<TZovraTableDesc>>;

// SELECT select-list FROM from-list of one query (the first of a UNION).
class TQuerySpec : public TParserBaseObject {
public:
    TQuerySpec(TParserObjectList *selectList, TParserObjectList *fromList) : SelectList(selectList), FromList(fromList) {}

    // Appends one entry per output column to Fields, with its table, alias and source
    // column; WithList is the WITH list of the expression this query belongs to.
    bool AddSelectedFields(TZovraFieldDescList &fields, const TParserObjectList *withList);
    // The table and alias of the FROM item that supplies column FieldName (written with
    // Qualifier, or unqualified when it is empty); both empty when none does.
    void GetTableForField(const std::string &fieldName, const std::string &qualifier, const TParserObjectList *withList,
                          std::string &tableName, std::string &tableAlias);

    TParserObjectList *SelectList;  // of TSelectItem; absent for "*"
    TParserObjectList *FromList;    // of TTablePrimary

private:
    TTablePrimary *FindFromItem(const std::string &name) const;
};
