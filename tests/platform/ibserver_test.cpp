// The remote road: a server on 127.0.0.1 (scripts/firebird-server.sh, started by test.sh).
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a database of its own on the server. SetUp creates it with a single table T, and
// TearDown drops it, so no test sees another test's rows.
class IBServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVO_REQUIRE_FB_SERVER();
        TTestDB::PrepareEmbeddedEngine();
        // The path is built from the running test's name, which gives every test a distinct
        // database file.
        path_ = TTestServer::NewDatabasePath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // WIN1252 is used here as the connection character set and again below as the database's
        // default character set, with a page size of 8192.
        auto db = Remote(path_, TTestServer::Password(), "WIN1252");
        // force_write=0 turns off synchronous writes for this throwaway database.
        db->Params().Add("force_write=0");
        db->CreateDatabase("WIN1252", 8192);
        auto tr = std::make_shared<TIBTransaction>(db);
        tr->StartTransaction();
        TIBSQL ddl(tr);
        ddl.SetSQL("create table T (ID integer not null primary key, TEXTO varchar(40))");
        ddl.ExecQuery();
        tr->Commit();
        // creator_ is set only after the table is committed. If any earlier step throws, creator_
        // stays empty and TearDown drops nothing.
        creator_ = db;
    }
    void TearDown() override
    {
        if (creator_) {
            try {
                // DropDatabase works on an open attachment, so a creator left closed is reopened
                // first.
                if (!creator_->Connected())
                    creator_->Open();
                creator_->DropDatabase();
            } catch (const std::exception &e) {
                // A failed drop is reported as a test failure instead of escaping from TearDown.
                ADD_FAILURE() << "drop: " << e.what();
            }
        }
    }
    static std::shared_ptr<TIBDatabase> Remote(const std::string &path, const std::string &password,
                                               const std::string &lcCtype)
    {
        auto db = std::make_shared<TIBDatabase>();
        db->SetDatabaseName("127.0.0.1:" + path);
        db->SetLoginPrompt(false);
        db->Params().Add("user_name=SYSDBA");
        db->Params().Add("password=" + password);
        if (!lcCtype.empty())
            db->Params().Add("lc_ctype=" + lcCtype);
        return db;
    }
    std::string path_;
    std::shared_ptr<TIBDatabase> creator_;
};

TEST_F(IBServerTest, WrongPasswordIsRefusedWithTheServersMessage)
{
    // Appending "x" yields a password that cannot equal the right one.
    auto db = Remote(path_, TTestServer::Password() + "x", "WIN1252");
    try {
        db->Open();
        FAIL() << "connected with a wrong password";
    } catch (const EIBError &e) {
        EXPECT_EQ(e.SQLCode(), -902);
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    }
    // The refused Open must not leave the object reporting itself as connected.
    EXPECT_FALSE(db->Connected());
}

TEST_F(IBServerTest, CodePagesRoundTripThroughTheServer)
{
    // The text uses only characters WIN1252 can hold, so it survives storage in T's WIN1252
    // column.
    const std::string text = "Ibáñez, Peña € Öl";
    {
        auto db = Remote(path_, TTestServer::Password(), "WIN1252");
        db->Open();
        auto tr = std::make_shared<TIBTransaction>(db);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL("insert into T (ID, TEXTO) values (1, :t)");
        q.ParamByName("t").SetAsString(text);
        q.ExecQuery();
        tr->Commit();
    }
    // The stored text is read back over a WIN1252 connection and then over a UTF8 one. Both must
    // return the same std::string, so what the program receives does not depend on the
    // connection's lc_ctype.
    for (const char *lcCtype : {"WIN1252", "UTF8"}) {
        SCOPED_TRACE(lcCtype);
        auto db = Remote(path_, TTestServer::Password(), lcCtype);
        db->Open();
        auto tr = std::make_shared<TIBTransaction>(db);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL("select TEXTO from T where ID = 1");
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsString(), text);
    }
}

TEST_F(IBServerTest, LocalPathStillOpensInProcessWhileTheServerRuns)
{
    auto local = TTestDB::FromSQL({"create table L (ID integer);"});
    auto db = local->Connect();
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.ExecQuery();
    EXPECT_TRUE(q.Fields(0).IsNull());  // no network protocol: the embedded engine
}

// A connection the server drops: every further call fails with the server's error, nothing
// stays open, and closing and freeing go through.
TEST_F(IBServerTest, DroppedConnectionFailsCleanly)
{
    // The victim's attachment id is read so that a second connection can end it.
    auto victim = Remote(path_, TTestServer::Password(), "WIN1252");
    victim->Open();
    auto tr = std::make_shared<TIBTransaction>(victim);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("select CURRENT_CONNECTION from RDB$DATABASE");
    q.ExecQuery();
    int64_t id = q.Fields(0).AsInt64();
    // Closing the cursor leaves the statement prepared but idle when the attachment disappears.
    q.Close();

    auto killer = Remote(path_, TTestServer::Password(), "WIN1252");
    killer->Open();
    auto ktr = std::make_shared<TIBTransaction>(killer);
    ktr->StartTransaction();
    TIBSQL kill(ktr);
    // Deleting the victim's row from MON$ATTACHMENTS makes the server end that attachment.
    kill.SetSQL("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id");
    kill.ParamByName("id").SetAsInt64(id);
    kill.ExecQuery();
    ktr->Commit();

    EXPECT_THROW(q.ExecQuery(), EIBError);
    EXPECT_FALSE(q.Open());
    EXPECT_THROW(tr->Commit(), EIBError);
    // Rollback may itself fail on a dead attachment. Only the state afterwards is checked.
    try {
        tr->Rollback();
    } catch (const EIBError &) {
    }
    EXPECT_FALSE(tr->InTransaction());
    // Close may fail the same way. What matters is that the object ends up disconnected.
    try {
        victim->Close();
    } catch (const EIBError &) {
    }
    EXPECT_FALSE(victim->Connected());
}

}  // namespace
