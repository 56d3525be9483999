#pragma once
#include "database/dataset/zvolookupsettings.h"
#include "platform/dataset/floatfield.h"

#include <functional>
#include <string>

// The application's float field: default value, help, jump order and the lookup options.
// The lookup settings are TZvoLookupSettings' (the table without a description).
class TZvoFloatField : public TFloatField, public TZvoLookupSettings {
    Q_OBJECT
    Q_PROPERTY(std::string ValorPorDefecto MEMBER ValorPorDefecto)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(std::string OjearTabla READ GetOjearTabla WRITE SetOjearTablaValor)
    Q_PROPERTY(bool OjearAjuste READ GetOjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ GetOjearEditable WRITE SetOjearEditable)
    Q_PROPERTY(std::string OjearTitulo READ GetOjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(std::string OjearSQL READ OjearSQLText WRITE SetOjearSQLText)
    Q_PROPERTY(std::string OjearUpdate READ OjearUpdateText WRITE SetOjearUpdateText)
    Q_PROPERTY(std::string OjearInsert READ OjearInsertText WRITE SetOjearInsertText)
    Q_PROPERTY(std::string OjearExcluir READ GetOjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(std::string OjearDatos READ GetOjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(std::string OjearCampo READ GetOjearCampo WRITE SetOjearCampo)

public:
    // What users see and type (Text, DisplayText, SetText) has the decimal comma; AsString
    // and SetAsString, which SQL, filters and files use, keep the process's ".".
    TZvoFloatField();

    std::string ValorPorDefecto;
    std::string Ayuda;
    int Salto = 0;
};
