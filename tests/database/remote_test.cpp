// The database utilities on the remote road: the local server started by test.sh.
#include "database/access/dbcomponents.h"
#include "database/access/dbregistry.h"
#include "database/access/procedurerunner.h"
#include "database/xml/xmlimport.h"

#include "dbtesthelpers.h"

#include "platform/firebird/iberror.h"
#include "platform/firebird/ibscript.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

using RemoteTest = ServerDatabaseTest;

TEST_F(RemoteTest, ComponentsSettingsProceduresAndImportOverTCP)
{
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    // The result is only checked to be false here. The last argument, "SII", is the application
    // code that appears in Z_CONEXION for this connection.
    EXPECT_FALSE(CreateDBComponents("127.0.0.1:" + path, "SYSDBA", "", TTestServer::Password(), database,
                                    transaction, query, false, true, false, "SII"));
    EXPECT_EQ(database->DatabaseName(), "127.0.0.1/gds_db:" + path);
    EXPECT_EQ(database->Params().Values("lc_ctype"), "WIN1252");  // a Firebird 3 server
    EXPECT_EQ(CommittedRows(database, "select COD_APLICACION from Z_CONEXION where ID_CONEXION = CURRENT_CONNECTION"),
              std::vector<std::string>{"SII"});

    // The text holds non-ASCII UTF-8 bytes. Each step below writes it and reads it back, which
    // checks that it passes unchanged over the connection's character set.
    const std::string accented = "Facturaci\xC3\xB3n \xE2\x82\xAC";
    SetDBRegValue(3, "ZORIVUZIRUZ\\OPCIONES", "NOMBRE", TZvoVariant(accented), transaction);
    TZvoVariant read;
    ASSERT_TRUE(GetDBRegValue(3, "ZORIVUZIRUZ\\OPCIONES", "NOMBRE", read, transaction));
    EXPECT_EQ(read.AsString(), accented);

    // Array(0, 1) has bounds 0 and 1, so it holds two arguments for the procedure.
    TZvoVariant values = TZvoVariant::Array(0, 1);
    values.At(0) = TZvoVariant("objeto");
    values.At(1) = TZvoVariant(accented);
    ExecProcedure(transaction, "Z_REGISTRA_DEPURACION", values, false);
    EXPECT_EQ(CommittedRows(database, "select TEXTO from Z_DEPURACION"), std::vector<std::string>{accented});

    QByteArray xml = QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><d>" + accented + "</d></r>");
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    // The import returns 2, and afterwards the transaction is no longer active, so the import
    // ended its transaction itself.
    EXPECT_EQ(ImportXMLStream(transaction, &buffer, nullptr), 2);
    EXPECT_EQ(CommittedRows(database, "select VALOR from XML where ID = 1"), std::vector<std::string>{accented});
    EXPECT_FALSE(transaction->InTransaction());

    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(database);
}

TEST_F(RemoteTest, ServerDownAndDroppedConnection)
{
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    try {
        // Nothing listens on port 1, so the connection fails with an EIBError whose message names
        // the host.
        CreateDBComponents("127.0.0.1/1:" + path, "SYSDBA", "", TTestServer::Password(), database, transaction, query,
                           true, true, false, "");
        FAIL() << "connected to a port where nothing listens";
    } catch (const EIBError &e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
    // After the failure, all three outputs are still empty.
    EXPECT_FALSE(database || transaction || query);

    // A connection the server dropped is still freed, its close errors swallowed.
    CreateDBComponents("127.0.0.1:" + path, "SYSDBA", "", TTestServer::Password(), database, transaction, query, true,
                       true, false, "");
    query->SetSQL("select CURRENT_CONNECTION from RDB$DATABASE");
    query->ExecQuery();
    const std::string id = query->Fields(0).AsString();
    query->Close();
    // Deleting a row from MON$ATTACHMENTS through the creator connection makes the server drop
    // that attachment, so the frees below run on a dead connection.
    ExecCommitted(creator, "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + id);
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(database);
    // All three pointers are reset even though the server had already dropped the connection.
    EXPECT_FALSE(database || transaction || query);
}

} // namespace
