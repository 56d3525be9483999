/*
 * Keeps a data link registered with one data source and turns the dataset's events into calls to
 * its virtual hooks. SetDataSource moves the link between sources' link lists and recomputes its
 * active and editing flags. DataEvent, called by the source, forwards most events only while the
 * link is active.
 */
#include "platform/dataset/datalink.h"

#include "platform/dataset/datasource.h"

#include <algorithm>

// Removes this link from its source's list, so the source no longer holds a pointer to it.
TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == dataSource_)
        return;
    if (dataSource_) {
        auto &links = dataSource_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    dataSource_ = source;
    if (dataSource_)
        dataSource_->links_.push_back(this);
    UpdateState();
}

TDataSet *TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDataLink::Edit()
{
    if (!ReadOnly && dataSource_)
        dataSource_->Edit();
    return editing_;
}

void TDataLink::UpdateRecord()
{
    // The flag makes a deUpdateRecord arriving during UpdateData be ignored instead of recursing;
    // it is reset before a failure is passed on.
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::UpdateState()
{
    TDataSet *ds = DataSet();
    bool active = dataSource_ && dataSource_->Enabled() && ds && ds->Active();
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    // Editing needs the link active and not ReadOnly; ds is non-null whenever active is true, so
    // the State calls are reached only with a dataset.
    bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert) && !ReadOnly;
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info)
{
    switch (event) {
    case deUpdateState: UpdateState(); break;
    case deFieldChange:
        if (active_)
            RecordChanged(reinterpret_cast<TField *>(info));
        break;
    case deRecordChange:
        if (active_)
            RecordChanged(nullptr);
        break;
    case deDataSetChange:
        UpdateState();
        if (active_)
            DataSetChanged();
        break;
    case deDataSetScroll:
        if (active_)
            DataSetScrolled(static_cast<int>(info));
        break;
    case deLayoutChange:
        if (active_)
            LayoutChanged();
        break;
    case deUpdateRecord:
        if (active_ && !updating_)
            UpdateRecord();
        break;
    case deCheckBrowseMode:
        if (active_)
            CheckBrowseMode();
        break;
    }
}
