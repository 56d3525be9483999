#pragma once
#include "database/metadata/ibfbdefaultvalue.h"

#include <memory>
#include <vector>

class QObject;

// The default values of a component's fields, owned by the collection.
class TIBFBDefaultValues {
public:
    explicit TIBFBDefaultValues(QObject *owner) : owner_(owner) {}

    QObject *Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TIBFBDefaultValue *Add();
    // Raises EZvoError for an index out of bounds.
    TIBFBDefaultValue *GetItem(int index) const;
    void SetItem(int index, const TIBFBDefaultValue &value);
    void Clear() { items_.clear(); }

    void BeginUpdate() { ++updating_; }
    void EndUpdate() { --updating_; }
    bool Updating() const { return updating_ > 0; }

private:
    QObject *owner_;
    std::vector<std::unique_ptr<TIBFBDefaultValue>> items_;
    int updating_ = 0;
};
