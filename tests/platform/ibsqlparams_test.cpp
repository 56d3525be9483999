/*
 * Checks PreprocessSQL, which replaces each parameter marker with "?" and fills a name list in
 * marker order, against a table of cases. Unquoted names come back upper-cased, a quoted name
 * keeps its case, and a positional "?" gets an empty name. Markers inside quotes, literals,
 * comments and q-literals are left alone, as are an unterminated literal and a colon with no name.
 */
#include "platform/firebird/ibsqlparams.h"

#include <gtest/gtest.h>

namespace {

struct TParamCase {
    const char *name;  // names the test case
    const char *sql;
    const char *processed;
    std::vector<std::string> names;
};

// Makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const TParamCase &c, std::ostream *os)
{
    *os << c.name;
}

class PreprocessSQLTest : public ::testing::TestWithParam<TParamCase> {};

TEST_P(PreprocessSQLTest, RewritesNamedParametersOutsideLiteralsAndComments)
{
    const TParamCase &c = GetParam();
    // The stale entry must be gone afterwards, which shows the list is replaced rather than
    // appended to.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(PreprocessSQL(c.sql, names), c.processed);
    EXPECT_EQ(names, c.names);
}

// The lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreprocessSQLTest,
    ::testing::Values(
        TParamCase{"NamedParameters", "select * from T where A = :a and B = :Bee_1", "select * from T where A = ? and B = ?", {"A", "BEE_1"}},
        TParamCase{"NotInsideQuotes", "select ':x', \":y\" from T where C = :c", "select ':x', \":y\" from T where C = ?", {"C"}},
        TParamCase{"NotInsideLiterals", "select 'it''s :no' from T where D=:d", "select 'it''s :no' from T where D=?", {"D"}},
        TParamCase{"NotInsideComments", "select 1 -- :comment\n from T /* :block */ where E = :e",
                   "select 1 -- :comment\n from T /* :block */ where E = ?", {"E"}},
        TParamCase{"QuotedNameKeepsItsCase", "update T set A = :\"Mixed Case\" where B = ?", "update T set A = ? where B = ?", {"Mixed Case", ""}},
        TParamCase{"NotInsideQLiterals", "select q'{:not}' from T where A = :a", "select q'{:not}' from T where A = ?", {"A"}},
        TParamCase{"RepeatedName", "insert into T values (:a, :b, :a)", "insert into T values (?, ?, ?)", {"A", "B", "A"}},
        TParamCase{"RightAfterAWord", "select a:b from T", "select a? from T", {"B"}},
        TParamCase{"UnterminatedLiteral", "select 'unterminated :x", "select 'unterminated :x", {}},
        TParamCase{"ColonWithoutName", "select 1 from T where A = :", "select 1 from T where A = :", {}}),
    [](const ::testing::TestParamInfo<TParamCase> &info) { return std::string(info.param.name); });

}  // namespace
