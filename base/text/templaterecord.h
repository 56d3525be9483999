#pragma once
#include "base/core/zvovariant.h"
#include "base/text/templatefieldtype.h"

#include <string>

// A value for a template: a variant and the field type it came with.
struct TTemplateValue {
    TZvoVariant value;  // Null for a NULL field or a missing parameter
    TTemplateFieldType type = tftUnknown;
};

// The current record of a dataset as the template engine reads it: its fields and, for
// prefixed names ("CAB.NOMBRE"), the other datasets of the same owner. A dataset layer
// implements it over its own datasets; the engine never needs more.
class ITemplateRecord {
public:
    virtual ~ITemplateRecord() = default;
    // The dataset's component name, which a prefix may name.
    virtual std::string Name() const = 0;
    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int index) const = 0;
    virtual std::string DisplayLabel(int index) const = 0;
    virtual TTemplateValue FieldValue(int index) const = 0;
    // The dataset of that component name (ASCII case ignored) among the owner's datasets;
    // null when there is none.
    virtual const ITemplateRecord *FindSibling(const std::string &name) const = 0;
};
