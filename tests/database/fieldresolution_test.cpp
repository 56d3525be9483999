// Which table and column feed each selected field, resolved against a fixture database.
#include "database/parser/parserdebug.h"
#include "selectparsing.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses each select against one database built from SelectFixtureSql, shared by the suite, and
// resolves names through its catalogue.
class FieldResolutionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = TTestDB::FromSQL({SelectFixtureSql()}); }
    static void TearDownTestSuite() { db_.reset(); }
    std::shared_ptr<TIBTransaction> Tr() { return db_->Transaction(); }

    // Each selected field as "table|alias|column|output alias", "*" appended when it came
    // from the catalogue.
    std::vector<std::string> Fields(const std::string &sql)
    {
        // A failure to parse or resolve surfaces as an exception, which FieldsError turns into its
        // message.
        TParsedSelect p(sql, Tr());
        std::vector<std::string> out;
        for (int i = 0; i < p.Expr()->SelectedFieldCount(); ++i) {
            const TZovraFieldDesc *f = p.Expr()->SelectedField(i);
            // Empty parts stay as empty slots. For example, "|||" is a field with no table, table
            // alias, column or output alias, as an expression or constant gets.
            out.push_back(f->TableName + "|" + f->TableAlias + "|" + f->ColumnName + "|" + f->AliasName +
                          (f->WildCard ? "*" : ""));
        }
        return out;
    }
    // Returns the message of whatever std::exception Fields throws, or an empty string when the
    // select resolves.
    std::string FieldsError(const std::string &sql)
    {
        try {
            Fields(sql);
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    }

    static std::unique_ptr<TTestDB> db_;
};

std::unique_ptr<TTestDB> FieldResolutionTest::db_;

using TList = std::vector<std::string>;

}  // namespace

TEST_F(FieldResolutionTest, ColumnsAndAliases)
{
    struct TCase {
        const char *sql;
        TList fields;
    } cases[] = {
        {"SELECT A, T.B, U.C AS X FROM T, U", {"T||A|", "T||B|", "U||C|X"}},
        {"SELECT C, A FROM T X JOIN U Y ON X.K = Y.K", {"U|Y|C|", "T|X|A|"}},
        // One table: taken without asking whether it has the column; a qualifier naming
        // nothing in the FROM list leaves table and alias empty.
        {"SELECT NOSUCH FROM T", {"T||NOSUCH|"}},
        {"SELECT Q.A FROM T", {"||A|"}},
        {"SELECT NOSUCH FROM T, U", {"||NOSUCH|"}},
        {"SELECT A + 1 AS TOTAL, 'X', UPPER(B), :P, (SELECT C FROM U), ? FROM T",
         {"|||", "|||", "|||", "|||", "|||", "|||"}},
        {"SELECT -A, (A), +(-(B)) AS BB FROM T", {"T||A|", "T||A|", "T||B|BB"}},
        {"SELECT \"Id\", M.\"Name\" FROM \"Mixed\" M", {"Mixed|M|Id|", "Mixed|M|Name|"}},
        // "--" is a comment: the total keeps its column (read as A - (-THE) it would lose it).
        {"SELECT A -- the total\nFROM T", {"T||A|"}},
        {"SELECT M FROM T, (SELECT C FROM U) D (M)", {"|D|M|"}},
    };
    // With several tables, an unqualified column goes to the one that has it (A to T, C to U) and
    // to none when no table does. Unary signs and parentheses around a bare column are looked
    // through, and a derived table gives an alias with no table name.
    for (const TCase &c : cases)
        EXPECT_EQ(Fields(c.sql), c.fields) << c.sql;
}

TEST_F(FieldResolutionTest, StarFromTheCatalogue)
{
    struct TCase {
        const char *sql;
        TList fields;
    } cases[] = {
        {"SELECT * FROM T X", {"T|X|A|*", "T|X|B|*", "T|X|K|*", "T|X|CODIGO|*"}},
        {"SELECT * FROM P(1, 2, 3)", {"P||O1|*", "P||O2|*"}},
        {"SELECT * FROM VW", {"VW||X|*", "VW||Y|*"}},
        {"SELECT X.*, Y.E FROM T X, V Y", {"T|X|A|*", "T|X|B|*", "T|X|K|*", "T|X|CODIGO|*", "V|Y|E|"}},
        // A quoted mixed-case name is looked up as written, not upper-cased.
        {"SELECT * FROM \"Mixed\"", {"Mixed||Id|*", "Mixed||Name|*"}},
        {"SELECT M.* FROM \"Mixed\" M", {"Mixed|M|Id|*", "Mixed|M|Name|*"}},
        {"SELECT * FROM NOSUCH", {}},
    };
    // A star expands from the catalogue in column order, each field marked "*", and a procedure
    // expands to its output columns. An unknown table expands to nothing, while a star qualifier
    // matching no FROM entry throws, as checked below.
    for (const TCase &c : cases)
        EXPECT_EQ(Fields(c.sql), c.fields) << c.sql;
    EXPECT_EQ(FieldsError("SELECT Z.* FROM T X"),
              "TQuerySpec.AddSelectedFields: selectItem of type a.* but without corresponding entry in fromList");
}

TEST_F(FieldResolutionTest, DerivedTablesAndWith)
{
    struct TCase {
        const char *sql;
        TList fields;
    } cases[] = {
        {"SELECT * FROM (SELECT A AS K FROM T) D", {"|D|A|"}},
        {"SELECT * FROM (SELECT A AS K FROM T) D (M)", {"|D|M|"}},
        {"SELECT D.* FROM (SELECT * FROM U) D", {"|D|C|", "|D|D|", "|D|K|", "|D|CODIGO|"}},
        {"WITH C AS (SELECT A, B FROM T) SELECT * FROM C", {"C||A|", "C||B|"}},
        {"WITH C (X, Y) AS (SELECT A, B FROM T) SELECT * FROM C Z", {"C|Z|X|", "C|Z|Y|"}},
        {"WITH C AS (SELECT A, B FROM T) SELECT B FROM C, U", {"C||B|"}},
        // An inner query does not see the outer WITH list: W is looked for in the catalogue.
        {"WITH W AS (SELECT A FROM T) SELECT * FROM (SELECT * FROM W) D", {}},
        {"WITH W AS (SELECT A FROM T) SELECT * FROM W UNION SELECT C FROM U", {"W||A|"}},
    };
    // Fields of a derived table keep its alias but no table name, and they take the inner column
    // name (A, not its alias K) unless a column list renames them. A WITH name serves as the table
    // name, and after a UNION only the first branch's fields are listed.
    for (const TCase &c : cases)
        EXPECT_EQ(Fields(c.sql), c.fields) << c.sql;
}

TEST_F(FieldResolutionTest, TablesAndProcedureInputs)
{
    {
        TParsedSelect p("SELECT X.A, D.C FROM T X JOIN (SELECT C FROM U) D ON D.C = X.A, P(1, 2, 3) PP", Tr());
        // The entries are table T as X, the unnamed derived table D and procedure P. Index 3 is
        // past the end and gives nullptr rather than throwing.
        ASSERT_EQ(p.Expr()->SelectedTableCount(), 3);
        EXPECT_EQ(p.Expr()->SelectedTable(0)->TableName, "T");
        EXPECT_EQ(p.Expr()->SelectedTable(0)->TableAlias, "X");
        EXPECT_EQ(p.Expr()->SelectedTable(1)->TableName, "");
        EXPECT_EQ(p.Expr()->SelectedTable(1)->TableAlias, "D");
        EXPECT_EQ(p.Expr()->SelectedTable(2)->TableName, "P");
        EXPECT_EQ(p.Expr()->SelectedTable(3), nullptr);
    }
    {
        TParsedSelect p("SELECT * FROM P(:A, 5, :\"b\") Z", Tr());
        // Each argument becomes an entry named after the procedure input in position (I1 to I3).
        // FieldName is the bound parameter name, with the quoted "b" keeping its case, or empty
        // for the literal 5.
        ASSERT_EQ(p.Expr()->ProcParamCount(), 3);
        const char *names[] = {"I1", "I2", "I3"}, *fields[] = {"A", "", "b"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.Expr()->ProcParam(i)->ColumnName, names[i]);
            EXPECT_EQ(p.Expr()->ProcParam(i)->FieldName, fields[i]);
            EXPECT_EQ(p.Expr()->ProcParam(i)->TableName, "P");
            EXPECT_EQ(p.Expr()->ProcParam(i)->TableAlias, "Z");
        }
        // Computed once: the same entries come back.
        EXPECT_EQ(p.Expr()->ProcParam(0), p.Expr()->ProcParam(0));
        EXPECT_EQ(p.Expr()->ProcParamCount(), 3);
    }
    {
        TParsedSelect p("SELECT * FROM Q", Tr());
        // A FROM entry with no arguments gives no parameter entries.
        EXPECT_EQ(p.Expr()->ProcParamCount(), 0);
    }
}

TEST_F(FieldResolutionTest, DebugSwitchTracesTheSteps)
{
    // Collects what is traced at tlTrace for as long as the capture object lives.
    TTraceCapture trace(tlTrace);
    Fields("SELECT A FROM T, U");
    EXPECT_EQ(trace.Text(), "");  // off unless a developer turns it on
    SetSelectParserDebug(true);
    // Turns the switch back off when the scope ends, also on an exception, so later tests parse
    // with tracing off.
    struct TOff {
        ~TOff() { SetSelectParserDebug(false); }
    } off;
    Fields("SELECT A FROM T, U");
    // Each line is checked only for being somewhere in the trace. Their order and any other lines
    // are not checked.
    for (const char *line : {"ParserSelect: query_spec", "ParserSelect: value.column_name", "ParserSelect: select_expr",
                             "TQuerySpec.AddSelectedFields: Start...",
                             "TQuerySpec.GetTableForField: ...end (aOutTableName: T; aOutAliasTableName: )",
                             "TTablePrimary.GetFullSelectFields: ...normal case: add fields from table or procedure name..."})
        EXPECT_TRUE(trace.Contains(line)) << line;
}
