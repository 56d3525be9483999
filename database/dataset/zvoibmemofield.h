/*
 * The memo field class that CreateZvoField returns for ftMemo columns. It joins the platform memo
 * field with TZvoLookupSettings, whose accessors back the Ojear properties. Its own options are
 * plain public members, and Q_PROPERTY MEMBER makes each one readable and writable by name through
 * Qt's meta-object system. SetTextValue applies the typed-text conversions, and CopiaPropiedades
 * copies settings between fields.
 */
#pragma once
#include "base/core/zvostringlist.h"
#include "database/dataset/zvolookupsettings.h"
#include "platform/dataset/memofield.h"

#include <functional>
#include <string>

// The application's memo field: the options of the text field, without password masking.
// The lookup settings are TZvoLookupSettings'.
class TZvoIBMemoField : public TIBMemoField, public TZvoLookupSettings {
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
    Q_PROPERTY(bool OjearAjuste READ GetOjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ GetOjearEditable WRITE SetOjearEditable)
    Q_PROPERTY(std::string OjearTitulo READ GetOjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(std::string OjearSQL READ OjearSQLText WRITE SetOjearSQLText)
    Q_PROPERTY(std::string OjearMultiSelDelim READ GetOjearMultiSelDelim WRITE SetOjearMultiSelDelim)
    Q_PROPERTY(std::string OjearMultiMultiSelDelim READ GetOjearMultiMultiSelDelim WRITE SetOjearMultiMultiSelDelim)
    Q_PROPERTY(std::string OjearUpdate READ OjearUpdateText WRITE SetOjearUpdateText)
    Q_PROPERTY(std::string OjearInsert READ OjearInsertText WRITE SetOjearInsertText)
    Q_PROPERTY(std::string OjearExcluir READ GetOjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(std::string OjearDatos READ GetOjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(std::string OjearCampo READ GetOjearCampo WRITE SetOjearCampo)
    Q_PROPERTY(std::string OjearDescSql READ OjearDescSqlText WRITE SetOjearDescSqlText)
    Q_PROPERTY(std::string OjearDescCampo READ GetOjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura READ GetOjearDescAnchura WRITE SetOjearDescAnchura)

public:
    // The type defaults to ftMemo, the only type CreateZvoField builds this class for.
    explicit TZvoIBMemoField(TFieldType type = ftMemo);

    // Options start off, empty or zero, so a field with no dictionary settings behaves as a plain
    // memo field.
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

    // Takes over another field's settings; from a field of this class also its own options.
    void CopiaPropiedades(const TField &source);

protected:
    // Code, yes/no and tax-identifier conversions of typed text.
    void SetTextValue(const std::string &text) override;
};
