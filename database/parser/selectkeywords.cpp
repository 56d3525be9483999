/*
 * Holds the scanner's keyword table as one static list, built on the first call and shared by
 * every caller for the life of the program. A word's place in the list fixes its token code, 257
 * plus the place: ABS, first, scans as 257, and YEARDAY, at place 184, scans as 441, right below
 * stEql at 442.
 */
#include "database/parser/selectkeywords.h"

const std::vector<std::string> &SelectKeywords()
{
    // Order, not spelling, carries meaning here. CONCATENATE sits at place 34, giving 257 + 34 =
    // 291, which is stConcatenate, the code the scanner also returns for "||". Inserting or moving
    // a word shifts the code of every word after it.
    static const std::vector<std::string> keywords = {
        "ABS", "ACOS", "ALL", "ALTER", "AND", "AS", "ASC", "ASCII_CHAR", "ASCII_VAL", "ASIN", "ATAN",
        "ATAN2", "AVG", "BETWEEN", "BIGINT", "BIN_AND", "BIN_OR", "BIN_SHL", "BIN_SHR", "BIN_XOR",
        "BIT_LENGTH", "BLOB", "BOTH", "BY", "CASE", "CAST", "CEIL", "CHAR", "CHAR_LENGTH", "CHARACTER",
        "CHARACTER_LENGTH", "COALESCE", "COLLATE", "COLUMN", "CONCATENATE", "CONTAINING", "COS", "COSH",
        "COT", "COUNT", "CROSS", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME",
        "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "DATE", "DATEADD", "DATEDIFF", "DAY",
        "DB_KEY", "DEC", "DECIMAL", "DECODE", "DELETING", "DESC", "DISTINCT", "DOUBLE", "ELSE", "END",
        "ESCAPE", "EXISTS", "EXP", "EXTRACT", "FIRST", "FLOAT", "FLOOR", "FOR", "FROM", "FULL", "GDSCODE",
        "GEN_ID", "GEN_UUID", "GROUP", "HASH", "HAVING", "HOUR", "IIF", "IN", "INDEX", "INNER", "INSERTING",
        "INT", "INTEGER", "IS", "JOIN", "LAST", "LEADING", "LEFT", "LIKE", "LIST", "LN", "LOCK", "LOG",
        "LOG10", "LONG", "LOWER", "LPAD", "MAX", "MAXVALUE", "MERGE", "MILLISECOND", "MIN", "MINUTE",
        "MINVALUE", "MOD", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NOT", "NULL", "NULLIF", "NULLS",
        "NUMERIC", "OCTET_LENGTH", "OF", "ON", "OR", "ORDER", "OUTER", "OVERLAY", "PI", "PLACING", "PLAN",
        "POSITION", "POWER", "PRECISION", "RAND", "REAL", "RECURSIVE", "REPLACE", "REVERSE", "RIGHT",
        "ROUND", "ROW_COUNT", "ROWS", "RPAD", "SECOND", "SEGMENT", "SELECT", "SET", "SIGN", "SIN",
        "SINGULAR", "SINH", "SIZE", "SKIP", "SMALLINT", "SORT", "SQLCODE", "SQRT", "STARTING", "SUB_TYPE",
        "SUBSTRING", "SUM", "TAN", "TANH", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIM", "TRUNC",
        "TYPE", "UNION", "UPDATING", "UPPER", "USER", "USING", "UPDATE", "VALUE", "VARCHAR", "VARYING",
        "WEEK", "WEEKDAY", "WHEN", "WHERE", "WITH", "YEAR", "YEARDAY"
    };
    return keywords;
}
