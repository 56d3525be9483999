/*
 * Implements the dictionary entries and the dictionary that owns them. Each TCampo adds itself to
 * its TDicInterno's entry list when built and leaves it when destroyed, so deleting an entry is
 * all it takes to remove one. The entry's name setter keeps the dictionary's sorted,
 * case-insensitive name index pointing at live entries. The bounds-checked accessors throw
 * EZvoError, and Assign on either class copies values into fresh entries rather than sharing them.
 */
#include "database/dictionary/dicinterno.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"

#include <algorithm>

namespace {

// Builds the exception the index checks throw: for example, "GetCampo" with index 5 gives
// "TDicInterno.GetCampo index out of bounds (5)".
EZvoError IndexError(const char *what, int index)
{
    return EZvoError(std::string("TDicInterno.") + what + " index out of bounds (" + std::to_string(index) + ")");
}

// Bounds-checked access to one of the owned lists: a negative index, or one at or past the size,
// throws rather than returning null.
template <typename T>
T *ItemAt(const std::vector<std::unique_ptr<T>> &list, int index, const char *what)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw IndexError(what, index);
    return list[static_cast<size_t>(index)].get();
}

// Replaces dest with deep copies of every element, made with T's copy constructor, so two
// dictionaries never share descriptors; reserve keeps the pushes from reallocating.
template <typename T>
void CopyList(std::vector<std::unique_ptr<T>> &dest, const std::vector<std::unique_ptr<T>> &source)
{
    dest.clear();
    dest.reserve(source.size());
    for (const auto &e : source)
        dest.push_back(std::make_unique<T>(*e));
}

}  // namespace

// ---- TCampo ----

TCampo::TCampo(TDicInterno *dictionary)
{
    // Attach sets dictionary_ before Clear runs, so Clear's SetCampo call can see the index; with
    // campo_ still empty, that call returns at once.
    if (dictionary)
        dictionary->Attach(this);
    Clear();
}

TCampo::~TCampo()
{
    // Removing the key first keeps the index from pointing at a freed entry.
    SetCampo(std::string());
    // Detach erases the entry from items_, and this is what lets ClearCampos and Delete free
    // entries just by deleting them.
    if (dictionary_)
        dictionary_->Detach(this);
}

// Searches the owner's list one item at a time, so the cost grows with the entry count; the result
// is -1 when the entry is detached or not found.
int TCampo::Index() const
{
    if (!dictionary_)
        return -1;
    const auto &items = dictionary_->items_;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCampo::Clear()
{
    NombreTabla.clear();
    NombreCampo.clear();
    // Goes through SetCampo so that a key held in the index is removed rather than left pointing
    // at a blank entry.
    SetCampo(std::string());
    Etiqueta.clear();
    Descripcion.clear();
    Anchura = 0;
    // Set directly, since SetPosicion would clamp -1 to 0.
    posicion_ = -1;
    SoloLectura = false;
    SoloLecturaSinc = false;
    Visible = true;
    Salto = 0;
    Ayuda.clear();
    OjearTabla.clear();
    OjearDescCampo.clear();
    OjearDescAnchura = 0;
    OjearSQL.clear();
    OjearDatos.clear();
    OjearExcluir.clear();
    OjearCampo.clear();
    OjearMultiSelDelim.clear();
    Codigo = false;
    CorregirCIF = false;
    EsCif = false;
    Sino = false;
    ValDefecto.clear();
    Numerador = false;
    Generador = false;
    Refrescar = false;
    TabGranTabla = false;
    TabTitulo.clear();
    TabProtegerNoNulo = false;
    UsLectura = false;
    UsEscritura = false;
    FiltroPorDefecto.clear();
    FiltroDelSistema.clear();
    MinScale = 0;
    CampoEtiqueta.clear();
    AgrupConsolidacion.clear();
    RDBFieldLength = 0;
    RDBFieldPrecision = 0;
    RDBFieldScale = 0;
    RDBFieldType = 0;
    RDBFieldSubType = 0;
    NombreGrupo.clear();
    PosX = -1;
    PosY = -1;
    ProtegerLectura = false;
    ProtegerEscritura = false;
    CondProteger.clear();
    EsContrasena = false;
    Advertencia.clear();
    Resaltado = false;
    WildCard = false;
    OrderByPos = 0;
    ValorDefecto = TZvoVariant();
}

void TCampo::Assign(const QObject *source)
{
    if (!source) {
        Trace(tlTrace, "TCampo.Assign(nil)");
        return;
    }
    // Only a TCampo source is copied; any other QObject class, and assignment to itself, leave the
    // entry unchanged. Membership of a dictionary is not copied.
    auto *s = qobject_cast<const TCampo *>(source);
    if (!s || s == this)
        return;
    NombreTabla = s->NombreTabla;
    NombreCampo = s->NombreCampo;
    // Goes through the setter, so the copied name enters this entry's own dictionary index.
    SetCampo(s->Campo());
    Etiqueta = s->Etiqueta;
    Descripcion = s->Descripcion;
    Anchura = s->Anchura;
    // Goes through the setter, which clamps: a source still at -1 gives 0 here, unless this entry
    // is already at -1.
    SetPosicion(s->Posicion());
    SoloLectura = s->SoloLectura;
    SoloLecturaSinc = s->SoloLecturaSinc;
    Visible = s->Visible;
    Salto = s->Salto;
    Ayuda = s->Ayuda;
    OjearTabla = s->OjearTabla;
    OjearDescCampo = s->OjearDescCampo;
    OjearDescAnchura = s->OjearDescAnchura;
    OjearSQL = s->OjearSQL;
    OjearDatos = s->OjearDatos;
    OjearExcluir = s->OjearExcluir;
    OjearCampo = s->OjearCampo;
    OjearMultiSelDelim = s->OjearMultiSelDelim;
    Codigo = s->Codigo;
    CorregirCIF = s->CorregirCIF;
    EsCif = s->EsCif;
    Sino = s->Sino;
    ValDefecto = s->ValDefecto;
    Numerador = s->Numerador;
    Generador = s->Generador;
    Refrescar = s->Refrescar;
    TabGranTabla = s->TabGranTabla;
    TabTitulo = s->TabTitulo;
    TabProtegerNoNulo = s->TabProtegerNoNulo;
    UsLectura = s->UsLectura;
    UsEscritura = s->UsEscritura;
    FiltroPorDefecto = s->FiltroPorDefecto;
    FiltroDelSistema = s->FiltroDelSistema;
    MinScale = s->MinScale;
    CampoEtiqueta = s->CampoEtiqueta;
    AgrupConsolidacion = s->AgrupConsolidacion;
    RDBFieldLength = s->RDBFieldLength;
    RDBFieldPrecision = s->RDBFieldPrecision;
    RDBFieldScale = s->RDBFieldScale;
    RDBFieldType = s->RDBFieldType;
    RDBFieldSubType = s->RDBFieldSubType;
    NombreGrupo = s->NombreGrupo;
    PosX = s->PosX;
    PosY = s->PosY;
    ProtegerLectura = s->ProtegerLectura;
    ProtegerEscritura = s->ProtegerEscritura;
    CondProteger = s->CondProteger;
    EsContrasena = s->EsContrasena;
    Advertencia = s->Advertencia;
    Resaltado = s->Resaltado;
    WildCard = s->WildCard;
    OrderByPos = s->OrderByPos;
    ValorDefecto = s->ValorDefecto;
}

void TCampo::SetCampo(const std::string &value)
{
    // An identical name, compared with case, changes nothing; a change of case alone goes through
    // the full remove and re-add.
    if (value == campo_)
        return;
    TStringList *index = dictionary_ ? &dictionary_->indiceCampos_ : nullptr;
    int old = -1;
    // The old key's position is looked up while campo_ still holds the old name.
    if (index && !campo_.empty()) {
        int i;
        // Two entries may share a key; only the one it points to may remove it.
        if (index->Find(campo_, i) && index->Objects(i) == this)
            old = i;
    }
    campo_ = value;
    if (!index)
        return;
    // The old key is deleted before the new one is added, because an insertion into the sorted
    // index could shift the saved position.
    if (old >= 0)
        index->Delete(old);
    if (!value.empty()) {
        // PutObject makes the index slot that Add returned point at this entry; an empty name
        // keeps the entry out of the index.
        int i = index->Add(value);
        index->PutObject(i, this);
    }
}

void TCampo::SetPosicion(int32_t value)
{
    if (value == posicion_)
        return;
    // Out-of-range values are clamped: -5 gives 0 and 1234567 gives 999999.
    posicion_ = std::clamp<int32_t>(value, 0, 999999);
}

// ---- TDicInterno ----

TDicInterno::TDicInterno()
{
    // The index is sorted, ignores duplicates and ignores case: FindCampo's Find depends on the
    // sorted order, and names that differ only in case share one key.
    indiceCampos_.SetSorted(true);
    indiceCampos_.SetDuplicates(dupIgnore);
    indiceCampos_.SetCaseSensitive(false);
    // menusAdicionales_ is still null here, so Clear leaves it null.
    Clear();
}

TDicInterno::~TDicInterno()
{
    selectedFields_.clear();
    selectedTables_.clear();
    procParams_.clear();
    menusAdicionales_.reset();
    // Entries are freed while indiceCampos_ is still alive, because their destructors remove their
    // keys from it.
    ClearCampos();
}

void TDicInterno::Attach(TCampo *campo)
{
    campo->dictionary_ = this;
    items_.push_back(campo);
}

void TDicInterno::Detach(TCampo *campo)
{
    auto it = std::find(items_.begin(), items_.end(), campo);
    if (it != items_.end())
        items_.erase(it);
    campo->dictionary_ = nullptr;
}

TCampo *TDicInterno::GetCampo(int index) const
{
    if (index < 0 || index >= Count())
        throw IndexError("GetCampo", index);
    return items_[static_cast<size_t>(index)];
}

void TDicInterno::Delete(int index)
{
    delete GetCampo(index);
}

void TDicInterno::ClearCampos()
{
    // Each delete shrinks items_ through the entry's destructor, so the loop ends once every entry
    // is gone; freeing from the back keeps each erase cheap.
    while (!items_.empty())
        delete items_.back();
}

void TDicInterno::Clear()
{
    // Emptying the index first means the entries' destructors find no key of their own to remove.
    indiceCampos_.Clear();
    ClearCampos();
    Titulo.clear();
    TreeView.clear();
    CampoFiltrar.clear();
    SepararProc.clear();
    NombreGrupo.clear();
    Posicion.clear();
    SelectSQL.clear();
    FiltroDelSistema.clear();
    GranTabla = false;
    ProtegerNoNulo = false;
    ExisteDicPersonal = false;
    LeerSiempre = false;
    SincDest = false;
    hayAdvertencias_ = false;
    selectedFields_.clear();
    selectedTables_.clear();
    procParams_.clear();
    // The menu list object is kept and only emptied.
    if (menusAdicionales_)
        menusAdicionales_->Clear();
}

void TDicInterno::Assign(const TDicInterno *source)
{
    if (!source) {
        Trace(tlTrace, "TDicInterno.Assign(nil)");
        return;
    }
    if (source == this)
        return;
    // Old entries are freed, taking their keys with them, and each source entry is copied into a
    // new entry attached here, which registers its name in this index. hayAdvertencias_ is not
    // copied; CalcularAdvertencias recomputes it.
    ClearCampos();
    for (const TCampo *c : source->items_)
        Add()->Assign(c);
    Titulo = source->Titulo;
    GranTabla = source->GranTabla;
    ProtegerNoNulo = source->ProtegerNoNulo;
    TreeView = source->TreeView;
    CampoFiltrar = source->CampoFiltrar;
    SepararProc = source->SepararProc;
    NombreGrupo = source->NombreGrupo;
    Posicion = source->Posicion;
    ExisteDicPersonal = source->ExisteDicPersonal;
    LeerSiempre = source->LeerSiempre;
    SincDest = source->SincDest;
    SelectSQL = source->SelectSQL;
    FiltroDelSistema = source->FiltroDelSistema;
    CopyList(selectedFields_, source->selectedFields_);
    CopyList(procParams_, source->procParams_);
    CopyList(selectedTables_, source->selectedTables_);
    // A source without menus empties this dictionary's list but keeps the object.
    if (source->menusAdicionales_)
        NeedMenusAdicionales().Assign(*source->menusAdicionales_);
    else if (menusAdicionales_)
        menusAdicionales_->Clear();
}

TCampo *TDicInterno::FindCampo(const std::string &name) const
{
    int i;
    // Binary search in the sorted index, without regard to case.
    if (!indiceCampos_.Find(name, i))
        return nullptr;
    return static_cast<TCampo *>(indiceCampos_.Objects(i));
}

void TDicInterno::CalcularAdvertencias()
{
    // True when any entry has a non-empty Advertencia, false for an empty dictionary; the flag
    // changes only when this method is called.
    hayAdvertencias_ = std::any_of(items_.begin(), items_.end(), [](const TCampo *c) { return !c->Advertencia.empty(); });
}

TZovraFieldDesc *TDicInterno::GetSelectedField(int index) const
{
    return ItemAt(selectedFields_, index, "GetSelectedField");
}

TZovraTableDesc *TDicInterno::GetSelectedTable(int index) const
{
    return ItemAt(selectedTables_, index, "GetSelectedTable");
}

TZovraFieldDesc *TDicInterno::GetProcParam(int index) const
{
    return ItemAt(procParams_, index, "GetProcParam");
}

// Creates the list on first need; later calls return the same object.
TStringList &TDicInterno::NeedMenusAdicionales()
{
    if (!menusAdicionales_)
        menusAdicionales_ = std::make_unique<TStringList>();
    return *menusAdicionales_;
}
