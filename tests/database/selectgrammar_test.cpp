// The SELECT grammar: which texts it accepts, the nodes its rules build, and the engine's own
// prepare as a cross-check of the corpus.
#include "database/parser/columnname.h"
#include "database/parser/selectitem.h"
#include "database/parser/tableprimary.h"
#include "database/parser/variable.h"
#include "database/parser/withitem.h"
#include "selectparsing.h"
#include "support/benchstatements.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One database serves the whole suite. It is built from SelectFixtureSql plus the DDL of benchmark
// tables 1 to 6, so both the corpus and the benchmark statements can be prepared by the engine. Tr
// hands out a transaction on it.
class SelectGrammarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string ddl = SelectFixtureSql();
        // Each TableDdl text needs a terminating ";\n" so the statements stay separate in the
        // single script.
        for (int t = 1; t <= 6; ++t)
            ddl += benchsql::TableDdl(t) + ";\n";
        db_ = TTestDB::FromSQL({ddl});
    }
    static void TearDownTestSuite() { db_.reset(); }
    std::shared_ptr<TIBTransaction> Tr() { return db_->Transaction(); }

    static std::unique_ptr<TTestDB> db_;
};

std::unique_ptr<TTestDB> SelectGrammarTest::db_;

// The grammar's verdict and the engine's verdict are recorded separately, so the corpus also marks
// where they differ. For example, CONCATENATE is accepted only by the grammar, while ANY, SOME and
// != are prepared only by the engine.
struct TCorpusCase {
    const char *sql;
    bool accepted;  // by our grammar
    bool engine;    // by Firebird's prepare
};

// Dataset statements (not PSQL's SELECT ... INTO) of every construct the grammar knows.
const TCorpusCase kCorpus[] = {
    // Statements the other tests and the data forms use.
    {"SELECT A FROM T", true, true},
    {"select * from T where A = :a and B = :Bee_1", true, true},
    {"select * from T where A = ? and B = ?", true, true},
    {"SELECT A FROM T WHERE (K = 1) AND ((B > 'x')) UNION ALL SELECT C FROM U WHERE K = 2 ORDER BY 1", true, true},
    {"SELECT T.A, COUNT(*) FROM T JOIN U ON U.K = T.K GROUP BY T.A HAVING COUNT(*) > 1", true, true},
    {"SELECT A, (SELECT MAX(D) FROM U WHERE U.K = T.K) FROM T", true, true},
    {"select (case when A is null then 0 else 1 end) + 1 from T", true, true},
    {"SELECT CURRENT_CONNECTION FROM RDB$DATABASE", true, true},
    {"SELECT GEN_ID(G, 1) FROM RDB$DATABASE", true, true},
    {"SELECT  A,\n  B /* keep  this */\n\nFROM\tT\r\n  WHERE K  =  1", true, true},
    {"SELECT A FROM T -- todos\nWHERE (B > 'a') -- y\nORDER BY A", true, true},
    {"SELECT A FROM T;", true, true},
    // Joins of every kind, derived tables, WITH, UNION.
    {"SELECT X.A, Y.C FROM T X JOIN U Y ON X.K = Y.K, V", true, true},
    {"SELECT X.A FROM T X INNER JOIN U Y ON X.K = Y.K LEFT OUTER JOIN V Z ON Z.E = X.A "
     "RIGHT JOIN T W ON W.A = X.A FULL JOIN U Y2 ON Y2.C = X.A", true, true},
    {"SELECT X.A FROM T X CROSS JOIN U Y", true, true},
    {"SELECT A FROM T NATURAL JOIN U", true, true},
    {"SELECT A FROM T JOIN U USING (K, CODIGO)", true, true},
    {"SELECT * FROM (T X JOIN U Y ON X.K = Y.K)", true, true},
    {"SELECT X.A FROM T X JOIN U Y JOIN V Z ON Z.E = Y.C ON Y.K = X.K", true, true},
    {"SELECT D.M FROM (SELECT A FROM T) D (M)", true, true},
    {"SELECT * FROM (SELECT A AS K1 FROM T WHERE A > 0) AS D", true, true},
    {"WITH W1 AS (SELECT A FROM T), W2 (X) AS (SELECT C FROM U) SELECT * FROM W1, W2", true, true},
    {"WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT N FROM R",
     true, true},
    {"SELECT A FROM T UNION SELECT C FROM U UNION ALL SELECT E FROM V UNION DISTINCT SELECT K FROM T", true, true},
    // Procedures with arguments.
    {"SELECT * FROM P(:A, 5, (SELECT MAX(A) FROM T)) Q1", true, true},
    {"SELECT O1, O2 FROM P(1, 2, 3) AS PP", true, true},
    {"SELECT R1 FROM Q", true, true},
    // CASE and its abbreviations, sub-queries and predicates.
    {"SELECT CASE A WHEN 1 THEN 'x' ELSE 'y' END, CASE WHEN A > 1 THEN B END, IIF(A = 1, 1, 0), "
     "COALESCE(A, K, 0), NULLIF(A, 0), DECODE(A, 1, 'a', 2, 'b', 'c'), DECODE(A, 1, 'a') FROM T", true, true},
    {"SELECT A FROM T WHERE EXISTS (SELECT 1 FROM U) AND A IN (SELECT C FROM U) AND K = ALL (SELECT K FROM U) "
     "AND SINGULAR (SELECT 1 FROM V) AND A NOT IN (1, 2) AND B NOT LIKE 'a%' ESCAPE '\\' AND A NOT BETWEEN 1 AND 2 "
     "AND B CONTAINING 'x' AND B NOT STARTING WITH 'y' AND B STARTING 'z' AND K IS NOT NULL "
     "AND A IS DISTINCT FROM K AND NOT (A <> 1 OR A !> 2 OR A !< 0 OR A >= 1 OR A <= 9)", true, true},
    // COLLATE, concatenation, ROWS, PLAN, FOR UPDATE, FIRST and SKIP.
    {"SELECT B COLLATE PXW_SPAN FROM T ORDER BY B COLLATE PXW_SPAN DESC NULLS FIRST", true, true},
    {"SELECT B || 'x' || D AS BD FROM T, U", true, true},
    {"SELECT B CONCATENATE D FROM T, U", true, false},
    {"SELECT A FROM T ROWS 1 TO 10", true, true},
    {"SELECT A FROM T ORDER BY A ROWS 5", true, true},
    {"SELECT A FROM T PLAN (T NATURAL)", true, true},
    {"SELECT A FROM T WHERE A > 1 PLAN (T INDEX (IX_T_A))", true, true},
    {"SELECT A FROM T ORDER BY A PLAN (T ORDER IX_T_A)", false, false},
    {"SELECT A FROM T PLAN (T ORDER IX_T_A) ORDER BY A", true, true},
    {"SELECT X.A FROM T X JOIN U Y ON X.K = Y.K PLAN JOIN (X NATURAL, Y NATURAL)", true, true},
    {"SELECT A FROM T FOR UPDATE OF A WITH LOCK", true, true},
    {"SELECT A FROM T FOR UPDATE", true, true},
    {"SELECT FIRST 10 SKIP 5 DISTINCT A FROM T", true, true},
    {"SELECT FIRST (1 + 1) ALL A FROM T", true, true},
    // Functions, casts and constants.
    {"SELECT EXTRACT(YEAR FROM CURRENT_DATE), SUBSTRING(B FROM 1 FOR 2), TRIM(BOTH ' ' FROM B), TRIM(B), "
     "TRIM(LEADING FROM B), UPPER(B), LOWER(B), CHAR_LENGTH(B), OCTET_LENGTH(B), BIT_LENGTH(B), POSITION('a' IN B), "
     "DATEADD(1 DAY TO CURRENT_DATE), DATEADD(DAY, 1, CURRENT_DATE), DATEDIFF(DAY FROM CURRENT_DATE TO CURRENT_DATE), "
     "DATEDIFF(DAY, CURRENT_DATE, CURRENT_DATE), OVERLAY(B PLACING 'x' FROM 1 FOR 1), ABS(A), MOD(A, 2), PI(), "
     "F(A) FROM T", true, true},
    {"SELECT CAST(A AS VARCHAR(10) CHARACTER SET WIN1252), CAST(A AS NUMERIC(15, 2)), CAST(B AS BLOB SUB_TYPE TEXT), "
     "CAST(A AS DOUBLE PRECISION), CAST(A AS BIGINT), CAST(B AS DATE), CAST(A AS CHAR(5)), CAST(A AS TYPE OF COLUMN T.A) "
     "FROM T", false, true},
    {"SELECT CAST(A AS VARCHAR(10) CHARACTER SET WIN1252), CAST(A AS NUMERIC(15, 2)), CAST(B AS BLOB SUB_TYPE TEXT), "
     "CAST(A AS DOUBLE PRECISION), CAST(A AS BIGINT), CAST(B AS DATE), CAST(A AS CHAR(5)) FROM T", true, true},
    {"SELECT LIST(B, ','), LIST(DISTINCT B), COUNT(DISTINCT A), SUM(ALL A), AVG(A), MIN(A), MAX(A) FROM T", true, true},
    {"SELECT NEXT VALUE FOR G, CURRENT_USER, USER, CURRENT_ROLE, CURRENT_TIMESTAMP(3), CURRENT_TIME, "
     "DATE '2026-01-01', TIMESTAMP '2026-01-01 10:00', _WIN1252 'x', 1.5E-3, -A, +A, NULL, T.RDB$DB_KEY FROM T", true, true},
    // Forms the grammar refuses, some of which Firebird accepts.
    {"SELECT 1", false, false},
    {"SELECT A FROM T; SELECT C FROM U", false, false},
    {"UPDATE T SET A = 1", false, true},
    {"WITH W AS (SELECT A FROM T) UPDATE T SET A = 1", false, false},
    {"SELECT A FROM T WHERE A = ANY (SELECT C FROM U)", false, true},
    {"SELECT A FROM T WHERE A = SOME (SELECT C FROM U)", false, true},
    {"SELECT A FROM T WHERE A != 1", false, true},
    {"SELECT A FROM T WHERE A ^= 1", false, true},
    {"SELECT A FROM T WHERE A ~= 1", false, true},
    {"SELECT TYPE FROM KW", false, true},
    {"SELECT \"YEAR\", \"TYPE\", \"SIZE\" FROM KW", true, true},
    {"SELECT A FROM T WHERE A = 1 ORDER", false, false},
    {"SELECT A B C FROM T", false, false},
};

}  // namespace

TEST_F(SelectGrammarTest, CorpusAcceptedAndRefused)
{
    for (const TCorpusCase &c : kCorpus) {
        // An empty error text means the grammar accepted the statement.
        const std::string error = SelectParseError(c.sql, Tr());
        EXPECT_EQ(error.empty(), c.accepted) << c.sql << "\n" << error;
        // Every refusal must report exactly "syntax error", so a case in the corpus cannot pass
        // through some other failure, such as a scanner overflow.
        if (!c.accepted) {
            EXPECT_EQ(error, "syntax error") << c.sql;
        }
        // The engine check runs for every case whatever the grammar decided, which keeps the
        // recorded engine column true to Firebird's prepare.
        EXPECT_EQ(EnginePrepares(c.sql, Tr()), c.engine) << "engine cross-check: " << c.sql;
    }
}

TEST_F(SelectGrammarTest, KeywordsAsNamesNeedQuotes)
{
    // Each word is refused unquoted, both as a qualified column and as a table name. Written in
    // double quotes, the same word is accepted in both places.
    for (const char *word : {"YEAR", "VALUE", "TYPE", "SIZE", "DATE", "POSITION", "ALTER", "COLUMN", "ROWS"}) {
        const std::string w = word;
        EXPECT_EQ(SelectParseError("SELECT T." + w + " FROM T", Tr()), "syntax error") << w;
        EXPECT_EQ(SelectParseError("SELECT A FROM " + w, Tr()), "syntax error") << w;
        EXPECT_EQ(SelectParseError("SELECT T.\"" + w + "\" FROM \"" + w + "\" T", Tr()), "") << w;
    }
    // VALUE alone is a value of its own, not a name.
    EXPECT_EQ(SelectParseError("SELECT VALUE FROM T", Tr()), "");
}

TEST_F(SelectGrammarTest, BenchStatementsParseAndEngineAgrees)
{
    // ASSERT stops the test at the first statement that fails to parse, so parsed counts a run of
    // successes from the start.
    const std::vector<std::string> statements = benchsql::MakeStatements();
    int parsed = 0;
    for (size_t i = 0; i < statements.size(); ++i) {
        const std::string &sql = statements[i];
        ASSERT_EQ(SelectParseError(sql, Tr()), "") << sql;
        ++parsed;
        // Only every 97th statement is also prepared by the engine, those at indices 0, 97, and so
        // on up to 9991, which is 104 of 10000.
        if (i % 97 == 0) {
            EXPECT_TRUE(EnginePrepares(sql, Tr())) << sql;
        }
    }
    // Reaching 10000 also checks that MakeStatements produced that many statements.
    EXPECT_EQ(parsed, 10000);
}

TEST_F(SelectGrammarTest, NodesOfTheSelectList)
{
    // The list holds ten items, numbered 0 to 9 in the checks below.
    TParsedSelect p("SELECT -A, (B), A + 1, 'X', ?, :P, (SELECT C FROM U), T.*, X AS Y, Z W FROM T", Tr());
    TSelectExpr *e = p.Expr();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->WithList, nullptr);
    ASSERT_NE(e->QuerySpec, nullptr);
    TParserObjectList *list = e->QuerySpec->SelectList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 10);
    auto item = [&](int i) { return list->ItemAs<TSelectItem>(i); };
    // A leading minus sign and a pair of parentheses both still leave the column on the item.
    ASSERT_NE(item(0)->Column, nullptr);
    EXPECT_EQ(item(0)->Column->ColumnName, "A");
    ASSERT_NE(item(1)->Column, nullptr);
    EXPECT_EQ(item(1)->Column->ColumnName, "B");
    // A sum, a string literal, a positional parameter, a named parameter and a sub-query carry no
    // column.
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(item(i)->Column, nullptr) << i;
    // T.* gives a column with qualifier T and an empty column name.
    ASSERT_NE(item(7)->Column, nullptr);
    EXPECT_EQ(item(7)->Column->Qualifier, "T");
    EXPECT_EQ(item(7)->Column->ColumnName, "");
    EXPECT_EQ(item(8)->Alias, "Y");
    // The alias is taken whether or not AS is written.
    EXPECT_EQ(item(9)->Alias, "W");

    TParsedSelect star("SELECT * FROM T", Tr());
    // A bare * leaves SelectList null rather than making an item for it.
    EXPECT_EQ(star.Expr()->QuerySpec->SelectList, nullptr);
}

TEST_F(SelectGrammarTest, NodesOfTheFromList)
{
    {
        // The join and the comma are flattened into one FromList, in the order written.
        TParsedSelect p("SELECT A FROM T X JOIN U Y ON X.K = Y.K, V", Tr());
        TParserObjectList *from = p.Expr()->QuerySpec->FromList;
        ASSERT_EQ(from->Count(), 3);
        EXPECT_EQ(from->ItemAs<TTablePrimary>(0)->TableName, "T");
        EXPECT_EQ(from->ItemAs<TTablePrimary>(0)->CorrelationName, "X");
        EXPECT_EQ(from->ItemAs<TTablePrimary>(1)->TableName, "U");
        EXPECT_EQ(from->ItemAs<TTablePrimary>(1)->CorrelationName, "Y");
        EXPECT_EQ(from->ItemAs<TTablePrimary>(2)->TableName, "V");
        // A table with no correlation name has an empty one.
        EXPECT_EQ(from->ItemAs<TTablePrimary>(2)->CorrelationName, "");
    }
    {
        // A derived table has no TableName. Its correlation name is D, its column list holds the
        // alias items, and SelectExpr holds the inner query.
        TParsedSelect p("SELECT A FROM (SELECT B FROM T) D (C)", Tr());
        TTablePrimary *d = p.Expr()->QuerySpec->FromList->ItemAs<TTablePrimary>(0);
        EXPECT_EQ(d->TableName, "");
        EXPECT_EQ(d->CorrelationName, "D");
        ASSERT_NE(d->ColumnList, nullptr);
        ASSERT_EQ(d->ColumnList->Count(), 1);
        EXPECT_EQ(d->ColumnList->ItemAs<TSelectItem>(0)->Alias, "C");
        ASSERT_NE(d->SelectExpr, nullptr);
        EXPECT_EQ(d->SelectExpr->QuerySpec->SelectList->ItemAs<TSelectItem>(0)->Column->ColumnName, "B");
    }
    {
        TParsedSelect p("SELECT * FROM P(:A, 5) Q", Tr());
        TTablePrimary *proc = p.Expr()->QuerySpec->FromList->ItemAs<TTablePrimary>(0);
        EXPECT_EQ(proc->TableName, "P");
        EXPECT_EQ(proc->CorrelationName, "Q");
        ASSERT_NE(proc->ProcedureArguments, nullptr);
        ASSERT_EQ(proc->ProcedureArguments->Count(), 2);
        ASSERT_NE(proc->ProcedureArguments->ItemAs<TVariable>(0), nullptr);
        // The named parameter :A becomes a TVariable named A, without the colon.
        EXPECT_EQ(proc->ProcedureArguments->ItemAs<TVariable>(0)->VariableName, "A");
        // The constant 5 is stored as a null item, but it still counts toward the two arguments.
        EXPECT_EQ(proc->ProcedureArguments->Item(1), nullptr);
    }
}

TEST_F(SelectGrammarTest, NodesOfWithAndUnion)
{
    TParsedSelect w("WITH W1 AS (SELECT A FROM T), W2 (X) AS (SELECT C FROM U) SELECT * FROM W1", Tr());
    TParserObjectList *with = w.Expr()->WithList;
    ASSERT_NE(with, nullptr);
    ASSERT_EQ(with->Count(), 2);
    EXPECT_EQ(with->ItemAs<TWithItem>(0)->Name, "W1");
    // W1 has no column list, so ColumnNames is null. W2's names are held as select items with an
    // alias.
    EXPECT_EQ(with->ItemAs<TWithItem>(0)->ColumnNames, nullptr);
    EXPECT_EQ(with->ItemAs<TWithItem>(1)->Name, "W2");
    ASSERT_NE(with->ItemAs<TWithItem>(1)->ColumnNames, nullptr);
    EXPECT_EQ(with->ItemAs<TWithItem>(1)->ColumnNames->ItemAs<TSelectItem>(0)->Alias, "X");

    TParsedSelect u("SELECT A FROM T UNION SELECT B FROM U", Tr());
    // For a UNION, the QuerySpec checked here describes the first branch, with column A from table
    // T.
    TQuerySpec *q = u.Expr()->QuerySpec;
    ASSERT_EQ(q->SelectList->Count(), 1);
    EXPECT_EQ(q->SelectList->ItemAs<TSelectItem>(0)->Column->ColumnName, "A");
    EXPECT_EQ(q->FromList->ItemAs<TTablePrimary>(0)->TableName, "T");
}

TEST_F(SelectGrammarTest, StackLimit)
{
    // nested(3), for example, gives "SELECT (((A))) FROM T".
    auto nested = [](int depth) {
        return "SELECT " + std::string(static_cast<size_t>(depth), '(') + "A" + std::string(static_cast<size_t>(depth), ')') +
               " FROM T";
    };
    EXPECT_EQ(SelectParseError(nested(500), Tr()), "");
    // At depth 1100 the parser's stack fills, and that is reported as its own error text rather
    // than "syntax error".
    EXPECT_EQ(SelectParseError(nested(1100), Tr()), "yyparse stack overflow");
    // The first depth that fails: the statement's own states come on top of one per parenthesis.
    int firstFailing = 0;
    // The scan stops at the first failing depth between 1000 and 1029. If none fails, firstFailing
    // stays 0 and the check below fails.
    for (int depth = 1000; depth < 1030 && !firstFailing; ++depth)
        if (!SelectParseError(nested(depth), Tr()).empty())
            firstFailing = depth;
    // The test therefore requires the first failure to fall between 1016 and 1029.
    EXPECT_GT(firstFailing, 1015);
}

TEST_F(SelectGrammarTest, FirstSyntaxErrorStopsTheParse)
{
    // The scanner would fail on the over-long word, but the parse ends before it gets there.
    EXPECT_EQ(SelectParseError("SELECT A FROM T WHERE , " + std::string(300, 'X'), Tr()), "syntax error");
    // Without the comma, the 300-character word reaches the scanner, whose token buffer overflows
    // before the parser sees it.
    EXPECT_EQ(SelectParseError("SELECT A FROM T WHERE " + std::string(300, 'X'), Tr()), "LexLib: yytext overflow");
}
