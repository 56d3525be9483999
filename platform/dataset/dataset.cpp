/*
 * Implements the dataset: fields bound to column definitions, a cache of fetched rows with one
 * current row, the browse, edit and insert states, and notification of data sources. Opening calls
 * InternalOpen, binds each field to a definition column, and fetches rows lazily through
 * NextVisible and FetchRows as navigation reaches past the cache. Edits go into edit_, a copy of
 * the row, and Post builds a cache row from it, hands it to InternalPost and then places it in the
 * cache. Field reads go through GetFieldValue, which picks readRow_, the edit buffer or the
 * current row, and calculated fields are recomputed once per row key through calcRow_. Changes
 * reach the sources through DataEvent, which DisableControls holds back.
 */
#include "platform/dataset/dataset.h"

#include "base/text/strutils.h"
#include "platform/dataset/bcdfield.h"
#include "platform/dataset/booleanfield.h"
#include "platform/dataset/databaseerror.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/datefield.h"
#include "platform/dataset/ibstringfield.h"
#include "platform/dataset/largeintfield.h"
#include "platform/dataset/memofield.h"
#include "platform/dataset/smallintfield.h"
#include "platform/dataset/timefield.h"

#include <algorithm>
#include <typeinfo>

namespace {
constexpr int kFetchStep = 100;  // rows fetched at a time while navigating

// Names compare after upper-casing, so letter case does not matter for field lookup or binding.
bool SameName(const std::string &a, const std::string &b) { return UpperCase(a) == UpperCase(b); }

// Splits at each semicolon, trims each part and drops empty ones; "A; ;B;" gives A and B, and an
// empty string gives no names.
std::vector<std::string> SplitNames(const std::string &names)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= names.size()) {
        size_t semi = names.find(';', start);
        std::string name = Trim(names.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (!name.empty())
            result.push_back(name);
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return result;
}
}  // namespace

TDataSet::TDataSet() = default;

// Sources are told from a swapped-out list, so whatever DataSetGone does to dataSources_ does not
// disturb this loop. Each field's back pointer is cleared before the members, owned_ among them,
// are destroyed.
TDataSet::~TDataSet()
{
    // A descendant has closed what it opened; here only our own state goes.
    std::vector<TDataSource *> sources;
    sources.swap(dataSources_);
    for (TDataSource *source : sources)
        source->DataSetGone();
    for (TField *field : fields_)
        field->dataSet_ = nullptr;
}

// Raises for indexes outside 0 to FieldCount()-1 instead of returning null.
TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    return fields_[static_cast<size_t>(index)];
}

// Linear search; the first field whose name matches wins.
TField *TDataSet::FindField(const std::string &name) const
{
    for (TField *field : fields_)
        if (SameName(field->FieldName(), name))
            return field;
    return nullptr;
}

TField &TDataSet::FieldByName(const std::string &name) const
{
    TField *field = FindField(name);
    if (!field)
        throw EDatabaseError(objectName().toStdString() + ": Field '" + name + "' not found");
    return *field;
}

// Answers -1 for a field that is not in this dataset.
int TDataSet::IndexOfField(const TField *field) const
{
    auto it = std::find(fields_.begin(), fields_.end(), field);
    return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

// Only while closed. A field that belongs to another dataset is taken out of it first; this
// dataset then owns it through owned_ and returns the pointer it keeps in fields_.
TField *TDataSet::AddField(std::unique_ptr<TField> field)
{
    if (Active())
        throw EDatabaseError("Cannot perform this operation on an open dataset");
    if (field->dataSet_)
        field->dataSet_->RemoveField(field.get());
    field->dataSet_ = this;
    fields_.push_back(field.get());
    owned_.push_back(std::move(field));
    return fields_.back();
}

// Takes the field out of both lists without deleting it: its owning pointer is released, not
// reset, and the emptied entry then erased, so the field stays alive. A field not in this dataset
// only loses its dataSet_ pointer.
void TDataSet::RemoveField(TField *field)
{
    fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
    field->dataSet_ = nullptr;
    for (auto &owned : owned_)
        if (owned.get() == field)
            (void)owned.release();  // being destroyed by its caller
    owned_.erase(std::remove(owned_.begin(), owned_.end(), nullptr), owned_.end());
}

// One name gives the field's value itself; two or more give an array from index 0, e.g. "A;B" an
// array with bounds 0 to 1.
TZvoVariant TDataSet::FieldValues(const std::string &names) const
{
    std::vector<std::string> list = SplitNames(names);
    if (list.size() == 1)
        return FieldByName(list[0]).Value();
    TZvoVariant values = TZvoVariant::Array(0, static_cast<int>(list.size()) - 1);
    for (size_t i = 0; i < list.size(); ++i)
        values.At(static_cast<int>(i)) = FieldByName(list[i]).Value();
    return values;
}

// Memo and blob share TMemoField, which is given the type. Any other type yields null, and
// BindFields then skips that definition, so such a column has no field.
std::unique_ptr<TField> TDataSet::CreateField(const TFieldDef &def)
{
    std::unique_ptr<TField> field;
    switch (def.DataType) {
    case ftString: field = std::make_unique<TIBStringField>(); break;
    case ftSmallint: field = std::make_unique<TSmallintField>(); break;
    case ftInteger: field = std::make_unique<TIntegerField>(); break;
    case ftLargeint: field = std::make_unique<TLargeintField>(); break;
    case ftFloat: field = std::make_unique<TFloatField>(); break;
    case ftBCD: field = std::make_unique<TBCDField>(); break;
    case ftDate: field = std::make_unique<TDateField>(); break;
    case ftTime: field = std::make_unique<TTimeField>(); break;
    case ftDateTime: field = std::make_unique<TDateTimeField>(); break;
    case ftBoolean: field = std::make_unique<TBooleanField>(); break;
    case ftMemo:
    case ftBlob: field = std::make_unique<TMemoField>(def.DataType); break;
    default: return nullptr;
    }
    return field;
}

// Runs right after InternalOpen. Fields are made from the definitions only when none were added by
// hand. Then each field is given its column: calculated fields number 0, 1, 2 in order into calc_,
// data fields take the index of the definition with their name.
void TDataSet::BindFields()
{
    if (fields_.empty()) {
        defaultFields_ = true;
        for (const TFieldDef &def : fieldDefs_) {
            std::unique_ptr<TField> field = CreateField(def);
            if (!field)
                continue;
            field->fieldName_ = def.Name;
            // Size is the scale for BCD (its decimals), the length for strings and 0 for the rest.
            field->Size = def.DataType == ftBCD ? def.Scale : (def.DataType == ftString ? def.Size : 0);
            field->Required = def.Required;
            // Origin is "relation.source", or empty when the definition names no relation.
            field->Origin = def.RelationName.empty() ? "" : def.RelationName + "." + def.SourceName;
            field->dataSet_ = this;
            fields_.push_back(field.get());
            owned_.push_back(std::move(field));
        }
    }
    int calc = 0;
    for (TField *field : fields_) {
        const std::type_info &kind = typeid(*field);
        // typeid compares the exact dynamic class, so a subclass of these, a Boolean or memo
        // field, or any field that is not a data field gets false.
        field->plainCells_ = field->FieldKind == fkData &&
                             (kind == typeid(TStringField) || kind == typeid(TIBStringField) ||
                              kind == typeid(TIntegerField) || kind == typeid(TSmallintField) ||
                              kind == typeid(TLargeintField) || kind == typeid(TFloatField) ||
                              kind == typeid(TBCDField) || kind == typeid(TDateField) ||
                              kind == typeid(TTimeField) || kind == typeid(TDateTimeField));
        if (field->FieldKind == fkCalculated) {
            field->column_ = calc++;
            continue;
        }
        field->column_ = -1;
        // The loop does not stop at a match, so when two definitions share a name (ignoring case)
        // the last one wins.
        for (size_t i = 0; i < fieldDefs_.size(); ++i)
            if (SameName(fieldDefs_[i].Name, field->FieldName()))
                field->column_ = static_cast<int>(i);
        // A data field with no definition of its name fails the open; OpenDataSet then closes the
        // source again.
        if (field->column_ < 0)
            throw EDatabaseError(objectName().toStdString() + ": Field '" + field->FieldName() + "' not found");
    }
    std::vector<TFieldType> types;
    for (const TFieldDef &def : fieldDefs_)
        types.push_back(def.DataType);
    // The cache has a column for every definition, even those without a field, and edit_ is sized
    // the same, so column_ indexes both directly.
    cache_.SetColumns(types);
    calc_.assign(static_cast<size_t>(calc), TZvoVariant::Null());
    edit_.assign(fieldDefs_.size(), TZvoVariant::Null());
}

void TDataSet::SetActive(bool value)
{
    if (value)
        OpenDataSet();
    else
        CloseDataSet();
}

// Already open does nothing. A failure anywhere from InternalOpen to positioning closes the
// source, clears the cache and sets state_ directly, so the failed open sends no state change for
// the return to inactive.
void TDataSet::OpenDataSet()
{
    if (Active())
        return;
    DoBeforeOpen();
    try {
        InternalOpen();
        BindFields();
        allFetched_ = false;
        modified_ = false;
        SetState(dsBrowse);
        // With no visible row current_ is -1 and both Bof and Eof stay true; otherwise Bof is true
        // and Eof false.
        SetCurrent(NextVisible(-1, 1));
        bof_ = true;
    } catch (...) {
        InternalClose();
        cache_.Clear();
        state_ = dsInactive;
        throw;
    }
    // Outside the try block, so a failing AfterOpen or AfterScroll handler does not close the
    // dataset.
    DataEvent(deDataSetChange);
    DoAfterOpen();
    DoAfterScroll();
}

// A pending edit or insert is dropped here without being posted and without Cancel events.
void TDataSet::CloseDataSet()
{
    if (!Active())
        return;
    DoBeforeClose();
    editing_ = false;
    edit_.assign(edit_.size(), TZvoVariant::Null());
    InternalClose();
    cache_.Clear();
    current_ = -1;
    bof_ = eof_ = true;
    SetState(dsInactive);
    if (defaultFields_) {
        // Fields made from the definitions go with the open; fields added by hand stay.
        for (TField *field : fields_)
            field->dataSet_ = nullptr;
        fields_.clear();
        owned_.clear();
        defaultFields_ = false;
        // With controls disabled the deDataSetChange below is swallowed, so the flag makes
        // EnableControls announce the dropped fields as a layout change.
        if (disableCount_ > 0)
            layoutPendiente_ = true;
    }
    DataEvent(deDataSetChange);
    DoAfterClose();
}

// Any change of state also marks calculated values out of date (-2 in calcRow_) and sends
// deUpdateState, on which links recompute Active and Editing.
void TDataSet::SetState(TDataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    calcRow_ = -2;
    DataEvent(deUpdateState);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(objectName().toStdString() + ": Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() const
{
    CheckActive();
    if (state_ != dsBrowse)
        throw EDatabaseError(objectName().toStdString() + ": Dataset not in browse mode");
}

// Bof and Eof are both true exactly when no row is current; First and Last set one of them again
// afterwards.
void TDataSet::SetCurrent(int row)
{
    current_ = row;
    bof_ = eof_ = row < 0;
    calcRow_ = -2;
}

bool TDataSet::FilterRecord()
{
    bool accept = true;
    if (OnFilterRecord)
        OnFilterRecord(*this, accept);
    return accept;
}

// Unfiltered, a row is visible when it is in the cache. Filtered, the filter runs in dsFilter with
// readRow_ on the row, so field reads in OnFilterRecord see that row; both are restored even when
// the filter throws.
bool TDataSet::RowVisible(int row)
{
    if (!filtered_ || row < 0 || row >= cache_.Count())
        return row >= 0 && row < cache_.Count();
    TDataSetState state = state_;
    int readRow = readRow_;
    state_ = dsFilter;
    readRow_ = row;
    bool accept = false;
    try {
        accept = FilterRecord();
    } catch (...) {
        state_ = state;
        readRow_ = readRow;
        throw;
    }
    state_ = state;
    readRow_ = readRow;
    return accept;
}

// Steps from from by step (+1 or -1) to the first visible row, fetching one row at a time when
// moving forward past the cache; -1 once it passes row 0 or no more rows come. From -1 forward
// gives the first visible row, from Count() backward the last cached one.
int TDataSet::NextVisible(int from, int step)
{
    for (int i = from + step;; i += step) {
        if (i < 0)
            return -1;
        while (i >= cache_.Count()) {
            if (allFetched_ || FetchRows(1) == 0)
                return -1;
        }
        if (RowVisible(i))
            return i;
    }
}

// The count is the cache's growth, so it is what InternalFetch actually added; a false answer
// marks the end even when rows came this time.
int TDataSet::FetchRows(int count)
{
    if (allFetched_ || !Active())
        return 0;
    int before = cache_.Count();
    if (!InternalFetch(count))
        allFetched_ = true;
    return cache_.Count() - before;
}

// An insert in progress on an empty dataset does not count as empty.
bool TDataSet::IsEmpty() const { return current_ < 0 && state_ != dsInsert; }

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    SetCurrent(NextVisible(-1, 1));
    bof_ = true;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // Fetches everything first, so the last cached row is the last row of the source.
    FetchRows(-1);
    SetCurrent(NextVisible(cache_.Count(), -1));
    eof_ = true;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Walks one visible row at a time and stops at either end, setting Eof or Bof on the side it hit;
// e.g. on the third of 5 visible rows, MoveBy(5) moves 2, sets Eof and returns 2. The scroll event
// carries the distance actually moved.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    DoBeforeScroll();
    int step = distance > 0 ? 1 : -1;
    int moved = 0;
    bof_ = eof_ = false;
    while (moved != distance) {
        // With no current row nothing moves; Bof and Eof both end true.
        int next = current_ < 0 ? -1 : NextVisible(current_, step);
        if (next < 0) {
            (step > 0 ? eof_ : bof_) = true;
            break;
        }
        current_ = next;
        moved += step;
    }
    calcRow_ = -2;
    if (current_ < 0)
        bof_ = eof_ = true;
    DataEvent(deDataSetScroll, moved);
    DoAfterScroll();
    return moved;
}

// From 1; during an insert it is the insertion position plus one, and 0 when no row is current.
int TDataSet::RecNo() const
{
    if (state_ == dsInsert)
        return insertAt_ + 1;
    return current_ + 1;
}

// Fetches in steps of kFetchStep until value rows are cached or no more come; values out of range
// and the current row do nothing. No filter is consulted, so a filtered-out row can be made
// current this way.
void TDataSet::SetRecNo(int value)
{
    CheckBrowseMode();
    while (cache_.Count() < value && FetchRows(kFetchStep) > 0) {
    }
    if (value < 1 || value > cache_.Count() || value - 1 == current_)
        return;
    DoBeforeScroll();
    SetCurrent(value - 1);
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// Edit copies the current row into edit_; insert starts from all nulls. editing_ is set before
// SetState, so links told of the new state already read from edit_.
void TDataSet::StartEditing(TDataSetState state, int insertAt)
{
    insertAt_ = insertAt;
    if (state == dsEdit)
        for (size_t i = 0; i < fieldDefs_.size(); ++i)
            edit_[i] = cache_.Value(current_, static_cast<int>(i));
    else
        edit_.assign(fieldDefs_.size(), TZvoVariant::Null());
    editing_ = true;
    SetState(state);
    modified_ = false;
}

// Already editing or inserting does nothing; with no current row an edit becomes an insert.
void TDataSet::Edit()
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (current_ < 0) {
        Insert();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(objectName().toStdString() + ": Cannot modify a read-only dataset");
    DoBeforeEdit();
    StartEditing(dsEdit, -1);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

// Any pending edit is posted or cancelled first. The new row goes before the current row, or after
// the cached rows when none is current; it enters the cache only on Post.
void TDataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(objectName().toStdString() + ": Cannot modify a read-only dataset");
    DoBeforeInsert();
    DoBeforeScroll();
    StartEditing(dsInsert, current_ < 0 ? cache_.Count() : current_);
    DoOnNewRecord();
    // Cleared again after OnNewRecord, so defaults set there do not make the record modified by
    // themselves, and CheckBrowseMode would cancel such an insert.
    modified_ = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(objectName().toStdString() + ": Cannot modify a read-only dataset");
    DoBeforeInsert();
    DoBeforeScroll();
    // Fetches all rows, so the new row goes after the true last row.
    FetchRows(-1);
    StartEditing(dsInsert, cache_.Count());
    DoOnNewRecord();
    modified_ = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

// Outside edit or insert it does nothing. Links write their pending edits first, then BeforePost
// runs, then each required, writable data field must be non-empty. InternalPost gets the row
// before the cache is touched, so when it throws the cache, edit_ and the state stay as they were.
void TDataSet::Post()
{
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DataEvent(deUpdateRecord);
    DoBeforePost();
    for (TField *field : fields_)
        if (field->FieldKind == fkData && field->Required && !field->ReadOnly &&
            edit_[static_cast<size_t>(field->column_)].IsEmptyOrNull())
            throw EDatabaseError("Field '" + field->DisplayLabel() + "' must have a value");
    bool inserting = state_ == dsInsert;
    TRecordCache::TRowWriter row = cache_.NewRow();
    for (size_t i = 0; i < edit_.size(); ++i)
        row.SetValue(static_cast<int>(i), edit_[i]);
    InternalPost(row, inserting ? -1 : current_, inserting);
    if (inserting) {
        cache_.Insert(insertAt_, row);
        // The inserted row becomes current; clamp keeps the index inside the cache.
        current_ = std::clamp(insertAt_, 0, cache_.Count() - 1);
    } else {
        cache_.Replace(current_, row);
    }
    // Resets Bof, Eof and the calculated values for the row now current.
    SetCurrent(current_);
    modified_ = false;
    editing_ = false;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    DoAfterPost();
}

// Discards edit_ only by leaving edit state; the cache was not changed, so the row shows its
// stored values again, and after an insert the row current before it is current again.
void TDataSet::Cancel()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DoBeforeCancel();
    modified_ = false;
    editing_ = false;
    SetState(dsBrowse);
    SetCurrent(current_);
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting the record being inserted only cancels it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (current_ < 0)
        throw EDatabaseError(objectName().toStdString() + ": Cannot perform this operation on an empty dataset");
    if (!CanModify())
        throw EDatabaseError(objectName().toStdString() + ": Cannot modify a read-only dataset");
    // Posts or cancels a pending edit of this row before it is deleted.
    CheckBrowseMode();
    DoBeforeDelete();
    DoBeforeScroll();
    InternalDelete(current_);
    cache_.Delete(current_);
    // The row that took the deleted one's place becomes current, or, when none is visible after
    // it, the nearest visible row before; e.g. deleting index 2 of 3 rows leaves index 1.
    int next = NextVisible(current_ - 1, 1);
    SetCurrent(next >= 0 ? next : NextVisible(std::min(current_, cache_.Count()), -1));
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

// Links get deCheckBrowseMode and then deUpdateRecord, so edits still held in controls reach the
// fields before the choice: a modified record is posted, an unmodified one cancelled.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert) {
        DataEvent(deUpdateRecord);
        if (modified_)
            Post();
        else
            Cancel();
    }
}

// Keeps the position by index: it reopens, fetches until that index is cached, and otherwise falls
// back to the last cached visible row, then to the first visible one.
void TDataSet::InternalRefresh()
{
    int row = current_;
    InternalClose();
    cache_.Clear();
    allFetched_ = false;
    InternalOpen();
    while (cache_.Count() <= row && FetchRows(kFetchStep) > 0) {
    }
    SetCurrent(row < cache_.Count() ? row : NextVisible(cache_.Count(), -1));
    if (current_ < 0)
        SetCurrent(NextVisible(-1, 1));
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    Fire(BeforeRefresh);
    InternalRefresh();
    DataEvent(deDataSetChange);
    Fire(AfterRefresh);
}

// The bookmark is the cache's id for the row; 0 stands for no row, and BookmarkValid and
// GotoBookmark reject it.
TBookmark TDataSet::GetBookmark() const { return current_ >= 0 ? cache_.Id(current_) : 0; }

bool TDataSet::BookmarkValid(TBookmark bookmark) const { return bookmark != 0 && cache_.IndexOfId(bookmark) >= 0; }

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    CheckBrowseMode();
    int row = bookmark ? cache_.IndexOfId(bookmark) : -1;
    if (row < 0)
        throw EDatabaseError(objectName().toStdString() + ": Record not found");
    DoBeforeScroll();
    SetCurrent(row);
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Posts any pending edit, resolves every name (raising for an unknown one), and needs one value
// per field: a plain value for one field, or an array whose length equals the field count.
bool TDataSet::Locate(const std::string &keyFields, const TZvoVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    std::vector<TField *> fields;
    for (const std::string &name : SplitNames(keyFields))
        fields.push_back(&FieldByName(name));
    std::vector<TZvoVariant> values;
    if (fields.size() == 1 && !keyValues.IsArray())
        values.push_back(keyValues);
    else if (keyValues.IsArray() && keyValues.ArrayHighBound(1) - keyValues.ArrayLowBound(1) + 1 == static_cast<int>(fields.size()))
        for (int i = keyValues.ArrayLowBound(1); i <= keyValues.ArrayHighBound(1); ++i)
            values.push_back(keyValues.At(i));
    else
        throw EDatabaseError("Locate: " + std::to_string(fields.size()) + " fields and another number of values");
    // An empty or null key matches exactly the null values. Strings and memos compare as text,
    // upper-cased with loCaseInsensitive and as a prefix with loPartialKey (key "AB" matches
    // "ABC"); other types compare with ==, and a failed conversion counts as no match.
    auto matches = [&](int row) {
        for (size_t k = 0; k < fields.size(); ++k) {
            TZvoVariant v = RowValue(row, *fields[k]);
            const TZvoVariant &key = values[k];
            if (key.IsEmptyOrNull() || v.IsNull()) {
                if (key.IsEmptyOrNull() != v.IsNull())
                    return false;
                continue;
            }
            TFieldType type = fields[k]->DataType();
            if (type == ftString || type == ftMemo) {
                std::string a = v.AsString(), b = key.AsString();
                if (options & loCaseInsensitive) {
                    a = UpperCase(a);
                    b = UpperCase(b);
                }
                if ((options & loPartialKey) ? a.rfind(b, 0) != 0 : a != b)
                    return false;
                continue;
            }
            try {
                if (!(v == key))
                    return false;
            } catch (const EConvertError &) {
                return false;
            }
        }
        return true;
    };
    // Walks the visible rows from the first, fetching as it goes, so a miss reads the whole source
    // and leaves the current row where it was.
    for (int row = NextVisible(-1, 1); row >= 0; row = NextVisible(row, 1)) {
        if (matches(row)) {
            DoBeforeScroll();
            SetCurrent(row);
            DataEvent(deDataSetChange);
            DoAfterScroll();
            return true;
        }
    }
    return false;
}

void TDataSet::DisableControls() { ++disableCount_; }

// Only the call that brings the count to zero sends events; calls at zero do nothing.
void TDataSet::EnableControls()
{
    if (disableCount_ > 0 && --disableCount_ == 0) {
        DataEvent(deUpdateState);
        // Fields remade while the controls were not told (a close and open in between): they
        // find their fields again, as the class library's enable sends its layout change.
        const bool layout = layoutPendiente_;
        layoutPendiente_ = false;
        DataEvent(layout ? deLayoutChange : deDataSetChange);
    }
}

// Changing the filter while browsing moves to the first row that passes; in edit or insert the
// position stays.
void TDataSet::SetFiltered(bool value)
{
    if (filtered_ == value)
        return;
    filtered_ = value;
    if (Active() && state_ == dsBrowse)
        First();
}

// Data fields read the cache directly, null for a row outside it. Other fields are read through
// GetFieldValue with readRow_ on the row, restored even on a throw, so calculated fields are
// worked out for that row.
TZvoVariant TDataSet::RowValue(int row, const TField &field)
{
    if (field.FieldKind == fkData)
        return field.column_ >= 0 && row >= 0 && row < cache_.Count() ? cache_.Value(row, field.column_)
                                                                       : TZvoVariant::Null();
    int readRow = readRow_;
    readRow_ = row;
    TZvoVariant v;
    try {
        v = GetFieldValue(field);
    } catch (...) {
        readRow_ = readRow;
        throw;
    }
    readRow_ = readRow;
    return v;
}

// calc_ is cleared and the key recorded before the handler runs, so after a throw the same key is
// not recalculated on the next read. The handler runs in dsCalcFields, the state in which
// SetFieldValue stores calculated values and GetFieldValue does not recalculate; it is set without
// SetState, so no event goes out.
void TDataSet::CalculateFields(int key)
{
    calc_.assign(calc_.size(), TZvoVariant::Null());
    calcRow_ = key;
    if (calc_.empty() || !OnCalcFields)
        return;
    TDataSetState state = state_;
    state_ = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = state;
        throw;
    }
    state_ = state;
}

// A calculated field's key is the read row, -3 for the edit buffer, or the current row, so each of
// these is calculated once until calcRow_ is reset. Data fields read readRow_ first, then edit_
// while editing, then the current row, null when closed or with no row.
TZvoVariant TDataSet::GetFieldValue(const TField &field) const
{
    if (field.FieldKind == fkCalculated) {
        if (state_ != dsCalcFields) {
            int key = readRow_ >= 0 ? readRow_ : ((state_ == dsEdit || state_ == dsInsert) ? -3 : current_);
            if (calcRow_ != key)
                const_cast<TDataSet *>(this)->CalculateFields(key);
        }
        return calc_[static_cast<size_t>(field.column_)];
    }
    if (field.column_ < 0 || !Active())
        return TZvoVariant::Null();
    if (readRow_ >= 0)
        return readRow_ < cache_.Count() ? cache_.Value(readRow_, field.column_) : TZvoVariant::Null();
    if (editing_)
        return edit_[static_cast<size_t>(field.column_)];
    if (current_ < 0)
        return TZvoVariant::Null();
    return cache_.Value(current_, field.column_);
}

// During an insert there is no old value, so null. For a data field on a current row it is the row
// as cached, ignoring edit_; other cases give the current value.
TZvoVariant TDataSet::GetOldFieldValue(const TField &field) const
{
    if (field.FieldKind != fkData || field.column_ < 0 || state_ == dsInsert || current_ < 0)
        return state_ == dsInsert ? TZvoVariant::Null() : GetFieldValue(field);
    return cache_.Value(current_, field.column_);
}

// Calculated fields can be set only from OnCalcFields. OnValidate sees the new value already in
// edit_, and a throw puts the previous value back before passing on. After storing, the record is
// modified, calculated values are due again, OnChange runs and links get deFieldChange with the
// field.
void TDataSet::SetFieldValue(TField &field, const TZvoVariant &value)
{
    if (field.FieldKind == fkCalculated) {
        if (state_ != dsCalcFields)
            throw EDatabaseError("Field '" + field.DisplayLabel() + "' cannot be modified");
        calc_[static_cast<size_t>(field.column_)] = value;
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        throw EDatabaseError(objectName().toStdString() + ": Dataset not in edit or insert mode");
    if (field.ReadOnly)
        throw EDatabaseError("Field '" + field.DisplayLabel() + "' cannot be modified");
    if (field.OnValidate) {
        TZvoVariant previous = edit_[static_cast<size_t>(field.column_)];
        edit_[static_cast<size_t>(field.column_)] = value;
        try {
            field.OnValidate(field);
        } catch (...) {
            edit_[static_cast<size_t>(field.column_)] = previous;
            throw;
        }
    }
    edit_[static_cast<size_t>(field.column_)] = value;
    modified_ = true;
    calcRow_ = -2;
    if (field.OnChange)
        field.OnChange(field);
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(&field));
}

// While controls are disabled, every event but deUpdateRecord and deCheckBrowseMode is dropped, a
// layout change only remembered, so pending edits in controls still reach the fields on a post.
// Sources are called from a copy of the list, so a handler may add or remove sources.
void TDataSet::DataEvent(TDataEvent event, intptr_t info)
{
    if (disableCount_ > 0 && event != deUpdateRecord && event != deCheckBrowseMode) {
        if (event == deLayoutChange)
            layoutPendiente_ = true;
        return;
    }
    std::vector<TDataSource *> sources = dataSources_;
    for (TDataSource *source : sources)
        source->DataEvent(event, info);
}

// A field not in the dataset is ignored; the index is clamped, e.g. -5 goes to 0 and 99 with 4
// fields to 3.
void TDataSet::SetFieldIndex(TField *field, int index)
{
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end() || fields_.empty())
        return;
    index = std::max(0, std::min(index, static_cast<int>(fields_.size()) - 1));
    fields_.erase(it);
    fields_.insert(fields_.begin() + index, field);
    DataEvent(deLayoutChange);
}

// Each handler is copied, so later changing one on either dataset leaves the other's as it is.
void TDataSet::AssignEvents(const TDataSet &source)
{
    BeforeOpen = source.BeforeOpen, AfterOpen = source.AfterOpen, BeforeClose = source.BeforeClose;
    AfterClose = source.AfterClose, BeforeInsert = source.BeforeInsert, AfterInsert = source.AfterInsert;
    BeforeEdit = source.BeforeEdit, AfterEdit = source.AfterEdit, BeforePost = source.BeforePost;
    AfterPost = source.AfterPost, BeforeCancel = source.BeforeCancel, AfterCancel = source.AfterCancel;
    BeforeDelete = source.BeforeDelete, AfterDelete = source.AfterDelete, BeforeScroll = source.BeforeScroll;
    AfterScroll = source.AfterScroll, BeforeRefresh = source.BeforeRefresh, AfterRefresh = source.AfterRefresh;
    OnCalcFields = source.OnCalcFields, OnNewRecord = source.OnNewRecord, OnFilterRecord = source.OnFilterRecord;
}
