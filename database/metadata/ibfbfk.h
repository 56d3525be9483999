#pragma once
#include "base/core/zvostringlist.h"

#include <string>

class TIBFBTable;

// One foreign key, declared or virtual (Z_FKS_VIRTUALES). Fields holds "detail=header" column
// pairs in key order; a virtual row without a detail column has its condition in its place.
class TIBFBFK {
public:
    explicit TIBFBFK(TIBFBTable *table) : Table(table) {}

    TIBFBTable *Table;
    std::string Name;      // constraint name; a virtual key's ID
    std::string RefTable;  // the header table, or the detail table for keys that reach this one
    TStringList Fields;
    TStringList Conditions;
};
