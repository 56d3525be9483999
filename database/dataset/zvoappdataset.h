#pragma once
#include "database/dictionary/rels.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TDataSet;
class TField;

// What the application's datasets (the editable dataset, the query, the table) keep for the
// dictionary set-up and the key generation, reached through IZvoAppDataSet.
struct TZvoAppDataSetState {
    TRels Rels;                                           // foreign-key segments of the table
    std::vector<std::pair<std::string, TField *>> Protegidos;  // condition, field
    bool HasProtection = false;                          // only the editable dataset protects fields
    bool IsTable = false;                                // the table's rules of key generation
    bool HasInsertSQL = false;                           // the query has no insert statement
    std::string KeyCache = "-";                          // generator or key procedure; "-" unsearched
    bool OrdenUsuario = false;
    bool IncGenerador = false;
    std::string CampoIncValor;
    bool DicRead = false;
    // Supplies the counter value before an insert (field name, value).
    std::function<void(const std::string &, int32_t &)> OnGetGenerador;
};

// The application's datasets answer their state through this.
class IZvoAppDataSet {
public:
    virtual ~IZvoAppDataSet() = default;
    virtual TZvoAppDataSetState &AppState() = 0;
    // The insert statement the dictionary defaults may rewrite (empty when none).
    virtual std::string AppInsertSQL() { return {}; }
    virtual void SetAppInsertSQL(const std::string &text) { (void)text; }
};

// The state of one of the application's datasets; null for other datasets.
TZvoAppDataSetState *AppStateOf(TDataSet &dataSet);
