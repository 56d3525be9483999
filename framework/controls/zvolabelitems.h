#pragma once
#include "framework/controls/zvolabelitem.h"

#include <memory>
#include <vector>

class QWidget;
class TZvoLabel;

// The labels bound to one control, which owns the collection.
class TZvoLabelItems {
public:
    explicit TZvoLabelItems(QWidget *owner) : owner_(owner) {}
    virtual ~TZvoLabelItems() = default;
    TZvoLabelItems(const TZvoLabelItems &) = delete;
    TZvoLabelItems &operator=(const TZvoLabelItems &) = delete;

    QWidget *Owner() const { return owner_; }
    int Count() const { return int(items_.size()); }
    virtual TZvoLabelItem &GetItem(int index) const { return *items_.at(size_t(index)); }
    virtual void SetItem(int index, const TZvoLabelItem &item) { items_.at(size_t(index))->SetZvoLabel(item.ZvoLabel()); }
    TZvoLabelItem &Add();
    int IndexOf(const TZvoLabel *label) const;
    void Remove(const TZvoLabel *label);
    // The labels still alive, in the order they were bound.
    std::vector<TZvoLabel *> Labels() const;

private:
    QWidget *owner_;
    std::vector<std::unique_ptr<TZvoLabelItem>> items_;
};
