#pragma once
#include "base/core/zvostringlist.h"

#include <functional>

class TDataSet;
class TDicInterno;
class TIBCustomDataSet;
class TIBSQL;
class TZvoParsedSQL;

// What the platform's datasets need of this layer and above, plugged in at start:
// - Install() makes every statement's parsed text a TZvoParsedSQL (named filters and
//   orderings, TIBSQL::GetParsedSQL); the session calls it once, and GetParsedSQL below
//   calls it when it was not;
// - LeeDicInt fills a dataset's dictionary from the dictionary tables (the dictionary
//   reader, database/dictionary/dictionaryreader.h, from the start);
// - ConfigurarCampos applies a dataset's dictionary to its fields (the application's
//   datasets set it).
// Until a hook is set its routine below does nothing and says so in the trace.
class TZvoDataSetHooks {
public:
    static void Install();
    // (dataset, dictionary, read the whole main table, key-field list or null) -> result.
    static std::function<int(TDataSet &, TDicInterno &, bool, TStringList *)> LeeDicInt;
    static std::function<void(TDataSet &)> ConfigurarCampos;
};

// Installs the parsed SELECT when nothing has yet (the application's datasets need it for
// their named filters and orderings).
void EnsureParsedSQL();

// The statement's parsed text (made on first request; EZvoParser when it cannot be parsed).
TZvoParsedSQL &GetParsedSQL(TIBSQL &statement);

// Reads a dataset's dictionary: a new one when it has none, else its own emptied; then
// LeeDicInt with the flag and the dataset's key-field list. Answers LeeDicInt's result.
int LeeDicInterno(TIBCustomDataSet &dataSet, bool flag);

// Applies the dataset's dictionary to its fields through the hook.
void ConfigurarCampos(TDataSet &dataSet);
