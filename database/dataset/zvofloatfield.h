#pragma once
#include "base/core/zvostringlist.h"
#include "platform/dataset/floatfield.h"

#include <functional>
#include <string>

// The application's float field: default value, help, jump order and the lookup options.
// Text lists are published as their text (one line each).
class TZvoFloatField : public TFloatField {
    Q_OBJECT
    Q_PROPERTY(std::string ValorPorDefecto MEMBER ValorPorDefecto)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(std::string OjearTabla MEMBER OjearTabla)
    Q_PROPERTY(bool OjearAjuste MEMBER OjearAjuste)
    Q_PROPERTY(bool OjearEditable MEMBER OjearEditable)
    Q_PROPERTY(std::string OjearTitulo MEMBER OjearTitulo)
    Q_PROPERTY(std::string OjearSQL READ OjearSQLText WRITE SetOjearSQLText)
    Q_PROPERTY(std::string OjearUpdate READ OjearUpdateText WRITE SetOjearUpdateText)
    Q_PROPERTY(std::string OjearInsert READ OjearInsertText WRITE SetOjearInsertText)
    Q_PROPERTY(std::string OjearExcluir MEMBER OjearExcluir)
    Q_PROPERTY(std::string OjearDatos MEMBER OjearDatos)
    Q_PROPERTY(std::string OjearCampo MEMBER OjearCampo)

public:
    // What users see and type (Text, DisplayText, SetText) has the decimal comma; AsString
    // and SetAsString, which SQL, filters and files use, keep the process's ".".
    TZvoFloatField();

    std::string ValorPorDefecto;
    std::string Ayuda;
    int Salto = 0;
    std::string OjearTabla;
    bool OjearAjuste = false;
    bool OjearEditable = false;
    std::string OjearTitulo;
    TStringList OjearSQL;
    std::string OjearSQLText() const { return OjearSQL.Text(); }
    void SetOjearSQLText(const std::string &text) { OjearSQL.SetText(text); }
    TStringList OjearUpdate;
    std::string OjearUpdateText() const { return OjearUpdate.Text(); }
    void SetOjearUpdateText(const std::string &text) { OjearUpdate.SetText(text); }
    TStringList OjearInsert;
    std::string OjearInsertText() const { return OjearInsert.Text(); }
    void SetOjearInsertText(const std::string &text) { OjearInsert.SetText(text); }
    std::string OjearExcluir;
    std::string OjearDatos;
    std::string OjearCampo;

    // Fired by the editing controls.
    std::function<void(TField &)> OnSeleccion;
    std::function<void(TField &)> OnSeleccionOk;
};
