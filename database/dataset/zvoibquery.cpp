/*
 * Implements TZvoIBQuery, which prepares its statement and loads the dictionary before the base
 * query opens, then sets up and orders fields after opening. AfterOpenStep runs the base
 * after-open handlers, commits with retaining when CommitAlAbrir is set, and checks labels. A
 * table name set by hand is marked explicit, so a change of select text keeps it while it clears a
 * name found by the dictionary load.
 */
#include "database/dataset/zvoibquery.h"

#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dictionary/dicinterno.h"
#include "platform/firebird/ibtransaction.h"

TZvoIBQuery::TZvoIBQuery() { EnsureParsedSQL(); }

TZvoIBQuery::~TZvoIBQuery()
{
    try {
        Close();
    } catch (...) {
    }
    state_.Rels.Clear();
}

std::unique_ptr<TField> TZvoIBQuery::CreateField(const TFieldDef &def)
{
    std::unique_ptr<TField> field = CreateZvoField(def);
    return field ? std::move(field) : TIBQuery::CreateField(def);
}

void TZvoIBQuery::SetTableName(const std::string &name)
{
    // Setting the same name again does not mark it explicit.
    if (name == tableName_)
        return;
    tableName_ = name;
    tableNameExplicit_ = true;
}

void TZvoIBQuery::Assign(const TIBQuery &source)
{
    auto &src = const_cast<TIBQuery &>(source);
    SetSQL(src.SQL());
    SetFiltered(src.Filtered());
    OnFilterRecord = src.OnFilterRecord;
    if (auto *z = qobject_cast<TZvoIBQuery *>(&src)) {
        condicionCampo_ = z->condicionCampo_;
        // A name is copied only if the source's was set by hand, so this query's own flag stays
        // right.
        if (z->tableNameExplicit_)
            SetTableName(z->TableName());
        Titulo = z->Titulo;
        CommitAlAbrir = z->CommitAlAbrir;
    }
}

void TZvoIBQuery::SelectChanging()
{
    TIBQuery::SelectChanging();
    if (!tableNameExplicit_)
        tableName_.clear();
    // Marking the dictionary unread makes the next InternalOpen load it for the new text.
    state_.DicRead = false;
}

void TZvoIBQuery::InternalOpen()
{
    // Preparation comes first, so the dictionary load runs against a prepared statement before the
    // base open.
    if (!Prepared())
        Prepare();
    if (!state_.DicRead || (DicInterno() && DicInterno()->LeerSiempre)) {
        // The name the dictionary load finds is not one set by hand.
        bool wasExplicit = tableNameExplicit_;
        CargaDicInterno(*this);
        tableNameExplicit_ = wasExplicit;
    }
    state_.DicRead = true;
    TIBQuery::InternalOpen();
}

void TZvoIBQuery::DoAfterOpen()
{
    ConfiguraCampos(*this);
    OrdenaCampos(*this);
    AfterOpenStep();
}

void TZvoIBQuery::AfterOpenStep()
{
    TIBQuery::DoAfterOpen();
    if (CommitAlAbrir && Transaction() && Transaction()->InTransaction())
        Transaction()->CommitRetaining();
    CompruebaEtiquetas(*this);
}

void TZvoIBQuery::SetCondicionCampo(const std::string &text)
{
    condicionCampo_ = text;
    // Re-running the step also commits again when CommitAlAbrir is set.
    if (Active())
        AfterOpenStep();
}

std::string TZvoIBQuery::GetFiltroPorDefecto(const std::string &field) { return FiltroPorDefectoDe(*this, field); }
