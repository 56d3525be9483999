/*
 * Implements TZvoIBTable, a table dataset that pins columns listed in ExcluirCampos to the
 * matching values in ExcluirValores. When the base generates the select text, InternalOpen adds a
 * condition on those columns and writes an insert statement that names only the key and pinned
 * columns. Post then sends the other typed values through the modify statement. DoAfterOpen hides
 * the pinned fields and makes them read-only. DescFieldNames marks index fields for descending
 * order in OrderBy. Commit, protection and dictionary steps follow the same pattern as
 * TZvoIBDataSet.
 */
#include "database/dataset/zvoibtable.h"

#include "base/core/formatsettings.h"
#include "base/text/strutils.h"
#include "database/dataset/valuelist.h"
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dictionary/dicinterno.h"
#include "platform/firebird/ibtransaction.h"

#include <algorithm>

namespace {

// Splits on ';' without trimming and keeps empty pieces. Example: "A;;B" gives "A", "", "B", and
// "" gives one empty word.
std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t semi = text.find(';', start);
        words.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return words;
}

std::string QuoteIdent(const std::string &name)
{
    // Doubles embedded double quotes. Example: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string QuoteLiteral(const std::string &value)
{
    // Doubles embedded single quotes. Example: O'Neil becomes 'O''Neil'.
    std::string quoted = "'";
    for (char c : value)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// " WHERE " or " ORDER BY " in the upper-cased text, outside quotes.
size_t FindKeyword(const std::string &text, const std::string &keyword)
{
    std::string upper = UpperCase(text);
    return upper.find(keyword);
}

}  // namespace

TZvoIBTable::TZvoIBTable()
{
    EnsureParsedSQL();
    state_.IsTable = true;
    state_.HasInsertSQL = true;
}

TZvoIBTable::~TZvoIBTable()
{
    try {
        Close();
    } catch (...) {
    }
    state_.Rels.Clear();
}

std::unique_ptr<TField> TZvoIBTable::CreateField(const TFieldDef &def)
{
    std::unique_ptr<TField> field = CreateZvoField(def);
    return field ? std::move(field) : TIBTable::CreateField(def);
}

// SetDescFieldNames may reopen an active table, and SetCondicionCampo re-protects it, so both run
// after the plain options are copied.
void TZvoIBTable::Assign(const TIBTable &source)
{
    auto &src = const_cast<TIBTable &>(source);
    ForcedRefresh = src.ForcedRefresh;
    AssignEvents(src);
    SetTableName(src.TableName());
    SetFilter(src.Filter());
    SetFiltered(src.Filtered());
    ReadOnly = src.ReadOnly;
    if (auto *z = qobject_cast<TZvoIBTable *>(&src)) {
        OnSiguiente = z->OnSiguiente, OnAnterior = z->OnAnterior, OnInicRegistro = z->OnInicRegistro;
        GranTabla = z->GranTabla, InsercionManual = z->InsercionManual;
        Titulo = z->Titulo, DelayCommit = z->DelayCommit, DelayPost = z->DelayPost;
        PostSoloAlCambiar = z->PostSoloAlCambiar, ClaveAuto = z->ClaveAuto, CampoInc = z->CampoInc;
        RecargaDic = z->RecargaDic, CommitOnPost = z->CommitOnPost;
        ExcluirCampos = z->ExcluirCampos, ExcluirValores = z->ExcluirValores;
        SetDescFieldNames(z->DescFieldNames());
        SetCondicionCampo(z->CondicionCampo());
    }
}

std::vector<std::string> TZvoIBTable::ExcluirNombres() const { return Words(ExcluirCampos); }

int TZvoIBTable::GetNroExcluir() const
{
    // Empty pieces are not counted. Example: "A;;B" gives 2.
    int count = 0;
    for (const std::string &word : ExcluirNombres())
        if (!word.empty())
            ++count;
    return count;
}

bool TZvoIBTable::EsCampoExcluido(const std::string &field) const
{
    // Wrapping both sides in ';' matches whole names only, with case respected. Example: in
    // "EMPRESA;EJERCICIO", "EMPRESA" matches but "EMP" does not.
    return (";" + ExcluirCampos + ";").find(";" + field + ";") != std::string::npos;
}

std::string TZvoIBTable::ValorExcluido(const std::string &field) const
{
    std::vector<std::string> names = ExcluirNombres();
    auto it = std::find(names.begin(), names.end(), field);
    if (it == names.end())
        return {};
    // The name's position in ExcluirCampos picks the value at the same position in ExcluirValores,
    // counting empty pieces. A missing value gives an empty string.
    size_t n = static_cast<size_t>(it - names.begin());
    std::vector<std::string> values = SplitValueList(ExcluirValores);
    return n < values.size() ? values[n] : std::string();
}

std::string TZvoIBTable::ExclusionCondition()
{
    std::string condition;
    for (const std::string &name : ExcluirNombres()) {
        if (name.empty())
            continue;
        std::string value = ValorExcluido(name);
        const TFieldDef *def = nullptr;
        for (const TFieldDef &d : FieldDefs())
            if (d.Name == name)
                def = &d;
        std::string sql;
        double number = 0;
        // A value goes in as a literal unless it is a number for a number column.
        if (def && def->DataType != ftString && def->DataType != ftMemo && TryStrToFloat(value, number))
            sql = value;
        else
            sql = QuoteLiteral(value);
        condition += (condition.empty() ? "" : " AND ") + QuoteIdent(name) + "=" + sql;
    }
    return condition;
}

void TZvoIBTable::SetDescFieldNames(const std::string &names)
{
    if (names == descFieldNames_)
        return;
    descFieldNames_ = names;
    // An open table is reset and reopened so the new order takes effect.
    if (Active()) {
        Reset();
        Open();
    }
}

std::string TZvoIBTable::OrderBy()
{
    // Example: index "FECHA;NUMERO" with desc "FECHA" gives "FECHA" DESC, "NUMERO". With no index
    // or no desc names, the base order is used.
    if (Trim(IndexFieldNames()).empty() || descFieldNames_.empty())
        return TIBTable::OrderBy();
    std::vector<std::string> desc = Words(descFieldNames_);
    std::string list;
    for (const std::string &word : Words(IndexFieldNames())) {
        std::string name = Trim(word);
        if (name.empty())
            continue;
        list += (list.empty() ? "" : ", ") + QuoteIdent(name);
        if (std::find(desc.begin(), desc.end(), name) != desc.end())
            list += " DESC";
    }
    return list;
}

void TZvoIBTable::SetAppInsertSQL(const std::string &text)
{
    auto keep = QInsert().OnSQLChanging;
    // The SQL-changing handler is detached while the text is set and restored afterwards, so it
    // does not fire.
    QInsert().OnSQLChanging = nullptr;
    QInsert().SetSQL(text);
    QInsert().OnSQLChanging = keep;
}

void TZvoIBTable::InternalOpen()
{
    // Exclusion and the insert statement are built only when the select text was empty, that is,
    // when the base generated it.
    bool generated = Trim(QSelect().SQL()).empty();
    TIBTable::InternalOpen();
    if (generated) {
        std::string text = QSelect().SQL();
        bool changed = false;
        if (!ExcluirCampos.empty()) {
            std::string condition = ExclusionCondition();
            // Example: for "select ... from T order by X", " where "EMPRESA"=3" is inserted before
            // " ORDER BY". If a WHERE already exists, " and " is used instead.
            std::string addition = (FindKeyword(text, " WHERE ") == std::string::npos ? " where " : " and ") + condition;
            size_t order = FindKeyword(text, " ORDER BY ");
            if (order == std::string::npos)
                text += addition;
            else
                text.insert(order, addition);
            changed = true;
        }
        // The insert writes the key and the pinned fields; the rest follows by the modify statement.
        insertColumns_.clear();
        std::vector<std::string> pk = PrimaryKey();
        for (const TFieldDef &def : FieldDefs())
            if (EsCampoExcluido(def.Name) || std::find(pk.begin(), pk.end(), def.Name) != pk.end())
                insertColumns_.push_back(def.Name);
        if (!insertColumns_.empty()) {
            std::string names, values;
            for (const std::string &c : insertColumns_) {
                names += (names.empty() ? "" : ",") + QuoteIdent(c);
                values += (values.empty() ? ":" : ",:") + c;
            }
            SetAppInsertSQL("insert into " + QuoteIdent(TableName()) + " (" + names + ") values (" + values + ")");
        }
        if (changed) {
            // Closing and reopening at the TIBCustomDataSet level runs the new text without
            // TIBTable generating the select again. Unprepare makes the reopen prepare the changed
            // text.
            TIBCustomDataSet::InternalClose();
            auto keep = QSelect().OnSQLChanging;
            QSelect().OnSQLChanging = nullptr;
            QSelect().SetSQL(text);
            QSelect().OnSQLChanging = keep;
            Unprepare();
            TIBCustomDataSet::InternalOpen();
        }
    }
    // Unlike TZvoIBDataSet, only RecargaDic forces a reload here, not LeerSiempre.
    if (!state_.DicRead || RecargaDic) {
        state_.KeyCache.assign(1, '-');  // not searched yet
        CargaDicInterno(*this);
    }
    state_.DicRead = true;
}

void TZvoIBTable::InternalClose()
{
    state_.Protegidos.clear();
    TIBTable::InternalClose();
}

void TZvoIBTable::CommitRetaining()
{
    if (Transaction() && Transaction()->InTransaction())
        Transaction()->CommitRetaining();
}

void TZvoIBTable::SetActive(bool value)
{
    bool previous = DelayCommit;
    DelayCommit = true;
    try {
        TIBTable::SetActive(value);
    } catch (...) {
        DelayCommit = previous;
        throw;
    }
    DelayCommit = previous;
}

void TZvoIBTable::DoAfterOpen()
{
    ConfiguraCampos(*this);
    OrdenaCampos(*this);
    for (int i = 0; i < FieldCount(); ++i) {
        TField &field = *Fields(i);
        if (!EsCampoExcluido(field.FieldName()))
            continue;
        // Each pinned field gets its value as ValorPorDefecto and is hidden and read-only before
        // protections are applied.
        SetStrProp(field, "ValorPorDefecto", ValorExcluido(field.FieldName()));
        field.Visible = false;
        field.ReadOnly = true;
    }
    ProtegeCampos(*this, true);
    TIBTable::DoAfterOpen();
    CompruebaEtiquetas(*this);
}

void TZvoIBTable::DoAfterScroll()
{
    if (!DelayCommit)
        CommitRetaining();
    ProtegeCampos(*this, false);
    TIBTable::DoAfterScroll();
}

void TZvoIBTable::InternalRefresh()
{
    TIBTable::InternalRefresh();
    if (!DelayCommit)
        CommitRetaining();
    ProtegeCampos(*this, false);
}

void TZvoIBTable::DoAfterDelete()
{
    if (!DelayCommit)
        CommitRetaining();
    TIBTable::DoAfterDelete();
}

void TZvoIBTable::DoAfterInsert()
{
    if (!DelayCommit)
        CommitRetaining();
    TIBTable::DoAfterInsert();
}

void TZvoIBTable::DoBeforeInsert()
{
    TIBTable::DoBeforeInsert();
    GeneraClave(*this);
}

void TZvoIBTable::DoOnNewRecord()
{
    TIBTable::DoOnNewRecord();
    InicRegistro(*this, false);
}

void TZvoIBTable::Insert()
{
    TIBTable::Insert();
    PostNewRecordAtOnce();
}

void TZvoIBTable::Append()
{
    TIBTable::Append();
    PostNewRecordAtOnce();
}

void TZvoIBTable::PostNewRecordAtOnce()
{
    // A failure is passed on; the insert stays.
    if (ClaveAuto && !PostSoloAlCambiar && State() == dsInsert)
        Post();
}

void TZvoIBTable::Post()
{
    if (!CampoCausante.empty()) {
        TCampo *campo = GetCampoDic(*this, CampoCausante);
        if (campo && !campo->Refrescar)
            NeedsRefresh = false;
        CampoCausante.clear();
    }
    bool inserting = State() == dsInsert;
    std::vector<std::pair<TField *, TZvoVariant>> rest;
    if (inserting) {
        // Here OnInicRegistro runs before the editors are flushed, and InicRegistro is not called
        // again.
        if (OnInicRegistro)
            OnInicRegistro(*this);
        DataEvent(deUpdateRecord);
        // Values typed in columns the insert does not write go by the modify statement; they
        // are kept aside, since re-reading the inserted row brings those columns back empty.
        for (int i = 0; i < FieldCount(); ++i) {
            TField &field = *Fields(i);
            // Every non-null data field outside insertColumns_ is kept for the modify step.
            if (field.FieldKind == fkData && !field.IsNull() &&
                std::find(insertColumns_.begin(), insertColumns_.end(), field.FieldName()) == insertColumns_.end())
                rest.emplace_back(&field, field.Value());
        }
    }
    TIBTable::Post();
    // With an empty modify statement, the kept values are not written.
    if (!rest.empty() && !Trim(QModify().SQL()).empty()) {
        TIBTable::Edit();
        for (auto &entry : rest) {
            bool readOnly = entry.first->ReadOnly;
            entry.first->ReadOnly = false;
            entry.first->SetValue(entry.second);
            entry.first->ReadOnly = readOnly;
        }
        TIBTable::Post();
    }
    if (CommitOnPost)
        CommitRetaining();
}

void TZvoIBTable::SetCondicionCampo(const std::string &text)
{
    condicionCampo_ = text;
    if (Active()) {
        ProtegeCampos(*this, true);
        CompruebaEtiquetas(*this);
    }
}

std::string TZvoIBTable::GetFiltroPorDefecto(const std::string &field) { return FiltroPorDefectoDe(*this, field); }
