/*
 * Implements the owning list of foreign-key relations. Each TRel adds itself to its collection
 * when constructed and removes itself when destroyed, so deleting a relation is how it leaves the
 * list. Copies wrap their field writes in BeginUpdate/EndUpdate.
 */
#include "database/dictionary/rels.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"

#include <algorithm>

TRel::TRel(TRels *collection) : collection_(collection)
{
    if (collection_)
        collection_->items_.push_back(this);
}

TRel::~TRel()
{
    if (collection_) {
        auto &items = collection_->items_;
        // This drops the pointer from items_, which Clear relies on.
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
}

void TRel::Assign(const QObject *source)
{
    if (!source) {
        Trace(tlTrace, "TRel.Assign(nil)");
        return;
    }
    auto *s = qobject_cast<const TRel *>(source);
    if (!s || s == this)
        return;
    if (collection_)
        collection_->BeginUpdate();
    NomIndex = s->NomIndex;
    Campo = s->Campo;
    Posicion = s->Posicion;
    TablaRel = s->TablaRel;
    CampoRel = s->CampoRel;
    Muestra = s->Muestra;
    if (collection_)
        collection_->EndUpdate();
}

TRels::~TRels()
{
    Clear();
}

void TRels::Clear()
{
    // Deleting the last item runs its destructor, which removes it from items_, so the loop
    // shrinks each pass and ends.
    while (!items_.empty())
        delete items_.back();
}

TRel *TRels::GetItem(int index) const
{
    // Delete and SetItem get this bounds check through GetItem, so a bad index throws before
    // anything is deleted or copied.
    if (index < 0 || index >= Count())
        throw EZvoError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

void TRels::Delete(int index)
{
    delete GetItem(index);
}

void TRels::SetItem(int index, const TRel *value)
{
    GetItem(index)->Assign(value);
}

void TRels::Assign(const TRels *source)
{
    if (!source) {
        Trace(tlTrace, "TRels.Assign(nil)");
        return;
    }
    // Without this guard, Clear would delete the source's own items before they could be copied.
    if (source == this)
        return;
    BeginUpdate();
    Clear();
    for (const TRel *r : source->items_)
        Add()->Assign(r);
    EndUpdate();
}
