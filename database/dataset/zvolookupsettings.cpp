/*
 * Keeps a field's description query in step with its lookup settings. A new select, table or
 * description column clears the query so ZvoGetOjearDescSql builds it again. The accessors pass
 * this field and its Desc state to the shared lookup functions.
 */
#include "database/dataset/zvolookupsettings.h"

#include "base/text/strutils.h"
#include "database/dataset/zvoibtable.h"
#include "platform/dataset/field.h"

void TZvoLookupSettings::ConectarListasOjear()
{
    OjearSQL.OnChange = [this]() {
        OjearDescSql.Clear();
        SetDescSqlValida(false);
    };
    // Non-blank text put into OjearDescSql marks the query built, so a query given by hand is
    // kept; blank text forces a rebuild only when OjearDescCampo is set.
    OjearDescSql.OnChange = [this]() { SetDescSqlValida(!Trim(OjearDescSql.Text()).empty()); };
}

void TZvoLookupSettings::SetOjearTabla(const std::string &value)
{
    if (value == OjearTabla)
        return;
    OjearTabla = value;
    OjearDescSql.Clear();
    SetDescSqlValida(false);
    if (auto *table = field_.findChild<TZvoIBTable *>(QString(), Qt::FindDirectChildrenOnly))
        table->ResetDicRead();
}

void TZvoLookupSettings::SetOjearDescCampo(const std::string &value)
{
    if (value == OjearDescCampo)
        return;
    OjearDescCampo = value;
    OjearDescSql.Clear();
    // Clearing the column marks the now-empty query built, while setting one forces a rebuild.
    SetDescSqlValida(value.empty());
}

void TZvoLookupSettings::SetDescSqlValida(bool valid) { ZvoSetDescSqlValida(field_, Desc, valid); }
TStringList &TZvoLookupSettings::GetOjearDescSql() { return ZvoGetOjearDescSql(field_, OjearDescSql, Desc); }
std::string TZvoLookupSettings::GetDescripcion() { return ZvoGetDescripcion(field_, OjearDescSql, Desc); }

void TZvoLookupSettings::CopiarEventosOjear(const TZvoLookupSettings &other)
{
    OnSeleccion = other.OnSeleccion;
    OnSeleccionOk = other.OnSeleccionOk;
    OnFicha = other.OnFicha;
    MetodoBusqueda = other.MetodoBusqueda;
}
