#pragma once
#include "database/dataset/zvoappdataset.h"
#include "platform/dataset/ibtable.h"

#include <functional>
#include <string>
#include <vector>

// A whole table shown as the application shows it (lookups, the table selection form): the
// application dataset's dictionary set-up, key generation, defaults and commits, plus fields
// pinned to given values (ExcluirCampos, ExcluirValores: hidden, read-only, and a condition
// of the select), descending index fields and an insert statement of the key and the pinned
// fields. The other columns of a new record reach the row through the modify statement
// right after the insert, so nothing typed before the first post is lost.
class TZvoIBTable : public TIBTable, public IZvoAppDataSet {
    Q_OBJECT
    Q_PROPERTY(bool GranTabla MEMBER GranTabla)
    Q_PROPERTY(bool InsercionManual MEMBER InsercionManual)
    Q_PROPERTY(std::string CondicionCampo READ CondicionCampo WRITE SetCondicionCampo)
    Q_PROPERTY(std::string Titulo MEMBER Titulo)
    Q_PROPERTY(bool DelayCommit MEMBER DelayCommit)
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(bool PostSoloAlCambiar MEMBER PostSoloAlCambiar)
    Q_PROPERTY(std::string CampoCausante MEMBER CampoCausante)
    Q_PROPERTY(bool ClaveAuto MEMBER ClaveAuto)
    Q_PROPERTY(std::string CampoInc MEMBER CampoInc)
    Q_PROPERTY(std::string CampoIncValor READ CampoIncValor)
    Q_PROPERTY(bool RecargaDic MEMBER RecargaDic)
    Q_PROPERTY(bool ComprobarEtiqueta MEMBER ComprobarEtiqueta)
    Q_PROPERTY(bool CommitOnPost MEMBER CommitOnPost)
    Q_PROPERTY(bool PProtegerNoNulo MEMBER PProtegerNoNulo)
    Q_PROPERTY(std::string ExcluirCampos MEMBER ExcluirCampos)
    Q_PROPERTY(std::string ExcluirValores MEMBER ExcluirValores)
    Q_PROPERTY(int NroExcluir READ GetNroExcluir)
    Q_PROPERTY(std::string DescFieldNames READ DescFieldNames WRITE SetDescFieldNames)

public:
    TZvoIBTable();
    ~TZvoIBTable() override;

    std::function<void(TDataSet &)> OnSiguiente, OnAnterior, OnInicRegistro;
    std::function<void(const std::string &, int32_t &)> &OnGetGenerador() { return state_.OnGetGenerador; }
    bool GranTabla = false;
    bool InsercionManual = false;
    const std::string &CondicionCampo() const { return condicionCampo_; }
    void SetCondicionCampo(const std::string &text);
    std::string Titulo;
    bool DelayCommit = false;
    bool DelayPost = false;
    bool PostSoloAlCambiar = false;
    std::string CampoCausante;
    bool ClaveAuto = false;
    std::string CampoInc;
    const std::string &CampoIncValor() const { return state_.CampoIncValor; }
    bool RecargaDic = false;
    bool ComprobarEtiqueta = false;
    bool CommitOnPost = true;
    bool PProtegerNoNulo = false;
    // ";"-separated names, and their values in the same order (valuelist.h).
    std::string ExcluirCampos;
    std::string ExcluirValores;
    int GetNroExcluir() const;
    bool EsCampoExcluido(const std::string &field) const;
    // The pinned value of a field, unquoted ("" when it is not pinned).
    std::string ValorExcluido(const std::string &field) const;
    const std::string &DescFieldNames() const { return descFieldNames_; }
    void SetDescFieldNames(const std::string &names);
    bool &OrdenUsuario() { return state_.OrdenUsuario; }
    bool IncGenerador() const { return state_.IncGenerador; }
    void SetIncGenerador(bool value) { state_.IncGenerador = value; }
    // The next opening reads the dictionary again.
    void ResetDicRead() { state_.DicRead = false; }

    void Assign(const TIBTable &source);
    void SetActive(bool value) override;
    void Post() override;
    void Insert() override;
    void Append() override;
    std::string GetFiltroPorDefecto(const std::string &field);
    TZvoAppDataSetState &AppState() override { return state_; }
    std::string AppInsertSQL() override { return QInsert().SQL(); }
    void SetAppInsertSQL(const std::string &text) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    std::string OrderBy() override;
    void DoAfterOpen() override;
    void DoAfterScroll() override;
    void DoAfterDelete() override;
    void DoAfterInsert() override;
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;
    std::unique_ptr<TField> CreateField(const TFieldDef &def) override;

private:
    void CommitRetaining();
    void PostNewRecordAtOnce();
    std::string ExclusionCondition();
    std::vector<std::string> ExcluirNombres() const;
    TZvoAppDataSetState state_;
    std::string condicionCampo_;
    std::string descFieldNames_;
    std::vector<std::string> insertColumns_;  // columns the insert statement writes
};
