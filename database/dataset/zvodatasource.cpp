/*
 * Keeps a user's filter for each field and the user's sort order, and pushes both into whatever
 * dataset the source is bound to. AddFiltro and BorrarFiltros edit the index-aligned lists Filtros
 * and FiltrosInternos. AplicarFiltros then joins one SQL piece per entry with AND and installs the
 * result according to the dataset's class, and afterwards turns plain equality filters into
 * defaults for new records. AddOrden and AplicarOrden do the same for Orden. Two sources joined by
 * SetEnlazado mirror each other's filter edits, and DataEvent adds the dictionary's default
 * filters the first time a dataset is browsed.
 */
#include "database/dataset/zvodatasource.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/text/variables.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibquery.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvoibtable.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/filter/filtertosql.h"
#include "database/sql/zvoparsererror.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibtransaction.h"

namespace {

// A boolean kept in a string list's object slot: pointer value 1 for true, null for false. IsFlag
// accepts only exactly 1.
TObject *Flag(bool value) { return value ? reinterpret_cast<TObject *>(1) : nullptr; }
bool IsFlag(const TObject *object) { return object == reinterpret_cast<TObject *>(1); }

// Text before the first '=', or the whole entry when there is none; for "EMPRESA==@EMPRESA" this
// gives "EMPRESA".
std::string NamePart(const std::string &entry)
{
    size_t eq = entry.find('=');
    return eq == std::string::npos ? entry : entry.substr(0, eq);
}

// Text after the first '=' only, so a filter that itself starts with '=' survives;
// "EMPRESA==@EMPRESA" gives "=@EMPRESA".
std::string ValuePart(const std::string &entry)
{
    size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

// Compares only the name part, ignoring case, and returns the first match or -1.
int IndexOfNameNoCase(const TStringList &list, const std::string &name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (UpperCase(NamePart(list[i])) == UpperCase(name))
            return i;
    return -1;
}

// Compares whole entries, for lists such as Orden that hold bare field names.
int IndexOfNoCase(const TStringList &list, const std::string &name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (UpperCase(list[i]) == UpperCase(name))
            return i;
    return -1;
}

// Re-raises a statement parser error as EZvoError with a fixed prefix, so callers only catch one
// error type.
[[noreturn]] void RaiseParser(const EZvoParser &e)
{
    throw EZvoError(std::string("Error al analizar la instrucción. Por favor, notifique Zovra.\r\n") + e.what());
}

}  // namespace

// Firebird's SQLCODE -803 is a duplicate key; other layers are recognised by their message text
// instead.
bool IsKeyViolation(const std::exception &error)
{
    if (auto *ib = dynamic_cast<const EIBError *>(&error))
        if (ib->SQLCode() == -803)
            return true;
    std::string message = error.what();
    return message == "Key violation." ||
           message.find("violation of PRIMARY or UNIQUE KEY constraint") != std::string::npos;
}

TZvoDataSource::TZvoDataSource() = default;

// Unlinking first means the partner is not left pointing at a destroyed source.
TZvoDataSource::~TZvoDataSource() { SetEnlazado(nullptr); }

std::string TZvoDataSource::GetFiltro(const std::string &field) const
{
    int i = IndexOfNameNoCase(Filtros, field);
    return i < 0 ? std::string() : ValuePart(Filtros[i]);
}

// Only qualifies names when the select reads more than one table. The field's 1-based FieldNo
// picks the dictionary's selected field, and its alias is preferred over its table name. For
// example, field NOMBRE with FieldNo 3 reads entry 2; with alias C it becomes "C.NOMBRE". With no
// field, an index out of range or no column name, the name is returned unchanged.
std::string TZvoDataSource::NombreCampoInterno(const std::string &field) const
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(DataSet());
    if (!ib || !ib->DicInterno() || ib->DicInterno()->SelectedTableCount() <= 1)
        return field;
    TField *f = ib->FindField(field);
    if (!f)
        return field;
    int index = f->FieldNo() - 1;
    if (index < 0 || index >= ib->DicInterno()->SelectedFieldCount())
        return field;
    TZovraFieldDesc *desc = ib->DicInterno()->GetSelectedField(index);
    if (desc->ColumnName.empty())
        return field;
    if (!desc->TableAlias.empty())
        return desc->TableAlias + "." + desc->ColumnName;
    if (!desc->TableName.empty())
        return desc->TableName + "." + desc->ColumnName;
    return desc->ColumnName;
}

void TZvoDataSource::AddFiltro(const std::string &nombreCampo, const std::string &filtro, bool ignoreCase,
                               bool mirrored)
{
    // The partner gets the edit with mirrored set, so it only updates its lists and neither
    // applies them nor sends the edit back.
    if (enlazado_ && !mirrored)
        enlazado_->AddFiltro(nombreCampo, filtro, ignoreCase, true);
    std::string v = ReplaceVariables(filtro);
    // A company filter whose variable is empty reduces to "=" and is dropped outright, without
    // deleting an existing entry either.
    if (filtro == "=@EMPRESA" && v == "=")
        return;
    std::string q = NombreCampoInterno(nombreCampo);
    if (UpperCase(q) != UpperCase(nombreCampo))
        Trace(tlInfo, "TZvoDataSource.AddFiltro: NombreCampo " + nombreCampo + " se trata internamente como " + q);
    // Both lists are changed at the same index to stay aligned. An empty value after substitution
    // removes an existing entry, while a new entry is only added when its value is not empty. The
    // stored text keeps its variables unsubstituted.
    int i = IndexOfNameNoCase(Filtros, nombreCampo);
    if (i >= 0) {
        if (v.empty()) {
            Filtros.Delete(i);
            FiltrosInternos.Delete(i);
        } else {
            Filtros.Put(i, nombreCampo + "=" + filtro);
            Filtros.PutObject(i, Flag(ignoreCase));
            FiltrosInternos.Put(i, q + "=" + filtro);
        }
    } else if (!v.empty()) {
        Filtros.AddObject(nombreCampo + "=" + filtro, Flag(ignoreCase));
        FiltrosInternos.Add(q + "=" + filtro);
    }
    if (mirrored)
        return;
    // Any failure clears every filter, including the partner's, before the generic error is
    // raised. A single bad filter therefore also drops the user's other filters.
    try {
        AplicarFiltros();
    } catch (const std::exception &) {
        BorrarFiltros(false);
        throw EZvoError("Filtro incorrecto.");
    }
}

void TZvoDataSource::BorrarFiltros(bool mirrored)
{
    if (enlazado_ && !mirrored)
        enlazado_->BorrarFiltros(true);
    Filtros.Clear();
    FiltrosInternos.Clear();
    if (!mirrored)
        AplicarFiltros();
}

// Replaces both lists with copies, keeping the ignore-case flags. They are applied only when this
// source has a dataset different from the source's, so a shared dataset does not get the same
// condition twice.
void TZvoDataSource::CopiarFiltros(TZvoDataSource &from)
{
    Filtros.Clear();
    FiltrosInternos.Clear();
    for (int i = 0; i < from.Filtros.Count(); ++i)
        Filtros.AddObject(from.Filtros[i], from.Filtros.Objects(i));
    for (int i = 0; i < from.FiltrosInternos.Count(); ++i)
        FiltrosInternos.Add(from.FiltrosInternos[i]);
    if (DataSet() && from.DataSet() != DataSet())
        AplicarFiltros();
}

// The link is kept symmetric. When A links to B, A copies B's filters and calls B, which sees A
// already pointing at it and stops there. Clearing enlazado_ before calling the old partner ends
// the mutual unlink after one round trip.
void TZvoDataSource::SetEnlazado(TZvoDataSource *other)
{
    if (other == enlazado_)
        return;
    if (enlazado_) {
        TZvoDataSource *old = enlazado_;
        enlazado_ = nullptr;
        old->SetEnlazado(nullptr);
    }
    if (!other)
        return;
    enlazado_ = other;
    if (other->enlazado_ != this) {
        CopiarFiltros(*other);
        other->SetEnlazado(this);
    }
}

void TZvoDataSource::AvisarEnlaces() { TDataSource::DataEvent(deDataSetChange, 0); }

void TZvoDataSource::BorrarValoresPorDefecto()
{
    TDataSet *ds = DataSet();
    for (int i = 0; ds && i < ds->FieldCount(); ++i)
        if (auto *f = qobject_cast<TZvoIBStringField *>(ds->Fields(i)))
            f->ValorPorDefecto.clear();
}

// A string field's filter becomes its default only when the filter is a plain value. After
// variable substitution (upper-cased for Codigo fields), any '.', '<', '>', '&', '|', a '=' after
// the first character, or exactly '' empties it; a leading '=' is removed. For example "=@EMPRESA"
// with the variable set to 01 gives "01", while "<100" gives no default. The last key field never
// gets one.
void TZvoDataSource::FiltrosAValoresPorDefecto()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    auto *ib = qobject_cast<TIBCustomDataSet *>(ds);
    for (int i = 0; i < ds->FieldCount(); ++i) {
        auto *f = qobject_cast<TZvoIBStringField *>(ds->Fields(i));
        if (!f)
            continue;
        int at = IndexOfNameNoCase(Filtros, f->FieldName());
        if (at < 0)
            continue;
        if (ib && ib->KeyFields.Count() > 0 && ib->KeyFields[ib->KeyFields.Count() - 1] == f->FieldName())
            continue;
        std::string v = ReplaceVariables(ValuePart(Filtros[at]));
        if (f->Codigo)
            v = UpperCase(v);
        size_t eq = v.find('=');
        if (v.find_first_of(".<>&|") != std::string::npos || (eq != std::string::npos && eq > 0) || v == "''")
            v.clear();
        if (!v.empty() && v[0] == '=')
            v.erase(0, 1);
        f->ValorPorDefecto = v;
    }
}

void TZvoDataSource::AplicarFiltros()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    std::string condition;
    // Each entry becomes one parenthesised piece: two filters give "(p1) AND (p2)".
    for (int i = 0; i < Filtros.Count(); ++i) {
        std::string piece = FilterToSQL(ds, NamePart(Filtros[i]), NamePart(FiltrosInternos[i]),
                                        ValuePart(FiltrosInternos[i]), IsFlag(Filtros.Objects(i)));
        condition += (condition.empty() ? "" : " AND ") + ("(" + piece + ")");
    }
    // Defaults are cleared up front and rebuilt at the end, so they follow the filters in force;
    // an exception in between leaves them cleared.
    BorrarValoresPorDefecto();
    if (auto *table = qobject_cast<TZvoIBTable *>(ds)) {
        bool active = table->Active();
        // The table is closed while its filter changes and reopened only if it was open, also
        // before a failure is rethrown.
        table->Close();
        try {
            table->SetFiltered(false);
            table->SetFilter(condition);
            if (!condition.empty())
                table->SetFiltered(true);
        } catch (...) {
            if (active)
                table->Open();
            throw;
        }
        if (active)
            table->Open();
    } else if (auto *ib = qobject_cast<TIBCustomDataSet *>(ds)) {
        // The condition goes into WHERE item 0, named "USR". Controls are re-enabled on every
        // path, and a false return means the item was refused.
        ib->DisableControls();
        try {
            if (!ib->SetSQLItem(0, "USR", condition, false))
                throw EZvoError("Filtro incorrecto.");
        } catch (const EZvoParser &e) {
            ib->EnableControls();
            RaiseParser(e);
        } catch (...) {
            ib->EnableControls();
            throw;
        }
        ib->EnableControls();
        ib->Open();
        AvisarEnlaces();
    } else if (!condition.empty()) {
        if (auto *mem = qobject_cast<TZvoMemoryTable *>(ds))
            mem->SetFiltros(Filtros);
        // Already filtered, the dataset would not look at its rows again by itself.
        if (ds->Filtered() && ds->Active() && ds->State() == dsBrowse)
            ds->First();
        ds->SetFiltered(true);
    }
    // An empty condition switches filtering off for every kind of dataset.
    if (condition.empty())
        ds->SetFiltered(false);
    FiltrosAValoresPorDefecto();
}

void TZvoDataSource::AddOrden(const std::string &field, bool ascending)
{
    // Ordering is refused when the dataset has an increment field with no generator and a
    // non-blank insert statement.
    if (auto *z = qobject_cast<TZvoIBDataSet *>(DataSet()))
        if (!z->CampoInc.empty() && !z->IncGenerador() && !Trim(z->InsertSQL()).empty())
            throw EZvoError("Esta rejilla tiene una ordenación fija, no se puede cambiar.");
    // Adding a field already in the list removes it whatever the direction, so a second call
    // toggles that field off.
    int i = IndexOfNoCase(Orden, field);
    if (i >= 0)
        Orden.Delete(i);
    else
        Orden.AddObject(field, Flag(ascending));
    try {
        AplicarOrden();
    } catch (const std::exception &e) {
        // The attempted order is captured before BorrarOrden empties the list, so the message can
        // name it.
        std::string comma = Orden.CommaText();
        BorrarOrden();
        throw EZvoError("No se puede establecer la ordenación (" + comma + "): " + e.what());
    }
}

void TZvoDataSource::BorrarOrden()
{
    Orden.Clear();
    AplicarOrden();
}

void TZvoDataSource::AplicarOrden()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    if (auto *table = qobject_cast<TZvoIBTable *>(ds)) {
        // With no order the table falls back to the index remembered in IndiceTabla. Otherwise the
        // current index name is saved first, and the field list is built after ExcluirCampos. A
        // table ignores the direction flags.
        if (Orden.Count() == 0) {
            table->OrdenUsuario() = false;
            table->SetIndexFieldNames("");
            if (!IndiceTabla.empty())
                table->SetIndexName(IndiceTabla);
        } else {
            table->OrdenUsuario() = true;
            if (!table->IndexName().empty())
                IndiceTabla = table->IndexName();
            std::string list;
            for (int i = 0; i < Orden.Count(); ++i)
                list += (i ? ";" : "") + Orden[i];
            table->SetIndexFieldNames(table->ExcluirCampos.empty() ? list : table->ExcluirCampos + ";" + list);
        }
        if (table->Active())
            table->Refresh();
    } else if (auto *ib = qobject_cast<TIBCustomDataSet *>(ds)) {
        std::string text;
        // For example, FECHA ascending and NUM descending give "FECHA,NUM DESC", each name
        // qualified by NombreCampoInterno, and the text goes into ORDER BY item 1.
        for (int i = 0; i < Orden.Count(); ++i)
            text += (i ? "," : "") + NombreCampoInterno(Orden[i]) + (IsFlag(Orden.Objects(i)) ? "" : " DESC");
        if (auto *z = qobject_cast<TZvoIBDataSet *>(ib))
            z->OrdenUsuario() = !text.empty();
        ib->DisableControls();
        try {
            if (!ib->SetSQLItem(1, "USR", text, true))
                throw EZvoError("Ordenación incorrecta.");
            ib->Open();
        } catch (const EZvoParser &e) {
            ib->EnableControls();
            RaiseParser(e);
        } catch (...) {
            ib->EnableControls();
            throw;
        }
        ib->EnableControls();
    } else if (auto *mem = qobject_cast<TZvoMemoryTable *>(ds)) {
        std::string names;
        std::vector<bool> ascending;
        for (int i = 0; i < Orden.Count(); ++i) {
            names += (i ? ";" : "") + Orden[i];
            ascending.push_back(IsFlag(Orden.Objects(i)));
        }
        mem->SortOnFields(names, true, ascending);
    }
}

void TZvoDataSource::DataEvent(TDataEvent event, intptr_t info)
{
    TDataSet *ds = DataSet();
    // Acts once per dataset, on its first change to browse. A linked source takes its partner's
    // filters; otherwise each field's dictionary default filter is added. Each AddFiltro applies
    // the filters again, so the dataset is reopened once per such field.
    if (event == deUpdateState && ds && ds->State() == dsBrowse && ds != DataSetVisto) {
        DataSetVisto = ds;
        if (enlazado_) {
            CopiarFiltros(*enlazado_);
        } else {
            for (int i = 0; i < ds->FieldCount(); ++i) {
                std::string name = ds->Fields(i)->FieldName();
                std::string filtro;
                if (auto *q = qobject_cast<TZvoIBQuery *>(ds))
                    filtro = q->GetFiltroPorDefecto(name);
                else if (auto *z = qobject_cast<TZvoIBDataSet *>(ds))
                    filtro = z->GetFiltroPorDefecto(name);
                if (!filtro.empty())
                    AddFiltro(name, filtro, false, false);
            }
        }
    }
    // The base handling runs after the filters are in place, so controls see the filtered data.
    TDataSource::DataEvent(event, info);
}

// Posts only in edit or insert, and not when focus stays on the same field. Moving to another
// field of the same dataset does not post when DelayPost is set on the field or the dataset.
// Leaving an empty field during an insert posts only with ForzarPostAlInsertar. Moving to another
// dataset, or to no field, otherwise posts.
void TZvoDataSource::PostAlSalirCampo(TField *left, TField *entered)
{
    if (!left || !left->DataSet())
        return;
    TDataSet &ds = *left->DataSet();
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        return;
    bool same = entered && entered->DataSet() == &ds;
    if (same && entered->FieldName() == left->FieldName())
        return;
    bool delay = BoolProp(*left, "DelayPost");
    if (!delay)
        if (auto *z = qobject_cast<TZvoIBDataSet *>(&ds))
            delay = z->DelayPost;
    if (same && delay)
        return;
    if (ds.State() == dsInsert && left->IsNull() && !BoolProp(*left, "ForzarPostAlInsertar"))
        return;
    try {
        ds.Post();
        // CommitRetaining commits the post but keeps the transaction open, so the dataset stays
        // usable.
        if (auto *ib = qobject_cast<TIBCustomDataSet *>(&ds))
            if (ib->Transaction() && ib->Transaction()->InTransaction())
                ib->Transaction()->CommitRetaining();
    } catch (const std::exception &e) {
        if (IsKeyViolation(e))
            throw EZvoError("Clave no válida\rProbablemente " + left->FieldName() + ": " + left->Text() + " ya exista");
        throw;
    }
}
