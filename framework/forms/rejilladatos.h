#pragma once
// The data grid the data forms put in their zones, reached through these few routines so the
// forms do not depend on which grid class it is. Until the framework's data grid is part of
// the program, a table view over the dataset's model stands in for it.
#include <QTableView>

class QWidget;
class TDataSource;
class TDataSetModel;

class TRejillaDatos : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource READ DataSourceObj WRITE SetDataSourceObj)
public:
    explicit TRejillaDatos(QWidget *parent = nullptr);
    ~TRejillaDatos() override;
    TDataSource *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource *ds);

private:
    QObject *DataSourceObj() const;
    void SetDataSourceObj(QObject *o);
    void Reconstruir();
    void SeguirRegistro();

    TDataSource *dataSource_ = nullptr;
    TDataSetModel *model_ = nullptr;
    QMetaObject::Connection destruido_;
};

QAbstractItemView *CrearRejilla(QWidget *parent, const QString &nombre);
bool EsRejilla(const QObject *control);
TDataSource *RejillaDataSource(const QObject *rejilla);
void SetRejillaDataSource(QObject *rejilla, TDataSource *dataSource);
