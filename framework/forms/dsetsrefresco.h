#pragma once
#include <QObject>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TIBCustomDataSet;
class TIBDatabase;
class TIBTransaction;

// The datasets a child form refreshes when a table they show changed elsewhere: pairs of a
// table and a dataset (a dataset may stand under several tables and a table under several
// datasets), with the distinct transactions and databases of those datasets. A dataset that
// is destroyed leaves the set with all its entries.
class TDSetsRefresco : public QObject {
    Q_OBJECT
public:
    explicit TDSetsRefresco(QObject *owner = nullptr);
    ~TDSetsRefresco() override;

    void Add(const std::string &tabla, TIBCustomDataSet *dataSet);
    bool Contiene(const std::string &tabla, const TIBCustomDataSet *dataSet) const;
    // "table" or "table;keys": every dataset of that table queues the keys; true when one of
    // them had not queued them yet.
    bool Marcar(const std::string &especificacion);
    // Each registered dataset refreshes the records of its queued keys.
    void RefrescarTodos();
    void Limpiar();
    int Count() const { return int(entradas_.size()); }
    const std::string &Tabla(int index) const { return entradas_[size_t(index)].first; }
    TIBCustomDataSet *DataSet(int index) const { return entradas_[size_t(index)].second; }
    int TransCount() const { return int(trans_.size()); }
    std::shared_ptr<TIBTransaction> GetTrans(int index) const;
    int DBCount() const { return int(dbs_.size()); }
    std::shared_ptr<TIBDatabase> GetDB(int index) const;

private:
    void Quitar(QObject *dataSet);
    void Reconstruir();

    std::vector<std::pair<std::string, TIBCustomDataSet *>> entradas_;
    std::vector<std::pair<TIBCustomDataSet *, QObject *>> objetos_;  // as QObject, for the destroyed signal
    std::vector<std::weak_ptr<TIBTransaction>> trans_;  // not kept alive by the set
    std::vector<std::weak_ptr<TIBDatabase>> dbs_;
};
