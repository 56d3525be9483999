#pragma once
#include "platform/dataset/fielddef.h"

#include <cstdint>
#include <string>
#include <vector>

// The type part of a column definition for a create-table statement, from the system
// tables' description of the column (type codes of RDB$FIELDS). Raises EZvoError for types
// it cannot write and for dimensions not in lower/upper pairs.
std::string FieldTypeDDL(int32_t fieldType, int32_t fieldSubType, int32_t fieldLength, int32_t fieldPrecision,
                         int32_t fieldScale, const std::vector<int32_t> &dimensions, int32_t segmentLength,
                         const std::string &characterSet, const std::string &collation,
                         const std::string &validationSource, const std::string &computedSource,
                         const std::string &defaultSource, bool notNull);

// A statement column's SQL type (the client interface's codes; the nullable bit is ignored)
// as a dataset field type, with Size and Precision (0 unless the type sets them). A BCD's
// Size is the scale as given (negative).
TFieldType SQLTypeToFieldType(int sqlType, int subType, int length, int scale, int16_t &size, int16_t &precision);
// A dictionary entry's system-table type as a dataset field type; the scale is made positive.
TFieldType RDBTypeToFieldType(int fieldType, int subType, int length, int scale, int16_t &size, int16_t &precision);
