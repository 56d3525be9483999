#pragma once
#include "base/core/zvostringlist.h"
#include "database/dataset/zvolookupsettings.h"
#include "platform/dataset/integerfield.h"

#include <functional>
#include <string>

// The application's integer field: the float field's options and the description query of a code.
// The lookup settings are TZvoLookupSettings'.
class TZvoIntegerField : public TIntegerField, public TZvoLookupSettings {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(std::string ValorPorDefecto MEMBER ValorPorDefecto)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(std::string OjearTabla READ GetOjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(bool OjearAjuste READ GetOjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ GetOjearEditable WRITE SetOjearEditable)
    Q_PROPERTY(std::string OjearTitulo READ GetOjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(std::string OjearSQL READ OjearSQLText WRITE SetOjearSQLText)
    Q_PROPERTY(std::string OjearUpdate READ OjearUpdateText WRITE SetOjearUpdateText)
    Q_PROPERTY(std::string OjearInsert READ OjearInsertText WRITE SetOjearInsertText)
    Q_PROPERTY(std::string OjearExcluir READ GetOjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(std::string OjearDatos READ GetOjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(std::string OjearCampo READ GetOjearCampo WRITE SetOjearCampo)
    Q_PROPERTY(std::string OjearDescSql READ OjearDescSqlText WRITE SetOjearDescSqlText)
    Q_PROPERTY(std::string OjearDescCampo READ GetOjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura READ GetOjearDescAnchura WRITE SetOjearDescAnchura)

public:
    explicit TZvoIntegerField(TFieldType type = ftInteger);

    bool DelayPost = false;
    std::string ValorPorDefecto;
    std::string Ayuda;
    int Salto = 0;

    // Takes over another field's settings; from a field of this class also its own options.
    void CopiaPropiedades(const TField &source);

protected:
    // "1:30" and "1h30" are typed as hours and minutes and stored as minutes.
    void SetTextValue(const std::string &text) override;
};
