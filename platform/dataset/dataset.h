#pragma once
#include "base/core/zvovariant.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fielddef.h"
#include "platform/dataset/recordcache.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

// What a dataset tells its data sources, and they their data links.
enum TDataEvent {
    deFieldChange,      // info: the field
    deRecordChange,     // the current record's values changed
    deDataSetChange,    // rows came or went, or the dataset was reopened
    deDataSetScroll,    // info: the distance
    deLayoutChange,     // fields were added, removed or reordered
    deUpdateRecord,     // controls write their pending edits into the fields
    deUpdateState,      // the state changed
    deCheckBrowseMode,  // controls may post what they edit
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// A position that survives inserts and deletes of other rows.
using TBookmark = uint32_t;

// The class library's dataset: typed fields over a cache of rows, one current record, the
// states browse, edit and insert, and the events in the class library's order. Descendants
// say where rows come from and where changes go (InternalOpen, InternalFetch, InternalPost,
// InternalDelete); everything else is here. Rows are fetched only as navigation or a view
// needs them.
//
// RecNo is the current row's position in the cache, from 1 (filtered rows are counted too).
class TDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)

public:
    using TNotifyEvent = std::function<void(TDataSet &)>;

    TDataSet();
    ~TDataSet() override;
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // Field definitions: filled at open from the source, or given beforehand.
    std::vector<TFieldDef> &FieldDefs() { return fieldDefs_; }
    // Fields: made from the definitions at open unless fields were added before.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField *Fields(int index) const;
    TField *FindField(const std::string &name) const;  // letter case ignored; null when none
    TField &FieldByName(const std::string &name) const;  // raises when none
    int IndexOfField(const TField *field) const;
    // Takes a field into the dataset (closed): a persistent or calculated field.
    TField *AddField(std::unique_ptr<TField> field);
    void RemoveField(TField *field);
    // Moves a field to another position among the fields (limited to the valid ones).
    void SetFieldIndex(TField *field, int index);
    // The fields' values of the current record: one name, or several separated by ";" (an array).
    TZvoVariant FieldValues(const std::string &names) const;

    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return state_ != dsInactive; }
    // Opening and closing both pass here, so a descendant may add to either.
    virtual void SetActive(bool value);
    TDataSetState State() const { return state_; }
    // False for read-only datasets.
    virtual bool CanModify() const { return true; }

    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves over visible rows; answers how far it went.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    int RecNo() const;
    void SetRecNo(int value);
    // Rows fetched so far (all of them, filtered or not).
    int RecordCount() const { return cache_.Count(); }

    virtual void Edit();
    virtual void Insert();
    virtual void Append();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();
    // Posts an edit or insert in progress (what leaving a record does).
    void CheckBrowseMode();
    bool Modified() const { return modified_; }
    // Reloads the rows; the current record is kept by key when the descendant can.
    void Refresh();

    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;

    // Finds the first visible row whose fields (names separated by ";") hold the values
    // (one, or an array of one per field) and makes it current.
    bool Locate(const std::string &keyFields, const TZvoVariant &keyValues, TLocateOptions options = 0);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool value);

    // Rows for views: fetch up to count more (all when negative); answers how many came.
    int FetchRows(int count);
    bool AllFetched() const { return allFetched_; }
    // A cached row's value of a field without moving to it (calculated fields are worked out).
    TZvoVariant RowValue(int row, const TField &field);
    bool RowVisible(int row);
    // The cache index of the current row (-1 when none), and of the row being inserted.
    int CurrentRow() const { return current_; }
    int InsertRow() const { return state_ == dsInsert ? insertAt_ : -1; }
    const TRecordCache &Cache() const { return cache_; }

    const std::vector<TDataSource *> &DataSources() const { return dataSources_; }
    void DataEvent(TDataEvent event, intptr_t info = 0);

    // The events, in the class library's order of firing.
    TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TNotifyEvent BeforeRefresh, AfterRefresh;
    TNotifyEvent OnNewRecord, OnCalcFields;
    std::function<void(TDataSet &, bool &accept)> OnFilterRecord;
    // Every event handler of Source, as a dataset copied from another takes them over.
    void AssignEvents(const TDataSet &source);

    // Field access from TField.
    TZvoVariant GetFieldValue(const TField &field) const;
    TZvoVariant GetOldFieldValue(const TField &field) const;
    void SetFieldValue(TField &field, const TZvoVariant &value);

protected:
    // Fills FieldDefs (when the source describes them) and opens the source.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Appends up to count rows (all when negative) to the cache; false once no more will come.
    virtual bool InternalFetch(int count) { (void)count; return false; }
    // Writes the record in the row writer: a new one (cache row -1) or a change of a row.
    virtual void InternalPost(TRecordCache::TRowWriter &record, int row, bool inserting)
    {
        (void)record, (void)row, (void)inserting;
    }
    virtual void InternalDelete(int row) { (void)row; }
    // Reloads the rows; by default reopens.
    virtual void InternalRefresh();
    // A field of the class that suits the definition.
    virtual std::unique_ptr<TField> CreateField(const TFieldDef &def);

    // Steps a descendant may extend; each fires its event.
    virtual void DoBeforeOpen() { Fire(BeforeOpen); }
    virtual void DoAfterOpen() { Fire(AfterOpen); }
    virtual void DoBeforeClose() { Fire(BeforeClose); }
    virtual void DoAfterClose() { Fire(AfterClose); }
    virtual void DoBeforeInsert() { Fire(BeforeInsert); }
    virtual void DoAfterInsert() { Fire(AfterInsert); }
    virtual void DoBeforeEdit() { Fire(BeforeEdit); }
    virtual void DoAfterEdit() { Fire(AfterEdit); }
    virtual void DoBeforePost() { Fire(BeforePost); }
    virtual void DoAfterPost() { Fire(AfterPost); }
    virtual void DoBeforeCancel() { Fire(BeforeCancel); }
    virtual void DoAfterCancel() { Fire(AfterCancel); }
    virtual void DoBeforeDelete() { Fire(BeforeDelete); }
    virtual void DoAfterDelete() { Fire(AfterDelete); }
    virtual void DoBeforeScroll() { Fire(BeforeScroll); }
    virtual void DoAfterScroll() { Fire(AfterScroll); }
    virtual void DoOnNewRecord() { Fire(OnNewRecord); }
    // The record filter; by default OnFilterRecord.
    virtual bool FilterRecord();

    TRecordCache &MutableCache() { return cache_; }
    void SetAllFetched(bool value) { allFetched_ = value; }
    void CheckActive() const;
    void CheckBrowse() const;
    // Makes a row current (no events); -1 for none. Bof and Eof follow.
    void SetCurrent(int row);
    // Makes a field read its values from this cache row, whatever is current (-1: back to normal).
    void SetReadRow(int row) { readRow_ = row; }
    const std::vector<TZvoVariant> &EditBuffer() const { return edit_; }
    void Fire(const TNotifyEvent &event)
    {
        if (event)
            event(*this);
    }
    void SetState(TDataSetState state);

private:
    friend class TDataSource;
    void OpenDataSet();
    void CloseDataSet();
    void BindFields();
    int NextVisible(int from, int step);
    void CalculateFields(int row);
    void StartEditing(TDataSetState state, int insertAt);

    TDataSetState state_ = dsInactive;
    std::vector<TFieldDef> fieldDefs_;
    std::vector<TField *> fields_;
    std::vector<std::unique_ptr<TField>> owned_;
    bool defaultFields_ = false;
    TRecordCache cache_;
    int current_ = -1;
    int readRow_ = -1;
    bool bof_ = true, eof_ = true;
    bool allFetched_ = false;
    bool filtered_ = false;
    bool modified_ = false;
    bool editing_ = false;  // the record is in edit_ (also while its calculated fields are worked out)
    int insertAt_ = -1;
    std::vector<TZvoVariant> edit_;   // the record being edited or inserted
    std::vector<TZvoVariant> calc_;   // calculated fields of the current record
    int calcRow_ = -2;
    int disableCount_ = 0;
    bool layoutPendiente_ = false;  // a layout change the disabled controls were not told
    std::vector<TDataSource *> dataSources_;
};
