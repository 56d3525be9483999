#pragma once
#include <cstdint>
#include <string>

class TDataSet;
class TDicInterno;
class TIBSQL;
class TStringList;

// Fills a dataset's data dictionary (cleared by the caller) from the dictionary tables and
// the system tables: table settings, one entry per field (label, width, order, visibility,
// read-only and protection, lookup, default, filters), the user's form dictionary and the
// dataset's key fields. DataSet is a dataset of the component set, a statement or a memory
// table (which reads its TableName whole); UseTable reads the whole main table instead of
// the selected fields. Reads only; a transaction it had to start is committed. Always 0.
int LeeDicInt(TDataSet *dataSet, TDicInterno *dic, bool useTable, TStringList *keyFields);
int LeeDicInt(TIBSQL *statement, TDicInterno *dic, bool useTable, TStringList *keyFields);

// The application code the reader keeps for the process: "_NA_" until the first read of a
// database with a dictionary takes the connection's Z_CONEXION.COD_APLICACION.
void SetDicAppCode(const std::string &code);
const std::string &DicAppCode();

// What the reader's own statements cost, counted over the process: prepares and executions.
struct TDicReadCounters {
    int64_t Prepares = 0;
    int64_t Executions = 0;
};
TDicReadCounters &DicReadCounters();
