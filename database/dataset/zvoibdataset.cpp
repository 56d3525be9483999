/*
 * Implements TZvoIBDataSet by overriding the base dataset's open, close, scroll, refresh, insert
 * and post steps and calling the shared dictionary helpers with *this at each stage. The
 * dictionary is loaded in InternalOpen, fields are set up and protected in DoAfterOpen, a key is
 * generated before each insert, and a new record is initialised when created and again when
 * posted. Post can split one insert into the insert statement plus a modify statement for values
 * the insert does not write. CreateZvoField supplies the application's field classes to this
 * class, TZvoIBQuery and TZvoIBTable.
 */
#include "database/dataset/zvoibdataset.h"

#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvobcdfield.h"
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvodatefield.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvosmallintfield.h"
#include "database/dictionary/dicinterno.h"
#include "platform/firebird/ibtransaction.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"

#include <algorithm>

// Covers eight column types; any other type yields null, and each CreateField override then falls
// back to its base class's field.
std::unique_ptr<TField> CreateZvoField(const TFieldDef &def)
{
    switch (def.DataType) {
    case ftString: return std::make_unique<TZvoIBStringField>();
    case ftSmallint: return std::make_unique<TZvoSmallIntField>();
    case ftInteger: return std::make_unique<TZvoIntegerField>();
    case ftFloat: return std::make_unique<TZvoFloatField>();
    case ftBCD: return std::make_unique<TZvoBCDField>();
    case ftDate: return std::make_unique<TZvoDateField>();
    case ftDateTime: return std::make_unique<TZvoDateTimeField>();
    case ftMemo: return std::make_unique<TZvoIBMemoField>();
    default: return nullptr;
    }
}

TZvoIBDataSet::TZvoIBDataSet()
{
    EnsureParsedSQL();
    // These flags live in the state that AppState() hands to the shared helpers, which receive the
    // dataset as *this.
    state_.HasProtection = true;
    state_.HasInsertSQL = true;
}

TZvoIBDataSet::~TZvoIBDataSet()
{
    // Closing runs the dataset's own steps, which need this object whole.
    try {
        Close();
    } catch (...) {
    }
    // Rels are cleared only after Close, so the close steps can still use them.
    state_.Rels.Clear();
}

std::unique_ptr<TField> TZvoIBDataSet::CreateField(const TFieldDef &def)
{
    std::unique_ptr<TField> field = CreateZvoField(def);
    return field ? std::move(field) : TIBDataSet::CreateField(def);
}

// SQL texts, filter flag and events are copied from any TIBDataSet. The application options are
// copied only when qobject_cast finds a TZvoIBDataSet, since it returns null otherwise.
// SetCondicionCampo comes last, so an open dataset re-protects its fields with the copied
// settings.
void TZvoIBDataSet::Assign(const TIBDataSet &source)
{
    auto &src = const_cast<TIBDataSet &>(source);
    ForcedRefresh = src.ForcedRefresh;
    AssignEvents(src);
    SetDeleteSQL(src.DeleteSQL());
    SetInsertSQL(src.InsertSQL());
    SetRefreshSQL(src.RefreshSQL());
    SetSelectSQL(src.SelectSQL());
    SetModifySQL(src.ModifySQL());
    SetFiltered(src.Filtered());
    if (auto *z = qobject_cast<TZvoIBDataSet *>(&src)) {
        OnSiguiente = z->OnSiguiente, OnAnterior = z->OnAnterior, OnInicRegistro = z->OnInicRegistro;
        GranTabla = z->GranTabla, InsercionManual = z->InsercionManual;
        SetTableName(z->GetTableName());
        Titulo = z->Titulo, DelayCommit = z->DelayCommit, DelayPost = z->DelayPost;
        PostSoloAlCambiar = z->PostSoloAlCambiar, ClaveAuto = z->ClaveAuto, CampoInc = z->CampoInc;
        RecargaDic = z->RecargaDic, CommitOnPost = z->CommitOnPost, DataSetCabecera = z->DataSetCabecera;
        SetCondicionCampo(z->CondicionCampo());
    }
}

void TZvoIBDataSet::CommitRetaining()
{
    if (Transaction() && Transaction()->InTransaction())
        Transaction()->CommitRetaining();
}

void TZvoIBDataSet::SetActive(bool value)
{
    // Opening and closing never commit.
    bool previous = DelayCommit;
    // While the base opens or closes, the after-scroll and refresh steps see DelayCommit set and
    // skip CommitRetaining. The earlier value is restored on both the normal and the exception
    // path.
    DelayCommit = true;
    try {
        TIBDataSet::SetActive(value);
    } catch (...) {
        DelayCommit = previous;
        throw;
    }
    DelayCommit = previous;
}

void TZvoIBDataSet::InternalOpen()
{
    TIBDataSet::InternalOpen();
    // The dictionary loads on the first open, and again on each open when RecargaDic or the
    // dictionary's LeerSiempre is set. It loads after the base open has run.
    bool leerSiempre = DicInterno() && DicInterno()->LeerSiempre;
    if (!state_.DicRead || RecargaDic || leerSiempre) {
        state_.KeyCache.assign(1, '-');  // not searched yet
        CargaDicInterno(*this);
    }
    state_.DicRead = true;
}

void TZvoIBDataSet::InternalClose()
{
    // Clearing the protected list makes the next open's ProtegeCampos call start from nothing.
    state_.Protegidos.clear();
    TIBDataSet::InternalClose();
}

void TZvoIBDataSet::DoAfterOpen()
{
    // The fields exist only once the base has bound them.
    ConfiguraCampos(*this);
    OrdenaCampos(*this);
    ProtegeCampos(*this, true);
    TIBDataSet::DoAfterOpen();
    // Labels are checked only after the base after-open handlers have run.
    CompruebaEtiquetas(*this);
}

// Shared by DoAfterScroll and InternalRefresh. It commits unless DelayCommit is set, then runs
// ProtegeCampos with false, where the open path passes true.
void TZvoIBDataSet::AfterScrollStep()
{
    if (!DelayCommit)
        CommitRetaining();
    ProtegeCampos(*this, false);
}

void TZvoIBDataSet::DoAfterScroll()
{
    AfterScrollStep();
    TIBDataSet::DoAfterScroll();
}

void TZvoIBDataSet::InternalRefresh()
{
    TIBDataSet::InternalRefresh();
    AfterScrollStep();
}

void TZvoIBDataSet::DoAfterCancel()
{
    TIBDataSet::DoAfterCancel();
    // InsercionManual is cleared whenever a record edit ends by cancel or post, and when the
    // dataset closes.
    InsercionManual = false;
}

void TZvoIBDataSet::DoAfterClose()
{
    TIBDataSet::DoAfterClose();
    InsercionManual = false;
}

void TZvoIBDataSet::DoAfterPost()
{
    TIBDataSet::DoAfterPost();
    InsercionManual = false;
}

void TZvoIBDataSet::DoAfterDelete()
{
    // The commit runs before the base after-delete handlers, and likewise after an insert.
    if (!DelayCommit)
        CommitRetaining();
    TIBDataSet::DoAfterDelete();
}

void TZvoIBDataSet::DoAfterInsert()
{
    if (!DelayCommit)
        CommitRetaining();
    TIBDataSet::DoAfterInsert();
}

void TZvoIBDataSet::DoBeforeInsert()
{
    TIBDataSet::DoBeforeInsert();
    // The key is generated after the base before-insert handlers, before the new record exists.
    GeneraClave(*this);
}

void TZvoIBDataSet::DoOnNewRecord()
{
    TIBDataSet::DoOnNewRecord();
    // This call passes false; Post calls InicRegistro again with true before writing.
    InicRegistro(*this, false);
}

void TZvoIBDataSet::Insert()
{
    TIBDataSet::Insert();
    PostNewRecordAtOnce();
}

void TZvoIBDataSet::Append()
{
    TIBDataSet::Append();
    PostNewRecordAtOnce();
}

void TZvoIBDataSet::PostNewRecordAtOnce()
{
    // Example: with ClaveAuto set, PostSoloAlCambiar off and the state still dsInsert after
    // Insert, the record is posted at once. The state check skips the post if a handler already
    // ended the insert.
    if (!ClaveAuto || PostSoloAlCambiar || State() != dsInsert)
        return;
    try {
        Post();
    } catch (...) {
        // On failure the insert is cancelled so no half-made record stays, and the error is
        // rethrown.
        Cancel();
        throw;
    }
}

void TZvoIBDataSet::Post()
{
    // CampoCausante applies to this post only. It is cleared whether or not the dictionary field
    // exists.
    if (!CampoCausante.empty()) {
        TCampo *campo = GetCampoDic(*this, CampoCausante);
        if (campo && !campo->Refrescar)
            NeedsRefresh = false;
        CampoCausante.clear();
    }
    bool inserting = State() == dsInsert;
    std::vector<std::pair<TField *, TZvoVariant>> rest;
    if (inserting) {
        // deUpdateRecord makes linked editors write pending text into the fields before
        // initialisation and before values are collected.
        DataEvent(deUpdateRecord);
        if (OnInicRegistro)
            OnInicRegistro(*this);
        InicRegistro(*this, true);
        // This may throw before anything is written, when a table column would be lost.
        rest = ValuesTheInsertLeaves();
    }
    TIBDataSet::Post();
    if (!rest.empty()) {
        // The insert wrote the key; the rest of what was typed goes by the modify statement
        // (kept aside, since re-reading the new row brings those columns back empty).
        TIBDataSet::Edit();
        // ReadOnly is lifted for each assignment and then restored, so read-only fields can still
        // take their kept value.
        for (auto &entry : rest) {
            bool readOnly = entry.first->ReadOnly;
            entry.first->ReadOnly = false;
            entry.first->SetValue(entry.second);
            entry.first->ReadOnly = readOnly;
        }
        TIBDataSet::Post();
    }
    if (CommitOnPost)
        CommitRetaining();
    // After an insert into a dataset with CampoInc and no generator increment,
    // ReopenKeepingPosition re-reads the data.
    if (inserting && !CampoInc.empty() && !state_.IncGenerador)
        ReopenKeepingPosition(*this, true);
}

std::vector<std::pair<TField *, TZvoVariant>> TZvoIBDataSet::ValuesTheInsertLeaves()
{
    std::vector<std::pair<TField *, TZvoVariant>> rest;
    // With no insert text, nothing is collected and the base post runs alone.
    if (Trim(InsertSQL()).empty())
        return rest;
    // Collects a statement's parameter names in upper case, preparing the statement first if
    // needed. An empty statement gives an empty list.
    auto names = [](TIBSQL &statement) {
        std::vector<std::string> list;
        if (Trim(statement.SQL()).empty())
            return list;
        if (!statement.Prepared())
            statement.Prepare();
        for (int i = 0; i < statement.Params().Count(); ++i)
            list.push_back(UpperCase(statement.Params()[i].Name()));
        return list;
    };
    std::vector<std::string> inserted = names(QInsert()), modified = names(QModify());
    auto has = [](const std::vector<std::string> &list, const std::string &name) {
        return std::find(list.begin(), list.end(), UpperCase(name)) != list.end();
    };
    std::string table;
    GetDatasetTableName(this, table);
    for (int i = 0; i < FieldCount(); ++i) {
        TField &field = *Fields(i);
        // Calculated and lookup fields, nulls, and fields the insert already writes are skipped.
        // Comparison ignores case.
        if (field.FieldKind != fkData || field.IsNull() || has(inserted, field.FieldName()))
            continue;
        if (has(modified, field.FieldName())) {
            // Example: NOMBRE has a value, the insert's parameters are only ID, and the modify
            // statement has NOMBRE, so (NOMBRE, value) is kept.
            rest.emplace_back(&field, field.Value());
        } else if (!table.empty() && UpperCase(field.Origin).rfind(UpperCase(table) + ".", 0) == 0) {
            // A column of the table that neither statement writes would be lost.
            std::string message = "No se puede guardar ";
            message += field.FieldName();
            message += ": las instrucciones de inserción y modificación no lo incluyen.";
            throw EZvoError(message);
        }
    }
    return rest;
}

void TZvoIBDataSet::SetCondicionCampo(const std::string &text)
{
    condicionCampo_ = text;
    // When closed, the next open applies the condition through DoAfterOpen.
    if (Active()) {
        ProtegeCampos(*this, true);
        CompruebaEtiquetas(*this);
    }
}

std::string TZvoIBDataSet::GetFiltroPorDefecto(const std::string &field) { return FiltroPorDefectoDe(*this, field); }
