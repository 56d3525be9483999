#pragma once
#include "support/testdb.h"

#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibscript.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A company database with the db/ scripts and, after them, the extra SQL of a test.
inline std::unique_ptr<TTestDB> CompanyDBWith(const std::string &extraSql)
{
    std::vector<std::string> texts;
    for (const std::string &file : TTestDB::DbScripts()) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
    }
    if (!extraSql.empty())
        texts.push_back(extraSql);
    return TTestDB::FromSQL(texts);
}

// Every row of a query, its columns joined by "|" (NULL as "<null>"), read in a transaction
// of its own, so that only committed work shows.
inline std::vector<std::string> CommittedRows(const std::shared_ptr<TIBDatabase> &database, const std::string &sql)
{
    auto transaction = std::make_shared<TIBTransaction>(database);
    transaction->Params().Add("read_committed");
    transaction->Params().Add("rec_version");
    transaction->StartTransaction();
    std::vector<std::string> rows;
    {
        TIBSQL query(transaction);
        query.SetSQL(sql);
        for (query.ExecQuery(); !query.Eof(); query.Next()) {
            std::string row;
            for (int i = 0; i < query.Current().Count(); ++i) {
                if (i)
                    row += "|";
                row += query.Current()[i].IsNull() ? "<null>" : query.Current()[i].AsString();
            }
            rows.push_back(row);
        }
    }
    transaction->Commit();
    return rows;
}

// Runs one statement and commits it.
inline void ExecCommitted(const std::shared_ptr<TIBDatabase> &database, const std::string &sql)
{
    auto transaction = std::make_shared<TIBTransaction>(database);
    transaction->StartTransaction();
    {
        TIBSQL query(transaction);
        query.SetSQL(sql);
        query.ExecQuery();
    }
    transaction->Commit();
}

// A fresh company database on the local server (host:path over TCP), made from the db/ scripts
// for each test and dropped after it; the test is skipped or failed as the server's state says.
class ServerDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVO_REQUIRE_FB_SERVER();
        TTestDB::PrepareEmbeddedEngine();
        path = TTestServer::NewDatabasePath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        creator = std::make_shared<TIBDatabase>();
        creator->SetDatabaseName("127.0.0.1:" + path);
        creator->SetLoginPrompt(false);
        creator->Params().Add("user_name=SYSDBA");
        creator->Params().Add("password=" + TTestServer::Password());
        creator->Params().Add("force_write=0");
        creator->CreateDatabase("WIN1252", 8192);
        TIBScript script(creator);
        for (const std::string &file : TTestDB::DbScripts())
            script.ExecuteFile(file);
    }
    void TearDown() override
    {
        if (!creator)
            return;
        try {
            if (!creator->Connected())
                creator->Open();
            creator->DropDatabase();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "drop: " << e.what();
        }
    }
    std::string path;
    std::shared_ptr<TIBDatabase> creator;
};
