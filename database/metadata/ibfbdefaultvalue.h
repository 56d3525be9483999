#pragma once
#include "base/core/zvovariant.h"

#include <string>

class TIBFBDefaultValues;

// One default value of a field, as the data-aware tree view publishes them.
class TIBFBDefaultValue {
public:
    explicit TIBFBDefaultValue(TIBFBDefaultValues *collection) : collection_(collection) {}

    std::string FieldName;
    TZvoVariant FieldValue;

    TIBFBDefaultValues *Collection() const { return collection_; }
    // Copies field name and value (between BeginUpdate and EndUpdate of the collection).
    void Assign(const TIBFBDefaultValue &source);

private:
    TIBFBDefaultValues *collection_;
};
