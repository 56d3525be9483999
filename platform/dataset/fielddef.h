#pragma once
#include <string>
#include <utility>

// Data types of dataset fields, named as the class library names them.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftMemo,
    ftBlob,
};

// The description of one column of a dataset: what a field is made from. Size is the
// length of a string in characters; Scale the decimals of a BCD column.
class TFieldDef {
public:
    TFieldDef() = default;
    TFieldDef(std::string name, TFieldType type, int size = 0) : Name(std::move(name)), DataType(type), Size(size) {}

    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Scale = 0;
    bool Required = false;
    // Where the column comes from (table and column), when the source knows it.
    std::string RelationName;
    std::string SourceName;
};
