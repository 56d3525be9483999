#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TIBFBTable;

// One column of a table or view, or one parameter of a stored procedure, as the system
// tables describe it (with its domain's type, defaults, checks and collations).
class TIBFBField {
public:
    explicit TIBFBField(TIBFBTable *table) : Table(table) {}

    TIBFBTable *Table;
    std::string Name;
    std::string FieldSource;  // the domain; system domains begin with "RDB$"
    int32_t FieldType = 0;
    int32_t FieldSubType = 0;
    int32_t FieldLength = 0;
    int32_t FieldPrecision = 0;
    int32_t FieldScale = 0;
    int32_t SegmentLength = 0;
    std::string CharacterSet;
    std::string Collation;        // the column's own
    std::string DomainCollation;  // the domain's
    std::string ValidationSource;  // the domain's check, "VALUE" replaced by the column's name
    std::string ComputedSource;
    std::string DefaultSource;
    std::string DomainDefaultSource;
    std::vector<int32_t> Dimensions;  // lower and upper bound of each array dimension
    bool NotNull = false;
    bool DomainNotNull = false;

    bool IsComputed() const { return !ComputedSource.empty(); }
    // The column's type as a create-table statement writes it: a user domain by its name,
    // anything else spelled out (FieldTypeDDL).
    std::string TypeText() const;
};
