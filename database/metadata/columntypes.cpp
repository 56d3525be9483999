/*
 * Translates column type descriptions between the database's numeric type codes and the program's
 * forms. FieldTypeDDL builds the type clause of a column definition from a code, subtype, length,
 * precision, scale and array bounds, plus the column's character set, collation, default, NOT NULL
 * and check, and throws EZvoError on codes it does not write. SQLTypeToFieldType and
 * RDBTypeToFieldType each map a code to a TFieldType, reporting size and precision through their
 * output parameters. The functions share no state.
 */
#include "database/metadata/columntypes.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"

#include <cstdlib>

namespace {

// Formats the five type numbers for error texts, as in (7,3,0,0,0).
std::string TypeArgs(int32_t type, int32_t subType, int32_t length, int32_t precision, int32_t scale)
{
    return "(" + std::to_string(type) + "," + std::to_string(subType) + "," + std::to_string(length) + "," +
           std::to_string(precision) + "," + std::to_string(scale) + ")";
}

}  // namespace

std::string FieldTypeDDL(int32_t fieldType, int32_t fieldSubType, int32_t fieldLength, int32_t fieldPrecision,
                         int32_t fieldScale, const std::vector<int32_t> &dimensions, int32_t segmentLength,
                         const std::string &characterSet, const std::string &collation,
                         const std::string &validationSource, const std::string &computedSource,
                         const std::string &defaultSource, bool notNull)
{
    // The catalogue keeps only the expression in parentheses.
    if (!computedSource.empty())
        return UpperCase(computedSource).compare(0, 8, "COMPUTED") == 0 ? computedSource : "COMPUTED BY " + computedSource;
    std::string charSet = Trim(characterSet);
    // A blank character set or collation counts as NONE, and NONE, in any case, is never written.
    if (charSet.empty())
        charSet = "NONE";
    std::string coll = Trim(collation);
    if (coll.empty())
        coll = "NONE";
    // Dimensions come as lower and upper bound pairs: {1,10,0,5} gives " [1:10,0:5]"; an odd count
    // throws.
    if (dimensions.size() % 2 != 0)
        throw EZvoError("Error en la definición de las dimensiones para el campo");
    std::string dims;
    for (size_t i = 0; i < dimensions.size(); i += 2) {
        if (!dims.empty())
            dims += ",";
        dims += std::to_string(dimensions[i]) + ":" + std::to_string(dimensions[i + 1]);
    }
    if (!dims.empty())
        dims = " [" + dims + "]";
    const std::string charSetText = UpperCase(charSet) == "NONE" ? "" : " CHARACTER SET " + charSet;
    std::string text;
    switch (fieldType) {
    case 7:
    case 8:
    case 16:
        // Subtype 0 gives a plain integer type; 1 and 2 give NUMERIC or DECIMAL with the scale's
        // sign dropped, so code 8, subtype 1, precision 9, scale -2 gives NUMERIC(9,2). Any other
        // subtype throws.
        if (fieldSubType == 0)
            text = fieldType == 7 ? "SMALLINT" : (fieldType == 8 ? "INTEGER" : "BIGINT");
        else if (fieldSubType == 1 || fieldSubType == 2)
            text = std::string(fieldSubType == 1 ? "NUMERIC(" : "DECIMAL(") + std::to_string(fieldPrecision) + "," +
                   std::to_string(std::abs(fieldScale)) + ")";
        else
            throw EZvoError("UNKNOWN_FIELD_TYPE " + TypeArgs(fieldType, fieldSubType, fieldLength, fieldPrecision, fieldScale));
        text += dims;
        break;
    case 9:
        throw EZvoError("QUAD_NOT_SUPPORTED");
    case 10:
        text = "FLOAT" + dims;
        break;
    case 11:
        throw EZvoError("DFLOAT_NOT_SUPPORTED");
    case 12:
        text = "DATE" + dims;
        break;
    case 13:
        text = "TIME" + dims;
        break;
    case 14:
        // Only CHAR, VARCHAR and BLOB take the character set.
        text = "CHAR(" + std::to_string(fieldLength) + ")" + dims + charSetText;
        break;
    case 27:
        text = "DOUBLE PRECISION" + dims;
        break;
    case 35:
        text = "TIMESTAMP" + dims;
        break;
    case 37:
        text = "VARCHAR(" + std::to_string(fieldLength) + ")" + dims + charSetText;
        break;
    case 40:
        throw EZvoError("CSTRING_NOT_SUPPORTED");
    case 261: {
        int32_t subType = fieldSubType;
        // Subtypes above 1 become 0 with a warning; array bounds are never written for a blob.
        if (subType > 1) {
            Trace(tlWarning, "Changed subtype for blob from " + std::to_string(subType) + " to 0.");
            subType = 0;
        }
        text = "BLOB SUB_TYPE " + std::to_string(subType);
        if (segmentLength > 0)
            text += " SEGMENT SIZE " + std::to_string(segmentLength);
        text += charSetText;
        break;
    }
    default:
        throw EZvoError("Tipo de campo desconocido " + TypeArgs(fieldType, fieldSubType, fieldLength, fieldPrecision, fieldScale));
    }
    // In the order the server reads a column definition: default, NOT NULL, check, collation.
    if (!defaultSource.empty())
        text += " " + defaultSource;
    if (notNull)
        text += " NOT NULL";
    if (!validationSource.empty())
        text += " " + validationSource;
    if (UpperCase(coll) != "NONE")
        text += " COLLATE " + coll;
    // Example: code 37, length 50, character set UTF8, NOT NULL and collation UNICODE give
    // VARCHAR(50) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE.
    return text;
}

TFieldType SQLTypeToFieldType(int sqlType, int subType, int length, int scale, int16_t &size, int16_t &precision)
{
    // Size and precision are reset first and set only for strings, scaled numbers, blobs and code
    // 540.
    size = 0;
    precision = 0;
    // Clearing the lowest bit lets an odd code map like the even one below it, so 449 reads as
    // 448.
    switch (sqlType & ~1) {
    case 448:
    case 452:
        size = static_cast<int16_t>(length);
        return ftString;
    case 480:
    case 482:
    case 530:
        return ftFloat;
    case 500:
        if (scale == 0)
            return ftSmallint;
        // With a nonzero scale, size keeps the scale's sign: scale -2 gives ftBCD with size -2 and
        // precision 4.
        size = static_cast<int16_t>(scale);
        precision = 4;
        return ftBCD;
    case 496:
    case 580:
        if (scale == 0)
            return (sqlType & ~1) == 496 ? ftInteger : ftLargeint;
        // Scales from -4 up give ftBCD with precision 9 for 496 and 18 for 580; a scale of -6
        // gives ftFloat.
        if (scale >= -4) {
            size = static_cast<int16_t>(scale);
            precision = (sqlType & ~1) == 496 ? 9 : 18;
            return ftBCD;
        }
        return ftFloat;
    case 510:
        return ftDateTime;
    case 560:
        return ftTime;
    case 570:
        return ftDate;
    case 520:
        size = 8;
        return subType == 1 ? ftMemo : ftBlob;  // subtype 7 (graphic) is a blob here
    case 540:
        // Code 540 gives no field type but still reports size 8.
        size = 8;
        return ftUnknown;
    default:
        return ftUnknown;
    }
}

TFieldType RDBTypeToFieldType(int fieldType, int subType, int length, int scale, int16_t &size, int16_t &precision)
{
    size = 0;
    precision = 0;
    // The scale's sign is dropped first, so here size holds a positive scale, whereas
    // SQLTypeToFieldType keeps it negative.
    scale = std::abs(scale);
    switch (fieldType) {
    case 14:
    case 37:
    case 40:
        size = static_cast<int16_t>(length);
        return ftString;
    case 10:
    case 27:
        return ftFloat;
    case 7:
        if (scale == 0)
            return ftSmallint;
        size = static_cast<int16_t>(scale);
        precision = 4;
        return ftBCD;
    case 8:
    case 16:
        if (scale == 0)
            return fieldType == 8 ? ftInteger : ftLargeint;
        if (scale < 4)
            return ftFloat;
        size = static_cast<int16_t>(scale);
        precision = fieldType == 8 ? 9 : 18;
        return ftBCD;
    case 35:
        return ftDateTime;
    case 13:
        return ftTime;
    case 12:
        return ftDate;
    case 261:
        // Subtype 1 gives a memo, every other subtype a blob, each with size 8.
        size = 8;
        return subType == 1 ? ftMemo : ftBlob;
    default:
        return ftUnknown;
    }
}
