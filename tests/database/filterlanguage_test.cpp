/*
 * Checks the filter language in two directions. FilterToSQL turns what a user types for one field
 * into an SQL condition, and EvaluateCondition evaluates a condition against the current record of
 * a memory table. FilterToSQL takes the field's kind from the dataset passed in, so the fixtures
 * add persistent fields of each kind before calling it. The engine test runs the produced
 * conditions inside a count query to show they execute and match the expected rows. The error
 * texts of EvaluateCondition are compared in full, Spanish wording included.
 */
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvomemorytable.h"
#include "database/filter/evaluatecondition.h"
#include "database/filter/filtertosql.h"
#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"
#include "base/text/variables.h"
#include "platform/dataset/bcdfield.h"
#include "platform/dataset/datefield.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/iberror.h"

#include <gtest/gtest.h>

namespace {

// Creates a field of type F, names it, sets Size and hands ownership to the dataset. The returned
// pointer is cast back to F so callers can set members such as Codigo.
template <class F>
F *AddNamed(TDataSet &ds, const std::string &name, int size = 0)
{
    auto f = std::make_unique<F>();
    f->SetFieldName(name);
    f->Size = size;
    return static_cast<F *>(ds.AddField(std::move(f)));
}

// A query of the component set with persistent fields: text, code, number, date and memo.
class FilterToSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddNamed<TZvoIBStringField>(q, "NOMBRE", 40);
        // The Codigo flag is what keeps CODIGO out of the case-insensitive wrapping in a later
        // test.
        AddNamed<TZvoIBStringField>(q, "CODIGO", 10)->Codigo = true;
        AddNamed<TBCDField>(q, "IMPORTE", 2);
        AddNamed<TDateField>(q, "FECHA");
        AddNamed<TZvoIBMemoField>(q, "NOTAS");
    }
    TIBQuery q;
};

TEST_F(FilterToSQLTest, ReadingsOfTheFilterLanguage)
{
    // Plain text becomes a prefix LIKE and a leading space a contains LIKE. '=' is an exact match,
    // ',' and '|' join parts with or, '*' joins them with and, '..' is a range, and quotes alone
    // test for null. An empty filter gives an empty condition.
    struct Case {
        const char *field, *column, *filter, *expected;
    } cases[] = {
        {"NOMBRE", "A.NOMBRE", "juan", "A.NOMBRE LIKE 'juan%'"},
        {"NOMBRE", "A.NOMBRE", " juan", "A.NOMBRE LIKE '%juan%'"},
        {"NOMBRE", "A.NOMBRE", "=juan", "A.NOMBRE='juan'"},
        {"NOMBRE", "A.NOMBRE", "juan,pedro", "A.NOMBRE LIKE 'juan%' or A.NOMBRE LIKE 'pedro%'"},
        {"NOMBRE", "A.NOMBRE", "a|=b", "A.NOMBRE LIKE 'a%' or A.NOMBRE='b'"},
        {"NOMBRE", "A.NOMBRE", "\xC2\xBFx", "A.NOMBRE NOT LIKE '%x%'"},
        {"NOMBRE", "A.NOMBRE", "=''", "A.NOMBRE IS NULL"},
        {"NOMBRE", "A.NOMBRE", "''", "A.NOMBRE  IS NULL"},
        {"NOMBRE", "A.NOMBRE", "<>''", "A.NOMBRE IS NOT NULL"},
        {"NOMBRE", "A.NOMBRE", "a*b", "A.NOMBRE LIKE 'a%' and A.NOMBRE LIKE 'b%'"},
        {"NOMBRE", "A.NOMBRE", "a..c", "A.NOMBRE>='a' and A.NOMBRE<='c'"},
        {"NOMBRE", "A.NOMBRE", "juan carlos", "A.NOMBRE LIKE 'juan carlos%'"},
        {"IMPORTE", "IMPORTE", "5", "IMPORTE=5"},
        {"IMPORTE", "IMPORTE", "1..5", "IMPORTE>=1 and IMPORTE<=5"},
        {"IMPORTE", "IMPORTE", "..5", "IMPORTE<=5"},
        {"IMPORTE", "IMPORTE", ">100", "IMPORTE>100"},
        {"IMPORTE", "IMPORTE", "-2.5", "IMPORTE=-2.5"},
        {"IMPORTE", "IMPORTE", "=''", "IMPORTE IS NULL"},
        {"IMPORTE", "IMPORTE", "<>''", "IMPORTE IS NOT NULL"},
        {"FECHA", "FECHA", "1/2/2024", "FECHA='2024-02-01'"},
        {"FECHA", "FECHA", "1/1/2024..31/1/2024", "FECHA>='2024-01-01' and FECHA<='2024-01-31'"},
        {"NOMBRE", "A.NOMBRE", "", ""},
        // User text stays inside literals, and text on a number field matches nothing.
        {"NOMBRE", "A.NOMBRE", "o'brien", "A.NOMBRE LIKE 'o''brien%'"},
        {"NOMBRE", "A.NOMBRE", "=x') or (1=1", "A.NOMBRE='x'') or (1=1'"},
        {"NOMBRE", "A.NOMBRE", "a?b", "A.NOMBRE LIKE 'a?b%'"},
        {"IMPORTE", "IMPORTE", "1)))or(((1=1", "IMPORTE=NULL"},
        {"IMPORTE", "IMPORTE", "5|abc", "IMPORTE=5 or IMPORTE=NULL"},
        {"IMPORTE", "IMPORTE", ">1 or 1=1", "IMPORTE>NULL"},
        {"IMPORTE", "IMPORTE", "?5", "IMPORTE LIKE '%5%'"},
        {"NOMBRE", "A.NOMBRE", "??x", "A.NOMBRE LIKE '%x%'"},
        {"NOMBRE", "A.NOMBRE", "x'' or ''='", "A.NOMBRE LIKE 'x'''' or ''''=''%'"},
    };
    // Number fields take text without quotes when it reads as a number and NULL otherwise, so
    // '1)))or(((1=1' gives IMPORTE=NULL. Dates typed as day/month/year become ISO literals, for
    // example 1/2/2024 gives '2024-02-01'. Quotes inside text are doubled.
    for (const Case &c : cases)
        EXPECT_EQ(FilterToSQL(&q, c.field, c.column, c.filter, false), c.expected) << c.filter;
}

TEST_F(FilterToSQLTest, VariablesAreReplacedFirstAndStayInsideTheLiteral)
{
    // @EMPRESA is replaced by its value before the filter is read, so '=@EMPRESA' gives
    // NOMBRE='01'.
    SetVariable("EMPRESA", "01");
    EXPECT_EQ(FilterToSQL(&q, "NOMBRE", "NOMBRE", "=@EMPRESA", false), "NOMBRE='01'");
    SetVariable("EMPRESA", "x' or 'a'='a");
    // The substituted value is quoted like typed text: every quote in x' or 'a'='a is doubled.
    EXPECT_EQ(FilterToSQL(&q, "NOMBRE", "NOMBRE", "=@EMPRESA", false), "NOMBRE='x'' or ''a''=''a'");
    SetVariable("EMPRESA", "1 or 1=1");
    // On a number field a value that does not read as a number gives NULL, as typed text would.
    EXPECT_EQ(FilterToSQL(&q, "IMPORTE", "IMPORTE", "=@EMPRESA", false), "IMPORTE=NULL");
    // A doubled @ yields no condition at all.
    EXPECT_EQ(FilterToSQL(&q, "NOMBRE", "NOMBRE", "=@@EMPRESA", false), "");
}

TEST_F(FilterToSQLTest, InsensitiveWrapsTextButNotCodesNorOtherKinds)
{
    // With insensitive set, a string is cast to a UTF8 VARCHAR of its own size (40 here) and
    // compared under UNICODE_CI_AI.
    EXPECT_EQ(FilterToSQL(&q, "NOMBRE", "A.NOMBRE", "=jose", true),
              "CAST(A.NOMBRE AS VARCHAR(40) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI='jose'");
    EXPECT_EQ(FilterToSQL(&q, "NOTAS", "NOTAS", "?x", true),
              "CAST(NOTAS AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) COLLATE UNICODE_CI_AI LIKE '%x%'");
    EXPECT_EQ(FilterToSQL(&q, "CODIGO", "CODIGO", "a", true), "CODIGO LIKE 'a%'");
    // A string of size 10000 is cast to a text blob instead of a VARCHAR, like the memo above.
    AddNamed<TZvoIBStringField>(q, "LARGO", 10000);
    EXPECT_EQ(FilterToSQL(&q, "LARGO", "LARGO", "a", true),
              "CAST(LARGO AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) COLLATE UNICODE_CI_AI LIKE 'a%'");
    EXPECT_EQ(FilterToSQL(&q, "IMPORTE", "IMPORTE", "5", true), "IMPORTE=5");
    // A field the dataset lacks is read as text and gets no cast.
    EXPECT_EQ(FilterToSQL(&q, "NOEXISTE", "X", "5", true), "X LIKE '5%'");
}

TEST(FilterToSQLMemoryTable, BracketFormNeverWrapped)
{
    TZvoMemoryTable t;
    t.FieldDefs() = {{"NOMBRE", ftString, 20}, {"IMPORTE", ftFloat}};
    t.Open();
    // On a memory table the column is written in brackets and never wrapped, even with insensitive
    // set.
    EXPECT_EQ(FilterToSQL(&t, "NOMBRE", "NOMBRE", "a", true), "[NOMBRE] LIKE 'a%'");
    EXPECT_EQ(FilterToSQL(&t, "NOMBRE", "NOMBRE", "a,b", false), "[NOMBRE] LIKE 'a%' or [NOMBRE] LIKE 'b%'");
    EXPECT_EQ(FilterToSQL(&t, "IMPORTE", "IMPORTE", "1..5", false), "[IMPORTE]>=1 and [IMPORTE]<=5");
    // Here a non-numeric filter on the float field becomes a quoted literal with its quote
    // doubled, not the NULL a query field gives.
    EXPECT_EQ(FilterToSQL(&t, "IMPORTE", "IMPORTE", "x'y", false), "[IMPORTE]='x''y'");
}

// The conditions run on the engine: the wrapped column is accepted for text and memo fields,
// rows holding "€" are read, and an escape attempt stays a literal that matches nothing.
TEST(FilterToSQLEngine, ConditionsRunOnTheEngine)
{
    auto db = TTestDB::FromSQL({"CREATE TABLE T (NOMBRE VARCHAR(40), IMPORTE NUMERIC(15,2), NOTAS BLOB SUB_TYPE TEXT, "
                                "LARGO VARCHAR(9000));\n"
                                "INSERT INTO T VALUES ('Peña Álvarez 5 €', 10, 'Cuesta 5 € más', 'Ñandú €');\n"
                                "INSERT INTO T VALUES ('José', 20, 'JOSÉ', NULL);\n"
                                "COMMIT;\n"});
    TIBQuery q;
    q.SetTransaction(db->Transaction());
    q.SetSQL("select A.NOMBRE, A.IMPORTE, A.NOTAS, A.LARGO from T A");
    q.Open();
    // The condition goes inside a where clause on T with alias A, so the column texts passed to
    // FilterToSQL must use that alias.
    auto count = [&](const std::string &condition) {
        TIBSQL s(db->Transaction());
        s.SetSQL("select count(*) from T A where (" + condition + ")");
        s.ExecQuery();
        return s.Fields(0).AsInteger();
    };
    // 'pena' matches 'Peña' only through the accent-insensitive collation of the cast column.
    EXPECT_EQ(count(FilterToSQL(&q, "NOMBRE", "A.NOMBRE", "pena", true)), 1);
    EXPECT_EQ(count(FilterToSQL(&q, "NOMBRE", "A.NOMBRE", " €", true)), 1);
    EXPECT_EQ(count(FilterToSQL(&q, "NOMBRE", "A.NOMBRE", "=jose", true)), 1);
    EXPECT_EQ(count(FilterToSQL(&q, "NOTAS", "A.NOTAS", " mas", true)), 1);
    EXPECT_EQ(count(FilterToSQL(&q, "NOTAS", "A.NOTAS", "jose", true)), 1);
    // The text becomes A.IMPORTE=NULL, which no row satisfies.
    EXPECT_EQ(count(FilterToSQL(&q, "IMPORTE", "A.IMPORTE", "1)))or(((1=1", false)), 0);
    EXPECT_EQ(count(FilterToSQL(&q, "IMPORTE", "A.IMPORTE", "15..25", false)), 1);
    EXPECT_EQ(count(FilterToSQL(&q, "NOMBRE", "A.NOMBRE", "=x') or (1=1", false)), 0);
    // Both rows have a NOMBRE, so the not-null test counts 2.
    EXPECT_EQ(count(FilterToSQL(&q, "NOMBRE", "A.NOMBRE", "<>''", false)), 2);
    // 'nandu' finds 'Ñandú' in the long column, which is read with the same collation.
    EXPECT_EQ(count(FilterToSQL(&q, "LARGO", "A.LARGO", "nandu", true)), 1);
}

class EvaluateConditionTest : public ::testing::Test {
protected:
    // One record: ESTADO 'C', IMPORTE 5, and NOTA left null, which several cases below rely on.
    void SetUp() override
    {
        t.FieldDefs() = {{"ESTADO", ftString, 2}, {"IMPORTE", ftFloat}, {"NOTA", ftString, 10}};
        t.Open();
        t.Append();
        t.FieldByName("ESTADO").SetAsString("C");
        t.FieldByName("IMPORTE").SetAsFloat(5);
        t.Post();
    }
    TZvoVariant Eval(const std::string &condition)
    {
        TZvoVariant r;
        // The result is written into r. The cases check its type, because a condition can give a
        // boolean, a field value or nothing.
        EvaluateCondition(&t, condition, r);
        return r;
    }
    std::string Error(const std::string &condition)
    {
        try {
            Eval(condition);
        } catch (const EZvoError &e) {
            return e.what();
        }
        // Marks a condition that evaluated without an EZvoError, so a missing error shows up as a
        // mismatch.
        return "(no error)";
    }
    TZvoMemoryTable t;
};

TEST_F(EvaluateConditionTest, ConditionsOnTheRecord)
{
    struct Case {
        const char *condition;
        bool expected;
    } cases[] = {
        {"ESTADO = 'C' AND IMPORTE > 0", true},
        {"ESTADO IN ('A', 'C')", true},
        {"ESTADO IN (A B)", false},
        {"IMPORTE IN (1, 5)", true},
        {"NOT ESTADO = 'A'", true},
        {"ESTADO = NULL", false},
        {"NOTA = NULL", true},
        {"NOTA <> 'x'", true},
        {"NOTA > 'x'", false},
        {"IMPORTE >= 5", true},
        {"IMPORTE < 4.5", false},
        {"\"ESTADO\" = C", true},
        {"(ESTADO = 'C')", true},
        // AND, OR and NOT take everything to their right: A AND (B OR C).
        {"ESTADO = 'X' AND IMPORTE = 5 OR IMPORTE = 5", false},
        {"ESTADO = 'C' AND IMPORTE = 1 OR IMPORTE = 5", true},
    };
    // Every case must give a boolean. A null NOTA equals NULL and differs from 'x' but is not
    // greater than it, and the unquoted C after a quoted field name is read as a value. In the
    // first of the AND/OR cases, 'X' fails, and AND takes the whole OR to its right, so the result
    // is false.
    for (const Case &c : cases) {
        TZvoVariant r = Eval(c.condition);
        ASSERT_EQ(r.VarType(), varBoolean) << c.condition;
        EXPECT_EQ(r.AsBoolean(), c.expected) << c.condition;
    }
    // An empty condition gives an empty variant, and a bare field name gives the field's value,
    // not a boolean.
    EXPECT_TRUE(Eval("").IsEmpty());
    EXPECT_EQ(Eval("ESTADO").AsString(), "C");
    EXPECT_EQ(Eval("IMPORTE").AsDouble(), 5.0);
}

TEST_F(EvaluateConditionTest, SyntaxErrors)
{
    // Builds the full syntax-error text: the condition in quotes, then the case's detail, which
    // already holds its period.
    auto msg = [](const std::string &condition, const std::string &detail) {
        return "Error de sintaxis para la condición '" + condition + "'" + detail;
    };
    struct Case {
        const char *condition, *detail;
    } cases[] = {
        {"(ESTADO = 'C') AND IMPORTE > 0", " (operador AND mal colocado)."},
        {"ESTADO = = 'C'", " (operador = mal colocado)."},
        {"ESTADO 'C' 'D'", " (valor sin operador D)."},
        {"ESTADO # 1", " (8)."},
        {"ESTADO IN 'C'", " (lista de valores del operador IN)."},
        {"ESTADO IN (#)", " (#)."},
        {"\"NADA\" = 1", " (no existe el campo NADA)."},
        {"AND ESTADO = 'C'", " (izquierdo de AND no es boolean)."},
        {"NOT ESTADO", " (parte ' ESTADO' no es boolean)."},
        {"ESTADO =", "."},
        {"ESTADO => 'C'", " (operador => desconocido)."},
    };
    // The first case shows that a parenthesised group followed by AND is rejected, though a group
    // on its own is accepted above.
    for (const Case &c : cases)
        EXPECT_EQ(Error(c.condition), msg(c.condition, c.detail));
    // An unclosed string is reported with its own message, not the syntax-error prefix.
    EXPECT_EQ(Error("ESTADO = 'C"), "String abierto en 'ESTADO = 'C'");
    // Nesting is bounded, so that no text can exhaust the stack.
    const std::string deep = std::string(300, '(') + "ESTADO = 'C'" + std::string(300, ')');
    EXPECT_NE(Error(deep).find("(demasiados niveles)."), std::string::npos);
    std::string nots;
    for (int i = 0; i < 300; ++i)
        nots += "NOT ";
    EXPECT_NE(Error(nots + "ESTADO = 'C'").find("(demasiados niveles)."), std::string::npos);
    // 150 levels still evaluate while 300 fail, so the bound on nesting lies between those two
    // depths.
    EXPECT_TRUE(Eval(std::string(150, '(') + "ESTADO = 'C'" + std::string(150, ')')).AsBoolean());
    // A missing closing parenthesis also has its own message, with the condition quoted.
    EXPECT_EQ(Error("(ESTADO = 'C'"), "Paréntesis sin cerrar en '(ESTADO = 'C''");
}

}  // namespace
