// The database session on the local server (host:path over TCP).
#include "database/access/databasefacts.h"
#include "database/session/zvodb.h"
#include "database/session/zvoquery.h"

#include "dbtesthelpers.h"
#include "support/tracecapture.h"

#include "platform/firebird/iberror.h"
#include "platform/firebird/ibscript.h"

#include <gtest/gtest.h>

namespace {

class ZvoDBRemoteTest : public ServerDatabaseTest {
protected:
    // Builds a session on the test database through the loopback address with SYSDBA and the test
    // server's password, so the connection goes through the server rather than a direct file path;
    // "SII" is the application code later found in Z_CONEXION.
    std::unique_ptr<TZvoDB> OpenSession()
    {
        return TZvoDB::CreateWithParams("127.0.0.1:" + path, "SYSDBA", "", TTestServer::Password(), "SII", true);
    }
};

TEST_F(ZvoDBRemoteTest, PoolsScopedQueriesAndFacts)
{
    auto session = OpenSession();
    EXPECT_EQ(session->DBFullName(), "127.0.0.1/gds_db:" + path);
    EXPECT_FALSE(session->ProtocolPreferLocal());
    // The session is expected to count as local because the host is the loopback address, even
    // though ProtocolPreferLocal reports false.
    EXPECT_TRUE(session->DBIsLocal());
    EXPECT_EQ(session->Connection()->Params().Values("lc_ctype"), "WIN1252");
    // The first open registered the connection with the application code.
    EXPECT_EQ(CommittedRows(creator, "select COD_APLICACION from Z_CONEXION where ID_CONEXION = " +
                                         std::to_string(session->ConnectionID())),
              std::vector<std::string>{"SII"});

    // Non-ASCII text, so the round trip below checks that the bytes survive writing and reading on
    // a connection whose lc_ctype is WIN1252.
    const std::string accented = "Facturaci\xC3\xB3n \xE2\x82\xAC";
    TZvoQuery *writer = session->GetRWQuery(1);
    writer->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('pool', :TEXTO)");
    writer->Prepare();
    writer->ParamByName("TEXTO").SetAsString(accented);
    writer->ExecSQL();
    // GetRWQueryTr fills `own` with a transaction separate from the session's RW transaction, and
    // freeing the query commits it. That is why only the 'scoped' row shows up before
    // RWTransaction is committed.
    std::shared_ptr<TIBTransaction> own;
    TIBQuery *scoped = session->GetRWQueryTr(own);
    scoped->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('scoped', 'ok')");
    scoped->QSelect().ExecQuery();
    session->FreeRWQueryTr(scoped);  // its own transaction: committed
    EXPECT_EQ(CommittedRows(creator, "select OBJETO from Z_DEPURACION order by ID"),
              std::vector<std::string>{"scoped"});
    // Only after this commit does the pooled writer's row become visible to the creator connection
    // that CommittedRows reads through.
    session->RWTransaction()->Commit();
    EXPECT_EQ(CommittedRows(creator, "select TEXTO from Z_DEPURACION where OBJETO = 'pool'"),
              std::vector<std::string>{accented});

    TZvoQuery *reader = session->GetFreeROQuery();
    reader->SetSQL("select TEXTO from Z_DEPURACION where OBJETO = 'pool'");
    reader->Open();
    EXPECT_EQ(reader->Fields(0)->AsString(), accented);
    session->FreeROQuery(reader);

    EXPECT_EQ(session->DBType(), DBTYPE_FB);
    EXPECT_EQ(session->DBMayorVer(), 3);
    EXPECT_EQ(session->DBSO(), "Linux");
    int pageSize = 0, pages = 0;
    ASSERT_TRUE(GetDatabaseSize(session->Connection(), pageSize, pages));
    // DBSize is expected to equal page count times page size; for example, 200 pages of 8192 bytes
    // give 1638400.
    EXPECT_EQ(session->DBSize(), static_cast<int64_t>(pages) * pageSize);
    EXPECT_GE(session->DBConnectedUsers().Count(), 2);  // the creator and the session
    EXPECT_EQ(session->InstalationName(), "");
    // A database with no recorded revision reports -1, alongside an empty installation name.
    EXPECT_EQ(session->DatabaseRevision(), -1);

    EXPECT_FALSE(session->DBForcedWrites());  // made without
    session->SetDBForcedWrites(true);
    EXPECT_TRUE(session->DBForcedWrites());  // read again after the switch
}

TEST_F(ZvoDBRemoteTest, DroppedConnectionAndReconnect)
{
    auto session = OpenSession();
    // Commits SIMULACION = 3 on the session's own row as a marker to look for after the
    // reconnection.
    ExecCommitted(session->Connection(),
                  "update TPV_DATOS_CONEXION set SIMULACION = 3 where ID_CONEXION = CURRENT_CONNECTION");
    // A live connection keeps its row across a reconnection.
    const int first = session->ConnectionID();
    session->Reconnect();
    const int second = session->ConnectionID();
    // Reconnect always yields a new connection ID, yet the row under that new ID still holds 3, so
    // a live connection's row is carried over.
    EXPECT_NE(second, first);
    EXPECT_EQ(CommittedRows(creator, "select SIMULACION from TPV_DATOS_CONEXION where ID_CONEXION = " +
                                         std::to_string(second)),
              std::vector<std::string>{"3"});

    // The server drops it in the middle of some work: queries fail until the session
    // reconnects.
    TZvoQuery *writer = session->DefaultRWQuery();
    writer->SetSQL("update TPV_DATOS_CONEXION set SIMULACION = 2 where ID_CONEXION = CURRENT_CONNECTION");
    // This update stays uncommitted in the RW transaction when the connection is cut on the next
    // line.
    writer->ExecSQL();
    // Deleting the attachment from MON$ATTACHMENTS makes the server drop the session's connection,
    // so the next statement raises EIBError.
    ExecCommitted(creator, "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + std::to_string(second));
    EXPECT_THROW(writer->ExecSQL(), EIBError);
    // Captures warnings during the reconnect. The old row can no longer be read and the rollback
    // of the dead transaction fails, but Reconnect is still expected to end connected.
    TTraceCapture trace(tlWarning);
    session->Reconnect();
    EXPECT_TRUE(trace.Contains("TPV_DATOS_CONEXION cannot be read")) << trace.Text();
    EXPECT_TRUE(trace.Contains("CloseDB: rollback of RWTransaction failed")) << trace.Text();
    EXPECT_TRUE(session->Connected());
    EXPECT_NE(session->ConnectionID(), second);
    TZvoQuery *query = session->DefaultROQuery();
    query->SetSQL("select 1 from RDB$DATABASE");
    query->Open();
    EXPECT_EQ(query->Fields(0)->AsInteger(), 1);
    query->Close();
    // The row under the fresh ID holds 1, not the uncommitted 2 nor the earlier 3, so a new row
    // was written.
    EXPECT_EQ(CommittedRows(creator, "select SIMULACION from TPV_DATOS_CONEXION where ID_CONEXION = " +
                                         std::to_string(session->ConnectionID())),
              std::vector<std::string>{"1"});  // the dropped row could not be read: a new one
}

TEST_F(ZvoDBRemoteTest, EveryUserFindsItsConnectionRow)
{
    // A user given no rights on the table: the database's trigger writes the row.
    TIBScript script(creator);
    script.ExecuteScript("CREATE OR ALTER USER ZVO_SESSIONTEST PASSWORD 'zvo1234';");
    // The destructor drops the test user even if the test body throws; errors are swallowed so the
    // destructor itself never throws.
    struct TCleanup {
        std::shared_ptr<TIBDatabase> db;
        ~TCleanup()
        {
            try {
                TIBScript drop(db);
                drop.ExecuteScript("DROP USER ZVO_SESSIONTEST;");
            } catch (...) {
            }
        }
    } cleanup{creator};
    // No application code here. The expected value shows CommittedRows joining the USUARIO and
    // SIMULACION columns with '|'.
    auto session = TZvoDB::CreateWithParams("127.0.0.1:" + path, "ZVO_SESSIONTEST", "", "zvo1234", "", true);
    EXPECT_EQ(CommittedRows(creator, "select USUARIO, SIMULACION from TPV_DATOS_CONEXION where ID_CONEXION = " +
                                         std::to_string(session->ConnectionID())),
              std::vector<std::string>{"ZVO_SESSIONTEST|1"});
}

} // namespace
