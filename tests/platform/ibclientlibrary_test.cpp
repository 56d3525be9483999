/*
 * Checks the Firebird client library the program loads and the services component that talks to
 * the engine. The first test reads the library path and version strings. The other two attach a
 * TIBServerProperties, first to the embedded engine over the local protocol and then to a server
 * over TCP, query it, and detach. Protocol or server name, Params and LoginPrompt must be set
 * before Attach, and the queries need an active attachment.
 */
#include "platform/firebird/ibclientlibrary.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibserverproperties.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QFileInfo>

TEST(IBClientLibrary, KnowsItsFileVersionAndTheEmbeddedEngine)
{
    std::string path = IBClientLibraryPath();
    EXPECT_NE(path.find("libfbclient"), std::string::npos) << path;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile()) << path;
    // Only a substring is checked, so any Firebird 3 client version passes.
    EXPECT_NE(IBClientVersion().find("Firebird 3"), std::string::npos) << IBClientVersion();
    // Debian's firebird3.0-server-core installs the engine provider; the tests rely on it.
    EXPECT_TRUE(IBEmbeddedEngineAvailable());
}

TEST(IBServerProperties, EmbeddedServicesAnswerVersionAndBaseLocation)
{
    TTestDB::PrepareEmbeddedEngine();
    TIBServerProperties service;
    service.Protocol = Local;
    service.Params().Add("user_name=SYSDBA");
    // LoginPrompt is still on by default, so Attach refuses before any password matters.
    EXPECT_THROW(service.Attach(), EZvoError);  // login prompt without a handler
    service.LoginPrompt = false;
    service.Attach();
    // rfind with position 0 can only match at the start, so this asserts that the version begins
    // with the prefix.
    EXPECT_EQ(service.ServerVersion().rfind("LI-V3.", 0), 0u) << service.ServerVersion();
    EXPECT_NE(service.ServerImplementation().find("Firebird"), std::string::npos) << service.ServerImplementation();
    EXPECT_FALSE(service.BaseLocation().empty());
    service.Detach();
    EXPECT_FALSE(service.Active());
    // Once detached, queries raise EIBError instead of returning empty text.
    EXPECT_THROW(service.ServerVersion(), EIBError);
}

TEST(IBServerProperties, ServerByTcpAndAWrongPassword)
{
    ZVO_REQUIRE_FB_SERVER();
    TIBServerProperties service;
    service.ServerName = "127.0.0.1/3050";
    service.LoginPrompt = false;
    service.Params().Add("user_name=SYSDBA");
    service.Params().Add("password=" + TTestServer::Password());
    service.Attach();
    EXPECT_EQ(service.ServerVersion().rfind("LI-V3.", 0), 0u) << service.ServerVersion();
    service.Detach();
    service.Params().SetValues("password", "wrong" + TTestServer::Password());
    // A rejected login must leave the component inactive.
    EXPECT_THROW(service.Attach(), EIBError);
    EXPECT_FALSE(service.Active());
}
