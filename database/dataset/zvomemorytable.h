#pragma once
#include "base/core/zvostringlist.h"
#include "platform/dataset/memorydataset.h"

#include <memory>
#include <string>

class TDicInterno;
class TIBTransaction;

// The application's memory table: the application's field classes, the dictionary of
// TableName read once on the first open (when a transaction is given) and applied to the
// fields at every open, line numbers in CampoInc, and the Filtros record filter.
//
// Filtros holds one condition per entry, "FIELD=condition"; an entry whose object is the
// value 1 compares without regard to case. The condition starts with an operator (<>, >=,
// <=, <, >, =, ? contains, ¿ does not contain; none: starts with); the operand '' tests
// emptiness. Entries are taken in order; the first that leaves the record rejected decides,
// and an entry that cannot apply (no such field, a type it does not know) changes nothing,
// so in first place it rejects every record.
class TZvoMemoryTable : public TMemoryDataSet {
    Q_OBJECT
    Q_PROPERTY(std::string Filtros READ FiltrosText WRITE SetFiltrosText)
    Q_PROPERTY(int Level MEMBER Level)
    Q_PROPERTY(std::string CampoInc MEMBER CampoInc)
    Q_PROPERTY(std::string CampoIncValor READ CampoIncValor)
    Q_PROPERTY(bool InsercionManual MEMBER InsercionManual)
    Q_PROPERTY(std::string TableName MEMBER TableName)

public:
    TZvoMemoryTable();
    ~TZvoMemoryTable() override;

    const std::shared_ptr<TIBTransaction> &IBTransaction() const { return transaction_; }
    void SetIBTransaction(const std::shared_ptr<TIBTransaction> &transaction) { transaction_ = transaction; }
    // Not owning objects: an object of value 1 marks an entry without regard to case.
    TStringList Filtros{false};
    // Copies the given list, objects (case marks) included.
    void SetFiltros(const TStringList &filtros);
    std::string FiltrosText() const { return Filtros.Text(); }
    void SetFiltrosText(const std::string &text) { Filtros.SetText(text); }
    int Level = -1;
    std::string CampoInc;
    const std::string &CampoIncValor() const { return campoIncValor_; }
    bool InsercionManual = false;
    std::string TableName;

    TDicInterno *DicInterno() const { return dicInterno_.get(); }
    virtual void SetDicInterno(std::shared_ptr<TDicInterno> dictionary);
    void SetFiltered(bool value) override;
    // The decision of the Filtros filter for the record being read.
    bool FiltrosAccept();

protected:
    void InternalOpen() override;
    void DoAfterOpen() override;
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;
    std::unique_ptr<TField> CreateField(const TFieldDef &def) override;

private:
    std::shared_ptr<TIBTransaction> transaction_;
    std::shared_ptr<TDicInterno> dicInterno_;
    bool dicRead_ = false;
    std::string campoIncValor_;
};
