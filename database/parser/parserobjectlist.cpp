/*
 * Implements the bounds handling of the non-owning node list. Insert clamps its index, AddObjects
 * copies its own items before appending them to itself, and Item throws on an out-of-range index.
 */
#include "database/parser/parserobjectlist.h"

#include "base/core/zvoexception.h"

#include <string>

void TParserObjectList::Insert(int index, TParserBaseObject *item)
{
    if (index < 0)
        index = 0;
    if (index > Count())
        index = Count();
    items_.insert(items_.begin() + index, item);
}

void TParserObjectList::AddObjects(const TParserObjectList *other)
{
    if (!other)
        return;
    // Inserting a vector's own range into itself is undefined, hence the copy.
    if (other == this) {
        const std::vector<TParserBaseObject *> copy = items_;
        items_.insert(items_.end(), copy.begin(), copy.end());
        return;
    }
    items_.insert(items_.end(), other->items_.begin(), other->items_.end());
}

TParserBaseObject *TParserObjectList::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EZvoError("TParserObjectList.Item: index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}
