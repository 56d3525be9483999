#pragma once
#include "database/parser/parserbaseobject.h"

#include <vector>

// A list of parse nodes that owns none of them: the grammar puts one node in several lists
// (a FROM item is in its join's list and in the FROM list), so only the parser's node list
// may free them. Items may be absent (a value that is no node).
class TParserObjectList : public TParserBaseObject {
public:
    void Add(TParserBaseObject *item) { items_.push_back(item); }
    // Index is clamped to 0..Count.
    void Insert(int index, TParserBaseObject *item);
    // Appends every item of Other in order; nothing when Other is absent.
    void AddObjects(const TParserObjectList *other);
    int Count() const { return static_cast<int>(items_.size()); }
    // EZvoError outside 0..Count-1.
    TParserBaseObject *Item(int index) const;
    // The item as T, absent when it is absent or of another kind.
    template <class T>
    T *ItemAs(int index) const
    {
        return dynamic_cast<T *>(Item(index));
    }

private:
    std::vector<TParserBaseObject *> items_;
};
