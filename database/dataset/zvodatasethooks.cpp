/*
 * Holds the replaceable functions through which datasets read their dictionary and set up their
 * fields, and installs the factory that parses statements as TZvoParsedSQL. LeeDicInterno and
 * ConfigurarCampos call these hooks when they are set and only leave a trace otherwise.
 * GetParsedSQL installs the factory first when none is set, because it casts the parsed statement
 * to TZvoParsedSQL.
 */
#include "database/dataset/zvodatasethooks.h"

#include "base/core/trace.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/dictionaryreader.h"
#include "database/sql/zvoparsedsql.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibsql.h"

// The dictionary reader of this layer is the default; a program may put another in its place.
std::function<int(TDataSet &, TDicInterno &, bool, TStringList *)> TZvoDataSetHooks::LeeDicInt =
    [](TDataSet &dataSet, TDicInterno &dic, bool useTable, TStringList *keyFields) {
        return ::LeeDicInt(&dataSet, &dic, useTable, keyFields);
    };
// The application's field set-up from the dictionary is the default.
std::function<void(TDataSet &)> TZvoDataSetHooks::ConfigurarCampos = [](TDataSet &dataSet) {
    ::ConfiguraCampos(dataSet);
};

void TZvoDataSetHooks::Install()
{
    // Replaces whatever factory was set; EnsureParsedSQL and GetParsedSQL call this only when no
    // factory is set.
    TIBParsedStatement::Factory() = [](const std::string &sql) -> std::unique_ptr<TIBParsedStatement> {
        return std::make_unique<TZvoParsedSQL>(sql);
    };
}

void EnsureParsedSQL()
{
    if (!TIBParsedStatement::Factory())
        TZvoDataSetHooks::Install();
}

TZvoParsedSQL &GetParsedSQL(TIBSQL &statement)
{
    if (!TIBParsedStatement::Factory())
        TZvoDataSetHooks::Install();
    // Every parsed text is made by the factory installed above.
    return static_cast<TZvoParsedSQL &>(*statement.GetParsedSQL());
}

int LeeDicInterno(TIBCustomDataSet &dataSet, bool flag)
{
    Trace(tlTrace, "LeeDicInterno...");
    // An existing dictionary is reused but cleared, so entries from an earlier read do not mix
    // with the new ones.
    if (!dataSet.DicInterno())
        dataSet.SetDicInterno(std::make_shared<TDicInterno>());
    else
        dataSet.DicInterno()->Clear();
    int result = 0;
    if (TZvoDataSetHooks::LeeDicInt)
        result = TZvoDataSetHooks::LeeDicInt(dataSet, *dataSet.DicInterno(), flag, &dataSet.KeyFields);
    else
        Trace(tlWarning, "LeeDicInterno: no dictionary reader installed");
    Trace(tlTrace, "...LeeDicInterno");
    return result;
}

void ConfigurarCampos(TDataSet &dataSet)
{
    if (TZvoDataSetHooks::ConfigurarCampos)
        TZvoDataSetHooks::ConfigurarCampos(dataSet);
    else
        Trace(tlAll, "ConfigurarCampos: no field set-up installed");
}
