/*
 * Implements the Firebird dataset. The prepared select's output columns become field definitions,
 * and its rows are fetched into the record cache as they are needed. Posts, deletes and refreshes
 * run their own statements, whose parameters are filled by field name from the edit buffer or the
 * cached row. A change of database, transaction or select text closes the dataset and unprepares
 * the statements first. The application's layer adds fields filled from generators, select
 * parameters that survive the re-preparation done by SetSQLItem, and a queue of keys that selects
 * which cached rows to re-read.
 */
#include "platform/dataset/ibcustomdataset.h"

#include "base/core/trace.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/text/valueconversions.h"
#include "platform/dataset/databaseerror.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibtransaction.h"

#include <cmath>

namespace {

// Maps a column's SQL type to a field type. Integer types with a negative scale become BCD: a LONG
// column with scale -2 is ftBCD. Blob subtype 1 is read as memo text. Size is set only for text
// columns, from the variable's size, and for arrays.
TFieldType TypeOf(const TIBXSQLVAR &var, int &size)
{
    size = 0;
    int scale = var.SQLScale();
    switch (var.SQLType()) {
    case SQL_TYPE_TEXT:
    case SQL_TYPE_VARYING: size = var.Size(); return ftString;
    case SQL_TYPE_SHORT: return scale < 0 ? ftBCD : ftSmallint;
    case SQL_TYPE_LONG: return scale < 0 ? ftBCD : ftInteger;
    case SQL_TYPE_INT64: return scale < 0 ? ftBCD : ftLargeint;
    case SQL_TYPE_FLOAT:
    case SQL_TYPE_DOUBLE: return ftFloat;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_TYPE_TIMESTAMP: return ftDateTime;
    case SQL_TYPE_BOOLEAN: return ftBoolean;
    case SQL_TYPE_BLOB: return var.SQLSubtype() == 1 ? ftMemo : ftBlob;
    case SQL_TYPE_ARRAY: size = 7; return ftString;  // shown as "(Array)"
    default: return ftUnknown;
    }
}

// Case-insensitive linear search by name. It returns -1 when no definition matches, and callers
// use that value to skip parameters and columns that have no field.
int DefIndex(const std::vector<TFieldDef> &defs, const std::string &name)
{
    std::string upper = UpperCase(name);
    for (size_t i = 0; i < defs.size(); ++i)
        if (UpperCase(defs[i].Name) == upper)
            return static_cast<int>(i);
    return -1;
}

const TZvoCharSet kQuotes{'"', '\''};

// The name=value pairs of one queued refresh key; each pair's object is its column's index + 1.
class TKeyPairs : public TStringList, public TObject {
public:
    TKeyPairs() : TStringList(false) {}
};

// Every entry added by AddRefreshKey or PrepareRefreshKeys carries a TKeyPairs in its object slot.
TKeyPairs *PairsOf(const TStringList &keys, int index) { return dynamic_cast<TKeyPairs *>(keys.Objects(index)); }

}  // namespace

TIBCustomDataSet::TIBCustomDataSet()
    : select_(std::make_unique<TIBSQL>()), insert_(std::make_unique<TIBSQL>()), modify_(std::make_unique<TIBSQL>()),
      delete_(std::make_unique<TIBSQL>()), refresh_(std::make_unique<TIBSQL>()), print_(std::make_unique<TIBSQL>())
{
    KeyFields.SetSorted(false);
    // Because the list is sorted, Find can search it. A repeated key is queued only once.
    RefreshKeys.SetSorted(true);
    RefreshKeys.SetDuplicates(dupIgnore);
    // These statements do not move to a row on execute; InternalFetch and RefreshRecord call Next
    // themselves.
    select_->GoToFirstRecordOnExecute = false;
    refresh_->GoToFirstRecordOnExecute = false;
    print_->GoToFirstRecordOnExecute = false;
    // Editing the select text also unprepares the statements, because the field definitions depend
    // on it. Editing any other statement only closes the dataset.
    select_->OnSQLChanging = [this](TIBSQL &) { SelectChanging(); };
    for (TIBSQL *q : {insert_.get(), modify_.get(), delete_.get(), refresh_.get(), print_.get()})
        q->OnSQLChanging = [this](TIBSQL &) { Close(); };
}

TIBCustomDataSet::~TIBCustomDataSet()
{
    try {
        // Close may throw. The error is traced rather than let out of the destructor, and the
        // refresh keys are still cleared.
        Close();
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("TIBCustomDataSet: closing on destruction: ") + e.what());
    }
    ClearRefreshKeys();
}

void TIBCustomDataSet::SelectChanging()
{
    Close();
    Unprepare();
}

void TIBCustomDataSet::SetDatabase(const std::shared_ptr<TIBDatabase> &database)
{
    // Assigning the same database does nothing, so an open dataset stays open.
    if (database == database_)
        return;
    Close();
    Unprepare();
    database_ = database;
    for (TIBSQL *q : {select_.get(), insert_.get(), modify_.get(), delete_.get(), refresh_.get(), print_.get()})
        q->SetDatabase(database);
}

void TIBCustomDataSet::SetTransaction(const std::shared_ptr<TIBTransaction> &transaction)
{
    if (transaction == transaction_)
        return;
    Close();
    Unprepare();
    transaction_ = transaction;
    for (TIBSQL *q : {select_.get(), insert_.get(), modify_.get(), delete_.get(), refresh_.get(), print_.get()})
        q->SetTransaction(transaction);
    if (!database_ && select_->Database())
        database_ = select_->Database();
}

void TIBCustomDataSet::Prepare()
{
    if (!select_->Prepared())
        select_->Prepare();
    // The print statement is optional. The insert, modify, delete and refresh statements are
    // prepared when they first run.
    if (!Trim(print_->SQL()).empty() && !print_->Prepared())
        print_->Prepare();
}

void TIBCustomDataSet::Unprepare()
{
    for (TIBSQL *q : {select_.get(), insert_.get(), modify_.get(), delete_.get(), refresh_.get(), print_.get()})
        q->FreeHandle();
}

TIBXSQLDA &TIBCustomDataSet::Params() { return select_->Params(); }

bool TIBCustomDataSet::HasText(TIBSQL &statement) const { return !Trim(statement.SQL()).empty(); }

bool TIBCustomDataSet::CanModify() const
{
    // The refresh statement alone does not make the dataset editable.
    auto has = [](const TIBSQL &q) { return !Trim(q.SQL()).empty(); };
    return has(*insert_) || has(*modify_) || has(*delete_);
}

void TIBCustomDataSet::SetDicInterno(std::shared_ptr<TDicInterno> dictionary)
{
    if (dictionary != dicInterno_)
        dicInterno_ = std::move(dictionary);
}

void TIBCustomDataSet::MakeFieldDefs()
{
    // Rebuilds the definitions from the prepared select. selectColumns_[i] holds column i's
    // definition index, which here is always i.
    FieldDefs().clear();
    selectColumns_.clear();
    TIBXSQLDA &columns = select_->Current();
    Trace(tlAll, "TIBCustomDataSet.InternalInitFieldDefs(" + objectName().toStdString() +
                     "): Codepage=" + std::to_string(select_->CodePage()));
    for (int i = 0; i < columns.Count(); ++i) {
        TIBXSQLVAR &var = columns[i];
        TFieldDef def;
        def.Name = var.Name();
        def.DataType = TypeOf(var, def.Size);
        // The scale is stored positive: SQL scale -2 gives Scale 2.
        def.Scale = -var.SQLScale();
        def.Required = !var.IsNullable();
        def.RelationName = var.RelationName();
        def.SourceName = var.FieldName();
        // A name seen before gets a number, as the class library does.
        std::string name = def.Name;
        // Repeated names are numbered case-insensitively: three columns named ID become ID, ID_1
        // and ID_2.
        for (int n = 1; DefIndex(FieldDefs(), def.Name) >= 0; ++n)
            def.Name = name + "_" + std::to_string(n);
        selectColumns_.push_back(static_cast<int>(FieldDefs().size()));
        FieldDefs().push_back(def);
    }
}

void TIBCustomDataSet::InternalOpen()
{
    // The transaction is checked before Prepare, so the server is not contacted without one.
    if (!transaction_)
        throw EDatabaseError(objectName().toStdString() + ": Transaction not assigned");
    Prepare();
    if (select_->SQLType() != SQLSelect && select_->SQLType() != SQLSelectForUpdate &&
        select_->SQLType() != SQLExecProcedure)
        throw EDatabaseError(objectName().toStdString() + ": the statement is not a SELECT");
    // Definitions come from the prepared column descriptions before execution. The cache is then
    // emptied so that rows are fetched afresh.
    MakeFieldDefs();
    select_->ExecQuery();
    MutableCache().Clear();
}

void TIBCustomDataSet::InternalClose() { select_->Close(); }

// Copies the statement's current row. Column i goes to definition columns[i], and a negative entry
// skips that column. Dates are stored as floored day numbers, times and timestamps as fractional
// days, and BCD, float and unknown types as doubles.
void TIBCustomDataSet::ReadRow(TIBSQL &statement, const std::vector<int> &columns, TRecordCache::TRowWriter &row)
{
    TIBXSQLDA &vars = statement.Current();
    const std::vector<TFieldDef> &defs = FieldDefs();
    for (int i = 0; i < vars.Count() && i < static_cast<int>(columns.size()); ++i) {
        int c = columns[static_cast<size_t>(i)];
        if (c < 0)
            continue;
        TIBXSQLVAR &var = vars[i];
        if (var.IsNull()) {
            row.SetNull(c);
            continue;
        }
        switch (defs[static_cast<size_t>(c)].DataType) {
        case ftString:
        case ftMemo: row.SetText(c, var.AsString()); break;
        case ftBlob: row.SetText(c, var.AsBlob()); break;
        case ftSmallint:
        case ftInteger:
        case ftLargeint: row.SetInt(c, var.AsInt64()); break;
        case ftBoolean: row.SetBool(c, var.AsBoolean()); break;
        case ftDate: row.SetInt(c, static_cast<int64_t>(std::floor(var.AsDateTime()))); break;
        case ftTime:
        case ftDateTime: row.SetFloat(c, var.AsDateTime()); break;
        default: row.SetFloat(c, var.AsDouble());
        }
    }
}

bool TIBCustomDataSet::InternalFetch(int count)
{
    TRecordCache &cache = MutableCache();
    TRecordCache::TRowWriter row = cache.NewRow();
    // A negative count reads every row, and a count of 0 reads none and returns true. The result
    // is false once the cursor is closed or exhausted.
    for (int n = 0; count < 0 || n < count; ++n) {
        if (!select_->Open() || !select_->Next())
            return false;
        row = cache.NewRow();
        ReadRow(*select_, selectColumns_, row);
        cache.Append(row);
    }
    return true;
}

// Parameters named OLD_x, or every parameter when values is null, take x from cached row `row`.
// The others take x from values. A NEW_ or OLD_ prefix is stripped before the lookup. If the
// stripped name matches no field, the full name is tried instead. Parameters that match no field
// are left as they are.
void TIBCustomDataSet::SetParams(TIBSQL &statement, int row, const std::vector<TZvoVariant> *values)
{
    const std::vector<TFieldDef> &defs = FieldDefs();
    TIBXSQLDA &params = statement.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TIBXSQLVAR &param = params[i];
        std::string name = UpperCase(param.Name());
        bool old = !values || name.rfind("OLD_", 0) == 0;
        if (name.rfind("OLD_", 0) == 0 || name.rfind("NEW_", 0) == 0)
            name = name.substr(4);
        int c = DefIndex(defs, name);
        if (c < 0) {
            // Perhaps a column named OLD_... or NEW_... itself.
            c = DefIndex(defs, param.Name());
            old = !values;
        }
        if (c < 0)
            continue;
        // A negative row gives null for old values.
        TZvoVariant v = old ? (row >= 0 ? Cache().Value(row, c) : TZvoVariant::Null()) : (*values)[static_cast<size_t>(c)];
        // An empty or null value clears the parameter. A blob is passed as its string bytes.
        if (v.IsEmptyOrNull())
            param.Clear();
        else if (defs[static_cast<size_t>(c)].DataType == ftBlob)
            param.SetAsBlob(v.AsString());
        else
            param.SetAsVariant(v);
    }
}

void TIBCustomDataSet::InternalPost(TRecordCache::TRowWriter &, int row, bool inserting)
{
    TIBSQL &statement = inserting ? *insert_ : *modify_;
    if (!HasText(statement))
        throw EDatabaseError(objectName().toStdString() + ": Cannot " + (inserting ? "insert" : "update") +
                             " in this dataset");
    if (!statement.Prepared())
        statement.Prepare();
    // New values come from the edit buffer, and OLD_ parameters take the values of the cached row.
    SetParams(statement, row, &EditBuffer());
    statement.ExecQuery();
    statement.Close();
}

void TIBCustomDataSet::DoAfterPost()
{
    // With ForcedRefresh and a refresh statement, the current row is re-read before the base
    // after-post handling runs.
    if (ForcedRefresh && HasText(*refresh_) && CurrentRow() >= 0)
        RefreshRecord(CurrentRow());
    TDataSet::DoAfterPost();
}

void TIBCustomDataSet::InternalDelete(int row)
{
    if (!HasText(*delete_))
        throw EDatabaseError(objectName().toStdString() + ": Cannot delete from this dataset");
    if (!delete_->Prepared())
        delete_->Prepare();
    // Null values make every parameter take the cached row's value.
    SetParams(*delete_, row, nullptr);
    delete_->ExecQuery();
    delete_->Close();
}

bool TIBCustomDataSet::RefreshRecord(int row)
{
    // An empty refresh statement or an out-of-range row returns false without a call to the
    // server.
    if (!HasText(*refresh_) || row < 0 || row >= Cache().Count())
        return false;
    if (!refresh_->Prepared())
        refresh_->Prepare();
    SetParams(*refresh_, row, nullptr);
    bool found = false;
    try {
        refresh_->ExecQuery();
        // A procedure execution is treated as already holding its output row, while a select must
        // step to one with Next.
        if (refresh_->SQLType() == SQLExecProcedure || refresh_->Next()) {
            std::vector<int> columns;
            // Refresh columns are matched to definitions by name, so they may come in any order or
            // be fewer. An unknown name maps to -1 and is skipped.
            for (int i = 0; i < refresh_->Current().Count(); ++i)
                columns.push_back(DefIndex(FieldDefs(), refresh_->Current()[i].Name()));
            // Starting from the cached row keeps the columns that the refresh does not return.
            TRecordCache::TRowWriter record = Cache().RowOf(row);
            ReadRow(*refresh_, columns, record);
            MutableCache().Replace(row, record);
            found = true;
        }
    } catch (...) {
        refresh_->Close();
        throw;
    }
    refresh_->Close();
    return found;
}

void TIBCustomDataSet::InternalRefresh()
{
    // With a refresh statement only the current row is re-read; otherwise the base refresh runs.
    if (HasText(*refresh_) && CurrentRow() >= 0) {
        RefreshRecord(CurrentRow());
        return;
    }
    TDataSet::InternalRefresh();
}

void TIBCustomDataSet::DoBeforeInsert()
{
    // The current zero-based row, since RecNo counts from 1. GetPriorFieldValue uses it while
    // inserting.
    InsertRecNo = RecNo() - 1;
    TDataSet::DoBeforeInsert();
}

void TIBCustomDataSet::ApplyGenerator()
{
    if (GeneratorField.Field.empty() || GeneratorField.Generator.empty())
        return;
    TField &field = FieldByName(GeneratorField.Field);
    if (!field.IsNull())
        return;
    // The next value is read through a separate statement: with IncrementBy 1 and a generator
    // standing at 41, the field gets 42.
    TIBSQL q(database_, transaction_);
    q.SetSQL("select gen_id(" + GeneratorField.Generator + ", " + std::to_string(GeneratorField.IncrementBy) +
             ") from RDB$DATABASE");
    q.ExecQuery();
    field.SetAsLargeInt(q.Fields(0).AsInt64());
    q.Close();
}

void TIBCustomDataSet::DoOnNewRecord()
{
    if (GeneratorField.ApplyEvent == gamOnNewRecord)
        ApplyGenerator();
    TDataSet::DoOnNewRecord();
}

void TIBCustomDataSet::DoBeforePost()
{
    // Recorded before the base before-post handling runs.
    WasInserting = State() == dsInsert;
    TDataSet::DoBeforePost();
    // This runs after the base handling. A value set there is kept, because ApplyGenerator skips
    // fields that are not null.
    if (GeneratorField.ApplyEvent == gamOnPost && State() == dsInsert)
        ApplyGenerator();
}

void TIBCustomDataSet::DoAfterClose()
{
    // When the filter is marked as set from the grid, closing turns filtering off.
    if (Filtered() && GridFiltered)
        SetFiltered(false);
    TDataSet::DoAfterClose();
}

void TIBCustomDataSet::SaveParams()
{
    // With no prepared select, SavedParams keeps its earlier contents.
    if (!Prepared())
        return;
    SavedParams.Clear();
    TIBXSQLDA &params = select_->Params();
    for (int i = 0; i < params.Count(); ++i)
        SavedParams.AddValor(params[i].Name(), params[i].IsNull() ? TZvoVariant::Null() : params[i].AsVariant());
}

void TIBCustomDataSet::RestoreParams()
{
    if (!Prepared())
        return;
    TIBXSQLDA &params = select_->Params();
    for (int i = 0; i < params.Count(); ++i) {
        // A parameter missing from the saved set is cleared, and so is one saved as null.
        int index = SavedParams.IndexOf(params[i].Name());
        TZvoVariant v = index >= 0 ? SavedParams.GetValor(index) : TZvoVariant::Null();
        if (v.IsEmptyOrNull())
            params[i].Clear();
        else
            params[i].SetAsVariant(v);
    }
}

bool TIBCustomDataSet::SetSQLItem(int kind, const std::string &name, const std::string &value, bool replace)
{
    if (Trim(select_->SQL()).empty())
        return false;
    bool wasActive = Active();
    bool wasPrepared = Prepared();
    // Parameters are saved before Close and SelectChanging, because unpreparing would lose them.
    if (wasPrepared)
        SaveParams();
    Close();
    TIBParsedStatement *parsed = select_->GetParsedSQL();  // a parse error reaches the caller
    // SetItem returns the previous item, so a failed prepare can put it back.
    std::string old = parsed->SetItem(kind, name, value, replace);
    bool result = true;
    try {
        // Preparing against the server is what tests the new text.
        SelectChanging();
        select_->FreeHandle();
        if (wasPrepared) {
            Prepare();
            RestoreParams();
        }
    } catch (const std::exception &e) {
        Trace(tlError, "TIBCustomDataSet.SetSQLItem(" + name + "): " + e.what());
        parsed->SetItem(kind, name, old, false);
        if (wasPrepared) {
            Prepare();
            RestoreParams();
        }
        result = false;
    }
    // An open dataset is reopened whichever way the change went.
    if (wasActive)
        Open();
    return result;
}

TZvoVariant TIBCustomDataSet::GetPriorFieldValue(const TField &field)
{
    int position;
    // While browsing, the search starts two below RecNo: at RecNo 5 it starts at row 3.
    if (State() != dsInsert)
        position = RecNo() - 2;
    else if (InsertRecNo > 0 && InsertRecNo < Cache().Count())
        position = InsertRow() >= Cache().Count() ? InsertRecNo : InsertRecNo - 1;
    else
        position = -1;
    // Rows that are not visible are skipped.
    for (; position >= 0; --position)
        if (RowVisible(position))
            return RowValue(position, field);
    return {};
}

bool TIBCustomDataSet::AddRefreshKey(const std::string &key)
{
    int index;
    if (RefreshKeys.Find(key, index))
        return false;
    // The pairs list starts empty; PrepareRefreshKeys fills it from the key text.
    RefreshKeys.AddObject(key, new TKeyPairs);
    return true;
}

void TIBCustomDataSet::ClearRefreshKeys() { RefreshKeys.Clear(); }

bool TIBCustomDataSet::PrepareRefreshKeys()
{
    TIBXSQLDA &columns = select_->Current();
    for (int k = 0; k < RefreshKeys.Count(); ++k) {
        TKeyPairs *pairs = PairsOf(RefreshKeys, k);
        StringToList(RefreshKeys[k], pairs, true, true, TZvoCharSet{';'}, kQuotes, '=', false);
        for (int p = pairs->Count() - 1; p >= 0; --p) {
            TIBXSQLVAR *column = columns.ByName(pairs->Names(p));
            // The object slot holds the select column's index + 1, so that 0 is never a valid
            // entry. Pairs that name no select column are removed.
            if (column)
                pairs->PutObject(p, reinterpret_cast<TObject *>(static_cast<intptr_t>(column->Index() + 1)));
            else
                pairs->Delete(p);
        }
        if (pairs->Count() == 0) {
            // A key that names no column: every record matches.
            ClearRefreshKeys();
            // The queue becomes a single empty key, which RowMatchesKeys checks for first.
            RefreshKeys.AddObject("", new TKeyPairs);
            return true;
        }
    }
    return true;
}

// A row matches when, for any one key, every pair's text converts to the cached value's type and
// compares equal. A conversion error fails that key.
bool TIBCustomDataSet::RowMatchesKeys(int row)
{
    for (int k = 0; k < RefreshKeys.Count(); ++k) {
        TKeyPairs *pairs = PairsOf(RefreshKeys, k);
        if (RefreshKeys[k].empty())
            return true;
        bool all = true;
        for (int p = 0; p < pairs->Count() && all; ++p) {
            int column = static_cast<int>(reinterpret_cast<intptr_t>(pairs->Objects(p))) - 1;
            // The stored index is a select column, and selectColumns_ turns it into a definition
            // index.
            int def = column >= 0 && column < static_cast<int>(selectColumns_.size()) ? selectColumns_[static_cast<size_t>(column)] : -1;
            if (def < 0) {
                all = false;
                break;
            }
            TZvoVariant value = Cache().Value(row, def);
            std::string text = GetValuePart(pairs->Strings(p), TZvoCharSet());
            try {
                all = SameVariant(value, TextToVariant(text, value, true));
            } catch (const EConvertError &) {
                all = false;
            }
        }
        if (all)
            return true;
    }
    return false;
}

// The guard empties the queue on every exit, early returns and exceptions included.
bool TIBCustomDataSet::RefreshRecordsByKeys()
{
    bool result = false;
    bool controlsDisabled = false;
    struct TEmptyQueue {
        TIBCustomDataSet *ds;
        ~TEmptyQueue() { ds->ClearRefreshKeys(); }
    } emptyQueue{this};
    if (!Active() || Cache().Count() == 0 || RefreshKeys.Count() == 0)
        return false;
    bool single = HasText(*refresh_);
    // Without a refresh statement the whole dataset is refreshed with controls disabled.
    if (!single) {
        DisableControls();
        controlsDisabled = true;
    }
    int current = CurrentRow();
    try {
        if (single) {
            PrepareRefreshKeys();
            for (int row = 0; row < Cache().Count(); ++row) {
                // Rows that are not visible are not refreshed even when they match.
                if (!RowVisible(row) || !RowMatchesKeys(row))
                    continue;
                result = true;
                RefreshRecord(row);
            }
        } else {
            TDataSet::InternalRefresh();
            result = true;
        }
    } catch (...) {
        // Even when an error escapes, the current row is restored and the change announced if some
        // row was already refreshed.
        if (result && current >= 0 && current < Cache().Count()) {
            SetCurrent(current);
            DataEvent(deDataSetChange);
        }
        if (controlsDisabled)
            EnableControls();
        throw;
    }
    if (result) {
        if (current >= 0 && current < Cache().Count())
            SetCurrent(current);
        DataEvent(deDataSetChange);
    }
    if (controlsDisabled)
        EnableControls();
    return result;
}
