#include "base/net/zvoftpclient.h"

#include "base/net/zvoinet.h"
#include "support/localftpserver.h"
#include "support/tlstestsetup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>

namespace {

class FtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.filePath("ftp").toStdString();
        QDir().mkpath(QString::fromStdString(root + "/docs/sub"));
        std::ofstream(root + "/docs/informe.xml") << "<informe>datos</informe>";
        std::ofstream(root + "/docs/vacio.txt");
        saved = InetDefaults();
        TZvoInetDefaults d = saved;
        d.CAFile = tls.caFile;
        d.ConnectTimeoutMs = 5000;
        SetInetDefaults(d);
    }
    void TearDown() override { SetInetDefaults(saved); }

    std::unique_ptr<TLocalFtpServer> StartServer(bool explicitTls, bool implicitTls)
    {
        return TLocalFtpServer::StartFor(root, explicitTls, implicitTls, tls.server.CertPem(), tls.server.KeyPem(), why);
    }

    QTemporaryDir dir;
    std::string root;
    TTlsTestSetup tls;
    TZvoInetDefaults saved;
    std::string why;
};

TEST_F(FtpTest, PlainSession)
{
    auto server = StartServer(false, false);
    if (!server)
        GTEST_SKIP() << why;
    TZvoFtpClient ftp;
    ftp.TargetHost = "127.0.0.1";
    ftp.TargetPort = server->Port();
    ASSERT_TRUE(ftp.Login()) << ftp.ResultString;
    EXPECT_NE(ftp.FullResult.find("230"), std::string::npos);  // the server's own reply
    ASSERT_TRUE(ftp.ChangeWorkingDir("docs"));
    EXPECT_EQ(ftp.FileSize("informe.xml"), 24);
    EXPECT_EQ(ftp.FileSize("vacio.txt"), 0);
    EXPECT_EQ(ftp.FileSize("no.txt"), -1);
    ASSERT_TRUE(ftp.RetrieveFile("informe.xml"));
    EXPECT_EQ(ftp.DataStream, "<informe>datos</informe>");
    EXPECT_FALSE(ftp.RetrieveFile("no.txt"));
    EXPECT_EQ(ftp.ResultCode, CURLE_REMOTE_FILE_NOT_FOUND);
    EXPECT_NE(ftp.FullResult.find("550"), std::string::npos) << ftp.FullResult;
    EXPECT_FALSE(ftp.ChangeWorkingDir("no/existe"));
    EXPECT_EQ(ftp.ResultCode, CURLE_REMOTE_ACCESS_DENIED);
    // A server that demands TLS refuses a plain client, and TLS against a plain server fails too.
    ftp.Logout();
    ftp.AutoTLS = true;
    EXPECT_FALSE(ftp.Login());
}

TEST_F(FtpTest, ExplicitAndImplicitTls)
{
    for (bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "implicit" : "explicit");
        auto server = StartServer(!implicit, implicit);
        if (!server)
            GTEST_SKIP() << why;
        TZvoFtpClient ftp;
        ftp.TargetHost = "127.0.0.1";
        ftp.TargetPort = server->Port();
        ftp.AutoTLS = !implicit;
        ftp.FullSSL = implicit;
        ASSERT_TRUE(ftp.Login()) << ftp.ResultString;
        ASSERT_TRUE(ftp.ChangeWorkingDir("docs"));
        ASSERT_TRUE(ftp.RetrieveFile("informe.xml")) << ftp.ResultString;
        EXPECT_EQ(ftp.DataStream, "<informe>datos</informe>");
        // Without our CA the server's certificate is not trusted.
        TZvoInetDefaults d = InetDefaults();
        d.CAFile.clear();
        SetInetDefaults(d);
        TZvoFtpClient other;
        other.TargetHost = "127.0.0.1";
        other.TargetPort = server->Port();
        other.AutoTLS = !implicit;
        other.FullSSL = implicit;
        EXPECT_FALSE(other.Login());
        EXPECT_EQ(other.ResultCode, CURLE_PEER_FAILED_VERIFICATION) << other.ResultString;
        d.CAFile = tls.caFile;
        SetInetDefaults(d);
    }
}

}  // namespace
