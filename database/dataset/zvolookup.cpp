/*
 * Lookup support shared by the application's string, memo and integer fields. It builds a
 * description query for each table and runs it for the field's current value. It also prepares the
 * F6 lookup dataset in one of three modes. Callers pass the field's own TStringList and
 * TZvoDescState, so each field keeps its own cache. ZvoGetDescripcion goes through
 * ZvoGetOjearDescSql, which drops the prepared statement whenever it rebuilds the text.
 * PrepararOjear keeps its datasets and data source as Qt children of the field, and the options
 * table writes edits back through ActualizaOjearSQL.
 */
#include "database/dataset/zvolookup.h"

#include "base/core/trace.h"
#include "base/core/formatsettings.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/text/variables.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/valuelist.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibquery.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvoibtable.h"
#include "database/dataset/zvointegerfield.h"
#include "database/dataset/zvomemorytable.h"
#include "database/metadata/lookupstatements.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QVariant>

#include <algorithm>

namespace {

// Reuses the field's direct child of type T when there is one, or else creates one parented to the
// field, so each field keeps one object of each kind across lookups and Qt deletes it with the
// field.
template <class T>
T *OwnedChild(TField &field)
{
    T *child = field.findChild<T *>(QString(), Qt::FindDirectChildrenOnly);
    if (!child) {
        child = new T();
        child->setParent(&field);
    }
    return child;
}

std::string TableNameOf(TDataSet *ds)
{
    if (auto *q = qobject_cast<TZvoIBQuery *>(ds))
        return q->TableName();
    if (auto *d = qobject_cast<TZvoIBDataSet *>(ds))
        return d->GetTableName();
    return {};
}

std::string Replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Null for any other field class: PrepararOjear then reports no lookup, and the description query
// is built with an empty select.
TStringList *OjearSQLOf(TField &field)
{
    if (auto *f = qobject_cast<TZvoIBStringField *>(&field))
        return &f->OjearSQL;
    if (auto *f = qobject_cast<TZvoIBMemoField *>(&field))
        return &f->OjearSQL;
    if (auto *f = qobject_cast<TZvoIntegerField *>(&field))
        return &f->OjearSQL;
    return nullptr;
}

}  // namespace

// Null when the dataset is neither an IB dataset nor a memory table with its own transaction;
// descriptions then stay empty and nothing is built.
std::shared_ptr<TIBTransaction> FieldTransaction(TField &field)
{
    if (auto *ib = qobject_cast<TIBCustomDataSet *>(field.DataSet()))
        return ib->Transaction();
    if (auto *mem = qobject_cast<TZvoMemoryTable *>(field.DataSet())) {
        if (mem->IBTransaction())
            return mem->IBTransaction();
        if (QObject *owner = field.parent())
            if (QObject *t = owner->findChild<QObject *>("FIBT", Qt::FindDirectChildrenOnly))
                (void)t;  // transactions are not components here; a memory table names its own
    }
    return nullptr;
}

void ZvoSetDescSqlValida(TField &field, TZvoDescState &state, bool valid)
{
    if (valid)
        state.built = true;
    else if (!StrProp(field, "OjearDescCampo").empty())
        state.built = false;
}

TStringList &ZvoGetOjearDescSql(TField &field, TStringList &descSql, TZvoDescState &state)
{
    std::string table = TableNameOf(field.DataSet());
    // Rebuilds when nothing is built yet or the dataset now reports another table; the prepared
    // statement holds the old text, so it is dropped.
    if (!state.built || state.builtFor != table) {
        descSql.Clear();
        state.statement.reset();
        // Without a transaction, built stays false and the next call tries again, though builtFor
        // is updated.
        if (auto transaction = FieldTransaction(field)) {
            try {
                TStringList *ojearSQL = OjearSQLOf(field);
                std::string sql = BuildLookupDescSQL(transaction, table, field.FieldName(), StrProp(field, "OjearTabla"),
                                                     ojearSQL ? ojearSQL->Text() : std::string(),
                                                     StrProp(field, "OjearDescCampo"));
                // OnChange is cleared while the text is set, so the handler from
                // TZvoLookupSettings::ConectarListasOjear does not fire and change the built flag.
                auto keep = descSql.OnChange;
                descSql.OnChange = nullptr;
                descSql.SetText(sql);
                descSql.OnChange = keep;
            } catch (const std::exception &e) {
                Trace(tlTrace, std::string("GetOjearDescSql: ") + e.what());
            }
            // Marked built even after a failed build (traced, left empty), so the build is not
            // retried on every call until the table changes or the flag is reset.
            state.built = true;
        }
        state.builtFor = table;
    }
    return descSql;
}

// Caches by display text: the same text as last time returns the stored description without
// touching the database.
std::string ZvoGetDescripcion(TField &field, TStringList &descSql, TZvoDescState &state)
{
    std::string value = field.Text();
    if (state.valueDescribed && value == state.lastValue)
        return state.descripcion;
    state.valueDescribed = true;
    state.lastValue = value;
    state.descripcion.clear();
    std::string sql = Trim(ZvoGetOjearDescSql(field, descSql, state).Text());
    auto transaction = FieldTransaction(field);
    if (sql.empty() || !transaction)
        return state.descripcion;
    // A transaction started here is committed on both the normal and the exception path; one
    // already running is left alone.
    bool started = false;
    if (!transaction->InTransaction()) {
        transaction->StartTransaction();
        started = true;
    }
    try {
        if (!state.statement) {
            state.statement = std::make_shared<TIBSQL>(transaction);
            state.statement->SetSQL(sql);
            state.statement->Prepare();
        }
        TIBSQL &q = *state.statement;
        bool complete = true;
        // A parameter named like the field (case-insensitive) gets the typed text, and any other
        // gets the value of the dataset's field of that name. One with neither leaves the query
        // unrun and the description empty.
        for (int i = 0; i < q.Params().Count(); ++i) {
            TIBXSQLVAR &param = q.Params()[i];
            if (UpperCase(param.Name()) == UpperCase(field.FieldName()))
                param.SetAsString(value);
            else if (TField *other = field.DataSet() ? field.DataSet()->FindField(param.Name()) : nullptr)
                param.SetAsVariant(other->Value());
            else
                complete = false;
        }
        if (complete) {
            q.ExecQuery();
            if (!q.Eof())
                state.descripcion = q.Fields(0).AsString();
            q.Close();
        }
    } catch (...) {
        if (started)
            transaction->Commit();
        throw;
    }
    if (started)
        transaction->Commit();
    return state.descripcion;
}

void ActualizaOjearSQL(TField &field, TDataSet &changed)
{
    auto *options = field.findChild<TZvoMemoryTable *>(QString(), Qt::FindDirectChildrenOnly);
    TStringList *ojearSQL = OjearSQLOf(field);
    // Ignores every dataset but the field's options table, and fields with a lookup table or no
    // option lines.
    if (&changed != options || !ojearSQL || !StrProp(field, "OjearTabla").empty() || ojearSQL->Count() == 0)
        return;
    int recNo = options->RecNo();
    options->DisableControls();
    std::string text;
    // One line per row, "code=description", or the code alone when the description is empty: rows
    // (A, Alfa) and (B, "") give "A=Alfa" and "B". Setting the text fires OjearSQL's OnChange,
    // which clears the description query.
    for (options->First(); !options->Eof(); options->Next()) {
        std::string code = options->FieldByName("CODIGO").AsString();
        std::string desc = options->FieldByName("DESCRIPCION").AsString();
        text += (text.empty() ? "" : "\n") + (desc.empty() ? code : code + "=" + desc);
    }
    ojearSQL->SetText(text);
    try {
        // The old record number is restored only if it still exists, and a failure there is
        // ignored.
        if (recNo > 0 && recNo <= options->RecordCount())
            options->SetRecNo(recNo);
    } catch (const std::exception &) {
    }
    options->EnableControls();
}

bool PrepararOjear(TField &field, TDataSet *&dataSet, TZvoDataSource *&dataSource,
                   const std::function<void(TIBXSQLVAR &)> &paramProc, bool filtrar)
{
    dataSet = nullptr;
    dataSource = nullptr;
    TDataSet *own = field.DataSet();
    // Only the four application dataset classes are handled; a field with neither a table nor
    // select lines reports no lookup.
    bool known = qobject_cast<TZvoIBQuery *>(own) || qobject_cast<TZvoIBDataSet *>(own) ||
                 qobject_cast<TZvoIBTable *>(own) || qobject_cast<TZvoMemoryTable *>(own);
    TStringList *ojearSQL = OjearSQLOf(field);
    std::string ojearTabla = StrProp(field, "OjearTabla");
    if (!known || !ojearSQL || (ojearTabla.empty() && ojearSQL->Count() == 0))
        return false;
    // With a lookup table and outside filtering, an empty dataset that is not editing or inserting
    // gets a new record before the lookup opens.
    if (!ojearTabla.empty() && !filtrar && own->State() != dsEdit && own->State() != dsInsert && own->IsEmpty())
        own->Insert();
    bool integer = qobject_cast<TZvoIntegerField *>(&field) != nullptr;
    // Integer fields use the select when it has lines, otherwise the table. For other fields, no
    // table and no filtering gives the options list, select lines and no filtering give the query,
    // and filtering always gives the table. For example, a string field with OjearSQL "S=Sí" and
    // no OjearTabla opens as options.
    enum { options, query, table } mode;
    if (integer)
        mode = ojearSQL->Count() > 0 ? query : table;
    else if (ojearTabla.empty() && !filtrar)
        mode = options;
    else if (ojearSQL->Count() > 0 && !filtrar)
        mode = query;
    else
        mode = table;

    auto transaction = FieldTransaction(field);
    if (mode == options) {
        auto *t = OwnedChild<TZvoMemoryTable>(field);
        // The write-back handlers are detached during the refill, so the appends below do not
        // rewrite OjearSQL from a half-filled table; they are attached again afterwards.
        t->AfterPost = nullptr;
        t->AfterDelete = nullptr;
        t->Close();
        t->FieldDefs() = {{"CODIGO", ftString, 1024}, {"DESCRIPCION", ftString, 1024}};
        t->Open();
        t->FieldByName("CODIGO").SetDisplayLabel("Código");
        t->FieldByName("DESCRIPCION").SetDisplayLabel("Descripción");
        size_t wCode = 0, wDesc = 0;
        bool cut = qobject_cast<TZvoIBStringField *>(&field) != nullptr;
        for (int i = 0; i < ojearSQL->Count(); ++i) {
            std::string code = GetNamePart((*ojearSQL)[i], TZvoCharSet{'"'});
            std::string desc = (*ojearSQL)[i].find('=') == std::string::npos
                                   ? std::string()
                                   : GetValuePart((*ojearSQL)[i], TZvoCharSet{'"'});
            if (cut) {
                code = code.substr(0, 1024);
                desc = desc.substr(0, 1024);
            }
            t->Append();
            t->FieldByName("CODIGO").SetAsString(code);
            t->FieldByName("DESCRIPCION").SetAsString(desc);
            t->Post();
            wCode = std::max(wCode, code.size());
            wDesc = std::max(wDesc, desc.size());
        }
        t->First();
        TField *f = &field;
        t->AfterPost = [f](TDataSet &d) { ActualizaOjearSQL(*f, d); };
        t->AfterDelete = [f](TDataSet &d) { ActualizaOjearSQL(*f, d); };
        t->FieldByName("CODIGO").SetDisplayWidth(static_cast<int>(wCode));
        t->FieldByName("DESCRIPCION").SetDisplayWidth(static_cast<int>(wDesc));
        dataSet = t;
    } else if (mode == query) {
        auto *q = OwnedChild<TZvoIBQuery>(field);
        q->SetTransaction(transaction);
        q->Close();
        q->SetSQL(ojearSQL->Text());
        // Parameters are matched in this order: a same-named field of the field's own dataset,
        // NOMBRE_CAMPO (the field's name), SIMULACION (that variable as an integer, 1 when it does
        // not parse), and only then the caller's paramProc.
        auto fill = [&](TZvoIBQuery &query) {
            TIBXSQLDA &params = query.Params();
            for (int i = 0; i < params.Count(); ++i) {
                TIBXSQLVAR &param = params[i];
                std::string name = UpperCase(param.Name());
                if (TField *source = own->FindField(param.Name()))
                    param.SetAsVariant(source->Value());
                else if (name == "NOMBRE_CAMPO")
                    param.SetAsString(field.FieldName());
                else if (name == "SIMULACION") {
                    int32_t sim = 1;
                    if (!TryStrToInt(GetVariable("SIMULACION"), sim))
                        sim = 1;
                    param.SetAsVariant(TZvoVariant(sim));
                } else if (paramProc) {
                    paramProc(param);
                    // The caller gave values the field could not: a dynamic mark read by the lookup form.
                    field.setProperty("ParamsDelLlamador", QVariant(true));
                }
            }
        };
        fill(*q);
        q->Open();
        // The first row's text, or "" when there are no rows, goes to DIVIDE_CADENA_LARGA, and its
        // S_SUBCADENA column is shown as the options.
        if (TField *opciones = q->FindField("OPCIONES_F6")) {
            std::string value = q->IsEmpty() ? std::string() : opciones->AsString();
            q->Close();
            // The options go to the procedure as a parameter: any text, no SQL.
            q->SetSQL("SELECT S_SUBCADENA AS \"Opciones\" FROM DIVIDE_CADENA_LARGA(:CADENA)");
            q->ParamByName("CADENA").SetAsString(value);
        }
        q->Titulo = StrProp(field, "OjearTitulo");
        // '$' becomes '_' only in the object name, so table "A$B" gives a query named "A_B".
        q->setObjectName(QString::fromStdString(Replaced(ojearTabla, '$', '_')));
        q->SetTableName(ojearTabla);
        if (!q->Active())
            q->Open();
        dataSet = q;
    } else {
        auto *t = OwnedChild<TZvoIBTable>(field);
        try {
            t->SetTransaction(transaction);
            t->Close();
            t->SetFiltered(false);
            t->SetTableName(ojearTabla);
            std::string excluir = StrProp(field, "OjearExcluir");
            std::string datos = StrProp(field, "OjearDatos");
            t->ExcluirCampos = excluir.empty() && filtrar ? datos : excluir;
            std::vector<std::string> values;
            std::vector<std::string> names = SplitValueList(datos);
            // Each pinned value comes from the own dataset's field named at the same position in
            // OjearDatos, and a missing name or field gives "". Example: OjearExcluir
            // "EMPRESA;EJERCICIO" with OjearDatos "EMP;EJE" pins both columns to the current EMP
            // and EJE values.
            for (int i = 0; i < t->GetNroExcluir(); ++i) {
                TField *source = i < static_cast<int>(names.size()) ? own->FindField(names[static_cast<size_t>(i)]) : nullptr;
                values.push_back(source ? source->AsString() : std::string());
            }
            t->ExcluirValores = JoinValueList(values);
            if (!filtrar) {
                t->Titulo.clear();
                t->setObjectName(QString::fromStdString(Replaced(ojearTabla, '$', '_')));
                t->Open();
            }
        } catch (const std::exception &e) {
            Trace(tlTrace, std::string("PrepararOjear: ") + e.what());
            return false;
        }
        dataSet = t;
    }
    dataSource = OwnedChild<TZvoDataSource>(field);
    dataSource->SetDataSet(dataSet);
    try {
        // If the saved filters cannot be applied, they are cleared and any error from that is
        // ignored; the lookup still reports ready.
        dataSource->AplicarFiltros();
    } catch (const std::exception &) {
        try {
            dataSource->BorrarFiltros(false);
        } catch (const std::exception &) {
        }
    }
    return true;
}
