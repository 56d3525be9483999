#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIBTransaction;

// Completes a field's lookup when the dictionary is read: splits a lookup table written as
// "TABLE:FIELD1;FIELD2" into OjearTabla and OjearDatos (the leading key columns it skips go
// to OjearExcluir) and answers the lookup's key column, from the table's primary key or from
// the lookup statement's first selected column. Never raises: errors are traced.
std::string PrimerCampoSel(const std::shared_ptr<TIBTransaction> &transaction, const std::string &ojearSQL,
                           std::string &ojearTabla, std::string &ojearDatos, std::string &ojearExcluir);

// The same with the primary-key columns of a table (in key order) read by the caller, so
// that a reader of many fields prepares its key statement once.
using TPrimaryKeyReader = std::function<std::vector<std::string>(const std::string &table)>;
std::string PrimerCampoSel(const TPrimaryKeyReader &primaryKey, const std::string &ojearSQL, std::string &ojearTabla,
                           std::string &ojearDatos, std::string &ojearExcluir);

// The statement that reads the description of a field's lookup value, "select max(Desc) from
// Table where KEY = :FIELD [and ...]", from the lookup table and statement, or from the
// table's foreign key ending in the field when neither is given. Empty when no key is found.
std::string BuildLookupDescSQL(const std::shared_ptr<TIBTransaction> &transaction, const std::string &tableName,
                               const std::string &fieldName, std::string lookupTable, const std::string &lookupSQL,
                               std::string descField);
