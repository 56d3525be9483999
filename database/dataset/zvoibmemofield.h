#pragma once
#include "base/core/zvostringlist.h"
#include "database/dataset/zvolookup.h"
#include "platform/dataset/memofield.h"

#include <functional>
#include <string>

// The application's memo field: the options of the text field, without password masking.
// Text lists are published as their text (one line each).
class TZvoIBMemoField : public TIBMemoField {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(bool Codigo MEMBER Codigo)
    Q_PROPERTY(bool SiNo MEMBER SiNo)
    Q_PROPERTY(std::string ValorPorDefecto MEMBER ValorPorDefecto)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)
    Q_PROPERTY(bool ForzarPostAlInsertar MEMBER ForzarPostAlInsertar)
    Q_PROPERTY(bool ForzarPostAlModificar MEMBER ForzarPostAlModificar)
    Q_PROPERTY(bool EsCif MEMBER EsCif)
    Q_PROPERTY(bool CorregirCif MEMBER CorregirCif)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(std::string OjearTabla READ GetOjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(bool OjearAjuste MEMBER OjearAjuste)
    Q_PROPERTY(bool OjearEditable MEMBER OjearEditable)
    Q_PROPERTY(std::string OjearTitulo MEMBER OjearTitulo)
    Q_PROPERTY(std::string OjearSQL READ OjearSQLText WRITE SetOjearSQLText)
    Q_PROPERTY(std::string OjearMultiSelDelim MEMBER OjearMultiSelDelim)
    Q_PROPERTY(std::string OjearMultiMultiSelDelim MEMBER OjearMultiMultiSelDelim)
    Q_PROPERTY(std::string OjearUpdate READ OjearUpdateText WRITE SetOjearUpdateText)
    Q_PROPERTY(std::string OjearInsert READ OjearInsertText WRITE SetOjearInsertText)
    Q_PROPERTY(std::string OjearExcluir MEMBER OjearExcluir)
    Q_PROPERTY(std::string OjearDatos MEMBER OjearDatos)
    Q_PROPERTY(std::string OjearCampo MEMBER OjearCampo)
    Q_PROPERTY(std::string OjearDescSql READ OjearDescSqlText WRITE SetOjearDescSqlText)
    Q_PROPERTY(std::string OjearDescCampo READ GetOjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura MEMBER OjearDescAnchura)

public:
    explicit TZvoIBMemoField(TFieldType type = ftMemo);

    bool DelayPost = false;
    bool Codigo = false;
    bool SiNo = false;
    std::string ValorPorDefecto;
    int HelpContext = 0;
    std::string Ayuda;
    bool ForzarPostAlInsertar = false;
    bool ForzarPostAlModificar = false;
    bool EsCif = false;
    bool CorregirCif = false;
    int Salto = 0;
    std::string OjearTabla;
    const std::string &GetOjearTabla() const { return OjearTabla; }
    // A new table: the description query is built again and the lookup table reads its dictionary.
    void SetOjearTabla(const std::string &value);
    bool OjearAjuste = false;
    bool OjearEditable = false;
    std::string OjearTitulo;
    TStringList OjearSQL;
    std::string OjearSQLText() const { return OjearSQL.Text(); }
    void SetOjearSQLText(const std::string &text) { OjearSQL.SetText(text); }
    std::string OjearMultiSelDelim;
    std::string OjearMultiMultiSelDelim;
    TStringList OjearUpdate;
    std::string OjearUpdateText() const { return OjearUpdate.Text(); }
    void SetOjearUpdateText(const std::string &text) { OjearUpdate.SetText(text); }
    TStringList OjearInsert;
    std::string OjearInsertText() const { return OjearInsert.Text(); }
    void SetOjearInsertText(const std::string &text) { OjearInsert.SetText(text); }
    std::string OjearExcluir;
    std::string OjearDatos;
    std::string OjearCampo;
    TStringList OjearDescSql;
    std::string OjearDescSqlText() const { return OjearDescSql.Text(); }
    void SetOjearDescSqlText(const std::string &text) { OjearDescSql.SetText(text); }
    std::string OjearDescCampo;
    const std::string &GetOjearDescCampo() const { return OjearDescCampo; }
    void SetOjearDescCampo(const std::string &value);
    void SetDescSqlValida(bool valid);
    TStringList &GetOjearDescSql();
    TZvoDescState Desc;
    std::string GetDescripcion();
    int OjearDescAnchura = 0;

    // Fired by the editing controls.
    std::function<void(TField &)> OnSeleccion;
    std::function<void(TField &)> OnSeleccionOk;
    std::function<void(TField &)> OnFicha;
    // The search the editing controls call: the text typed, and whether it was found.
    std::function<void(const std::string &aBuscar, bool &encontrado)> MetodoBusqueda;

    // Takes over another field's settings; from a field of this class also its own options.
    void CopiaPropiedades(const TField &source);

protected:
    // Code, yes/no and tax-identifier conversions of typed text.
    void SetTextValue(const std::string &text) override;
};
