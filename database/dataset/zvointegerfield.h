#pragma once
#include "base/core/zvostringlist.h"
#include "database/dataset/zvolookup.h"
#include "platform/dataset/integerfield.h"

#include <functional>
#include <string>

// The application's integer field: the float field's options and the description query of a code.
// Text lists are published as their text (one line each).
class TZvoIntegerField : public TIntegerField {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(std::string ValorPorDefecto MEMBER ValorPorDefecto)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(std::string OjearTabla READ GetOjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(bool OjearAjuste MEMBER OjearAjuste)
    Q_PROPERTY(bool OjearEditable MEMBER OjearEditable)
    Q_PROPERTY(std::string OjearTitulo MEMBER OjearTitulo)
    Q_PROPERTY(std::string OjearSQL READ OjearSQLText WRITE SetOjearSQLText)
    Q_PROPERTY(std::string OjearUpdate READ OjearUpdateText WRITE SetOjearUpdateText)
    Q_PROPERTY(std::string OjearInsert READ OjearInsertText WRITE SetOjearInsertText)
    Q_PROPERTY(std::string OjearExcluir MEMBER OjearExcluir)
    Q_PROPERTY(std::string OjearDatos MEMBER OjearDatos)
    Q_PROPERTY(std::string OjearCampo MEMBER OjearCampo)
    Q_PROPERTY(std::string OjearDescSql READ OjearDescSqlText WRITE SetOjearDescSqlText)
    Q_PROPERTY(std::string OjearDescCampo READ GetOjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura MEMBER OjearDescAnchura)

public:
    explicit TZvoIntegerField(TFieldType type = ftInteger);

    bool DelayPost = false;
    std::string ValorPorDefecto;
    std::string Ayuda;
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
    int OjearDescAnchura = 0;

    // Fired by the editing controls.
    std::function<void(TField &)> OnSeleccion;

    // Takes over another field's settings; from a field of this class also its own options.
    void CopiaPropiedades(const TField &source);

protected:
    // "1:30" and "1h30" are typed as hours and minutes and stored as minutes.
    void SetTextValue(const std::string &text) override;
};
