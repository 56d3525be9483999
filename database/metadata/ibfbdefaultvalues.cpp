/*
 * Keeps a component's field default values in a list that owns its items, and each item points
 * back to the list. That lets Assign wrap its copy in the list's update count. GetItem checks
 * bounds, and SetItem copies through it.
 */
#include "database/metadata/ibfbdefaultvalues.h"

#include "base/core/zvoexception.h"

void TIBFBDefaultValue::Assign(const TIBFBDefaultValue &source)
{
    if (collection_)
        collection_->BeginUpdate();
    FieldName = source.FieldName;
    FieldValue = source.FieldValue;
    if (collection_)
        collection_->EndUpdate();
}

TIBFBDefaultValue *TIBFBDefaultValues::Add()
{
    items_.push_back(std::make_unique<TIBFBDefaultValue>(this));
    return items_.back().get();
}

TIBFBDefaultValue *TIBFBDefaultValues::GetItem(int index) const
{
    // Bounds are checked here so that SetItem, which goes through GetItem, raises EZvoError on a
    // bad index instead of reaching the vector.
    if (index < 0 || index >= Count())
        throw EZvoError("TIBFBDefaultValues: index out of bounds (" + std::to_string(index) + ")");
    return items_[index].get();
}

void TIBFBDefaultValues::SetItem(int index, const TIBFBDefaultValue &value) { GetItem(index)->Assign(value); }
