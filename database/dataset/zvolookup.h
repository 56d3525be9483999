#pragma once
#include "base/core/zvostringlist.h"

#include <functional>
#include <memory>
#include <string>

class TDataSet;
class TField;
class TIBSQL;
class TIBTransaction;
class TIBXSQLVAR;
class TZvoDataSource;

// The description of a code field (string, memo, integer): its query, built from the lookup
// once per table, and the last value described.
struct TZvoDescState {
    bool built = false;        // the description query is built (or cannot be)
    std::string builtFor;      // the table it was built for
    bool valueDescribed = false;
    std::string lastValue;
    std::string descripcion;
    std::shared_ptr<TIBSQL> statement;
};

// The transaction a field's lookups and descriptions run in: its dataset's, a memory table's
// own, or else the transaction named "FIBT" of the field's owner.
std::shared_ptr<TIBTransaction> FieldTransaction(TField &field);

// The description query (OjearDescSql), built when not built yet or built for another table.
TStringList &ZvoGetOjearDescSql(TField &field, TStringList &descSql, TZvoDescState &state);
// The description of the field's current value.
std::string ZvoGetDescripcion(TField &field, TStringList &descSql, TZvoDescState &state);
// SetDescSqlValida: True always marks the query built; False only when OjearDescCampo is set.
void ZvoSetDescSqlValida(TField &field, TZvoDescState &state, bool valid);

// Prepares the lookup (F6) of a string, memo or integer field: a list of options in a memory
// table, the lookup select, or the lookup table restricted to the current record's values.
// False when the field has no lookup (or its table cannot be opened). ParamProc receives
// the select's parameters the field cannot fill.
bool PrepararOjear(TField &field, TDataSet *&dataSet, TZvoDataSource *&dataSource,
                   const std::function<void(TIBXSQLVAR &)> &paramProc, bool filtrar);
// The options table of a field was changed in the lookup form: OjearSQL follows its rows.
void ActualizaOjearSQL(TField &field, TDataSet &changed);
