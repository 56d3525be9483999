#pragma once
#include "database/dataset/zvoappdataset.h"
#include "platform/dataset/ibdataset.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The editable dataset of the application's forms: reads its data dictionary when it opens
// and sets its fields up from it, initialises new records and generates the counter of the
// key, protects fields by the dictionary's conditions, and commits its transaction (with
// retaining) after deletes, inserts, scrolls, refreshes and posts unless DelayCommit says
// wait; opening and closing never commit.
class TZvoIBDataSet : public TIBDataSet, public IZvoAppDataSet {
    Q_OBJECT
    Q_PROPERTY(bool GranTabla MEMBER GranTabla)
    Q_PROPERTY(bool InsercionManual MEMBER InsercionManual)
    Q_PROPERTY(std::string CondicionCampo READ CondicionCampo WRITE SetCondicionCampo)
    Q_PROPERTY(std::string TableName READ GetTableName WRITE SetTableName)
    Q_PROPERTY(std::string Titulo MEMBER Titulo)
    Q_PROPERTY(bool DelayCommit MEMBER DelayCommit)
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(bool PostSoloAlCambiar MEMBER PostSoloAlCambiar)
    Q_PROPERTY(std::string CampoCausante MEMBER CampoCausante)
    Q_PROPERTY(bool ClaveAuto MEMBER ClaveAuto)
    Q_PROPERTY(std::string CampoInc MEMBER CampoInc)
    Q_PROPERTY(std::string CampoIncValor READ CampoIncValor)
    Q_PROPERTY(bool IncGenerador READ IncGenerador WRITE SetIncGenerador)
    Q_PROPERTY(bool RecargaDic MEMBER RecargaDic)
    Q_PROPERTY(bool CommitOnPost MEMBER CommitOnPost)
    Q_PROPERTY(bool PProtegerNoNulo MEMBER PProtegerNoNulo)
    Q_PROPERTY(bool ComprobarEtiqueta MEMBER ComprobarEtiqueta)

public:
    TZvoIBDataSet();
    ~TZvoIBDataSet() override;

    std::function<void(TDataSet &)> OnSiguiente, OnAnterior, OnInicRegistro;
    std::function<void(const std::string &, int32_t &)> &OnGetGenerador() { return state_.OnGetGenerador; }
    bool GranTabla = false;
    bool InsercionManual = false;
    const std::string &CondicionCampo() const { return condicionCampo_; }
    void SetCondicionCampo(const std::string &text);
    std::string GetTableName() const { return tableName_; }
    void SetTableName(const std::string &name)
    {
        if (name != tableName_)
            tableName_ = name;
    }
    std::string Titulo;
    bool DelayCommit = false;
    bool DelayPost = false;
    bool PostSoloAlCambiar = false;
    std::string CampoCausante;
    bool ClaveAuto = false;
    std::string CampoInc;
    const std::string &CampoIncValor() const { return state_.CampoIncValor; }
    bool IncGenerador() const { return state_.IncGenerador; }
    void SetIncGenerador(bool value) { state_.IncGenerador = value; }
    bool RecargaDic = false;
    bool CommitOnPost = true;
    bool PProtegerNoNulo = false;
    bool ComprobarEtiqueta = false;
    TZvoIBDataSet *DataSetCabecera = nullptr;
    bool &OrdenUsuario() { return state_.OrdenUsuario; }
    const TRels &Rels() const { return state_.Rels; }

    void Assign(const TIBDataSet &source);
    void SetActive(bool value) override;
    void Post() override;
    // A new record of a dataset with ClaveAuto is posted as soon as it is made (unless
    // PostSoloAlCambiar); when that fails, the insert is cancelled and the error passed on.
    void Insert() override;
    void Append() override;
    std::string GetFiltroPorDefecto(const std::string &field);

    TZvoAppDataSetState &AppState() override { return state_; }
    std::string AppInsertSQL() override { return InsertSQL(); }
    void SetAppInsertSQL(const std::string &text) override { SetInsertSQL(text); }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void DoAfterOpen() override;
    void DoAfterScroll() override;
    void DoAfterCancel() override;
    void DoAfterClose() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void DoAfterInsert() override;
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;
    std::unique_ptr<TField> CreateField(const TFieldDef &def) override;

private:
    void CommitRetaining();
    void PostNewRecordAtOnce();
    // Fields holding a value the insert statement does not write but the modify statement
    // does; a column of the table that neither writes is refused.
    std::vector<std::pair<TField *, TZvoVariant>> ValuesTheInsertLeaves();
    void AfterScrollStep();
    TZvoAppDataSetState state_;
    std::string condicionCampo_;
    std::string tableName_;
};

// The application's field class of a column type (null: the type's standard class).
std::unique_ptr<TField> CreateZvoField(const TFieldDef &def);
