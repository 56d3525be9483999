#pragma once
// What the SELECT parser's tests share: one parse kept alive with its nodes, and a small
// company-like database to resolve fields against.
#include "database/parser/selectexpr.h"
#include "database/parser/selectkeywords.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"
#include "database/parser/selectparseruserdata.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <memory>
#include <sstream>
#include <string>

// One parse of Sql with its own scanner and parser; the nodes live as long as this object.
class TParsedSelect {
public:
    TParsedSelect(const std::string &sql, const std::shared_ptr<TIBTransaction> &transaction)
        : input_(sql), parser_(&userData_, SelectKeywords(), &lexer_, &input_)
    {
        userData_.Query()->SetTransaction(transaction);
        parser_.Execute();
    }
    TSelectExpr *Expr() const { return parser_.Result(); }
    TSelectParser &Parser() { return parser_; }

private:
    std::istringstream input_;
    TSelectParserUserData userData_;
    TSelectLexer lexer_;
    TSelectParser parser_;
};

// The parser's message for Sql, empty when it is accepted.
inline std::string SelectParseError(const std::string &sql, const std::shared_ptr<TIBTransaction> &transaction)
{
    try {
        TParsedSelect parsed(sql, transaction);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// Tables T, U, V, a mixed-case table, a view, procedures P (three inputs, two outputs) and
// Q (outputs only), a generator, a function and a table whose columns are named like keywords.
inline const char *SelectFixtureSql()
{
    return "CREATE TABLE T (A INTEGER, B VARCHAR(10), K INTEGER, CODIGO INTEGER);\n"
           "CREATE INDEX IX_T_A ON T (A);\n"
           "CREATE TABLE U (C INTEGER, D VARCHAR(10), K INTEGER, CODIGO INTEGER);\n"
           "CREATE TABLE V (E INTEGER, CODIGO INTEGER);\n"
           "CREATE TABLE \"Mixed\" (\"Id\" INTEGER, \"Name\" VARCHAR(10));\n"
           "CREATE TABLE KW (\"YEAR\" INTEGER, \"TYPE\" INTEGER, \"SIZE\" INTEGER);\n"
           "CREATE VIEW VW (X, Y) AS SELECT A, B FROM T;\n"
           "CREATE GENERATOR G;\n"
           "SET TERM ^;\n"
           "CREATE PROCEDURE P (I1 INTEGER, I2 INTEGER, I3 INTEGER) RETURNS (O1 INTEGER, O2 VARCHAR(10))\n"
           "AS BEGIN O1 = I1; O2 = 'x'; SUSPEND; END^\n"
           "CREATE PROCEDURE Q RETURNS (R1 INTEGER) AS BEGIN R1 = 1; SUSPEND; END^\n"
           "CREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END^\n"
           "SET TERM ;^\n";
}

// True when the engine prepares Sql in Transaction.
inline bool EnginePrepares(const std::string &sql, const std::shared_ptr<TIBTransaction> &transaction)
{
    try {
        TIBSQL query(transaction);
        query.SetSQL(sql);
        query.Prepare();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
