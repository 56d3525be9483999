/*
 * Checks the SQL script splitter, the TIBScript runner and the isolation of TTestDB databases.
 * SplitSQLScript cuts a script at the current terminator when it is outside string literals,
 * quoted names and comments, and follows SET TERM. It drops empty statements and records the line
 * each statement starts on. TIBScript runs those statements on a database, commits where the
 * script says so, and prefixes any error with the file name and line.
 */
#include "platform/firebird/ibscript.h"

#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

// Collects just the statement texts so they can be compared as a whole.
std::vector<std::string> Texts(const std::vector<TIBScriptStatement> &statements)
{
    std::vector<std::string> result;
    for (const auto &s : statements)
        result.push_back(s.text);
    return result;
}

TEST(SplitSQLScript, TerminatorsOutsideLiteralsCommentsAndSetTerm)
{
    const std::string script =
        "/* header; with a semicolon */\n"
        "create table A (X varchar(10) default ';');\n"
        "-- a comment; here\n"
        "insert into A values ('it''s; fine');\n"
        "set term ^ ;\n"
        "create procedure P as\nbegin\n  insert into A values (';');\nend^\n"
        "SET TERM ; ^\n"
        "commit;\n"
        "select \"odd;name\" from A;\n"
        "  ;  \n"
        "insert into A values ('no terminator at the end')";
    // The lone ';' makes an empty statement that is dropped, and the last statement needs no
    // terminator.
    std::vector<TIBScriptStatement> statements = SplitSQLScript(script);
    EXPECT_EQ(Texts(statements),
              (std::vector<std::string>{"create table A (X varchar(10) default ';')",
                                        "insert into A values ('it''s; fine')",
                                        "create procedure P as\nbegin\n  insert into A values (';');\nend",
                                        "commit", "select \"odd;name\" from A",
                                        "insert into A values ('no terminator at the end')"}));
    ASSERT_EQ(statements.size(), 6u);
    EXPECT_EQ(statements[0].line, 2);  // leading comments are not part of a statement
    EXPECT_EQ(statements[1].line, 4);
    EXPECT_EQ(statements[2].line, 6);
    EXPECT_EQ(statements[4].line, 12);
}

TEST(IBScript, RunsDdlProceduresAndDataAndNamesTheFailingLine)
{
    auto testDb = TTestDB::FromSQL({"create table BASE (ID integer);"});
    auto db = testDb->Connect();
    TIBScript runner(db);
    // The commit inside the script makes the table, the procedure and the rows permanent.
    runner.ExecuteScript("create table A (ID integer not null primary key, T varchar(20));\n"
                         "set term ^ ;\n"
                         "create procedure ADD_A (ID integer) as begin insert into A values (:ID, 'p'); end^\n"
                         "set term ; ^\n"
                         "execute procedure ADD_A 1;\n"
                         "insert into A values (2, 'año');\n"
                         "commit;\n",
                         "one.sql");
    try {
        runner.ExecuteScript("insert into A values (3, 'x');\n\ninsert into A values (3, 'dup');\n", "two.sql");
        FAIL() << "duplicate accepted";
    } catch (const EIBError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("two.sql line 3: ", 0), 0u) << e.what();
        EXPECT_EQ(e.SQLCode(), -803);
    }
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("select list(ID || T, ',') from (select ID, T from A order by ID)");
    q.ExecQuery();
    // LIST joins ID and T for each row: 1p from the procedure and 2año from the plain insert, with
    // no 3x.
    EXPECT_EQ(q.Fields(0).AsString(), "1p,2año");  // the failed script left nothing behind
}

TEST(TTestDB, FreshDatabasesFromScriptsAreIndependent)
{
    const std::string schema = "create table C (N integer);\ninsert into C values (1);\n";
    auto first = TTestDB::FromSQL({schema});
    auto second = TTestDB::FromSQL({schema});
    // Each FromSQL call creates its own database file.
    EXPECT_NE(first->Path(), second->Path());
    {
        TIBSQL q(first->Transaction());
        q.SetSQL("insert into C values (2)");
        q.ExecQuery();
        first->Transaction()->Commit();
    }
    TIBSQL q(second->Transaction());
    q.SetSQL("select count(*) from C");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    // Invalid DDL makes FromSQL raise.
    EXPECT_THROW(TTestDB::FromSQL({"create table;"}), EIBError);
}

}  // namespace
