#pragma once
#include "platform/dataset/datalink.h"
#include "platform/dataset/datasource.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// A dataset shown through Qt's item views: one column per visible field, one row per
// visible record. Rows come in pages as the view scrolls (canFetchMore, fetchMore), never
// all at open. Edits go through the dataset: the row becomes current, Edit, the field's
// SetText, Post; a refused edit is cancelled and reported by editFailed.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet *dataSet, int pageSize = 256, QObject *parent = nullptr);
    ~TDataSetModel() override;

    TDataSet *DataSet() const { return source_.DataSet(); }
    TDataSource &DataSource() { return source_; }
    int PageSize() const { return pageSize_; }
    // The cache row shown at a view row (-1 for the record being inserted).
    int CacheRow(int viewRow) const { return rows_[static_cast<size_t>(viewRow)]; }
    TField *ColumnField(int column) const { return columns_[static_cast<size_t>(column)]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    // Columns and rows again from the dataset as it is now. A view whose own link hears of a
    // change before the model's does calls it first, so that it never reads the old fields.
    void Rebuild();

signals:
    // An edit was refused (or fetching rows failed); the dataset is back in browse state.
    void editFailed(const QString &message);

private:
    class TLink;
    void CurrentRowChanged();
    // The next visible cache rows, up to count of them, fetching more rows when asked.
    void Scan(int count, std::vector<int> &into, bool fetch);

    TDataSource source_;
    std::unique_ptr<TLink> link_;
    int pageSize_;
    std::vector<TField *> columns_;
    std::vector<int> rows_;
    int scanned_ = -1;  // the last cache row looked at
    bool fetching_ = false;
};
