#pragma once
#include <memory>
#include <string>

class QObject;
class TDataSet;
class TDicInterno;
class TIBSQL;
class TIBTransaction;
class TZvoMemoryTable;

// Update kinds of CrearDatasetDeSQL: which statements the editable dataset gets.
enum TZvoUpdateKind { ukInsert = 1, ukModify = 2, ukDelete = 4 };

// A ready dataset for a data form from a statement, or from the name of a table or stored
// procedure: an editable TZvoIBDataSet with the statements not given generated from the
// update table's metadata, or a read-only TZvoIBQuery when no single update table can be
// found (or no update kinds are asked). Owned by Owner, not opened.
TDataSet *CrearDatasetDeSQL(QObject *owner, const std::shared_ptr<TIBTransaction> &transaction, std::string sql,
                            int updateKinds, const std::string &dataSetName, const std::string &insertSQL = "",
                            const std::string &deleteSQL = "", const std::string &modifySQL = "",
                            const std::string &refreshSQL = "");

// Defines (and with copyRows fills) a memory table from an open statement, query or dataset
// (TIBSQL or TIBCustomDataSet), or from the parameters of a prepared one, with the fields of
// extraFields after them.
void CrearMemTabFromDataset(TZvoMemoryTable &memTable, QObject *source, bool forParams, bool copyRows,
                            TDicInterno *extraFields);
// The same for a statement.
void CrearMemTabFromStatement(TZvoMemoryTable &memTable, TIBSQL &source, bool forParams, bool copyRows,
                              TDicInterno *extraFields);
