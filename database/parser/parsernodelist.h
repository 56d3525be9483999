#pragma once
#include "database/parser/parserbaseobject.h"

#include <memory>
#include <utility>
#include <vector>

// The owning list of one parse: every node and node list made while parsing is created
// here and freed with the list. A node whose constructor throws is never registered, so an
// error part-way through a node leaves nothing half-owned.
class TParserNodeList {
public:
    TParserNodeList() = default;
    TParserNodeList(const TParserNodeList &) = delete;
    TParserNodeList &operator=(const TParserNodeList &) = delete;

    template <class T, class... TArgs>
    T *Add(TArgs &&...args)
    {
        auto node = std::make_unique<T>(std::forward<TArgs>(args)...);
        T *result = node.get();
        items_.push_back(std::move(node));
        return result;
    }

    int Count() const { return static_cast<int>(items_.size()); }
    // Frees every node; the room is kept for the next parse.
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TParserBaseObject>> items_;
};
