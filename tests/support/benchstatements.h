/*
 * MakeStatements draws every choice from one mt19937 stream, so a statement's text depends on
 * every pick call before it. TableDdl gives the matching CREATE TABLE, so the statements can be
 * prepared against real tables. ColType ties the two together: the column numbers that the WHERE,
 * JOIN and IN parts use are chosen so that each comparison meets a column of a suitable type.
 */
#pragma once
// The 10,000 SELECT statements of the shape data forms use (joins, sub-selects, 20 to 200
// columns, comments), made from a fixed seed, over six tables T1..T6 of 200 columns: ID, then
// C1..C199 typed by their number mod 4. bench_sqlanalysis measures them; the parser's tests
// read them too.
#include <random>
#include <string>
#include <vector>

namespace benchsql {

constexpr int kStatements = 10000;
constexpr int kTables = 6;
constexpr int kColumns = 200;

// Column N of every table: INTEGER, VARCHAR, NUMERIC or DATE by N mod 4; column 0 is ID.
enum TColType { ctDate, ctInt, ctText, ctNum };
// The value of n mod 4 follows the enum order: C4 is DATE, C5 INTEGER, C6 VARCHAR and C7 NUMERIC.
inline TColType ColType(int n)
{
    return static_cast<TColType>(n % 4);
}

inline std::string Col(const std::string &alias, int n)
{
    return alias + "." + (n == 0 ? std::string("ID") : "C" + std::to_string(n));
}

inline std::vector<std::string> MakeStatements()
{
    // A fixed seed gives the same 10,000 statements on every run; adding or moving a pick call
    // changes every statement after it.
    std::mt19937 rng(20261212);
    // The range is inclusive at both ends: pick(1, 4) yields 1, 2, 3 or 4.
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    std::vector<std::string> out;
    out.reserve(kStatements);
    const char *aliases[] = {"A", "B", "C", "D"};
    for (int s = 0; s < kStatements; ++s) {
        // At most four tables are used, one for each alias in aliases.
        const int tables = pick(1, 4);
        const int columns = pick(20, 200);
        // Every seventh statement, starting with the first, opens with a block comment.
        std::string sql = s % 7 == 0 ? "/* listado " + std::to_string(s) + " */\nSELECT " : "SELECT ";
        for (int c = 0; c < columns; ++c) {
            // Only aliases of tables that are actually joined are drawn, so every column reference
            // resolves.
            const std::string a = aliases[pick(0, tables - 1)];
            const int n = pick(1, kColumns - 1);
            // Each eighth column starts a new indented line; the first gets no separator.
            if (c)
                sql += c % 8 == 0 ? ",\n  " : ", ";
            // A draw from 0 to 9 gives three special shapes, one each for 0, 1 and 2, and a plain
            // column for the other seven draws.
            switch (pick(0, 9)) {
            case 0:
                if (ColType(n) == ctText)
                    sql += "COALESCE(" + Col(a, n) + ", '') || ' - ' || " + Col(a, n) + " AS E" + std::to_string(c);
                else if (ColType(n) == ctNum || ColType(n) == ctInt)
                    sql += "COALESCE(" + Col(a, n) + ", 0) * 2 + 1 AS E" + std::to_string(c);
                else
                    sql += "EXTRACT(YEAR FROM " + Col(a, n) + ") AS E" + std::to_string(c);
                break;
            case 1:
                sql += "(SELECT MAX(Z." + std::string(n == 0 ? "ID" : "C" + std::to_string(n)) + ") FROM T" +
                       std::to_string(pick(1, kTables)) + " Z WHERE Z.ID = " + a + ".ID) AS S" + std::to_string(c);
                break;
            case 2:
                sql += Col(a, n) + " AS \"Col " + std::to_string(c) + "\"";
                break;
            default:
                sql += Col(a, n);
            }
        }
        sql += "\nFROM T" + std::to_string(pick(1, kTables)) + " A";
        // Odd joins are LEFT JOIN. 4*pick(0,40)+1 gives C1 to C161, all INTEGER, compared with the
        // ID of the joined table.
        for (int t = 1; t < tables; ++t)
            sql += std::string(t % 2 ? "\n  LEFT JOIN" : "\n  JOIN") + " T" + std::to_string(pick(1, kTables)) + " " +
                   aliases[t] + " ON " + aliases[t] + ".ID = " + aliases[t - 1] + ".C" + std::to_string(4 * pick(0, 40) + 1);
        // Each condition meets a fitting type: C(4k+1) is INTEGER, C(4k+2) VARCHAR for LIKE, and
        // C(4k+3) NUMERIC for BETWEEN.
        sql += "\nWHERE A.C" + std::to_string(4 * pick(0, 40) + 1) + " > " + std::to_string(pick(0, 1000)) +
               " AND (A.C" + std::to_string(4 * pick(0, 40) + 2) + " LIKE 'N%' OR A.C" +
               std::to_string(4 * pick(0, 40) + 3) + " BETWEEN 10.5 AND 99.75)";
        // Every third statement adds an IN subquery comparing the INTEGER column C1 with ID and
        // the DATE column C4 with a date string.
        if (s % 3 == 0)
            sql += "\n  AND A.ID IN (SELECT Y.C1 FROM T" + std::to_string(pick(1, kTables)) + " Y WHERE Y.C4 >= '2026-01-01')";
        // The line comment ends with a newline, so the ORDER BY that follows is not commented out.
        if (s % 5 == 0)
            sql += " -- solo activos\n";
        // Position 2 always exists, since every statement selects at least 20 columns.
        sql += "\nORDER BY A.ID DESC, 2";
        out.push_back(std::move(sql));
    }
    return out;
}

// The DDL of table T<number>.
inline std::string TableDdl(int number)
{
    std::string ddl = "CREATE TABLE T" + std::to_string(number) + " (ID INTEGER NOT NULL PRIMARY KEY";
    for (int n = 1; n < kColumns; ++n) {
        // The types are indexed by ColType, in enum order.
        static const char *types[] = {"DATE", "INTEGER", "VARCHAR(40)", "NUMERIC(15,2)"};
        ddl += ", C" + std::to_string(n) + " " + types[ColType(n)];
    }
    return ddl + ")";
}

}  // namespace benchsql
