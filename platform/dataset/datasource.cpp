/*
 * Joins a dataset to its data links. The source registers itself in the dataset's dataSources_
 * list, and each link registers itself in links_. Dataset events first reach the source's own
 * callbacks and then, while the source is enabled, each link.
 */
#include "platform/dataset/datasource.h"

#include "platform/dataset/datalink.h"

#include <algorithm>

TDataSource::~TDataSource()
{
    // Unregisters the source from its dataset; the links then lose their back pointer to this
    // source.
    SetDataSet(nullptr);
    for (TDataLink *link : links_)
        link->dataSource_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_) {
        auto &list = dataSet_->dataSources_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->dataSources_.push_back(this);
    // A copy is iterated because UpdateState may add or remove links from links_.
    for (TDataLink *link : std::vector<TDataLink *>(links_))
        link->UpdateState();
}

void TDataSource::SetEnabled(bool value)
{
    enabled_ = value;
    for (TDataLink *link : std::vector<TDataLink *>(links_))
        link->UpdateState();
}

void TDataSource::Edit()
{
    if (AutoEdit && dataSet_ && dataSet_->State() == dsBrowse)
        dataSet_->Edit();
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info)
{
    if (event == deUpdateState) {
        if (OnStateChange)
            OnStateChange(*this);
    } else if (event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
               event == deDataSetScroll || event == deLayoutChange) {
        if (OnDataChange)
            OnDataChange(*this, event == deFieldChange ? reinterpret_cast<TField *>(info) : nullptr);
    } else if (event == deUpdateRecord) {
        if (OnUpdateData)
            OnUpdateData(*this);
    }
    // A disabled source still runs its own callbacks but passes nothing on to its links.
    if (!enabled_)
        return;
    for (TDataLink *link : std::vector<TDataLink *>(links_))
        link->DataEvent(event, info);
}
