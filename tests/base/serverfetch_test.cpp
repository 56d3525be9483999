#include "base/net/serverfetch.h"

#include "base/core/zvoexception.h"
#include "base/net/zvoftpclient.h"
#include "base/net/zvoinet.h"
#include "support/localftpserver.h"
#include "support/localhttpserver.h"
#include "support/tlstestsetup.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>

using testsrv::TRecordedRequest;
using testsrv::TScriptedResponse;

namespace {

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.filePath("srv").toStdString();
        QDir().mkpath(QString::fromStdString(root + "/docs/2026"));
        std::ofstream(root + "/docs/informe.xml") << "<informe>datos</informe>";
        std::ofstream(root + "/docs/2026/enero.txt") << "enero";
        saved = InetDefaults();
        TZvoInetDefaults d = saved;
        d.CAFile = tls.caFile;
        d.ConnectTimeoutMs = 5000;
        SetInetDefaults(d);
    }
    void TearDown() override { SetInetDefaults(saved); }

    // Fetches and returns the content, or the error text.
    std::string Fetch(TServerData &s, const std::string &file, const std::string &sub = {})
    {
        std::unique_ptr<std::stringstream> stream;
        try {
            if (!s.GetFileFromServerInt(stream, file, false, sub))
                return "false";
        } catch (const EZvoError &e) {
            EXPECT_EQ(stream, nullptr);
            return e.what();
        }
        return stream ? stream->str() : "no stream";
    }
    bool Exists(TServerData &s, const std::string &file, const std::string &sub = {})
    {
        std::unique_ptr<std::stringstream> stream;
        bool r = s.GetFileFromServerInt(stream, file, true, sub);
        EXPECT_EQ(stream, nullptr);
        return r;
    }

    QTemporaryDir dir;
    std::string root;
    TTlsTestSetup tls;
    TZvoInetDefaults saved;
    TTraceCapture trace{tlTrace};
};

TEST_F(FetchTest, LocalFolder)
{
    auto s = UrlToServerData(root + "/docs/");
    ASSERT_EQ(s->Esquema, scFILE);
    EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>datos</informe>");
    EXPECT_EQ(Fetch(*s, "enero.txt", "2026"), "enero");
    EXPECT_TRUE(Exists(*s, "informe.xml"));
    EXPECT_FALSE(Exists(*s, "no.xml"));
    EXPECT_FALSE(Exists(*s, "2026"));  // a folder is not a document
    EXPECT_EQ(Fetch(*s, "no.xml"), "No se puede abrir el documento " + root + "/docs/no.xml");
    EXPECT_FALSE(s->Connected());  // closed again: it was not open before
    EXPECT_TRUE(trace.Contains("Documento local: " + root + "/docs/informe.xml"));
    s->SetConnected(true);
    EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>datos</informe>");
    EXPECT_TRUE(s->Connected());  // left as the caller had it
}

TEST_F(FetchTest, ShareMountedBeforehand)
{
    // \\srv\share\docs\informe.xml, with //srv/share mounted at Root.
    auto s = UrlToServerData("\\\\srv\\share\\docs\\informe.xml");
    ASSERT_EQ(s->ServerNames, "srv");
    s->SetParams("CARPETA=share\\docs");
    EXPECT_EQ(Fetch(*s, "informe.xml"),
              "No se puede conectar con la carpeta compartida \\\\srv\\share\\docs (Error al conectar con "
              "\\\\srv\\share\\docs: la carpeta compartida no está montada en este equipo.)");
    s->CarpetaMntLinux = root;
    EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>datos</informe>");
    EXPECT_EQ(Fetch(*s, "enero.txt", "2026"), "enero");
    EXPECT_TRUE(trace.Contains("Conectar con la carpeta compartida \\\\srv\\share\\docs"));
    EXPECT_TRUE(trace.Contains("Documento compartido: \\\\srv\\share\\docs\\2026\\enero.txt"));
    EXPECT_FALSE(Exists(*s, "no.xml"));
    s->CarpetaMntLinux = root + "/no-montada";
    EXPECT_NE(Fetch(*s, "informe.xml").find("No se puede conectar con la carpeta compartida"), std::string::npos);
}

TEST(ShareMountFolder, FindsTheMountOfAShare)
{
    QTemporaryDir dir;
    std::string mounts = dir.filePath("mounts").toStdString();
    std::ofstream(mounts) << "proc /proc proc rw 0 0\n"
                             "//srv/compartida /mnt/srv cifs rw,vers=3.0 0 0\n"
                             "//srv/compartida/privado /mnt/priv cifs rw 0 0\n"
                             "//otro/compartida /mnt/otro smb3 rw 0 0\n";
    EXPECT_EQ(ShareMountFolder("\\\\SRV\\Compartida\\docs\\2026", mounts), "/mnt/srv/docs/2026");
    EXPECT_EQ(ShareMountFolder("\\\\srv\\compartida\\privado\\x", mounts), "/mnt/priv/x");  // the closest mount
    EXPECT_EQ(ShareMountFolder("//otro/compartida", mounts), "/mnt/otro");
    EXPECT_EQ(ShareMountFolder("\\\\srv\\otra", mounts), "");
    EXPECT_EQ(ShareMountFolder("\\\\srv", mounts), "");
}

TEST_F(FetchTest, OverHttps)
{
    testsrv::TLocalHttpServer server(tls.ServerConfig(false));
    server.Start();
    server.SetHandler([](const TRecordedRequest &r) {
        if (r.Path() == "/docs/informe.xml")
            return TScriptedResponse::Text(200, "<informe>web</informe>");
        return TScriptedResponse::Text(404, "no");
    });
    auto s = UrlToServerData("https://usuario:cl4ve@127.0.0.1:" + std::to_string(server.Port()) + "/docs/");
    EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>web</informe>");
    EXPECT_EQ(server.LastRequest().Header("Authorization"), "Basic dXN1YXJpbzpjbDR2ZQ==");
    EXPECT_FALSE(trace.Contains("cl4ve"));  // the credentials go to the transport, not the trace
    EXPECT_TRUE(trace.Contains("Servidor http: https://127.0.0.1:" + std::to_string(server.Port()) + "/docs/informe.xml"));
    EXPECT_TRUE(Exists(*s, "informe.xml"));
    EXPECT_EQ(server.LastRequest().method, "HEAD");
    EXPECT_EQ(server.LastRequest().Header("Authorization"), "Basic dXN1YXJpbzpjbDR2ZQ==");  // the same credentials
    EXPECT_FALSE(Exists(*s, "no.xml"));
    EXPECT_EQ(Fetch(*s, "no.xml"),
              "No se puede bajar el documento desde https://127.0.0.1:" + std::to_string(server.Port()) + "/docs/no.xml");
    // The HTTP connection is only where to go: it makes no traffic.
    size_t before = server.RequestCount();
    s->SetConnected(true);
    auto *http = dynamic_cast<TZvoHttpConnection *>(s->Connection());
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->TargetHost, "127.0.0.1");
    EXPECT_EQ(http->TargetPort, server.Port());
    EXPECT_EQ(server.RequestCount(), before);
}

TEST_F(FetchTest, CredentialsOfAnyCharacterReachTheServerWhole)
{
    testsrv::TServerConfig plain;
    plain.tls = false;
    testsrv::TLocalHttpServer server(plain);
    server.Start();
    TServerData s("WEB", "127.0.0.1", std::to_string(server.Port()), spTCP, "ana@empresa.es", "p@ss/w:rd?#", "CARPETA=docs",
                  "", scHTTP, "");
    const std::string basic = "Basic YW5hQGVtcHJlc2EuZXM6cEBzcy93OnJkPyM=";  // ana@empresa.es:p@ss/w:rd?#
    Fetch(s, "informe.xml");
    EXPECT_EQ(server.LastRequest().target, "/docs/informe.xml");
    EXPECT_EQ(server.LastRequest().Header("Authorization"), basic);
    Exists(s, "informe.xml");
    EXPECT_EQ(server.LastRequest().method, "HEAD");
    EXPECT_EQ(server.LastRequest().Header("Authorization"), basic);
    EXPECT_FALSE(trace.Contains("p@ss"));
}

class FtpFetchTest : public FetchTest {
protected:
    std::unique_ptr<TLocalFtpServer> StartFtp(bool explicitTls, bool implicitTls)
    {
        return TLocalFtpServer::StartFor(root, explicitTls, implicitTls, tls.server.CertPem(), tls.server.KeyPem(), why);
    }
    std::string why;
};

TEST_F(FtpFetchTest, PlainFtpTriesEachPort)
{
    auto server = StartFtp(false, false);
    if (!server)
        GTEST_SKIP() << why;
    auto s = UrlToServerData("ftp://127.0.0.1/docs/");
    s->ServerPorts = "1;" + std::to_string(server->Port());  // nothing listens on port 1
    s->SetParams(s->Params() + ";TLS=No");
    EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>datos</informe>");
    EXPECT_TRUE(trace.Contains("No se puede conectar con 127.0.0.1 en el puerto 1 (7): "));
    EXPECT_TRUE(trace.Contains("Conectado con 127.0.0.1 en el puerto " + std::to_string(server->Port())));
    EXPECT_FALSE(s->Connected());
    EXPECT_EQ(Fetch(*s, "enero.txt", "2026"), "enero");
    EXPECT_TRUE(Exists(*s, "informe.xml"));
    EXPECT_FALSE(Exists(*s, "no.xml"));
    EXPECT_EQ(Fetch(*s, "no.xml"), "No se puede bajar el fichero no.xml del servidor ftp 127.0.0.1 de la carpeta docs.");
    EXPECT_TRUE(trace.Contains("No se puede bajar el fichero no.xml de la carpeta docs:\r\n"));
    EXPECT_EQ(Fetch(*s, "x.xml", "nada"), "No se puede cambiar a la carpeta docs/nada del servidor ftp 127.0.0.1");
    // One session for several files when the caller opens it.
    s->SetConnected(true);
    ASSERT_NE(dynamic_cast<TZvoFtpClient *>(s->Connection()), nullptr);
    EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>datos</informe>");
    EXPECT_TRUE(s->Connected());
    s->SetConnected(false);
    EXPECT_FALSE(s->Connected());
    // Every port refused: the connection fails instead of looking open.
    s->ServerPorts = "1";
    try {
        s->SetConnected(true);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("No se puede conectar con el servidor ftp 127.0.0.1 (7): ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(s->Connected());
}

TEST_F(FtpFetchTest, FtpsExplicitByDefaultAndImplicitWithSsl)
{
    for (bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "implicit" : "explicit");
        auto server = StartFtp(!implicit, implicit);
        if (!server)
            GTEST_SKIP() << why;
        auto s = UrlToServerData("ftp://127.0.0.1:" + std::to_string(server->Port()) + "/docs/");
        if (implicit)
            s->SetParams(s->Params() + ";SSL=S");
        EXPECT_EQ(Fetch(*s, "informe.xml"), "<informe>datos</informe>");
    }
}

}  // namespace
