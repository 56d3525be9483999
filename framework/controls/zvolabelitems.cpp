/*
 * Keeps the items as owned pointers in the order they were bound. Add appends an empty item for
 * the caller to fill. IndexOf and Remove match items by label pointer, and Labels skips items
 * whose label is gone.
 */
#include "framework/controls/zvolabelitems.h"

#include "framework/controls/zvolabel.h"

#include <algorithm>

TZvoLabelItem &TZvoLabelItems::Add()
{
    items_.push_back(std::make_unique<TZvoLabelItem>());
    return *items_.back();
}

int TZvoLabelItems::IndexOf(const TZvoLabel *label) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->ZvoLabel() == label)
            return int(i);
    return -1;
}

void TZvoLabelItems::Remove(const TZvoLabel *label)
{
    // Items whose label was destroyed are dropped as well, so Remove(nullptr) removes only those
    // dead items.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [label](const auto &i) { return i->ZvoLabel() == label || !i->ZvoLabel(); }),
                 items_.end());
}

std::vector<TZvoLabel *> TZvoLabelItems::Labels() const
{
    std::vector<TZvoLabel *> r;
    for (const auto &i : items_)
        if (TZvoLabel *l = i->ZvoLabel())
            r.push_back(l);
    return r;
}
