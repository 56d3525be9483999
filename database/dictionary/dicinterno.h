#pragma once
#include "base/core/zvoobject.h"
#include "base/core/zvostringlist.h"
#include "base/core/zvovariant.h"
#include "database/dictionary/zovradesc.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDicInterno;

// One dictionary entry: how one field of a dataset is labelled, shown, protected, looked up
// and defaulted. The properties are published, since the dictionary reader, the fields and
// the forms read and write them by name (QObject::property / setProperty).
class TCampo : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(std::string NombreTabla MEMBER NombreTabla)
    Q_PROPERTY(std::string NombreCampo MEMBER NombreCampo)
    Q_PROPERTY(std::string Campo READ Campo WRITE SetCampo)
    Q_PROPERTY(std::string Etiqueta MEMBER Etiqueta)
    Q_PROPERTY(std::string Descripcion MEMBER Descripcion)
    Q_PROPERTY(int32_t Anchura MEMBER Anchura)
    Q_PROPERTY(int32_t Posicion READ Posicion WRITE SetPosicion)
    Q_PROPERTY(bool SoloLectura MEMBER SoloLectura)
    Q_PROPERTY(bool SoloLecturaSinc MEMBER SoloLecturaSinc)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int32_t Salto MEMBER Salto)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)
    Q_PROPERTY(std::string OjearTabla MEMBER OjearTabla)
    Q_PROPERTY(std::string OjearDescCampo MEMBER OjearDescCampo)
    Q_PROPERTY(int32_t OjearDescAnchura MEMBER OjearDescAnchura)
    Q_PROPERTY(std::string OjearSQL MEMBER OjearSQL)
    Q_PROPERTY(std::string OjearDatos MEMBER OjearDatos)
    Q_PROPERTY(std::string OjearExcluir MEMBER OjearExcluir)
    Q_PROPERTY(std::string OjearCampo MEMBER OjearCampo)
    Q_PROPERTY(std::string OjearMultiSelDelim MEMBER OjearMultiSelDelim)
    Q_PROPERTY(bool Codigo MEMBER Codigo)
    Q_PROPERTY(bool CorregirCIF MEMBER CorregirCIF)
    Q_PROPERTY(bool EsCif MEMBER EsCif)
    Q_PROPERTY(bool Sino MEMBER Sino)
    Q_PROPERTY(std::string ValDefecto MEMBER ValDefecto)
    Q_PROPERTY(bool Numerador MEMBER Numerador)
    Q_PROPERTY(bool Generador MEMBER Generador)
    Q_PROPERTY(bool Refrescar MEMBER Refrescar)
    Q_PROPERTY(bool TabGranTabla MEMBER TabGranTabla)
    Q_PROPERTY(std::string TabTitulo MEMBER TabTitulo)
    Q_PROPERTY(bool TabProtegerNoNulo MEMBER TabProtegerNoNulo)
    Q_PROPERTY(bool UsLectura MEMBER UsLectura)
    Q_PROPERTY(bool UsEscritura MEMBER UsEscritura)
    Q_PROPERTY(std::string FiltroPorDefecto MEMBER FiltroPorDefecto)
    Q_PROPERTY(std::string FiltroDelSistema MEMBER FiltroDelSistema)
    Q_PROPERTY(int32_t MinScale MEMBER MinScale)
    Q_PROPERTY(std::string CampoEtiqueta MEMBER CampoEtiqueta)
    Q_PROPERTY(std::string AgrupConsolidacion MEMBER AgrupConsolidacion)
    Q_PROPERTY(int16_t RDBFieldLength MEMBER RDBFieldLength)
    Q_PROPERTY(int16_t RDBFieldPrecision MEMBER RDBFieldPrecision)
    Q_PROPERTY(int16_t RDBFieldScale MEMBER RDBFieldScale)
    Q_PROPERTY(int16_t RDBFieldType MEMBER RDBFieldType)
    Q_PROPERTY(int16_t RDBFieldSubType MEMBER RDBFieldSubType)
    Q_PROPERTY(std::string NombreGrupo MEMBER NombreGrupo)
    Q_PROPERTY(int32_t PosX MEMBER PosX)
    Q_PROPERTY(int32_t PosY MEMBER PosY)
    Q_PROPERTY(bool ProtegerLectura MEMBER ProtegerLectura)
    Q_PROPERTY(bool ProtegerEscritura MEMBER ProtegerEscritura)
    Q_PROPERTY(std::string CondProteger MEMBER CondProteger)
    Q_PROPERTY(bool EsContrasena MEMBER EsContrasena)
    Q_PROPERTY(std::string Advertencia MEMBER Advertencia)
    Q_PROPERTY(bool Resaltado MEMBER Resaltado)
    Q_PROPERTY(bool WildCard MEMBER WildCard)
    Q_PROPERTY(int16_t OrderByPos MEMBER OrderByPos)
    // Variants do not all compare, so this one is written without the MEMBER comparison.
    Q_PROPERTY(TZvoVariant ValorDefecto READ GetValorDefecto WRITE SetValorDefecto)

public:
    // Adds the entry to Dictionary (which then owns it); without one the entry stands alone.
    explicit TCampo(TDicInterno *dictionary = nullptr);
    // Drops its key from the dictionary's index and leaves the dictionary.
    ~TCampo() override;

    TDicInterno *Dictionary() const { return dictionary_; }
    int Index() const;

    // Every property back to its default.
    void Clear();
    // Copies every property of another entry; null is traced, other classes are ignored.
    virtual void Assign(const QObject *source);

    const std::string &Campo() const { return campo_; }
    // Keeps the dictionary's name index in step with the name.
    virtual void SetCampo(const std::string &value);
    int32_t Posicion() const { return posicion_; }
    // Keeps the position within 0..999999.
    virtual void SetPosicion(int32_t value);
    TZvoVariant GetValorDefecto() const { return ValorDefecto; }
    void SetValorDefecto(const TZvoVariant &value) { ValorDefecto = value; }

    std::string NombreTabla;
    std::string NombreCampo;
    std::string Etiqueta;
    std::string Descripcion;
    int32_t Anchura = 0;
    bool SoloLectura = false;
    bool SoloLecturaSinc = false;
    bool Visible = true;
    int32_t Salto = 0;
    std::string Ayuda;
    std::string OjearTabla;
    std::string OjearDescCampo;
    int32_t OjearDescAnchura = 0;
    std::string OjearSQL;
    std::string OjearDatos;
    std::string OjearExcluir;
    std::string OjearCampo;
    std::string OjearMultiSelDelim;
    bool Codigo = false;
    bool CorregirCIF = false;
    bool EsCif = false;
    bool Sino = false;
    std::string ValDefecto;
    bool Numerador = false;
    bool Generador = false;
    bool Refrescar = false;
    bool TabGranTabla = false;
    std::string TabTitulo;
    bool TabProtegerNoNulo = false;
    bool UsLectura = false;
    bool UsEscritura = false;
    std::string FiltroPorDefecto;
    std::string FiltroDelSistema;
    int32_t MinScale = 0;
    std::string CampoEtiqueta;
    std::string AgrupConsolidacion;
    int16_t RDBFieldLength = 0;
    int16_t RDBFieldPrecision = 0;
    int16_t RDBFieldScale = 0;
    int16_t RDBFieldType = 0;
    int16_t RDBFieldSubType = 0;
    std::string NombreGrupo;
    int32_t PosX = -1;
    int32_t PosY = -1;
    bool ProtegerLectura = false;
    bool ProtegerEscritura = false;
    std::string CondProteger;
    bool EsContrasena = false;
    std::string Advertencia;
    bool Resaltado = false;
    bool WildCard = false;
    int16_t OrderByPos = 0;
    TZvoVariant ValorDefecto;

private:
    friend class TDicInterno;
    TDicInterno *dictionary_ = nullptr;
    std::string campo_;
    int32_t posicion_ = -1;
};

// The data dictionary of one dataset: table settings, one TCampo per field (the entries,
// found by name through a case-insensitive index), and the selected fields, tables and
// procedure parameters of the dataset's statement.
class TDicInterno : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Titulo MEMBER Titulo)
    Q_PROPERTY(bool GranTabla MEMBER GranTabla)
    Q_PROPERTY(bool ProtegerNoNulo MEMBER ProtegerNoNulo)
    Q_PROPERTY(std::string TreeView MEMBER TreeView)
    Q_PROPERTY(std::string CampoFiltrar MEMBER CampoFiltrar)
    Q_PROPERTY(std::string SepararProc MEMBER SepararProc)
    Q_PROPERTY(std::string NombreGrupo MEMBER NombreGrupo)
    Q_PROPERTY(std::string Posicion MEMBER Posicion)
    Q_PROPERTY(bool ExisteDicPersonal MEMBER ExisteDicPersonal)
    Q_PROPERTY(bool LeerSiempre MEMBER LeerSiempre)
    Q_PROPERTY(bool SincDest MEMBER SincDest)
    Q_PROPERTY(std::string SelectSQL MEMBER SelectSQL)
    Q_PROPERTY(std::string FiltroDelSistema MEMBER FiltroDelSistema)

public:
    using TFieldDescs = std::vector<std::unique_ptr<TZovraFieldDesc>>;
    using TTableDescs = std::vector<std::unique_ptr<TZovraTableDesc>>;

    TDicInterno();
    ~TDicInterno() override;
    TDicInterno(const TDicInterno &) = delete;
    TDicInterno &operator=(const TDicInterno &) = delete;

    // Entries, in collection order.
    int Count() const { return static_cast<int>(items_.size()); }
    TCampo *GetCampo(int index) const;
    // A new entry at the end, reset to its defaults.
    TCampo *Add() { return new TCampo(this); }
    void Delete(int index);
    // Frees every entry (the table settings stay).
    void ClearCampos();

    // Empties the whole dictionary: entries, settings and the three lists.
    void Clear();
    // Copies entries, settings and lists as new objects; null only traces.
    virtual void Assign(const TDicInterno *source);

    // The entry whose Campo equals Name without regard to case; null when none.
    TCampo *FindCampo(const std::string &name) const;
    const TStringList &IndiceCampos() const { return indiceCampos_; }

    bool HayAdvertencias() const { return hayAdvertencias_; }
    void CalcularAdvertencias();

    TFieldDescs &SelectedFields() { return selectedFields_; }
    const TFieldDescs &SelectedFields() const { return selectedFields_; }
    TTableDescs &SelectedTables() { return selectedTables_; }
    const TTableDescs &SelectedTables() const { return selectedTables_; }
    TFieldDescs &ProcParams() { return procParams_; }
    const TFieldDescs &ProcParams() const { return procParams_; }
    int SelectedFieldCount() const { return static_cast<int>(selectedFields_.size()); }
    int SelectedTableCount() const { return static_cast<int>(selectedTables_.size()); }
    int ProcParamCount() const { return static_cast<int>(procParams_.size()); }
    TZovraFieldDesc *GetSelectedField(int index) const;
    TZovraTableDesc *GetSelectedTable(int index) const;
    TZovraFieldDesc *GetProcParam(int index) const;

    // Extra menu lines; null until NeedMenusAdicionales makes the list.
    TStringList *MenusAdicionales() const { return menusAdicionales_.get(); }
    TStringList &NeedMenusAdicionales();

    std::string Titulo;
    bool GranTabla = false;
    bool ProtegerNoNulo = false;
    std::string TreeView;
    std::string CampoFiltrar;
    std::string SepararProc;
    std::string NombreGrupo;
    std::string Posicion;
    bool ExisteDicPersonal = false;
    bool LeerSiempre = false;
    bool SincDest = false;
    std::string SelectSQL;
    std::string FiltroDelSistema;

private:
    friend class TCampo;
    void Attach(TCampo *campo);
    void Detach(TCampo *campo);

    std::vector<TCampo *> items_;  // owned
    TStringList indiceCampos_;     // Campo -> entry, owns nothing
    bool hayAdvertencias_ = false;
    TFieldDescs selectedFields_;
    TTableDescs selectedTables_;
    TFieldDescs procParams_;
    std::unique_ptr<TStringList> menusAdicionales_;
};
