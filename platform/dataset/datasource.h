#pragma once
#include "platform/dataset/dataset.h"

#include <QObject>

#include <functional>
#include <vector>

class TDataLink;

// Joins a dataset to the controls and views that show it: it passes the dataset's events
// to its data links and offers them AutoEdit (a control may put the dataset in edit state).
class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoEdit MEMBER AutoEdit)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    TDataSource() = default;
    explicit TDataSource(TDataSet *dataSet) { SetDataSet(dataSet); }
    ~TDataSource() override;

    TDataSet *DataSet() const { return dataSet_; }
    virtual void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool AutoEdit = true;
    TDataSetState State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }
    // Puts the dataset in edit state when AutoEdit allows and it is browsing.
    void Edit();
    const std::vector<TDataLink *> &DataLinks() const { return links_; }

    std::function<void(TDataSource &, TField *field)> OnDataChange;
    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &)> OnUpdateData;

protected:
    friend class TDataSet;
    friend class TDataLink;
    virtual void DataEvent(TDataEvent event, intptr_t info);

private:
    TDataSet *dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink *> links_;
};
