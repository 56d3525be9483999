/*
 * Prepares application datasets from the data dictionary and the Firebird catalogue.
 * CargaDicInterno fills a dataset's dictionary, from a process-wide cache or through
 * LeeDicInterno; it moves literal defaults into the insert statement through InsertaValDef and
 * reads foreign-key relations through CargaRelaciones, which copies them into the cache entry that
 * tLoading points at. ConfiguraCampos then turns dictionary entries and relations (via
 * BuscaRelacion) into field and dataset properties, and registers the protection conditions that
 * ProtegeCampos evaluates. InicRegistro applies field defaults and the counter value when a record
 * starts or is posted, and GeneraClave computes the next counter into the dataset's app state.
 * Most setters go through HasProp, so a property the object does not declare is silently skipped.
 */
#include "database/dataset/zvodatasetsetup.h"

#include "base/core/formatsettings.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/text/valueconversions.h"
#include "base/text/variables.h"
#include "database/access/procedurerunner.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvoappdataset.h"
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/dictionaryreader.h"
#include "database/filter/evaluatecondition.h"
#include "database/metadata/ibfbtable.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/dataset/ibdataset.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QMetaProperty>
#include <QVariant>

#include <algorithm>
#include <cmath>

// Null for datasets that do not implement IZvoAppDataSet; every caller treats that as having no
// relations, protections or counter state.
TZvoAppDataSetState *AppStateOf(TDataSet &dataSet)
{
    auto *app = dynamic_cast<IZvoAppDataSet *>(&dataSet);
    return app ? &app->AppState() : nullptr;
}

// Uses the meta-object, so only declared properties count; dynamic properties added with
// setProperty are not found here.
bool HasProp(const QObject &object, const char *name) { return object.metaObject()->indexOfProperty(name) >= 0; }

// Empty for a missing or invalid property; a std::string conversion is tried first, then the
// QString route.
std::string StrProp(const QObject &object, const char *name)
{
    QVariant v = object.property(name);
    if (!v.isValid())
        return {};
    if (v.canConvert<std::string>())
        return v.value<std::string>();
    return v.toString().toStdString();
}

// A missing property reads as false.
bool BoolProp(const QObject &object, const char *name)
{
    QVariant v = object.property(name);
    return v.isValid() && v.toBool();
}

// Without the HasProp guard Qt's setProperty would add a dynamic property, so an undeclared name
// is ignored instead.
void SetStrProp(QObject &object, const char *name, const std::string &value)
{
    if (HasProp(object, name))
        object.setProperty(name, QVariant::fromValue(value));
}

void SetBoolProp(QObject &object, const char *name, bool value)
{
    if (HasProp(object, name))
        object.setProperty(name, value);
}

namespace {

// Starts empty and takes whatever GetDatasetTableName writes into it.
std::string TableOf(TDataSet &dataSet)
{
    std::string table;
    GetDatasetTableName(&dataSet, table);
    return table;
}

// Splits an insert statement at white space, commas and parentheses; a quoted literal
// stays one token.
std::vector<std::string> InsertTokens(const std::string &text)
{
    // Example: "INSERT INTO T (A, B) VALUES (:A, 'x,y')" gives INSERT, INTO, T, A, B, VALUES, :A
    // and 'x,y'.
    std::vector<std::string> tokens;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Characters up to the matching quote join the current token, so N'a b' stays whole; a
        // doubled quote inside is skipped as part of the literal.
        if (c == '\'' || c == '"') {
            size_t end = i + 1;
            while (end < text.size()) {
                if (text[end] == c && end + 1 < text.size() && text[end + 1] == c)
                    end += 2;
                else if (text[end] == c)
                    break;
                else
                    ++end;
            }
            // With no closing quote, end equals the text size and substr stops at the end, so the
            // rest of the text becomes the token.
            current += text.substr(i, end - i + 1);
            i = end;
        } else if (c == ',' || c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// Wraps the value in single quotes and doubles each quote inside, e.g. O'Neil becomes 'O''Neil'.
std::string QuotedLiteral(const std::string &value)
{
    std::string result = "'";
    for (char c : value) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

// rfind anchored at position 0 only tests the prefix.
bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Only these five data types count as numeric; every other type answers false.
bool IsNumericField(const TField &field)
{
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD: return true;
    default: return false;
    }
}

// Null for datasets that are not TIBCustomDataSet.
TStringList *KeyFieldsOf(TDataSet &dataSet)
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    return ib ? &ib->KeyFields : nullptr;
}

std::shared_ptr<TIBTransaction> TransactionOf(TDataSet &dataSet)
{
    return GetDatasetTransaction(&dataSet);
}

// The table name without a view's "VW_" prefix or "_VW" suffix (either case).
std::string BaseTableName(const std::string &table)
{
    // Tests are done on an upper-case copy but the slices come from the original, so case is kept:
    // "vw_Clientes" gives "Clientes" and "clientes_VW" gives "clientes".
    std::string upper = UpperCase(table);
    if (StartsWith(upper, "VW_"))
        return table.substr(3);
    // "_VW" must end the name: "A_VWX" stays as it is, and only the prefix is stripped from
    // "VW_X_VW", giving "X_VW".
    size_t at = upper.find("_VW");
    if (at != std::string::npos && at + 3 == upper.size())
        return table.substr(0, at);
    return table;
}

// The first column of the first row, trimmed; no row and an empty value both give an empty string.
std::string FirstRow(const std::shared_ptr<TIBTransaction> &transaction, const std::string &sql)
{
    TIBSQL q(transaction);
    q.SetSQL(sql);
    q.ExecQuery();
    std::string result = q.Eof() ? std::string() : Trim(q.Fields(0).AsString());
    q.Close();
    return result;
}

}  // namespace

// Memory tables are tried before IB datasets; null when the dataset is neither, has no dictionary,
// or the field has no entry.
TCampo *GetCampoDic(TDataSet &dataSet, const std::string &field)
{
    TDicInterno *dic = nullptr;
    if (auto *mem = qobject_cast<TZvoMemoryTable *>(&dataSet))
        dic = mem->DicInterno();
    else if (auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet))
        dic = ib->DicInterno();
    return dic ? dic->FindCampo(field) : nullptr;
}

// Empty when the field has no dictionary entry.
std::string FiltroPorDefectoDe(TDataSet &dataSet, const std::string &field)
{
    TCampo *campo = GetCampoDic(dataSet, field);
    return campo ? campo->FiltroPorDefecto : std::string();
}

namespace {

// What one reading of the dictionary gave, kept for the next dataset of the same statement
// on the same connection, form and user: forms make a new dataset object each time they
// open, and the dictionary is only changed by its own tools (ClearDicCache).
struct TDicCacheEntry {
    // A weak reference, so an entry never keeps a connection alive; FindDicCache drops entries
    // whose database is gone.
    std::weak_ptr<TIBDatabase> database;
    std::string key;
    // A copy taken before CargaDicInterno clears defaults from the dataset's own dictionary, so
    // the cache keeps the full defaults.
    std::shared_ptr<TDicInterno> dic;
    std::vector<std::string> keyFields;
    // Copies of the relations CargaRelaciones read; meaningful only once relsRead is true.
    std::vector<std::unique_ptr<TRel>> rels;
    // Stays false when CargaRelaciones returned early (no app state, no table or no database), so
    // a later hit reads relations again.
    bool relsRead = false;
};

// A single list for the process, oldest entry at the front and newest pushed at the back.
std::vector<std::unique_ptr<TDicCacheEntry>> &DicCache()
{
    static std::vector<std::unique_ptr<TDicCacheEntry>> cache;
    return cache;
}
// When the cache holds 256 entries the front one is removed before a new one is added.
constexpr size_t kDicCacheSize = 256;

// Newline-joined: application code, the connection's user_name parameter, the owner's NameDesign
// property (or its object name), the dataset's object name, its TableName property and its select
// SQL. Two datasets share an entry only when all six match.
std::string DicCacheKey(TIBCustomDataSet &ds)
{
    std::string sql;
    GetSelectSQL(&ds, sql);
    std::string form;
    if (QObject *owner = ds.parent()) {
        QVariant design = owner->property("NameDesign");
        form = design.isValid() ? StrProp(*owner, "NameDesign") : owner->objectName().toStdString();
    }
    std::string user = ds.Database() ? ds.Database()->Params().Values("user_name") : std::string();
    return DicAppCode() + "\n" + user + "\n" + form + "\n" + ds.objectName().toStdString() + "\n" +
           StrProp(ds, "TableName") + "\n" + sql;
}

// Each lookup first purges entries for closed connections; a hit also needs the same live database
// object, compared by pointer.
TDicCacheEntry *FindDicCache(TIBCustomDataSet &ds, const std::string &key)
{
    auto &cache = DicCache();
    cache.erase(std::remove_if(cache.begin(), cache.end(), [](const std::unique_ptr<TDicCacheEntry> &e) {
                    return e->database.expired();
                }),
                cache.end());
    for (auto &entry : cache)
        if (entry->key == key && entry->database.lock() == ds.Database())
            return entry.get();
    return nullptr;
}

// Thread-local so CargaRelaciones, when called from CargaDicInterno, knows which cache entry to
// fill; null at any other time, so a direct call never writes into the cache.
thread_local TDicCacheEntry *tLoading = nullptr;  // the entry CargaRelaciones fills

}  // namespace

// The next CargaDicInterno for any dataset reads the dictionary again.
void ClearDicCache() { DicCache().clear(); }

void CargaDicInterno(TDataSet &dataSet)
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    if (!ib)
        return;
    // Setting RecargaDic forces a fresh read that is neither looked up nor stored; datasets
    // without a database are never cached.
    bool cacheable = ib->Database() && !BoolProp(dataSet, "RecargaDic");
    std::string key = cacheable ? DicCacheKey(*ib) : std::string();
    TDicCacheEntry *entry = cacheable ? FindDicCache(*ib, key) : nullptr;
    if (entry) {
        Trace(tlTrace, "LeeDicInterno (ya leído)");
        // The cached dictionary is assigned into the dataset's own object rather than handed over,
        // so later edits to the dataset's copy leave the cache alone.
        if (!ib->DicInterno())
            ib->SetDicInterno(std::make_shared<TDicInterno>());
        ib->DicInterno()->Clear();
        ib->DicInterno()->Assign(entry->dic.get());
        ib->KeyFields.Clear();
        for (const std::string &k : entry->keyFields)
            ib->KeyFields.Add(k);
    } else {
        // Cache miss: full read. The result is stored only when the dictionary is not marked
        // LeerSiempre.
        LeeDicInterno(*ib, false);
        if (cacheable && ib->DicInterno() && !ib->DicInterno()->LeerSiempre) {
            auto fresh = std::make_unique<TDicCacheEntry>();
            fresh->database = ib->Database();
            fresh->key = key;
            fresh->dic = std::make_shared<TDicInterno>();
            fresh->dic->Assign(ib->DicInterno());
            for (int i = 0; i < ib->KeyFields.Count(); ++i)
                fresh->keyFields.push_back(ib->KeyFields[i]);
            if (DicCache().size() >= kDicCacheSize)
                DicCache().erase(DicCache().begin());
            entry = fresh.get();
            DicCache().push_back(std::move(fresh));
        }
    }
    // A declared but empty TableName takes the table the dataset reads from.
    if (HasProp(dataSet, "TableName") && StrProp(dataSet, "TableName").empty())
        SetStrProp(dataSet, "TableName", TableOf(dataSet));
    TDicInterno *dic = ib->DicInterno();
    // A default is removed from the dataset's dictionary whenever InsertaValDef answers true. It
    // is kept only when the insert statement already binds that column to a ":" parameter, which
    // is what later lets ConfiguraCampos give the field ValorPorDefecto.
    for (int i = 0; dic && i < dic->Count(); ++i) {
        TCampo *campo = dic->GetCampo(i);
        if (!campo->ValDefecto.empty() && InsertaValDef(dataSet, campo->Campo(), campo->ValDefecto))
            campo->ValDefecto.clear();
    }
    TZvoAppDataSetState *state = AppStateOf(dataSet);
    // Relations come from the cache only when the entry already holds them; otherwise they are
    // read with tLoading set so CargaRelaciones stores them in the entry (null when not cacheable,
    // so nothing is stored).
    if (entry && entry->relsRead && state) {
        state->Rels.Clear();
        for (const auto &rel : entry->rels)
            state->Rels.Add()->Assign(rel.get());
        return;
    }
    tLoading = entry;
    try {
        CargaRelaciones(dataSet);
    } catch (...) {
        tLoading = nullptr;
        throw;
    }
    tLoading = nullptr;
}

// Answers false only when the insert statement gives the field a ":" parameter. It answers true in
// every other case, including when there is no insert statement or its shape is not recognised,
// and CargaDicInterno then drops the dictionary default.
bool InsertaValDef(TDataSet &dataSet, const std::string &field, const std::string &defaultText)
{
    auto *app = dynamic_cast<IZvoAppDataSet *>(&dataSet);
    std::string text = app ? Trim(app->AppInsertSQL()) : std::string();
    if (text.empty())
        return true;
    Trace(tlTrace, "InsertaValDef(" + text + ")");
    std::vector<std::string> tokens = InsertTokens(text);
    size_t n = tokens.size();
    // Expects INSERT INTO table, k columns, VALUES and k values, so n = 2k + 4 and VALUES sits at
    // k + 3. With INSERT INTO T (A, B) VALUES (:A, :B), n is 8 and VALUES is at 5. Any other
    // shape, such as unequal counts, leaves the statement unchanged.
    if (n < 6 || UpperCase(tokens[0]) != "INSERT" || UpperCase(tokens[1]) != "INTO" ||
        UpperCase(tokens[(n - 4) / 2 + 3]) != "VALUES")
        return true;
    size_t valuesAt = (n - 4) / 2 + 3;
    std::string columns, values;
    bool found = false;
    // Column c is paired with value v. When the field is absent, the loop runs to the end and
    // columns and values hold the full lists used for the rewrite.
    for (size_t c = 3, v = valuesAt + 1; c < valuesAt && v < n; ++c, ++v) {
        if (UpperCase(tokens[c]) == UpperCase(field)) {
            if (StartsWith(tokens[v], ":"))
                return false;
            found = true;
            break;
        }
        columns += (columns.empty() ? "" : ", ") + tokens[c];
        values += (values.empty() ? "" : ", ") + tokens[v];
    }
    // "A:" and "P:" defaults are queries evaluated at record time, so only literal defaults are
    // written into the statement. Example: with field C and default x, the statement above becomes
    // INSERT INTO T(A, B, C) VALUES (:A, :B, 'x').
    if (!found && !StartsWith(defaultText, "A:") && !StartsWith(defaultText, "P:")) {
        // The default goes in as a literal with its quotes doubled: it is data, not SQL.
        std::string rewritten = "INSERT INTO " + tokens[2] + "(" + columns + ", " + field + ") VALUES (" + values +
                                ", " + QuotedLiteral(defaultText) + ")";
        app->SetAppInsertSQL(rewritten);
        Trace(tlTrace, "-> " + rewritten);
    }
    return true;
}

// Fills the dataset's Rels with the foreign keys of its table: one row per key segment, giving
// index, own column, position, referenced table and referenced column, ordered by index and then
// position. Returns early, leaving Rels untouched, without app state, IB dataset, table or
// database.
void CargaRelaciones(TDataSet &dataSet)
{
    TZvoAppDataSetState *state = AppStateOf(dataSet);
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    std::string table = TableOf(dataSet);
    if (!state || !ib || table.empty() || !ib->Database())
        return;
    state->Rels.Clear();
    // The catalogue is read in a transaction of its own, ended also when the reading fails.
    auto transaction = std::make_shared<TIBTransaction>(ib->Database());
    // Read-only, read_committed with rec_version and nowait: the catalogue read neither waits on
    // locks nor writes.
    transaction->Params().Add("read");
    transaction->Params().Add("read_committed");
    transaction->Params().Add("rec_version");
    transaction->Params().Add("nowait");
    transaction->StartTransaction();
    try {
        TIBSQL q(transaction);
        q.SetSQL("select relc.rdb$index_name,ise.rdb$field_name, ise.rdb$field_position,relc2.rdb$relation_name,"
                 "ise2.rdb$field_name from rdb$index_segments ise join rdb$relation_constraints relc on "
                 "relc.rdb$index_name=ise.rdb$index_name join rdb$ref_constraints rec on "
                 "rec.rdb$constraint_name=relc.rdb$constraint_name join rdb$relation_constraints relc2 on "
                 "relc2.rdb$constraint_name=rec.rdb$const_name_uq join rdb$index_segments ise2 on "
                 "relc2.rdb$index_name=ise2.rdb$index_name and ise2.rdb$field_position=ise.rdb$field_position "
                 "where relc.rdb$relation_name=:NomTabla order by relc.rdb$index_name, ise.rdb$field_position");
        q.ParamByName("NomTabla").SetAsString(table);
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            TRel *rel = state->Rels.Add();
            rel->NomIndex = Trim(q.Fields(0).AsString());
            rel->Campo = Trim(q.Fields(1).AsString());
            rel->Posicion = q.Fields(2).AsVariant().AsInteger();
            rel->TablaRel = Trim(q.Fields(3).AsString());
            rel->CampoRel = Trim(q.Fields(4).AsString());
            rel->Muestra = true;
            int count = state->Rels.Count();
            // Only the last segment of each key stays shown. For a key over (EMP, CLI), the EMP
            // row is hidden once the CLI row at position 1 follows it.
            if (rel->Posicion > 0 && count > 1 && state->Rels.GetItem(count - 2)->NomIndex == rel->NomIndex)
                state->Rels.GetItem(count - 2)->Muestra = false;
        }
        q.Close();
    } catch (...) {
        transaction->Commit();
        throw;
    }
    transaction->Commit();
    // Runs only after a successful read, so an entry is never marked relsRead with a partial list.
    if (tLoading) {
        tLoading->rels.clear();
        for (int i = 0; i < state->Rels.Count(); ++i) {
            auto copy = std::make_unique<TRel>();
            copy->Assign(state->Rels.GetItem(i));
            tLoading->rels.push_back(std::move(copy));
        }
        tLoading->relsRead = true;
    }
}

// Finds the first shown relation for the field, which is the last column of a foreign key. The
// earlier segments of the same key are collected walking backward, so they are listed last to
// first and joined with ';'. Example: a key (EMP, CLI) referencing CLIENTES(EMPRESA, CODIGO),
// asked for CLI, gives tablaRel CLIENTES, campoRel CODIGO, camposRel EMPRESA and camposPropios
// EMP.
bool BuscaRelacion(TDataSet &dataSet, const std::string &field, std::string &tablaRel, std::string &camposRel,
                   std::string &camposPropios, std::string &campoRel)
{
    TZvoAppDataSetState *state = AppStateOf(dataSet);
    // Outputs are cleared first, so a false answer leaves them all empty.
    tablaRel.clear(), camposRel.clear(), camposPropios.clear(), campoRel.clear();
    if (!state)
        return false;
    for (int i = 0; i < state->Rels.Count(); ++i) {
        TRel *rel = state->Rels.GetItem(i);
        if (rel->Campo != field || !rel->Muestra)
            continue;
        tablaRel = rel->TablaRel;
        campoRel = rel->CampoRel;
        // Depends on the segments of one index being adjacent, as the ordering in CargaRelaciones
        // leaves them.
        for (int j = i - 1; j >= 0 && state->Rels.GetItem(j)->NomIndex == rel->NomIndex; --j) {
            camposRel += (camposRel.empty() ? "" : ";") + state->Rels.GetItem(j)->CampoRel;
            camposPropios += (camposPropios.empty() ? "" : ";") + state->Rels.GetItem(j)->Campo;
        }
        return true;
    }
    return false;
}

// Only memory tables and IB datasets are handled. Protection conditions are rebuilt from scratch,
// and ComprobarEtiqueta is switched on again only if some field's entry names a CampoEtiqueta.
void ConfiguraCampos(TDataSet &dataSet)
{
    bool memory = qobject_cast<TZvoMemoryTable *>(&dataSet) != nullptr;
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    if (!memory && !ib)
        return;
    TZvoAppDataSetState *state = AppStateOf(dataSet);
    if (state && state->HasProtection)
        state->Protegidos.clear();
    SetBoolProp(dataSet, "ComprobarEtiqueta", false);
    bool dataSetDelayPost = BoolProp(dataSet, "DelayPost");
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField &field = *dataSet.Fields(i);
        const std::string &name = field.FieldName();
        TCampo *campo = GetCampoDic(dataSet, name);
        int keyPos = ib ? ib->KeyFields.IndexOf(name) : -1;
        // CampoInc as it stood before this field is handled. The counter field is hidden at the
        // end only if it was already named there, not if this field's own entry sets it below.
        std::string campoIncBefore = campo && !memory ? StrProp(dataSet, "CampoInc") : std::string();

        bool forcedDelay = false;
        // Every key field except the last gets DelayPost. The last one, when it has a default,
        // either makes the dataset ClaveAuto ("A:" default) or makes the field post on insert;
        // this happens only when both properties are declared.
        if (ib && campo && keyPos >= 0) {
            if (keyPos < ib->KeyFields.Count() - 1)
                forcedDelay = true;
            else if (!campo->ValDefecto.empty() && HasProp(dataSet, "ClaveAuto") &&
                     HasProp(field, "ForzarPostAlInsertar")) {
                if (StartsWith(campo->ValDefecto, "A:"))
                    SetBoolProp(dataSet, "ClaveAuto", true);
                else
                    SetBoolProp(field, "ForzarPostAlInsertar", true);
            }
        }
        field.Required = false;
        if (dataSetDelayPost || forcedDelay)
            SetBoolProp(field, "DelayPost", true);

        if (HasProp(field, "OjearTabla")) {
            std::string tablaRel, camposRel, camposPropios, campoRel;
            // Memory tables never use catalogue relations.
            bool rel = !memory && BuscaRelacion(dataSet, name, tablaRel, camposRel, camposPropios, campoRel);
            // The dictionary's lookup settings take priority and the relation only fills
            // OjearCampo and the OjearExcluir/OjearDatos pair. Without dictionary lookup settings,
            // the relation alone sets all four properties.
            if (campo && (!campo->OjearTabla.empty() || !campo->OjearSQL.empty())) {
                if (!campo->OjearTabla.empty())
                    SetStrProp(field, "OjearTabla", campo->OjearTabla);
                if (!campo->OjearSQL.empty())
                    SetStrProp(field, "OjearSQL", campo->OjearSQL);
                if (!campo->OjearCampo.empty())
                    SetStrProp(field, "OjearCampo", campo->OjearCampo);
                else if (rel)
                    SetStrProp(field, "OjearCampo", campoRel);
                if (!campo->OjearExcluir.empty()) {
                    SetStrProp(field, "OjearExcluir", campo->OjearExcluir);
                    if (!campo->OjearDatos.empty())
                        SetStrProp(field, "OjearDatos", campo->OjearDatos);
                } else if (rel && !camposRel.empty()) {
                    SetStrProp(field, "OjearExcluir", camposRel);
                    SetStrProp(field, "OjearDatos", camposPropios);
                }
                if (!campo->OjearMultiSelDelim.empty())
                    SetStrProp(field, "OjearMultiSelDelim", campo->OjearMultiSelDelim);
            } else if (rel) {
                SetStrProp(field, "OjearTabla", tablaRel);
                SetStrProp(field, "OjearExcluir", camposRel);
                SetStrProp(field, "OjearDatos", camposPropios);
                SetStrProp(field, "OjearCampo", campoRel);
            }
            if (campo && !campo->OjearDescCampo.empty()) {
                SetStrProp(field, "OjearDescCampo", campo->OjearDescCampo);
                if (HasProp(field, "OjearDescAnchura"))
                    field.setProperty("OjearDescAnchura", campo->OjearDescAnchura);
            }
        }

        if (campo) {
            // These are dataset-wide settings taken from any field's entry; for Titulo, a later
            // field overrides an earlier one.
            if (!campo->TabTitulo.empty())
                SetStrProp(dataSet, "Titulo", campo->TabTitulo);
            if (campo->TabGranTabla)
                SetBoolProp(dataSet, "GranTabla", true);
            if (campo->TabProtegerNoNulo)
                SetBoolProp(dataSet, "PProtegerNoNulo", true);
            if (!campo->Etiqueta.empty())
                field.SetDisplayLabel(campo->Etiqueta);
            if (!campo->CampoEtiqueta.empty())
                SetBoolProp(dataSet, "ComprobarEtiqueta", true);
            // Clamps the width to 5..30 first (2 becomes 5, 80 becomes 30); a nonzero dictionary
            // Anchura then replaces it.
            field.SetDisplayWidth(std::min(std::max(field.DisplayWidth(), 5), 30));
            if (campo->Anchura != 0)
                field.SetDisplayWidth(campo->Anchura);
            field.ReadOnly = campo->SoloLectura;
            // Only fields the dictionary leaves writable get a protection condition, and only when
            // the dataset supports protection.
            if (!field.ReadOnly && !campo->CondProteger.empty() && campo->ProtegerEscritura && state &&
                state->HasProtection)
                state->Protegidos.emplace_back(campo->CondProteger, &field);
            field.Visible = campo->Visible;
            if (campo->Salto > 0 && HasProp(field, "Salto"))
                field.setProperty("Salto", campo->Salto);
            if (campo->EsContrasena)
                SetBoolProp(field, "EsContrasena", true);
            if (HasProp(field, "Codigo")) {
                if (campo->Codigo)
                    SetBoolProp(field, "Codigo", true);
                if (campo->CorregirCIF)
                    SetBoolProp(field, "CorregirCif", true);
                if (campo->EsCif)
                    SetBoolProp(field, "EsCif", true);
                if (campo->Sino)
                    SetBoolProp(field, "SiNo", true);
            }
            if (!campo->ValDefecto.empty())
                SetStrProp(field, "ValorPorDefecto", campo->ValDefecto);
            if (!campo->Ayuda.empty())
                SetStrProp(field, "Ayuda", campo->Ayuda);

            // The first Numerador or Generador field found while CampoInc is empty becomes the
            // counter and makes the key automatic; Generador also sends GeneraClave down its
            // generator path.
            if (ib && (campo->Numerador || campo->Generador) && HasProp(dataSet, "CampoInc") &&
                StrProp(dataSet, "CampoInc").empty()) {
                SetStrProp(dataSet, "CampoInc", name);
                SetBoolProp(dataSet, "ClaveAuto", true);
                if (campo->Generador && state)
                    state->IncGenerador = true;
            }
            if (campo->RDBFieldScale > 0 && IsNumericField(field)) {
                // Minimum decimals come from MIN_ESCALA, else 2, and the entry's MinScale
                // overrides them when it is 0 or more. The format pads with zeros to that minimum
                // and adds '#' up to the column scale: scale 4 with minimum 2 gives "#0.00##", and
                // scale 1 gives "#0.00".
                int32_t m = 2;
                if (!TryStrToInt(GetVariable("MIN_ESCALA"), m))
                    m = 2;
                if (campo->MinScale >= 0)
                    m = campo->MinScale;
                std::string format = "#0." + std::string(static_cast<size_t>(std::max(m, 0)), '0');
                if (campo->RDBFieldScale > m)
                    format += std::string(static_cast<size_t>(campo->RDBFieldScale - m), '#');
                field.DisplayFormat = format;
            }
        }
        if (!campoIncBefore.empty() && name == campoIncBefore)
            field.Visible = false;
    }
}

// Moves fields to their dictionary positions; fields without a position (-1), or not in the
// dictionary, keep their relative order.
void OrdenaCampos(TDataSet &dataSet)
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    if (!ib || !ib->DicInterno())
        return;
    TDicInterno *dic = ib->DicInterno();
    std::vector<TCampo *> entries;
    for (int i = 0; i < dic->Count(); ++i)
        entries.push_back(dic->GetCampo(i));
    // Positioned entries come first, ascending; unpositioned ones follow in their original order,
    // since the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [](TCampo *a, TCampo *b) {
        int pa = a->Posicion(), pb = b->Posicion();
        if (pa == -1 || pb == -1)
            return pa != -1 && pb == -1;
        return pa < pb;
    });
    // First each positioned field is moved to the end in ascending order, so they are grouped in
    // sequence before being placed.
    for (TCampo *campo : entries) {
        if (campo->Posicion() == -1)
            break;
        if (TField *field = dataSet.FindField(campo->Campo()))
            dataSet.SetFieldIndex(field, dataSet.FieldCount() - 1);
    }
    // Then each one is set at its position, clamped to the field range; later placements can shift
    // earlier ones.
    for (TCampo *campo : entries) {
        if (campo->Posicion() == -1)
            continue;
        if (TField *field = dataSet.FindField(campo->Campo()))
            dataSet.SetFieldIndex(field, std::min(std::max(campo->Posicion(), 0), dataSet.FieldCount() - 1));
    }
}

// Answers false for a default that is not "A:" or "P:", and the caller then uses it as a literal.
// For those two prefixes it answers true even when it sets nothing, for example without dataset,
// database or transaction.
bool EvaluaValorPorDefecto(TField &field, const std::string &text)
{
    if (!StartsWith(text, "A:") && !StartsWith(text, "P:"))
        return false;
    TDataSet *dataSet = field.DataSet();
    if (!dataSet)
        return true;
    auto transaction = TransactionOf(*dataSet);
    // With an '=', the statement is what GetValuePart takes from the text. Without one, the text
    // after the two-character prefix names a procedure.
    std::string select = GetValuePart(text, TZvoCharSet());
    if (text.find('=') == std::string::npos) {
        // A procedure's name: its call is built once and kept in the default.
        auto *ib = qobject_cast<TIBCustomDataSet *>(dataSet);
        if (!ib || !ib->Database())
            return true;
        TIBFBTable meta(ib->Database(), Trim(text.substr(2)));
        select = meta.ExecuteStatement();
        // Storing "text=select" on the field means later calls from InicRegistro skip the metadata
        // lookup.
        SetStrProp(field, "ValorPorDefecto", text + "=" + select);
    }
    if (!transaction)
        return true;
    // A transaction is started when none is active and left open.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    TIBSQL q(transaction);
    q.SetSQL(select);
    q.Prepare();
    std::string table = TableOf(*dataSet);
    TIBXSQLDA &params = q.Params();
    // A "P_" prefix is dropped from a parameter name. TABLA, NOMBRE_TABLA and NOM_TABLA receive
    // the table name; any other name takes the value of the same-named field, and a parameter with
    // no such field is left unset.
    for (int i = 0; i < params.Count(); ++i) {
        std::string name = params[i].Name();
        if (StartsWith(UpperCase(name), "P_"))
            name = name.substr(2);
        std::string upper = UpperCase(name);
        if (upper == "TABLA" || upper == "NOMBRE_TABLA" || upper == "NOM_TABLA")
            params[i].SetAsString(table);
        else if (TField *source = dataSet->FindField(name))
            params[i].SetAsVariant(source->Value());
    }
    q.ExecQuery();
    // A statement with no result columns leaves the field untouched; no row sets it to Null,
    // otherwise to the first column.
    if (q.Current().Count() > 0) {
        TZvoVariant value = q.Eof() ? TZvoVariant::Null() : q.Fields(0).AsVariant();
        Trace(tlTrace, "  " + select + ": " + value.AsString());
        field.SetValue(value);
    }
    q.Close();
    return true;
}

// With enPost false (a new record), every non-"P:" default is applied. With enPost true, only null
// key fields with a "P:" default are computed. After that, the CampoIncValor property sets the
// counter; a "lastVal:" prefix defers the value to the post.
void InicRegistro(TDataSet &dataSet, bool enPost)
{
    std::string table = TableOf(dataSet);
    bool postSoloAlCambiar = BoolProp(dataSet, "PostSoloAlCambiar");
    if (!enPost) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            TField &field = *dataSet.Fields(i);
            std::string def = StrProp(field, "ValorPorDefecto");
            if (def.empty() || StartsWith(def, "P:"))
                continue;
            Trace(tlTrace, "InicRegistro " + table + "." + field.FieldName() + " con " + def);
            // A default is the program's own value: a read-only field (a pinned one) takes it
            // too, and a default that fails leaves the others applied.
            bool readOnly = field.ReadOnly;
            field.ReadOnly = false;
            try {
                if (!EvaluaValorPorDefecto(field, def))
                    field.SetAsString(def);
            } catch (const std::exception &e) {
                Trace(tlTrace, "InicRegistro " + field.FieldName() + ": " + e.what());
            }
            field.ReadOnly = readOnly;
        }
        // With PostSoloAlCambiar, float fields start at 0 instead of null.
        if (postSoloAlCambiar)
            for (int i = 0; i < dataSet.FieldCount(); ++i)
                if (dataSet.Fields(i)->DataType() == ftFloat)
                    dataSet.Fields(i)->SetAsFloat(0);
    } else if (TStringList *keys = KeyFieldsOf(dataSet)) {
        for (int i = 0; i < keys->Count(); ++i) {
            TField *field = dataSet.FindField((*keys)[i]);
            if (!field || !field->IsNull())
                continue;
            std::string def = StrProp(*field, "ValorPorDefecto");
            if (!StartsWith(def, "P:"))
                continue;
            Trace(tlTrace, "InicRegistro pk " + table + "." + field->FieldName() + " con " + def);
            EvaluaValorPorDefecto(*field, def);
        }
    }
    if (!HasProp(dataSet, "CampoInc"))
        return;
    std::string c = StrProp(dataSet, "CampoInc");
    std::string v = StrProp(dataSet, "CampoIncValor");
    // "lastVal:N" is written by GeneraClave when the user orders the rows; N is the current
    // counter value passed on to the procedure.
    bool deferred = StartsWith(v, "lastVal:");
    std::string n = deferred ? v.substr(8) : v;
    TField *field = c.empty() ? nullptr : dataSet.FindField(c);
    if (!enPost && !deferred) {
        if (field && !n.empty()) {
            Trace(tlTrace, "InicRegistro poner campo incr. " + table + "." + c + " con " + n);
            field->SetAsLargeInt(std::stoll(n));
        }
        return;
    }
    // The deferred value is computed only at post, and only when the counter field is still null.
    if (!enPost || !deferred || !field || !field->IsNull())
        return;
    try {
        std::string where;
        TStringList *keys = KeyFieldsOf(dataSet);
        // The WHERE clause covers every key field except the last, which is the counter itself; an
        // unset key aborts with an error.
        for (int i = 0; keys && i + 1 < keys->Count(); ++i) {
            TField &key = dataSet.FieldByName((*keys)[i]);
            if (key.IsNull())
                throw EZvoError("No se ha inicializado la clave " + key.FieldName());
            std::string part;
            if (IsNumericField(key)) {
                std::string text = key.AsString();
                size_t comma = text.find(',');
                // A decimal comma becomes a point, so "12,5" gives EMP=12.5.
                if (comma != std::string::npos)
                    text[comma] = '.';
                part = key.FieldName() + "=" + text;
            } else if (key.DataType() == ftDate || key.DataType() == ftDateTime || key.DataType() == ftTime) {
                part = key.FieldName() + "='" + DateTimeToISOStr(key.AsDateTime()) + "'";
            } else {
                part = key.FieldName() + "=" + QuotedLiteral(key.AsString());
            }
            where += (where.empty() ? "" : " and ") + part;
        }
        bool manual = BoolProp(dataSet, "InsercionManual");
        // The manual flag is consumed here, so it applies to one insert only.
        SetBoolProp(dataSet, "InsercionManual", false);
        std::string f = manual ? "S" : "N";
        Trace(tlTrace, "InicRegistro poner campo incr. " + table + "." + c + " usando UT_GEN_NRO_LINEA");
        // Bounds 0..4 hold the five procedure arguments: table, column, N, the WHERE text and S/N
        // for manual insertion.
        TZvoVariant args = TZvoVariant::Array(0, 4);
        args.At(0) = TZvoVariant(table);
        args.At(1) = TZvoVariant(c);
        args.At(2) = TZvoVariant(static_cast<int32_t>(std::stol(n.empty() ? "0" : n)));
        args.At(3) = TZvoVariant(where);
        args.At(4) = TZvoVariant(f);
        TZvoVariant result = ExecProcedure(TransactionOf(dataSet), "UT_GEN_NRO_LINEA", args);
        TZvoVariant value = result.IsArray() ? result.At(0) : result;
        field->SetValue(value);
        Trace(tlTrace, "UT_GEN_NRO_LINEA(" + table + ", " + c + ", " + n + ", " + where + ", " + f +
                           "): " + value.AsString());
    } catch (const std::exception &e) {
        throw EZvoError("No se puede averiguar ningún valor para " + c + ": " + e.what());
    }
}

// Computes the next counter value into the app state's CampoIncValor. An OnGetGenerador handler
// wins; otherwise a database generator (IncGenerador), a key procedure, or arithmetic on the
// current value is used. KeyCache "-" means not looked up yet, and an empty KeyCache records that
// none was found, so the lookup runs once per dataset state.
void GeneraClave(TDataSet &dataSet)
{
    TZvoAppDataSetState *state = AppStateOf(dataSet);
    std::string campoInc = StrProp(dataSet, "CampoInc");
    if (!state || campoInc.empty())
        return;
    if (state->OnGetGenerador) {
        int32_t value = 0;
        state->OnGetGenerador(campoInc, value);
        state->CampoIncValor = std::to_string(value);
        return;
    }
    auto transaction = TransactionOf(dataSet);
    if (!transaction)
        return;
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    std::string tableName = StrProp(dataSet, "TableName");
    std::string t = BaseTableName(tableName), f = campoInc;
    if (state->IncGenerador) {
        if (state->KeyCache == "-") {
            // Candidates are GEN_T_F, T_F, GEN_T and T, where T is the table name without its view
            // affix and F is the counter column.
            state->KeyCache = FirstRow(transaction, "select RDB$GENERATOR_NAME from RDB$GENERATORS where "
                                                    "RDB$GENERATOR_NAME in ( " +
                                                        QuotedLiteral("GEN_" + t + "_" + f) + ", " +
                                                        QuotedLiteral(t + "_" + f) + ", " +
                                                        QuotedLiteral("GEN_" + t) + ", " + QuotedLiteral(t) + ") ");
            // A missing generator is an error unless IsTable is set, in which case no value is
            // produced.
            if (state->KeyCache.empty() && !state->IsTable)
                throw EZvoError("No se ha encontrado ningún generador para la tabla " + tableName + ".");
        }
        if (!state->KeyCache.empty())
            state->CampoIncValor =
                FirstRow(transaction, "select gen_id(" + state->KeyCache + ", 1) from rdb$database");
        return;
    }
    TStringList *keys = KeyFieldsOf(dataSet);
    bool manual = BoolProp(dataSet, "InsercionManual");
    // Candidates are procedures named GEN_T_F, T_F and GEN_T; a dataset without key fields never
    // looks.
    if (state->KeyCache == "-") {
        if (!keys || keys->Count() == 0)
            state->KeyCache.clear();
        else
            state->KeyCache = FirstRow(transaction, "select RDB$PROCEDURE_NAME from RDB$PROCEDURES where "
                                                    "RDB$PROCEDURE_NAME in ( " +
                                                        QuotedLiteral("GEN_" + t + "_" + f) + ", " +
                                                        QuotedLiteral(t + "_" + f) + ", " +
                                                        QuotedLiteral("GEN_" + t) + ") ");
    }
    if (!state->KeyCache.empty()) {
        // KeyCache is non-empty here only when key fields exist, so keys is not null. There is one
        // argument per key field; the last is passed as Null unless the insertion is manual or
        // IsTable is set.
        TZvoVariant args = TZvoVariant::Array(0, keys->Count() - 1);
        for (int i = 0; i < keys->Count(); ++i) {
            bool last = i == keys->Count() - 1;
            args.At(i) = last && !manual && !state->IsTable ? TZvoVariant::Null()
                                                            : dataSet.FieldByName((*keys)[i]).Value();
        }
        if (state->IsTable)
            SetBoolProp(dataSet, "InsercionManual", false);
        TZvoVariant result = ExecProcedure(transaction, state->KeyCache, args);
        state->CampoIncValor = std::to_string((result.IsArray() ? result.At(0) : result).AsInt64());
        return;
    }
    TField *counter = dataSet.FindField(campoInc);
    int64_t v = counter ? counter->AsLargeInt() : 0;
    // When the user orders rows and the counter is the last key field, the value is deferred as
    // "lastVal:v" for InicRegistro to resolve at post.
    if (state->OrdenUsuario && !tableName.empty() && keys && keys->Count() > 0 &&
        (*keys)[keys->Count() - 1] == campoInc) {
        state->CampoIncValor = "lastVal:" + std::to_string(v);
    } else if (manual) {
        // Manual insertion takes the midpoint between the current counter and the previous
        // record's counter, treating 0 as 20000. Example: 30000 and 20000 give 25000; on the first
        // record the previous value is 0, giving half.
        if (v == 0)
            v = 20000;
        int64_t p = 0;
        if (dataSet.RecNo() > 1) {
            TBookmark mark = dataSet.GetBookmark();
            dataSet.Prior();
            if (counter)
                p = counter->AsLargeInt();
            dataSet.GotoBookmark(mark);
        }
        state->CampoIncValor = std::to_string(static_cast<int64_t>(std::nearbyint((v + p) * 0.5)));
        if (state->IsTable)
            SetBoolProp(dataSet, "InsercionManual", false);
    } else {
        // Otherwise the counter steps by 10000 from the current value.
        state->CampoIncValor = std::to_string(v + 10000);
    }
}

// Evaluates each registered condition against the current record; only a Boolean result changes
// ReadOnly, and a failing condition is traced and skipped. With onlyWritable, fields already
// read-only are skipped, so that pass can only add protection.
void ProtegeCampos(TDataSet &dataSet, bool onlyWritable)
{
    TZvoAppDataSetState *state = AppStateOf(dataSet);
    if (!state)
        return;
    for (auto &entry : state->Protegidos) {
        TField *field = entry.second;
        if (onlyWritable && field->ReadOnly)
            continue;
        try {
            TZvoVariant result;
            EvaluateCondition(&dataSet, entry.first, result);
            if (result.VarType() == varBoolean)
                field->ReadOnly = result.AsBoolean();
        } catch (const std::exception &e) {
            Trace(tlError, std::string("Error al proteger un campo: ") + e.what());
        }
    }
}

// Runs once each time ConfiguraCampos switches ComprobarEtiqueta on, and only on a non-empty
// dataset. Each field whose entry names a CampoEtiqueta takes that field's value in the current
// record as its label; a missing source, an error or an empty value keeps the label.
void CompruebaEtiquetas(TDataSet &dataSet)
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    if (!ib || !ib->DicInterno() || !BoolProp(dataSet, "ComprobarEtiqueta") || dataSet.IsEmpty())
        return;
    SetBoolProp(dataSet, "ComprobarEtiqueta", false);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField &field = *dataSet.Fields(i);
        TCampo *campo = GetCampoDic(dataSet, field.FieldName());
        if (!campo || campo->CampoEtiqueta.empty())
            continue;
        std::string label;
        try {
            if (TField *source = dataSet.FindField(campo->CampoEtiqueta))
                label = source->AsString();
        } catch (const std::exception &) {
            label.clear();
        }
        if (!label.empty())
            field.SetDisplayLabel(label);
    }
}
