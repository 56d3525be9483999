#pragma once
#include "base/core/zvostringlist.h"
#include "database/dataset/zvolookup.h"

#include <functional>
#include <string>

class TField;

// The lookup settings of the application's field classes (text, memo, integer, float), kept
// once here: what a lookup (F6) shows and writes, and the description of a code. Each field
// class derives from it and publishes, as Qt properties forwarding to the accessors below,
// the settings it has always published; the others stay unpublished, so they count as absent
// for whoever reads them by name. Text lists are published as their text (one line each).
class TZvoLookupSettings {
public:
    explicit TZvoLookupSettings(TField &field) : field_(field) {}
    virtual ~TZvoLookupSettings() = default;
    TZvoLookupSettings(const TZvoLookupSettings &) = delete;
    TZvoLookupSettings &operator=(const TZvoLookupSettings &) = delete;

    std::string OjearTabla;
    bool OjearAjuste = false;
    bool OjearEditable = false;
    std::string OjearTitulo;
    TStringList OjearSQL;
    std::string OjearMultiSelDelim;
    std::string OjearMultiMultiSelDelim;
    TStringList OjearUpdate;
    TStringList OjearInsert;
    std::string OjearExcluir;
    std::string OjearDatos;
    std::string OjearCampo;
    TStringList OjearDescSql;
    std::string OjearDescCampo;
    int OjearDescAnchura = 0;
    TZvoDescState Desc;

    // Fired by the editing controls.
    std::function<void(TField &)> OnSeleccion;
    std::function<void(TField &)> OnSeleccionOk;
    std::function<void(TField &)> OnFicha;
    // The search the editing controls call: the text typed, and whether it was found.
    std::function<void(const std::string &aBuscar, bool &encontrado)> MetodoBusqueda;

    // The accessors the field classes' properties forward to.
    const std::string &GetOjearTabla() const { return OjearTabla; }
    // A new table: the description query is built again and the lookup table reads its dictionary.
    void SetOjearTabla(const std::string &value);
    // The table alone, for a field without a description (the float field).
    void SetOjearTablaValor(const std::string &value) { OjearTabla = value; }
    bool GetOjearAjuste() const { return OjearAjuste; }
    void SetOjearAjuste(bool value) { OjearAjuste = value; }
    bool GetOjearEditable() const { return OjearEditable; }
    void SetOjearEditable(bool value) { OjearEditable = value; }
    const std::string &GetOjearTitulo() const { return OjearTitulo; }
    void SetOjearTitulo(const std::string &value) { OjearTitulo = value; }
    std::string OjearSQLText() const { return OjearSQL.Text(); }
    void SetOjearSQLText(const std::string &text) { OjearSQL.SetText(text); }
    const std::string &GetOjearMultiSelDelim() const { return OjearMultiSelDelim; }
    void SetOjearMultiSelDelim(const std::string &value) { OjearMultiSelDelim = value; }
    const std::string &GetOjearMultiMultiSelDelim() const { return OjearMultiMultiSelDelim; }
    void SetOjearMultiMultiSelDelim(const std::string &value) { OjearMultiMultiSelDelim = value; }
    std::string OjearUpdateText() const { return OjearUpdate.Text(); }
    void SetOjearUpdateText(const std::string &text) { OjearUpdate.SetText(text); }
    std::string OjearInsertText() const { return OjearInsert.Text(); }
    void SetOjearInsertText(const std::string &text) { OjearInsert.SetText(text); }
    const std::string &GetOjearExcluir() const { return OjearExcluir; }
    void SetOjearExcluir(const std::string &value) { OjearExcluir = value; }
    const std::string &GetOjearDatos() const { return OjearDatos; }
    void SetOjearDatos(const std::string &value) { OjearDatos = value; }
    const std::string &GetOjearCampo() const { return OjearCampo; }
    void SetOjearCampo(const std::string &value) { OjearCampo = value; }
    std::string OjearDescSqlText() const { return OjearDescSql.Text(); }
    void SetOjearDescSqlText(const std::string &text) { OjearDescSql.SetText(text); }
    const std::string &GetOjearDescCampo() const { return OjearDescCampo; }
    void SetOjearDescCampo(const std::string &value);
    int GetOjearDescAnchura() const { return OjearDescAnchura; }
    void SetOjearDescAnchura(int value) { OjearDescAnchura = value; }

    // The description of a code: its query (built when needed) and the current value's text.
    void SetDescSqlValida(bool valid);
    TStringList &GetOjearDescSql();
    std::string GetDescripcion();

protected:
    // A new lookup select or description query makes the description be built again.
    void ConectarListasOjear();
    // The editing controls' events of another field.
    void CopiarEventosOjear(const TZvoLookupSettings &other);

private:
    TField &field_;
};
