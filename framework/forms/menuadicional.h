#pragma once
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QAction;
#include "platform/dataset/dataset.h"

// A menu entry the data dictionary adds to a child form: running it runs an SQL statement on
// the current record of its dataset. It belongs to its menu item's owner; the dataset is
// forgotten when it goes. The form that made it keeps it.
class TMenuAdicional : public QObject {
    Q_OBJECT
public:
    using TEjecutar = std::function<void(TDataSet &, const std::string &sql, std::string &resultado)>;
    // Raises when the item, the event, the statement or the dataset is missing.
    TMenuAdicional(QAction *item, TEjecutar evento, const std::string &sql, TDataSet *dataSet);

    QAction *Item() const { return item_; }
    TDataSet *DataSet() const { return dataSet_.data(); }
    const std::string &SQL() const { return sql_; }
    // The result text (empty when the dataset is gone).
    void Ejecutar(std::string &resultado);

private:
    QAction *item_;
    TEjecutar evento_;
    std::string sql_;
    QPointer<TDataSet> dataSet_;
};
