#include "base/net/zvoinet.h"

#include "base/options/zvoappopt.h"
#include "base/core/zvoexception.h"
#include "support/localhttpserver.h"
#include "support/tlstestsetup.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <utime.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

using testsrv::TAction;
using testsrv::TEncoding;
using testsrv::TLocalHttpServer;
using testsrv::TRecordedRequest;
using testsrv::TScriptedResponse;

namespace {

const std::string kSoap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/"
    "envelope/\"><soapenv:Body><SuministroLRFacturasEmitidas>Peña, año 2026</SuministroLRFacturasEmitidas>"
    "</soapenv:Body></soapenv:Envelope>";

// ---------------------------------------------------------------------------------------------
// Header and status helpers

TEST(TZvoInetParams, FindSetAndCleanHeaders)
{
    TZvoStringList h;
    h.Add("Content-Type : text/plain");
    h.Add("Content-Type-X: no");
    h.Add("content-length: 5");
    std::string v;
    EXPECT_EQ(TZvoInetParams::FindHeader(&h, "Content-Type", v), 0);
    EXPECT_EQ(v, "text/plain");
    EXPECT_EQ(TZvoInetParams::FindHeader(&h, "Content-Length", v), -1);  // names are case-sensitive
    EXPECT_EQ(v, "");
    EXPECT_EQ(TZvoInetParams::GetHeader(&h, "Content-Type-X"), "no");
    TZvoInetParams::SetHeader(&h, "Content-Type", "text/xml");
    TZvoInetParams::SetHeader(&h, "Content-Length", "12");
    EXPECT_EQ(h.ToVector(), (std::vector<std::string>{"Content-Type: text/xml", "Content-Type-X: no", "content-length: 5",
                                                      "Content-Length: 12"}));
    h.Add("   ");
    h.Add(std::string("\0x", 2));
    h.Add("");
    TZvoInetParams::CleanHeaders(&h);
    EXPECT_EQ(h.Count(), 4);
}

TEST(TZvoInetParams, ContentEncodingKinds)
{
    struct Case {
        std::vector<std::string> lines;
        int kind;
    };
    const Case cases[] = {
        {{}, ceIdentity},
        {{"Content-Type: text/xml"}, ceIdentity},
        {{"content-encoding: gzip"}, ceGzip},
        {{"Content-Encoding:   Compress"}, ceCompress},
        {{"Content-Encoding: identity"}, ceIdentity},
        {{"Content-Encoding: br"}, ceOther},
        {{"Content-Encoding:"}, ceOther},
        {{" Content-Encoding: gzip"}, ceIdentity},  // blanks before the name do not count
        {{"Content-Encoding : gzip"}, ceIdentity},  // nor before the colon
        {{"Content-Encoding: deflate", "Content-Encoding: gzip"}, ceOther},  // the first line decides
    };
    TZvoInetParams p;
    EXPECT_EQ(p.GetContentEncoding(nullptr), ceIdentity);
    for (const auto &c : cases) {
        TZvoStringList h;
        for (const auto &l : c.lines)
            h.Add(l);
        EXPECT_EQ(p.GetContentEncoding(&h), c.kind) << (c.lines.empty() ? "" : c.lines[0]);
    }
}

TEST(TZvoInetParams, AcceptedCodesAndClear)
{
    TZvoInetParams p;
    p.AcceptedCodes = "201; 202,\"204\"";
    EXPECT_TRUE(p.IsAcceptedCode("202"));
    EXPECT_TRUE(p.IsAcceptedCode(" 201 "));
    EXPECT_TRUE(p.IsAcceptedCode("204"));
    EXPECT_FALSE(p.IsAcceptedCode("2021"));
    EXPECT_FALSE(p.IsAcceptedCode("20"));
    EXPECT_FALSE(p.IsAcceptedCode("200"));
    p.URL = "x";
    p.Method = "POST";
    p.RequestHeaders.Add("A: b");
    p.ErrorText = "e";
    p.Certificate->SetAliasName("alias");
    p.Clear();
    EXPECT_EQ(p.Method, "GET");
    EXPECT_TRUE(p.URL.empty());
    EXPECT_EQ(p.RequestHeaders.Count(), 0);
    EXPECT_TRUE(p.ErrorText.empty());
    EXPECT_TRUE(p.Certificate->AliasName().empty());
    EXPECT_EQ(p.AcceptedCodes, "201; 202,\"204\"");  // kept
}

TEST(TZvoInetParams, TransportSettingsComeFromTheOptions)
{
    TZvoInetDefaults saved = InetDefaults();
    {
        auto o = TZvoOption::CreateRoot<TZvoAppOpt>("CONFIG", "ZovraSii", &TZvoAppOpt::staticMetaObject, ".vqz");
        o->LoadXMLFromBytes("<CONFIG><CERT CAServidores='/etc/zovra/ca-privadas.pem' TimeoutConexion='5' "
                            "TimeoutPeticion='0'/></CONFIG>",
                            "mem.xml");
        TZvoInetParams p;
        EXPECT_EQ(p.CAFile, "/etc/zovra/ca-privadas.pem");
        EXPECT_EQ(p.ConnectTimeoutMs, 5000);
        EXPECT_EQ(p.TransferTimeoutMs, 300000);  // 0 is not a time-out: the default stays
        EXPECT_EQ(o->CERT()->TimeoutPeticion(), 300);
    }
    SetInetDefaults(saved);
}

TEST(GetInetResource, OtherMethodsAreRefusedWithoutConnecting)
{
    TTraceCapture trace;
    TZvoInetParams p;
    p.URL = "https://127.0.0.1:1/ws";
    p.Method = "post";
    EXPECT_FALSE(GetInetResource(&p));
    EXPECT_EQ(p.ErrorText, "GetInetResource(https://127.0.0.1:1/ws): método post no soportado.");
    EXPECT_TRUE(trace.Contains("post /ws HTTP/1.1"));
    EXPECT_TRUE(trace.Contains("...GetInetResource: No se puede bajar la url 'https://127.0.0.1:1/ws'."));
    p.RaiseOnError = true;
    EXPECT_THROW(GetInetResource(&p), EZvoError);
    // A body whose encoding we cannot make is refused first.
    std::istringstream body("x");
    p.RequestBody = &body;
    p.RequestHeaders.Add("Content-Encoding: br");
    try {
        GetInetResource(&p);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Tipo de compresión de salida desconocida");
    }
}

TEST(GetInetResource, FtpIsNotThisTransportsScheme)
{
    TZvoInetParams p;
    p.URL = "ftp://127.0.0.1/a";
    try {
        GetInetResource(&p);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "GetInetResourceWIN - Protocolo ftp no soportado.");
    }
    // An address curl cannot read fails before any connection, with curl's own code and text.
    p.URL = "https://[::1/ws";
    try {
        GetInetResource(&p);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("GetInetResourceWIN - No se puede analizar la url \"https://[::1/ws\" (", 0), 0u)
            << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Against the local HTTPS server that demands a client certificate

class InetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tls = new TTlsTestSetup; }
    static void TearDownTestSuite()
    {
        delete tls;
        tls = nullptr;
    }
    void SetUp() override
    {
        server = std::make_unique<TLocalHttpServer>(tls->ServerConfig());
        server->Start();
        p.CAFile = tls->caFile;
        p.Certificate->SetAliasName(TTlsTestSetup::kClientName);
    }

    // A SOAP POST of Body to Path with the client certificate; the answer goes to `answer`.
    bool Post(const std::string &path, const std::string &body = kSoap)
    {
        request.str(body);
        p.URL = server->BaseUrl() + path;
        p.Method = "POST";
        p.RequestBody = &request;
        p.ResponseBody = &answer;
        return GetInetResource(&p);
    }
    std::string Failure(const std::string &path)
    {
        try {
            Post(path);
        } catch (const EZvoError &e) {
            return e.what();
        }
        return "no exception";
    }

    static TTlsTestSetup *tls;
    std::unique_ptr<TLocalHttpServer> server;
    TZvoInetParams p;
    std::istringstream request;
    std::ostringstream answer;
};
TTlsTestSetup *InetTest::tls = nullptr;

TEST_F(InetTest, SoapPostWithClientCertificate)
{
    TTraceCapture trace;
    server->SetHandler([](const TRecordedRequest &r) { return TScriptedResponse::Text(200, "<ok>" + r.body.substr(0, 5) + "</ok>"); });
    ASSERT_TRUE(Post("/wlpl/SSII-FACT/ws/fe/SiiFactFEV1SOAP?x=1"));
    TRecordedRequest r = server->LastRequest();
    EXPECT_EQ(r.clientSubject.find("CN=EMPRESA DEMO SL"), 0u) << r.clientSubject;
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/wlpl/SSII-FACT/ws/fe/SiiFactFEV1SOAP?x=1");
    EXPECT_EQ(r.body, kSoap);  // byte for byte, no conversion
    EXPECT_EQ(r.Header("Content-Type"), "text/xml;charset=UTF-8");
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(kSoap.size()));
    EXPECT_EQ(r.HeaderCount("Content-Length"), 1);
    EXPECT_EQ(r.Header("Expect"), "");
    EXPECT_EQ(r.Header("Accept-Encoding"), "");  // we decode ourselves, and only what we know
    // Our two lines, and only those, besides what HTTP/1.1 itself needs.
    for (const auto &h : r.headers)
        EXPECT_TRUE(h.first == "Host" || h.first == "User-Agent" || h.first == "Accept" || h.first == "Content-Type" ||
                    h.first == "Content-Length")
            << h.first;
    EXPECT_EQ(answer.str(), "<ok><?xml</ok>");
    EXPECT_EQ(p.ResultCode, "200");
    EXPECT_TRUE(p.ErrorText.empty());
    EXPECT_EQ(p.ResponseHeaders[0], "HTTP/1.1 200 OK");
    EXPECT_EQ(TZvoInetParams::GetHeader(&p.ResponseHeaders, "Content-Type"), "text/xml");
    EXPECT_EQ(p.RequestLog, "HttpOpenRequest 127.0.0.1/wlpl/SSII-FACT/ws/fe/SiiFactFEV1SOAP?x=1 HTTP/1.1 POST\r\n"
                            "HEADERS:\r\nContent-Type: text/xml;charset=UTF-8\r\nContent-Length: " +
                                std::to_string(kSoap.size()) + "\r\n\r\nBODY:\r\n" + kSoap);
    EXPECT_EQ(p.ResponseLog.rfind("200\r\nHEADERS:\r\nHTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(p.ResponseLog.find("\r\nBODY:\r\n<ok><?xml</ok>"), std::string::npos);
    // The trace shows the start of the body only.
    EXPECT_TRUE(trace.Contains("Body: ><?xml version=\"1....<"));
    EXPECT_FALSE(trace.Contains("Peña"));
    EXPECT_TRUE(trace.Contains("...conectar con certificado..."));
    EXPECT_TRUE(trace.Contains("...GetInetResourceWIN OK"));
}

TEST_F(InetTest, WithACertificateNoPasswordIsSent)
{
    p.UserName = "usuario";
    p.Password = "s3creta";
    ASSERT_TRUE(Post("/ws"));
    EXPECT_EQ(server->LastRequest().HeaderCount("Authorization"), 0);
    EXPECT_EQ(server->LastRequest().clientSubject.find("CN=EMPRESA DEMO SL"), 0u);
}

TEST_F(InetTest, CertificateFromAFileWithPassword)
{
    p.Certificate->Clear();
    p.Certificate->SetFileName(tls->clientP12File);
    p.Certificate->SetPassword(TTlsTestSetup::kClientPassword);
    ASSERT_TRUE(Post("/ws"));
    EXPECT_EQ(server->LastRequest().clientSubject.find("CN=EMPRESA DEMO SL"), 0u);
}

TEST_F(InetTest, AReplacedCertificateIsUsedAtOnce)
{
    // The transport keeps what it read from the store, but a changed store is read again.
    QTemporaryDir dir;
    std::string store = dir.filePath("certs").toStdString();
    QDir().mkpath(QString::fromStdString(store));
    SetCertStoreFolder(store);
    testcerts::CertOptions first, second;
    first.organization = "Primera";
    second.organization = "Segunda";
    tls->ca.IssueClient(TTlsTestSetup::kClientName, first).WritePkcs12(store + "/a.p12", TTlsTestSetup::kClientName);
    bool ok = Post("/ws");
    std::string before = server->LastRequest().clientSubject;
    tls->ca.IssueClient(TTlsTestSetup::kClientName, second).WritePkcs12(store + "/a.p12", TTlsTestSetup::kClientName);
    ::utime((store + "/a.p12").c_str(), nullptr);
    ok = ok && Post("/ws");
    std::string after = server->LastRequest().clientSubject;
    SetCertStoreFolder(tls->storeFolder);
    ASSERT_TRUE(ok);
    EXPECT_NE(before.find("O=Primera"), std::string::npos) << before;
    EXPECT_NE(after.find("O=Segunda"), std::string::npos) << after;
}

TEST_F(InetTest, CallersHeaderLines)
{
    // Only SOAPAction given: no Content-Type is added.
    p.RequestHeaders.Add("SOAPAction: x");
    ASSERT_TRUE(Post("/ws"));
    TRecordedRequest r = server->LastRequest();
    EXPECT_EQ(r.Header("SOAPAction"), "x");
    EXPECT_EQ(r.HeaderCount("Content-Type"), 0);

    // A caller's "content-length: 5" is not our "Content-Length" (names are case-sensitive):
    // the list gets a second line, but the wire carries one, true length.
    p.RequestHeaders.Clear();
    p.RequestHeaders.Add("Content-Type: application/soap+xml");
    p.RequestHeaders.Add("content-length: 5");
    ASSERT_TRUE(Post("/ws"));
    r = server->LastRequest();
    EXPECT_EQ(p.RequestHeaders.ToVector(),
              (std::vector<std::string>{"Content-Type: application/soap+xml", "content-length: 5",
                                        "Content-Length: " + std::to_string(kSoap.size())}));
    EXPECT_EQ(r.HeaderCount("Content-Length"), 1);
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(kSoap.size()));
    EXPECT_EQ(r.body, kSoap);
}

TEST_F(InetTest, WithoutCertificateTheServerRefuses)
{
    p.Certificate->Clear();
    std::string e = Failure("/ws");
    EXPECT_EQ(e.rfind("GetInetResourceWIN - Error en HttpSendRequest (1) al acceder la URL \"" + server->BaseUrl() +
                          "/ws\" con el método POST (",
                      0),
              0u)
        << e;
    EXPECT_NE(e.find("alert"), std::string::npos) << e;  // OpenSSL's own reason
    EXPECT_EQ(server->RequestCount(), 0u);
    EXPECT_FALSE(server->HandshakeFailures().empty());
}

TEST_F(InetTest, ACertificateOfAnotherCaIsRefusedByTheServer)
{
    testcerts::TestCA other("Otra CA");
    QTemporaryDir dir;
    std::string file = dir.filePath("otro.p12").toStdString();
    other.IssueClient("INTRUSO").WritePkcs12(file, "INTRUSO");
    p.Certificate->Clear();
    p.Certificate->SetFileName(file);
    std::string e = Failure("/ws");
    EXPECT_EQ(e.rfind("GetInetResourceWIN - No se ha designado ningún certificado para el acceso a la web \"" +
                          server->BaseUrl() + "/ws\" (",
                      0),
              0u)
        << e;
    EXPECT_NE(e.find("alert"), std::string::npos) << e;
}

TEST_F(InetTest, UnknownAliasFailsBeforeAnyConnection)
{
    p.Certificate->SetAliasName("NO EXISTE");
    EXPECT_EQ(Failure("/ws"), "GetInetResourceWIN - No se puede encontrar el certificado NO EXISTE en este ordenador.");
    EXPECT_EQ(server->ConnectionCount(), 0);
}

TEST_F(InetTest, ProtectedCertificateWithoutItsPasswordSaysSoAndNamesTheFile)
{
    // The store holds the certificate only in a file with a password.
    QTemporaryDir store;
    const std::string file = store.filePath("empresa.p12").toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tls->clientP12File), QString::fromStdString(file)));
    SetCertStoreFolder(store.path().toStdString());
    for (const std::string password : {"", "otra"}) {
        SCOPED_TRACE(password);
        p.Certificate->SetPassword(password);
        EXPECT_EQ(Failure("/ws"), "GetInetResourceWIN - No se puede abrir el certificado " + std::string(TTlsTestSetup::kClientName) +
                                      ": la contraseña no es correcta para " + file + ".");
    }
    EXPECT_EQ(server->ConnectionCount(), 0);
    p.Certificate->SetPassword(TTlsTestSetup::kClientPassword);
    EXPECT_TRUE(Post("/ws"));
    SetCertStoreFolder(tls->storeFolder);
}

TEST_F(InetTest, StoreIsReadAgainOnlyWhenItChanges)
{
    QTemporaryDir store;
    const std::string file = store.filePath("empresa.p12").toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tls->clientP12File), QString::fromStdString(file)));
    SetCertStoreFolder(store.path().toStdString());
    p.Certificate->SetPassword(TTlsTestSetup::kClientPassword);
    ASSERT_TRUE(Post("/ws"));
    {
        TTraceCapture trace(tlAll);
        ASSERT_TRUE(Post("/ws"));
        EXPECT_FALSE(trace.Contains("GetCertificateFromFile(")) << trace.Text();
    }
    {
        // Another file in the folder: the store is read again.
        std::ofstream(store.filePath("otro.pem").toStdString()) << "nada";
        TTraceCapture trace(tlAll);
        ASSERT_TRUE(Post("/ws"));
        EXPECT_TRUE(trace.Contains("GetCertificateFromFile(" + file + ")")) << trace.Text();
    }
    SetCertStoreFolder(tls->storeFolder);
}

TEST_F(InetTest, StatusCodesKeepTheBody)
{
    struct Case {
        int status;
        bool result;
        std::string error;  // %U stands for the URL
    };
    const Case cases[] = {
        {200, true, ""},
        {202, true, ""},  // accepted below
        {401, false, "No tiene privilegios para acceder la url \"%U\" (resultado 401)."},
        {404, false, "No se ha encontrado la url \"%U\" (resultado 404)."},
        {500, false, "Error 500 en la petición a la url \"%U\"."},
    };
    p.AcceptedCodes = "201;202";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        server->SetHandler([&](const TRecordedRequest &) {
            return TScriptedResponse::Text(c.status, "<soapenv:Fault>cuerpo " + std::to_string(c.status) + "</soapenv:Fault>");
        });
        answer.str("");
        p.ErrorText.clear();
        EXPECT_EQ(Post("/ws"), c.result);
        std::string url = server->BaseUrl() + "/ws";
        std::string expected = c.error;
        if (size_t at = expected.find("%U"); at != std::string::npos)
            expected.replace(at, 2, url);
        EXPECT_EQ(p.ErrorText, expected);
        EXPECT_EQ(p.ResultCode, std::to_string(c.status));
        EXPECT_EQ(answer.str(), "<soapenv:Fault>cuerpo " + std::to_string(c.status) + "</soapenv:Fault>");
    }
    // With RaiseOnError the refused status becomes the exception, after the body was kept.
    p.RaiseOnError = true;
    answer.str("");
    try {
        Post("/ws");
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()), "Error 500 en la petición a la url \"" + server->BaseUrl() + "/ws\".");
    }
    EXPECT_EQ(answer.str(), "<soapenv:Fault>cuerpo 500</soapenv:Fault>");
}

TEST_F(InetTest, CompressedAnswersAreDecodedByUs)
{
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += "<RespuestaLinea><Estado>Correcto</Estado><Linea>" + std::to_string(i) + "</Linea></RespuestaLinea>";
    for (TEncoding enc : {TEncoding::Gzip, TEncoding::Zlib}) {
        server->SetHandler([&](const TRecordedRequest &) {
            TScriptedResponse r = TScriptedResponse::Text(200, big);
            r.encoding = enc;
            return r;
        });
        answer.str("");
        ASSERT_TRUE(Post("/ws"));
        EXPECT_EQ(answer.str(), big);
        std::string wire = enc == TEncoding::Gzip ? testsrv::GzipEncode(big) : testsrv::ZlibEncode(big);
        EXPECT_EQ(p.ResponseLog.substr(p.ResponseLog.size() - wire.size()), wire);  // the log keeps it as received
    }
    server->SetHandler([&](const TRecordedRequest &) {
        TScriptedResponse r = TScriptedResponse::Text(200, "datos");
        r.rawContentEncoding = "br";
        return r;
    });
    answer.str("");
    EXPECT_EQ(Failure("/ws"), "GetInetResourceWIN - Tipo de compresión recibida no soportada. (Content-Encoding: br)");
    EXPECT_EQ(answer.str(), "");
}

TEST_F(InetTest, CompressedRequestBody)
{
    for (const char *encoding : {"gzip", "compress"}) {
        p.RequestHeaders.Clear();
        p.RequestHeaders.Add("Content-Type: text/xml;charset=UTF-8");
        p.RequestHeaders.Add(std::string("Content-Encoding: ") + encoding);
        ASSERT_TRUE(Post("/ws"));
        TRecordedRequest r = server->LastRequest();
        EXPECT_NE(r.body, kSoap);
        EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
        // Served back with the same encoding, our decoder must give the original text.
        server->SetHandler([&](const TRecordedRequest &) {
            TScriptedResponse s = TScriptedResponse::Text(200, "");
            s.rawContentEncoding = encoding;
            s.body = r.body;
            return s;
        });
        p.RequestHeaders.Clear();
        answer.str("");
        ASSERT_TRUE(Post("/ws"));
        EXPECT_EQ(answer.str(), kSoap);
        server->SetHandler(nullptr);
    }
}

TEST_F(InetTest, RedirectIsFollowedWithTheBodyAndCertificate)
{
    server->SetHandler([](const TRecordedRequest &r) {
        if (r.Path() == "/viejo")
            return TScriptedResponse::Redirect(307, "/nuevo");
        return TScriptedResponse::Text(200, "en " + r.Path());
    });
    ASSERT_TRUE(Post("/viejo"));
    EXPECT_EQ(answer.str(), "en /nuevo");
    std::vector<TRecordedRequest> rs = server->Requests();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[1].method, "POST");
    EXPECT_EQ(rs[1].body, kSoap);
    EXPECT_EQ(rs[1].clientSubject, rs[0].clientSubject);
    EXPECT_EQ(p.ResponseHeaders[0], "HTTP/1.1 200 OK");  // the final answer's headers
}

TEST_F(InetTest, RedirectToAnotherHostIsRefused)
{
    // The other host would receive the SII data and see the company's certificate.
    TLocalHttpServer other(tls->ServerConfig());
    other.Start();
    const std::string elsewhere = other.BaseUrl("localhost") + "/recoger";
    server->SetHandler([&](const TRecordedRequest &) { return TScriptedResponse::Redirect(307, elsewhere); });
    EXPECT_EQ(Failure("/ws"), "GetInetResourceWIN - No se sigue la redirección de \"" + server->BaseUrl() + "/ws\" a \"" +
                                  elsewhere + "\": solo se siguen las redirecciones al mismo servidor.");
    // Nor does the existence check go there.
    TLocalHttpServer open(tls->ServerConfig(false));
    open.Start();
    open.SetHandler([&](const TRecordedRequest &) { return TScriptedResponse::Redirect(302, elsewhere); });
    TZvoInetParams h;
    h.CAFile = tls->caFile;
    h.Method = "HEAD";
    h.URL = open.BaseUrl() + "/hay";
    EXPECT_THROW(GetInetResource(&h), EZvoError);
    EXPECT_EQ(open.RequestCount(), 1u);
    EXPECT_EQ(other.ConnectionCount(), 0);
}

TEST_F(InetTest, NoRedirectFromHttpsDownToHttp)
{
    testsrv::TServerConfig plain;
    plain.tls = false;
    TLocalHttpServer http(plain);
    http.Start();
    server->SetHandler([&](const TRecordedRequest &) { return TScriptedResponse::Redirect(307, http.BaseUrl() + "/claro"); });
    std::string e = Failure("/ws");
    EXPECT_NE(e.find("HttpSendRequest (1)"), std::string::npos) << e;
    EXPECT_NE(e.find("(1): Unsupported protocol"), std::string::npos) << e;
    EXPECT_EQ(http.RequestCount(), 0u);
}

TEST_F(InetTest, AServerThatNeverAnswersTimesOut)
{
    server->SetHandler([](const TRecordedRequest &) {
        TScriptedResponse r;
        r.action = TAction::NeverAnswer;
        return r;
    });
    p.TransferTimeoutMs = 700;
    auto start = std::chrono::steady_clock::now();
    std::string e = Failure("/ws");
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(e.find("con el método POST (28): Timeout was reached"), std::string::npos) << e;
    EXPECT_LT(took, 5000);
}

TEST_F(InetTest, AConnectionResetHalfwayFails)
{
    server->SetHandler([](const TRecordedRequest &) {
        TScriptedResponse r = TScriptedResponse::Text(200, std::string(200000, 'x'));
        r.action = TAction::ResetHalfway;
        return r;
    });
    std::string e = Failure("/ws");
    EXPECT_EQ(e.rfind("GetInetResourceWIN - Error en HttpSendRequest (1)", 0), 0u) << e;
    EXPECT_NE(e.find(" (56): Failure when receiving data from the peer"), std::string::npos) << e;
    EXPECT_EQ(answer.str(), "");  // nothing half-written
}

TEST_F(InetTest, UnknownServerCaIsRefused)
{
    // A server whose certificate comes from a CA we were not told to trust.
    testcerts::TestCA other("CA desconocida");
    testcerts::TestCert cert = other.IssueServer("localhost");
    testsrv::TServerConfig cfg = tls->ServerConfig();
    cfg.certPem = cert.CertPem();
    cfg.keyPem = cert.KeyPem();
    TLocalHttpServer stranger(cfg);
    stranger.Start();
    request.str(kSoap);
    p.URL = stranger.BaseUrl() + "/ws";
    p.Method = "POST";
    p.RequestBody = &request;
    try {
        GetInetResource(&p);
        FAIL();
    } catch (const EZvoError &e) {
        std::string s = e.what();
        EXPECT_NE(s.find("(60): SSL peer certificate or SSH remote key was not OK"), std::string::npos) << s;
        EXPECT_NE(s.find("unable to get local issuer certificate"), std::string::npos) << s;
    }
    EXPECT_EQ(stranger.RequestCount(), 0u);
    // Without the extra CA file our own CA is unknown too: only the system store counts.
    p.CAFile.clear();
    EXPECT_NE(Failure("/ws").find("(60)"), std::string::npos);
}

TEST_F(InetTest, ServerNameMustMatchTheCertificate)
{
    char host[256] = "";
    ::gethostname(host, sizeof host);
    addrinfo *ai = nullptr;
    if (!*host || std::string(host) == "localhost" || ::getaddrinfo(host, nullptr, nullptr, &ai) != 0)
        GTEST_SKIP() << "this machine's name does not resolve";
    ::freeaddrinfo(ai);
    testsrv::TServerConfig cfg = tls->ServerConfig();
    cfg.bindAddress = "0.0.0.0";
    TLocalHttpServer anyAddress(cfg);
    anyAddress.Start();
    request.str(kSoap);
    p.URL = anyAddress.BaseUrl(host) + "/ws";  // reachable, but not a name the certificate holds
    p.Method = "POST";
    p.RequestBody = &request;
    try {
        GetInetResource(&p);
        FAIL();
    } catch (const EZvoError &e) {
        std::string s = e.what();
        if (s.find("(7)") != std::string::npos)
            GTEST_SKIP() << "this machine's name leads to an address we cannot reach: " << s;
        EXPECT_NE(s.find("(60)"), std::string::npos) << s;
    }
    EXPECT_EQ(anyAddress.RequestCount(), 0u);
}

TEST_F(InetTest, HeadChecksExistence)
{
    // The existence check goes without certificate: a server that demands none answers it.
    TLocalHttpServer open(tls->ServerConfig(false));
    open.Start();
    open.SetHandler([](const TRecordedRequest &r) { return TScriptedResponse::Text(r.Path() == "/hay" ? 200 : 404, "x"); });
    TZvoInetParams h;
    h.CAFile = tls->caFile;
    h.Method = "HEAD";
    h.URL = open.BaseUrl() + "/hay";
    EXPECT_TRUE(GetInetResource(&h));
    EXPECT_EQ(open.LastRequest().method, "HEAD");
    EXPECT_EQ(open.LastRequest().clientSubject, "");
    h.URL = open.BaseUrl() + "/no";
    EXPECT_FALSE(GetInetResource(&h));
    EXPECT_EQ(h.ErrorText, "Error 404 en la petición a la url \"" + h.URL + "\".");
}

// ---------------------------------------------------------------------------------------------
// Basic authorisation over plain HTTP: the credentials never reach the trace

TEST(GetInetResource, BasicAuthorisationStaysOutOfTheTrace)
{
    TTraceCapture trace;
    testsrv::TServerConfig plain;
    plain.tls = false;
    TLocalHttpServer http(plain);
    http.Start();
    TZvoInetParams p;
    p.URL = http.BaseUrl() + "/privado";
    p.UserName = "usuario";
    p.Password = "s3creta";
    std::ostringstream out;
    p.ResponseBody = &out;
    ASSERT_TRUE(GetInetResource(&p));
    EXPECT_EQ(http.LastRequest().Header("Authorization"), "Basic dXN1YXJpbzpzM2NyZXRh");
    EXPECT_FALSE(trace.Contains("s3creta"));
    EXPECT_FALSE(trace.Contains("dXN1YXJpbzpzM2NyZXRh"));
    EXPECT_TRUE(trace.Contains("Authorization: ***"));
    EXPECT_EQ(p.RequestLog.find("dXN1YXJpbzpzM2NyZXRh"), std::string::npos);
    // A caller's own Authorization line wins over the Basic one.
    p.Clear();
    p.URL = http.BaseUrl() + "/privado";
    p.UserName = "usuario";
    p.Password = "s3creta";
    p.RequestHeaders.Add("Authorization: Bearer abc.def");
    ASSERT_TRUE(GetInetResource(&p));
    EXPECT_EQ(http.LastRequest().Header("Authorization"), "Bearer abc.def");
    EXPECT_FALSE(trace.Contains("abc.def"));
}

TEST(GetInetResource, APasswordInTheAddressIsMasked)
{
    TTraceCapture trace;
    testsrv::TServerConfig plain;
    plain.tls = false;
    TLocalHttpServer http(plain);
    http.Start();
    http.SetHandler([](const TRecordedRequest &) { return TScriptedResponse::Text(404, "no"); });
    TZvoInetParams p;
    p.URL = "http://ana:s3creta@127.0.0.1:" + std::to_string(http.Port()) + "/x";
    EXPECT_FALSE(GetInetResource(&p));
    EXPECT_EQ(http.LastRequest().Header("Authorization"), "Basic YW5hOnMzY3JldGE=");  // still sent
    EXPECT_EQ(p.ErrorText, "No se ha encontrado la url \"http://ana:***@127.0.0.1:" + std::to_string(http.Port()) +
                               "/x\" (resultado 404).");
    EXPECT_FALSE(trace.Contains("s3creta"));
}

TEST(GetInetResource, ConnectTimeOut)
{
    // A listener whose queue is full: the kernel drops further connection attempts, so the
    // connect itself hangs until our connect time-out.
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(l, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(f);
    }
    TZvoInetParams p;
    p.URL = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";
    p.ConnectTimeoutMs = 300;
    p.TransferTimeoutMs = 20000;
    auto start = std::chrono::steady_clock::now();
    std::string e = "no exception";
    try {
        GetInetResource(&p);
    } catch (const EZvoError &x) {
        e = x.what();
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    for (int f : fillers)
        ::close(f);
    ::close(l);
    EXPECT_NE(e.find("(28): Timeout was reached"), std::string::npos) << e;
    EXPECT_LT(took, 5000);
}

TEST(GetInetResource, NoServerListening)
{
    testsrv::TServerConfig plain;
    plain.tls = false;
    int port;
    {
        TLocalHttpServer gone(plain);
        gone.Start();
        port = gone.Port();
    }
    TZvoInetParams p;
    p.URL = "http://127.0.0.1:" + std::to_string(port) + "/x";
    try {
        GetInetResource(&p);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_NE(std::string(e.what()).find("con el método GET (7): Couldn't connect to server"), std::string::npos)
            << e.what();
    }
}

}  // namespace
