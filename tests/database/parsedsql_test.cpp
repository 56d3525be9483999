/*
 * Exercises TZvoParsedSQL, which analyses a statement when it is constructed and splits it into
 * clause pieces whose Sql() returns their original text. SelectSql() returns the select object, or
 * null for text that is not analysed. SetItem registers named WHERE or ORDER BY items by kind.
 * ModSql() rebuilds the statement from the pieces and those items. Analysis failures surface as
 * EZvoParser from the constructor. The last test prepares the rebuilt texts on a test database, so
 * what the parser emits is also checked against the server's grammar.
 */
#include "database/sql/zvoparsedsql.h"

#include "platform/firebird/ibsql.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

// Returns the message of the EZvoParser raised while constructing a parser on the text, or "(no
// error)" when construction succeeds, so error tests can compare plain strings.
std::string ParseError(const std::string &sql)
{
    try {
        // Only the constructor matters here; the object is discarded at once.
        TZvoParsedSQL p(sql);
    } catch (const EZvoParser &e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// With a condition already present, it is wrapped in parentheses and the new item gets its own
// double parentheses: "X = 1" plus "B > 2" gives "(X = 1) AND ((B > 2))". With replace set on
// ORDER BY, "A" is dropped for "C DESC". With no such clause, the keyword is appended instead:
// WHERE wraps the item once, and ORDER BY takes it bare.
TEST(TZvoParsedSQLTest, WorkedExamples)
{
    const std::string sql = "SELECT A FROM T WHERE X = 1 ORDER BY A";
    {
        TZvoParsedSQL p(sql);
        // SetItem returns the text previously stored under that name, which is empty for a name
        // seen for the first time.
        EXPECT_EQ(p.SetItem(zvoItemWhere, "USR", "B > 2", false), "");
        EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (X = 1) AND ((B > 2)) ORDER BY A");
    }
    {
        TZvoParsedSQL p(sql);
        p.SetItem(zvoItemOrderBy, "USR", "C DESC", true);
        EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE X = 1 ORDER BY C DESC");
    }
    {
        TZvoParsedSQL p("SELECT A FROM T");
        p.SetItem(zvoItemWhere, "USR", "B > 2", false);
        EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (B > 2)");
    }
    {
        TZvoParsedSQL p("SELECT A FROM T");
        p.SetItem(zvoItemOrderBy, "USR", "C DESC", false);
        EXPECT_EQ(p.ModSql(), "SELECT A FROM T ORDER BY C DESC");
    }
}

// Each piece keeps the exact case and spacing of its substring. For a select, SqlObject() and
// SelectSql() are the same object. Clauses not present are null, and analysis alone leaves
// Modified() false.
TEST(TZvoParsedSQLTest, ClausesKeepTheirOwnText)
{
    TZvoParsedSQL p("select a from t where (x = 1) order by a");
    TZvoParsedSQLSelect *s = p.SelectSql();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(p.SqlObject(), s);
    EXPECT_EQ(s->Select()->Sql(), "select a");
    EXPECT_EQ(s->From()->Sql(), "from t");
    EXPECT_EQ(s->Where()->Sql(), "where (x = 1)");
    EXPECT_EQ(s->OrderBy()->Sql(), "order by a");
    EXPECT_EQ(s->GroupBy(), nullptr);
    EXPECT_EQ(s->Rows(), nullptr);
    EXPECT_FALSE(p.Modified());
}

TEST(TZvoParsedSQLTest, SubqueriesAndCommentsStayInsideTheirClause)
{
    // Clause keywords inside parentheses belong to the subquery, so the outer select has a single
    // FROM and no WHERE.
    TZvoParsedSQL p("SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K) FROM T");
    EXPECT_EQ(p.SelectSql()->Select()->Sql(), "SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K)");
    EXPECT_EQ(p.SelectSql()->From()->Sql(), "FROM T");
    EXPECT_EQ(p.SelectSql()->Where(), nullptr);

    // A comment between GROUP and BY keeps the pair from being recognised, so the whole tail stays
    // part of the FROM text.
    TZvoParsedSQL g("SELECT A FROM T GROUP /* no */ BY A");
    EXPECT_EQ(g.SelectSql()->GroupBy(), nullptr);
    EXPECT_EQ(g.SelectSql()->From()->Sql(), "FROM T GROUP /* no */ BY A");

    // Whitespace inside a clause survives, tab and double spaces included. The runs between
    // clauses ("\n\n" before FROM, "\r\n  " before WHERE) are each replaced by one space when
    // rebuilt.
    const std::string messy = "SELECT  A,\n  B /* keep  this */\n\nFROM\tT\r\n  WHERE X  =  1";
    TZvoParsedSQL m(messy);
    EXPECT_EQ(m.ModSql(), "SELECT  A,\n  B /* keep  this */ FROM\tT WHERE X  =  1");
}

// All nine clause kinds are found in their positions, and an unmodified rebuild reproduces the
// input exactly. An added ORDER BY item follows the existing list after a bare comma, as in "2
// DESC,1". The added WHERE lands before GROUP BY, not at the end.
TEST(TZvoParsedSQLTest, EveryClauseInItsPlace)
{
    const std::string sql = "WITH C AS (SELECT K FROM U) SELECT K, COUNT(*) FROM C WHERE K > 0 GROUP BY K "
                            "HAVING COUNT(*) > 1 PLAN (C NATURAL) ORDER BY 2 DESC ROWS 1 TO 10";
    TZvoParsedSQL p(sql);
    TZvoParsedSQLSelect *s = p.SelectSql();
    EXPECT_EQ(s->CTE()->Sql(), "WITH C AS (SELECT K FROM U)");
    EXPECT_EQ(s->GroupBy()->Sql(), "GROUP BY K");
    EXPECT_EQ(s->Having()->Sql(), "HAVING COUNT(*) > 1");
    EXPECT_EQ(s->Plan()->Sql(), "PLAN (C NATURAL)");
    EXPECT_EQ(s->Rows()->Sql(), "ROWS 1 TO 10");
    EXPECT_EQ(p.ModSql(), sql);
    p.SetItem(zvoItemWhere, "USR", "K < 9", false);
    p.SetItem(zvoItemOrderBy, "USR", "1", false);
    EXPECT_EQ(p.ModSql(), "WITH C AS (SELECT K FROM U) SELECT K, COUNT(*) FROM C WHERE (K > 0) AND ((K < 9)) "
                          "GROUP BY K HAVING COUNT(*) > 1 PLAN (C NATURAL) ORDER BY 2 DESC,1 ROWS 1 TO 10");
}

// Quoted names that spell a clause keyword are names, not clauses.
TEST(TZvoParsedSQLTest, QuotedKeywordsAreNames)
{
    TZvoParsedSQL p("SELECT \"PLAN\", \"ORDER\" FROM T JOIN U ON U.\"WHERE\" = T.X");
    TZvoParsedSQLSelect *s = p.SelectSql();
    EXPECT_EQ(s->Select()->Sql(), "SELECT \"PLAN\", \"ORDER\"");
    EXPECT_EQ(s->From()->Sql(), "FROM T JOIN U ON U.\"WHERE\" = T.X");
    EXPECT_EQ(s->Plan(), nullptr);
    EXPECT_EQ(s->Where(), nullptr);
    // With no real WHERE clause the condition is appended after the FROM text, past the quoted
    // "WHERE" inside the join.
    p.SetItem(zvoItemWhere, "USR", "T.X > 0", false);
    EXPECT_EQ(p.ModSql(), "SELECT \"PLAN\", \"ORDER\" FROM T JOIN U ON U.\"WHERE\" = T.X WHERE (T.X > 0)");
}

// Texts other than a plain SELECT are left alone, including a SELECT preceded by a comment.
// SelectSql() is null, SetItem stores nothing (so a second call under the same name still returns
// ""), ModSql() echoes the input and Modified() stays false.
TEST(TZvoParsedSQLTest, OtherStatementsAreNotAnalysed)
{
    for (const char *sql : {"EXECUTE PROCEDURE P(1)", "UPDATE T SET A = 1", "/* c */ SELECT A FROM T",
                            "-- c\nSELECT A FROM T"}) {
        TZvoParsedSQL p(sql);
        EXPECT_EQ(p.SelectSql(), nullptr) << sql;
        EXPECT_EQ(p.SetItem(zvoItemWhere, "USR", "B > 2", false), "") << sql;
        EXPECT_EQ(p.SetItem(zvoItemWhere, "USR", "B > 3", false), "") << sql;
        EXPECT_EQ(p.ModSql(), sql);
        EXPECT_FALSE(p.Modified());
    }
    // Empty text constructs without raising and rebuilds to empty text.
    TZvoParsedSQL empty("");
    EXPECT_EQ(empty.ModSql(), "");
}

// The analysis errors quote the part that failed. That is the whole text for a missing FROM or
// missing main SELECT, and only "UNION SELECT 2" when a union part lacks tables. An unterminated
// string literal fails earlier, in tokenizing, with a different message.
TEST(TZvoParsedSQLTest, AnalyzeErrors)
{
    EXPECT_EQ(ParseError("SELECT 1"), "TZvoParsedSQLSelect.Analyze error: No select tables found in \"SELECT 1\"");
    EXPECT_EQ(ParseError("WITH X AS (SELECT 1 FROM T)"),
              "TZvoParsedSQLSelect.Analyze error: No select fields found in \"WITH X AS (SELECT 1 FROM T)\"");
    EXPECT_EQ(ParseError("SELECT A FROM T UNION SELECT 2"),
              "TZvoParsedSQLSelect.Analyze error: No select tables found in \"UNION SELECT 2\"");
    EXPECT_EQ(ParseError("SELECT A FROM T WHERE B = 'x"), "No matching token found for substring \"'x\"");
}

TEST(TZvoParsedSQLTest, NamedItems)
{
    TZvoParsedSQL p("SELECT A FROM T");
    // An empty item is stored but contributes nothing to the rebuilt text.
    EXPECT_EQ(p.SetItem(zvoItemWhere, "USR", "", false), "");
    EXPECT_EQ(p.SetItem(zvoItemWhere, "DEF", "B > 2", false), "");
    // An empty first item is skipped without a stray AND.
    EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (B > 2)");
    // Names match without regard to case, so "usr" takes over the USR slot, which keeps its first
    // position. The returned "" is USR's previous empty value, and the rebuilt condition lists C =
    // 1 before B > 2.
    EXPECT_EQ(p.SetItem(zvoItemWhere, "usr", "C = 1", false), "");
    EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (C = 1) AND (B > 2)");
    // The earlier "C = 1" comes back as the previous value, confirming the lowercase call replaced
    // this entry.
    EXPECT_EQ(p.SetItem(zvoItemWhere, "USR", "C = 2", false), "C = 1");
    EXPECT_EQ(p.SetItem(zvoItemWhere, "DEF", "", false), "B > 2");
    EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (C = 2)");
    EXPECT_EQ(p.SetItem(zvoItemWhere, "USR", "", false), "C = 2");
    // Once every item is empty and there is no original condition, the WHERE keyword disappears
    // altogether.
    EXPECT_EQ(p.ModSql(), "SELECT A FROM T");
    EXPECT_TRUE(p.Modified());  // the empty entries remain
    // A kind outside the known ones returns an empty previous value.
    EXPECT_EQ(p.SetItem(7, "X", "Y", false), "");

    TZvoParsedSQL q("SELECT A FROM T WHERE X = 1 ORDER BY A");
    q.SetItem(zvoItemWhere, "OLD", "Z = 3", false);
    // Replace empties the named list, so OLD goes and the count below is 1. It also drops the
    // statement's own "X = 1", leaving a single parenthesised item.
    q.SetItem(zvoItemWhere, "USR", "B > 2", true);  // replaces the list and the statement's condition
    EXPECT_EQ(q.ModSql(), "SELECT A FROM T WHERE (B > 2) ORDER BY A");
    q.SetItem(zvoItemOrderBy, "USR", "B", false);
    q.SetItem(zvoItemOrderBy, "USR2", "C DESC", false);
    // ORDER BY items live in a separate list from WHERE items, keep insertion order and are joined
    // by bare commas after the existing "A".
    EXPECT_EQ(q.ModSql(), "SELECT A FROM T WHERE (B > 2) ORDER BY A,B,C DESC");
    ASSERT_NE(q.SelectSql()->Where()->ItemsOf(zvoItemWhere), nullptr);
    EXPECT_EQ(q.SelectSql()->Where()->ItemsOf(zvoItemWhere)->Count(), 1);
    // The Where piece holds only WHERE items; asking it for the order kind finds no list.
    EXPECT_EQ(q.SelectSql()->Where()->FindItems(zvoItemOrderBy), nullptr);
}

TEST(TZvoParsedSQLTest, SetItemWhereTheWhereKeywordEndsTheStatement)
{
    // A WHERE keyword with nothing after it takes the item directly, with no empty "()" or AND.
    TZvoParsedSQL p("SELECT A FROM T WHERE");
    p.SetItem(zvoItemWhere, "USR", "B > 2", false);
    EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (B > 2)");
}

// A UNION statement is written back with its keywords and parts; the named condition goes to
// the first select, the ordering to the whole statement.
TEST(TZvoParsedSQLTest, UnionKeepsItsKeywordsAndParts)
{
    // The main select holds the union parts, each a select whose Sql() starts at its UNION
    // keyword. UnionAll() is true for ALL and false for DISTINCT. The trailing ORDER BY belongs to
    // the main select, not to the last part, and parts carry no unions of their own.
    const std::string sql = "SELECT A FROM T WHERE X = 1 UNION ALL SELECT B FROM U WHERE Y = 2 "
                            "union distinct select c from v ORDER BY 1";
    TZvoParsedSQL p(sql);
    TZvoParsedSQLSelect *s = p.SelectSql();
    ASSERT_EQ(s->UnionCount(), 2);
    EXPECT_FALSE(s->UnionSelect());
    EXPECT_TRUE(s->Union(0)->UnionSelect());
    EXPECT_TRUE(s->Union(0)->UnionAll());
    EXPECT_FALSE(s->Union(1)->UnionAll());
    EXPECT_EQ(s->Union(0)->Sql(), "UNION ALL SELECT B FROM U WHERE Y = 2");
    EXPECT_EQ(s->Union(0)->Where()->Sql(), "WHERE Y = 2");
    EXPECT_EQ(s->Union(0)->OrderBy(), nullptr);
    EXPECT_EQ(s->Union(0)->UnionCount(), 0);
    EXPECT_EQ(s->Union(1)->From()->Sql(), "from v");
    EXPECT_EQ(s->OrderBy()->Sql(), "ORDER BY 1");
    EXPECT_EQ(p.ModSql(), sql);

    // The condition is inserted into the first select before its UNION, and the replaced ordering
    // is rewritten at the very end.
    p.SetItem(zvoItemWhere, "USR", "A > 0", false);
    p.SetItem(zvoItemOrderBy, "USR", "1 DESC", true);
    EXPECT_EQ(p.ModSql(), "SELECT A FROM T WHERE (X = 1) AND ((A > 0)) UNION ALL SELECT B FROM U WHERE Y = 2 "
                          "union distinct select c from v ORDER BY 1 DESC");

    // Without an ORDER BY, the new one goes after the last part; the comment after UNION is kept
    // in place.
    TZvoParsedSQL q("SELECT A FROM T UNION /* c */ SELECT B FROM U");
    q.SetItem(zvoItemWhere, "USR", "A > 0", false);
    q.SetItem(zvoItemOrderBy, "USR", "1", false);
    EXPECT_EQ(q.ModSql(), "SELECT A FROM T WHERE (A > 0) UNION /* c */ SELECT B FROM U ORDER BY 1");
}

// "SELECT A FROM T" tokenizes into four tokens, indices 0 to 3, so an end of 4 or a start of -1 is
// rejected along with a null token list.
TEST(TZvoParsedSQLTest, RangeConstructorChecksItsArguments)
{
    TZvoParsedSQL p("SELECT A FROM T");
    try {
        TZvoParsedSQLWhere w(&p, nullptr, 0, 0);
        ADD_FAILURE();
    } catch (const EZvoParser &e) {
        EXPECT_STREQ(e.what(), "TZvoParsedSQLBase.Create critical error: aTokenList unassigned.");
    }
    try {
        TZvoParsedSQLWhere w(&p, p.TokenList(), 0, 4);
        ADD_FAILURE();
    } catch (const EZvoParser &e) {
        EXPECT_STREQ(e.what(), "TZvoParsedSQLBase.Create critical error: aTokenFrom(0) or aTokenTo(4) out of range.");
    }
    EXPECT_THROW(TZvoParsedSQLWhere(&p, p.TokenList(), -1, 2), EZvoParser);
    // The one child is the select made during analysis; the failed constructions did not register
    // with the parent.
    EXPECT_EQ(p.Children().size(), 1u);  // the failed pieces left nothing behind
}

TEST(TZvoParsedSQLTest, AssignSharesTheTokenListAndCopiesItems)
{
    TZvoParsedSQL p("SELECT A FROM T");
    p.SetItem(zvoItemWhere, "USR", "B > 2", false);
    TZvoParsedSQLWhere copy(nullptr);
    // Assign copies the items, so the copy renders the added condition on its own.
    copy.Assign(*p.SelectSql()->Where());
    EXPECT_EQ(copy.ModSql(), "WHERE (B > 2)");
    TZvoParsedSQLTabs from(nullptr);
    from.Assign(*p.SelectSql()->From());
    EXPECT_EQ(from.TokenList(), p.TokenList());
    EXPECT_FALSE(from.OwnsTokenList());
    // Tokens are SELECT 0, A 1, FROM 2, so the FROM piece starts at index 2 of the shared list,
    // which the copy does not own.
    EXPECT_EQ(from.TokenFrom(), 2);
    EXPECT_EQ(from.ModSql(), "FROM T");
    EXPECT_TRUE(p.OwnsTokenList());
    copy.Name = "W";
    // TraceString prints "Name [Class]: " when Name is set and "Class: " otherwise, followed by
    // the piece's original text. That text is empty for this WHERE because the statement had none.
    EXPECT_EQ(copy.TraceString(), "W [TZvoParsedSQLWhere]: ");
    EXPECT_EQ(p.SelectSql()->From()->TraceString(), "TZvoParsedSQLTabs: FROM T");
    EXPECT_EQ(p.TraceString().rfind("TZvoParsedSQL: SELECT A FROM T\nTokenList: TZvoTokenList(SELECT A FROM T)", 0), 0u);
}

TEST(TZvoParsedSQLTest, DelimiterComesFromTheOwner)
{
    TZvoParsedSQL p("SELECT A\nFROM T");
    p.Delimiter = "\n";
    // Setting Delimiter takes effect on the pieces only when Analyze runs again; the select then
    // uses it to join the appended WHERE.
    p.Analyze();
    EXPECT_EQ(p.SelectSql()->Delimiter, "\n");
    p.SetItem(zvoItemWhere, "USR", "B > 2", false);
    EXPECT_EQ(p.ModSql(), "SELECT A\nFROM T\nWHERE (B > 2)");
}

// A "--" without a line feed after it runs to the end of the statement for the server; what the
// rebuilt text adds after it starts on a new line instead of being commented out.
TEST(TZvoParsedSQLTest, TrailingLineCommentDoesNotSwallowTheItems)
{
    // Each case gives the text, the item kind, whether to replace, and the expected rebuild.
    struct Case {
        const char *sql;
        int kind;
        bool replace;
        const char *rebuilt;
    } cases[] = {
        {"SELECT A FROM T -- todos", zvoItemWhere, false, "SELECT A FROM T -- todos\nWHERE (B > 2)"},
        {"SELECT A FROM T WHERE X = 1 -- x", zvoItemWhere, false, "SELECT A FROM T WHERE (X = 1 -- x\n) AND ((B > 2))"},
        {"SELECT A FROM T WHERE X = 1 --", zvoItemWhere, true, "SELECT A FROM T WHERE (B > 2)"},
        {"SELECT A FROM T ORDER BY A --1", zvoItemOrderBy, false, "SELECT A FROM T ORDER BY A --1\n,B > 2"},
        {"SELECT A FROM T ORDER BY A -- x", zvoItemOrderBy, true, "SELECT A FROM T ORDER BY B > 2"},
        {"SELECT A FROM T -- x\nORDER BY A", zvoItemWhere, false, "SELECT A FROM T -- x\nWHERE (B > 2) ORDER BY A"},
        {"SELECT A FROM T UNION SELECT B FROM U -- x", zvoItemOrderBy, false,
         "SELECT A FROM T UNION SELECT B FROM U -- x\nORDER BY B > 2"},
    };
    // A trailing "--" comment gets a line feed added before anything follows it. Inside WHERE, the
    // comment stays within the parentheses, as in "(X = 1 -- x\n)". A replace drops the comment
    // together with the old text. When the comment already ends in a line feed, nothing is added.
    for (const auto &c : cases) {
        TZvoParsedSQL p(c.sql);
        p.SetItem(c.kind, "USR", "B > 2", c.replace);
        EXPECT_EQ(p.ModSql(), c.rebuilt) << c.sql;
    }
}

// The server accepts what the rebuilt texts say, UNION statements and open comments included.
TEST(TZvoParsedSQLTest, RebuiltStatementsPrepareOnTheServer)
{
    // T has a quoted "PLAN" column so that a keyword used as a name also reaches the server.
    auto db = TTestDB::FromSQL({"CREATE TABLE T (ID INTEGER, A VARCHAR(10), X INTEGER, \"PLAN\" INTEGER);",
                                "CREATE TABLE U (ID INTEGER, B VARCHAR(10), Y INTEGER);"});
    struct Case {
        const char *sql, *where, *order;
        bool replaceOrder;
    } cases[] = {
        {"SELECT A FROM T WHERE X = 1 UNION ALL SELECT B FROM U WHERE Y = 2 ORDER BY 1", "A > 'M'", "1 DESC", true},
        {"SELECT A, X FROM T UNION SELECT B, Y FROM U", "X > 0", "2", false},
        {"WITH C AS (SELECT ID, A FROM T) SELECT A FROM C WHERE ID > 0 ROWS 5", "A IS NOT NULL", "A", false},
        {"SELECT A FROM T WHERE X = 1 -- solo uno", "X < 3", "A", false},
        {"SELECT A FROM T ORDER BY A -- por nombre", "X < 3", "X DESC", false},
        {"SELECT T.A, (SELECT MAX(U.B) FROM U WHERE U.ID = T.ID) FROM T", "T.X = 1", "2", false},
        {"SELECT \"PLAN\" FROM T", "\"PLAN\" > 0", "1", false},
        {"SELECT T.A, COUNT(*) FROM T JOIN U ON U.ID = T.ID GROUP BY T.A HAVING COUNT(*) > 1", "U.Y = 1", "2 DESC", true},
    };
    auto database = db->Database();
    auto transaction = db->Transaction();
    // Each case adds a WHERE item and an ORDER BY item, then prepares the rebuilt text, which
    // raises if the server rejects the syntax.
    for (const auto &c : cases) {
        TZvoParsedSQL p(c.sql);
        p.SetItem(zvoItemWhere, "USR", c.where, false);
        p.SetItem(zvoItemOrderBy, "USR", c.order, c.replaceOrder);
        TIBSQL q(database, transaction);
        q.SetSQL(p.ModSql());
        EXPECT_NO_THROW(q.Prepare()) << p.ModSql();
    }
}
