#pragma once
#include <memory>
#include <string>

class QObject;
class TDataSet;
class TField;
class TIBCustomDataSet;
class TIBTransaction;

// The caption of a data form for the current record: the title (or the dictionary's
// Titulo), the visible key values joined with ",", a name field (RAZON_SOCIAL, NOMBRE or
// DESCRIPCION) after "-", and " (CONFIRMADO)" when CONFIRMADO is "S". Empty without a
// dictionary.
void GetRecordCaption(TIBCustomDataSet &dataSet, const std::string &title, std::string &caption);

// Closes and reopens an open dataset; with keepPosition, back to the record that was current,
// found by its key fields (or by all its fields). Controls stay disabled meanwhile.
void ReopenKeepingPosition(TDataSet &dataSet, bool keepPosition);

// The tree definition of a dataset's dictionary (TreeView): the key field, the field that
// refers to the parent (or a one-character node separator), the label field, whether the
// tree goes beside the other panel and whether the key is visible. False when there is no
// usable definition or not exactly one usable key field.
bool GetTreeViewFields(TDataSet &dataSet, std::string &keyField, std::string &refField, std::string &labelField,
                       bool &sideBySide, bool &keyVisible);

// The select text a dataset publishes as SQL or SelectSQL; empty (and a trace) when none.
void GetSelectSQL(const QObject *component, std::string &sql);
// The transaction of a component-set dataset or a memory table; null for anything else.
std::shared_ptr<TIBTransaction> GetDatasetTransaction(const QObject *component);
// The first table after the outermost FROM of a SELECT (WITH ... SELECT too); empty when none.
void TableNameFromSQL(const std::string &sql, std::string &tableName);
// The table behind a dataset: its published TableName, else the first selected table of its
// dictionary, else the table of its select text. A memory table answers only its TableName.
void GetDatasetTableName(const QObject *component, std::string &tableName);
// Whether the field's column belongs to the primary key of its dataset's table.
bool IsPrimaryKeyField(const TField *field);
