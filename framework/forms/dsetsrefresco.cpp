/*
 * Keeps table and dataset pairs for refreshing records by key. Add stores each pair once, and for
 * a dataset not seen before it watches for its destruction. Marcar passes keys to every dataset
 * registered under a table, and RefrescarTodos refreshes each dataset once. trans_ and dbs_ hold
 * weak references to the distinct transactions and databases of the registered datasets. They are
 * rebuilt whenever the set of datasets changes.
 */
#include "framework/forms/dsetsrefresco.h"

#include "base/core/zvoexception.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibtransaction.h"

#include <algorithm>

TDSetsRefresco::TDSetsRefresco(QObject *owner) : QObject(owner) {}

TDSetsRefresco::~TDSetsRefresco()
{
    // The datasets outlive no connection of ours.
    for (const auto &e : entradas_)
        disconnect(e.second, nullptr, this, nullptr);
}

void TDSetsRefresco::Add(const std::string &tabla, TIBCustomDataSet *dataSet)
{
    if (!dataSet || Contiene(tabla, dataSet))
        return;
    // A dataset may be registered under several tables. It still gets only one destroyed
    // connection and one entry in objetos_.
    const bool nuevo = std::none_of(entradas_.begin(), entradas_.end(), [&](const auto &e) { return e.second == dataSet; });
    entradas_.emplace_back(tabla, dataSet);
    if (nuevo) {
        // The pointer is also stored as a QObject, the form the destroyed signal delivers once the
        // derived part is gone.
        objetos_.emplace_back(dataSet, static_cast<QObject *>(dataSet));
        connect(dataSet, &QObject::destroyed, this, [this](QObject *o) { Quitar(o); });
        Reconstruir();
    }
}

bool TDSetsRefresco::Contiene(const std::string &tabla, const TIBCustomDataSet *dataSet) const
{
    return std::any_of(entradas_.begin(), entradas_.end(),
                       [&](const auto &e) { return e.first == tabla && e.second == dataSet; });
}

bool TDSetsRefresco::Marcar(const std::string &especificacion)
{
    // "CLIENTES;12" gives table "CLIENTES" and keys "12". Without ';', the whole string is the
    // table and the keys are empty.
    const size_t p = especificacion.find(';');
    const std::string tabla = especificacion.substr(0, p);
    const std::string claves = p == std::string::npos ? std::string() : especificacion.substr(p + 1);
    bool nuevo = false;
    for (const auto &e : entradas_)
        if (e.first == tabla && e.second->AddRefreshKey(claves))
            nuevo = true;
    return nuevo;
}

void TDSetsRefresco::RefrescarTodos()
{
    std::vector<TIBCustomDataSet *> hechos;
    for (const auto &e : entradas_) {
        // A dataset registered under two tables is refreshed once.
        if (std::find(hechos.begin(), hechos.end(), e.second) != hechos.end())
            continue;
        hechos.push_back(e.second);
        e.second->RefreshRecordsByKeys();
    }
}

void TDSetsRefresco::Limpiar()
{
    for (const auto &e : entradas_)
        disconnect(e.second, nullptr, this, nullptr);
    entradas_.clear();
    objetos_.clear();
    // With no entries left, Reconstruir empties both lists.
    Reconstruir();
}

std::shared_ptr<TIBTransaction> TDSetsRefresco::GetTrans(int index) const
{
    if (index < 0 || index >= TransCount())
        throw EZvoError("TDSetsRefresco.GetTrans: index out of bounds (" + std::to_string(index) + ").");
    // The index is checked against TransCount. The lock yields null if the transaction is already
    // gone.
    return trans_[size_t(index)].lock();
}

std::shared_ptr<TIBDatabase> TDSetsRefresco::GetDB(int index) const
{
    if (index < 0 || index >= DBCount())
        throw EZvoError("TDSetsRefresco.GetDB: index out of bounds (" + std::to_string(index) + ").");
    // As with GetTrans, a database no longer alive comes back as null.
    return dbs_[size_t(index)].lock();
}

void TDSetsRefresco::Quitar(QObject *objeto)
{
    // The dataset is half gone: it is found by the QObject it was registered as, never cast.
    const auto o = std::find_if(objetos_.begin(), objetos_.end(), [objeto](const auto &p) { return p.second == objeto; });
    if (o == objetos_.end())
        return;
    TIBCustomDataSet *dataSet = o->first;
    objetos_.erase(o);
    // Every entry of that dataset goes, under any table.
    entradas_.erase(std::remove_if(entradas_.begin(), entradas_.end(), [dataSet](const auto &e) { return e.second == dataSet; }),
                    entradas_.end());
    // Its transaction and database may be gone too: the lists are made from the others.
    Reconstruir();
}

void TDSetsRefresco::Reconstruir()
{
    trans_.clear();
    dbs_.clear();
    for (const auto &e : entradas_) {
        const std::shared_ptr<TIBTransaction> &t = e.second->Transaction();
        const std::shared_ptr<TIBDatabase> &d = e.second->Database();
        // igual builds a test that compares a weak reference, once locked, with the given pointer.
        // This skips duplicates, and null pointers are never added.
        auto igual = [](const auto &p) { return [p](const auto &w) { return w.lock() == p; }; };
        if (t && std::none_of(trans_.begin(), trans_.end(), igual(t)))
            trans_.push_back(t);
        if (d && std::none_of(dbs_.begin(), dbs_.end(), igual(d)))
            dbs_.push_back(d);
    }
}
