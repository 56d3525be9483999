/*
 * A table view shows a dataset through a TDataSetModel, rebuilt whenever the data source is set or
 * destroyed, and selecting a row moves the dataset to that record. The free routines create the
 * grid and reach its data source with qobject_cast, so callers deal only in QObject and
 * QAbstractItemView.
 */
#include "framework/forms/rejilladatos.h"

#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"

#include <QHeaderView>
#include <QItemSelectionModel>

TRejillaDatos::TRejillaDatos(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    setAlternatingRowColors(true);
}

TRejillaDatos::~TRejillaDatos()
{
    // Cut first, so the data source's destruction cannot call back into a grid being destroyed;
    // the view lets go of the model before it is deleted.
    disconnect(destruido_);
    setModel(nullptr);
    delete model_;
}

QObject *TRejillaDatos::DataSourceObj() const { return dataSource_; }
void TRejillaDatos::SetDataSourceObj(QObject *o) { SetDataSource(qobject_cast<TDataSource *>(o)); }

void TRejillaDatos::SetDataSource(TDataSource *ds)
{
    // The same source with a model built needs nothing. With no model, as when the source had no
    // dataset, the model is built again.
    if (ds == dataSource_ && model_)
        return;
    disconnect(destruido_);
    dataSource_ = ds;
    if (ds)
        destruido_ = connect(ds, &QObject::destroyed, this, [this] {
            dataSource_ = nullptr;
            Reconstruir();
        });
    Reconstruir();
}

void TRejillaDatos::Reconstruir()
{
    TDataSetModel *viejo = model_;
    model_ = dataSource_ && dataSource_->DataSet() ? new TDataSetModel(dataSource_->DataSet(), 256, this) : nullptr;
    setModel(model_);
    // The old model is deleted only after the view holds the new one, so the view never refers to
    // a freed model.
    delete viejo;
    if (model_) {
        // setModel gives the view a new selection model, so the row-following connection is made
        // again on each rebuild.
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SeguirRegistro(); });
        resizeColumnsToContents();
    }
}

void TRejillaDatos::SeguirRegistro()
{
    const QModelIndex i = currentIndex();
    if (!model_ || !i.isValid())
        return;
    TDataSet *d = model_->DataSet();
    // CacheRow maps the view row to a zero-based dataset row and SetRecNo is one-based, so row 0
    // becomes record 1. The move happens only in browse state and only when the record differs.
    const int fila = model_->CacheRow(i.row());
    if (d && d->Active() && fila >= 0 && d->CurrentRow() != fila && d->State() == dsBrowse)
        d->SetRecNo(fila + 1);
}

QAbstractItemView *CrearRejilla(QWidget *parent, const QString &nombre)
{
    auto *g = new TRejillaDatos(parent);
    g->setObjectName(nombre);
    return g;
}

bool EsRejilla(const QObject *control) { return qobject_cast<const TRejillaDatos *>(control) != nullptr; }

TDataSource *RejillaDataSource(const QObject *rejilla)
{
    auto *g = qobject_cast<const TRejillaDatos *>(rejilla);
    return g ? g->DataSource() : nullptr;
}

void SetRejillaDataSource(QObject *rejilla, TDataSource *dataSource)
{
    if (auto *g = qobject_cast<TRejillaDatos *>(rejilla))
        g->SetDataSource(dataSource);
}
