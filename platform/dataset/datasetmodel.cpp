/*
 * Presents a dataset as a Qt table model with one column per visible field and one row per visible
 * cache row. A private link listens through the model's own data source: activation, dataset
 * changes and layout changes reset the model via Rebuild, and a changed record repaints only its
 * row. rows_ maps each view row to a cache row, where -1 is the record being inserted. scanned_
 * marks how far Scan has walked the cache, so Rebuild restarts it at -1 and later fetchMore calls
 * resume from there.
 */
#include "platform/dataset/datasetmodel.h"

#include <algorithm>
#include <exception>
#include <limits>

class TDataSetModel::TLink : public TDataLink {
public:
    explicit TLink(TDataSetModel *model) : model_(model) {}

protected:
    void ActiveChanged() override { model_->Rebuild(); }
    void DataSetChanged() override { model_->Rebuild(); }
    // Moving to another record leaves rows_ and columns_ unchanged, so no reset is needed.
    void DataSetScrolled(int) override {}
    void LayoutChanged() override { model_->Rebuild(); }
    void RecordChanged(TField *) override { model_->CurrentRowChanged(); }

private:
    TDataSetModel *model_;
};

TDataSetModel::TDataSetModel(TDataSet *dataSet, int pageSize, QObject *parent)
    : QAbstractTableModel(parent), source_(dataSet), link_(std::make_unique<TLink>(this)),
      pageSize_(std::max(1, pageSize))
{
    // The link joins the model's own source before the first Rebuild, so later dataset events
    // reach the model from the start.
    link_->SetDataSource(&source_);
    Rebuild();
}

// Detaching first means no dataset event can reach the link while the model's members are being
// destroyed.
TDataSetModel::~TDataSetModel() { link_->SetDataSource(nullptr); }

// Walks the cache forward from scanned_. At the end of the cache it asks the dataset for pageSize_
// more rows only when fetch is set, and it stops once a fetch brings none.
void TDataSetModel::Scan(int count, std::vector<int> &into, bool fetch)
{
    TDataSet *ds = DataSet();
    int insertAt = ds->InsertRow();
    while (count > 0) {
        int next = scanned_ + 1;
        if (next >= ds->RecordCount() && (!fetch || ds->FetchRows(pageSize_) == 0))
            break;
        // Rows were just fetched, so next is tested again against the larger count.
        if (next >= ds->RecordCount())
            continue;
        scanned_ = next;
        // The record being inserted appears as -1 just before the cache row at its position. With
        // count 1, a visible row 5 and insertAt 5, both -1 and 5 are added and count ends at -1.
        if (next == insertAt) {
            into.push_back(-1);
            --count;
        }
        // Hidden rows are skipped but still advance scanned_, so they are never examined twice.
        if (ds->RowVisible(next)) {
            into.push_back(next);
            --count;
        }
    }
}

void TDataSetModel::Rebuild()
{
    // The reset must begin before rows_ and columns_ are cleared, so views drop their indexes
    // before the data they point to is gone.
    beginResetModel();
    rows_.clear();
    columns_.clear();
    scanned_ = -1;
    TDataSet *ds = DataSet();
    if (ds && ds->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible)
                columns_.push_back(ds->Fields(i));
        // Rows already fetched are shown again; more are fetched only for a first page.
        Scan(std::numeric_limits<int>::max(), rows_, false);
        // With pageSize_ 256 and 40 rows already cached and visible, this second pass fetches
        // until 216 more rows are found or the dataset has none left.
        if (static_cast<int>(rows_.size()) < pageSize_)
            Scan(pageSize_ - static_cast<int>(rows_.size()), rows_, true);
        // An insert position at or past the cache end is never reached by Scan, so the new
        // record's row is appended here.
        if (ds->InsertRow() >= ds->RecordCount())
            rows_.push_back(-1);
    }
    endResetModel();
}

void TDataSetModel::CurrentRowChanged()
{
    TDataSet *ds = DataSet();
    // With no columns, index(r, columnCount() - 1) would have column -1.
    if (!ds || columns_.empty())
        return;
    int row = ds->State() == dsInsert ? -1 : ds->CurrentRow();
    auto it = std::find(rows_.begin(), rows_.end(), row);
    // The row has not been scanned yet or is hidden, so no view shows it.
    if (it == rows_.end())
        return;
    int r = static_cast<int>(it - rows_.begin());
    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    TField *field = columns_[static_cast<size_t>(index.column())];
    if (role == Qt::TextAlignmentRole) {
        // A field's own alignment overrides the default chosen from its type.
        if (field->Alignment)
            return field->Alignment;
        switch (field->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftFloat:
        case ftBCD: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    TDataSet *ds = DataSet();
    int row = rows_[static_cast<size_t>(index.row())];
    bool display = role == Qt::DisplayRole;
    try {
        // The record being edited or inserted shows its pending values.
        bool pending = (row == -1) || ((ds->State() == dsEdit) && row == ds->CurrentRow());
        std::string text = pending ? (display ? field->DisplayText() : field->Text())
                                   : field->TextOf(ds->RowValue(row, *field), display);
        return QString::fromStdString(text);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TDataSet *ds = DataSet();
    TField *field = columns_[static_cast<size_t>(index.column())];
    int row = rows_[static_cast<size_t>(index.row())];
    try {
        // Record numbers count from 1, so cache row 4 is record 5. The -1 row is the inserted
        // record, which is already current.
        if (row >= 0 && row != ds->CurrentRow())
            ds->SetRecNo(row + 1);
        ds->Edit();
        field->SetText(value.toString().toStdString());
        ds->Post();
    } catch (const std::exception &e) {
        // Post may fail after Edit succeeded, so the record is cancelled only if the dataset is
        // still editing or inserting.
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
        emit editFailed(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    TField *field = columns_[static_cast<size_t>(index.column())];
    // Only data fields are editable; calculated fields never are.
    if (DataSet()->CanModify() && !field->ReadOnly && field->FieldKind == fkData)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QString::fromStdString(ColumnField(section)->DisplayLabel())
                                                       : QVariant();
    // Vertical headers number the view rows from 1; they are not record numbers.
    return section + 1;
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    TDataSet *ds = DataSet();
    // Views (and model testers) ask again while rows are being inserted: one fetch at a time.
    if (parent.isValid() || !ds || !ds->Active() || fetching_)
        return false;
    // More rows exist while cache rows are still unscanned or the dataset has not fetched all of
    // its rows.
    return scanned_ + 1 < ds->RecordCount() || !ds->AllFetched();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<int> more;
    // Scan may insert rows into the view, which makes the view call canFetchMore again; this flag
    // makes that call return false.
    fetching_ = true;
    try {
        Scan(pageSize_, more, true);
    } catch (const std::exception &e) {
        // The flag is cleared here as well, or canFetchMore would return false from then on.
        fetching_ = false;
        emit editFailed(QString::fromStdString(e.what()));
        return;
    }
    if (!more.empty()) {
        // New rows always go after the existing ones, so their view rows run from first to first +
        // size - 1.
        int first = rowCount();
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(more.size()) - 1);
        rows_.insert(rows_.end(), more.begin(), more.end());
        endInsertRows();
    }
    fetching_ = false;
}
