/*
 * Runs the test SII endpoint. The constructor makes a CA, a localhost server certificate and a
 * client PKCS#12 file in a temporary folder, then starts a TLS server that routes every request to
 * Handle. Handle numbers requests from 1 and, under the mutex the setters also take, either
 * answers through the ledger (rewritten by any Alterar callback) or plays the failure chosen by
 * Fallar, logging each body sent and the time spent.
 */
#include "support/siiservice.h"

#include <chrono>

namespace {

// The same CA signs the client file and checks client certificates, so a client without that file
// fails the handshake.
testsrv::TServerConfig Config(const testcerts::TestCA &ca)
{
    testsrv::TServerConfig c;
    testcerts::TestCert server = ca.IssueServer("localhost");
    c.tls = true;
    c.certPem = server.CertPem();
    c.keyPem = server.KeyPem();
    c.clientCaPem = ca.CertPem();
    c.requireClientCert = true;
    return c;
}

}  // namespace

// ca_ is declared before server_, so it is built by the time Config reads it.
TTestSiiService::TTestSiiService() : ca_("AEAT Pruebas CA"), server_(Config(ca_))
{
    caFile_ = dir_.filePath("ca.pem").toStdString();
    ca_.WriteCertPem(caFile_);
    clientFile_ = dir_.filePath("empresa.p12").toStdString();
    ca_.IssueClient("B12345674 EMPRESA DEMO").WritePkcs12(clientFile_, ClientCertName());
    server_.SetHandler([this](const testsrv::TRecordedRequest &r) { return Handle(r); });
    server_.Start();
}

TTestSiiService::~TTestSiiService()
{
    // Stopping before any member is destroyed keeps Handle off ledger_ and lock_, which are
    // declared after server_ and so destroyed first.
    server_.Stop();
}

std::string TTestSiiService::Url(const std::string &kind) const
{
    // Any kind other than "FR" gets the issued-invoices path.
    std::string k = kind == "FR" ? "fr/SiiFactFRV1SOAP" : "fe/SiiFactFEV1SOAP";
    return server_.BaseUrl() + "/wlpl/SSII-FACT/ws/" + k;
}

void TTestSiiService::Fallar(int n, TFallo fallo, bool always)
{
    std::lock_guard<std::mutex> g(lock_);
    if (always) {
        siempreDesde_ = n;
        siempre_ = fallo;
    } else {
        fallos_[n] = fallo;
    }
}

void TTestSiiService::PageSize(int n)
{
    std::lock_guard<std::mutex> g(lock_);
    ledger_.SetPageSize(n);
}

void TTestSiiService::Alterar(int n, std::function<std::string(const std::string &)> cambio)
{
    std::lock_guard<std::mutex> g(lock_);
    cambios_[n] = std::move(cambio);
}

std::vector<std::string> TTestSiiService::Answers() const
{
    std::lock_guard<std::mutex> g(lock_);
    return answers_;
}

double TTestSiiService::TiempoServicio() const
{
    std::lock_guard<std::mutex> g(lock_);
    return tiempo_;
}

testsrv::TScriptedResponse TTestSiiService::Handle(const testsrv::TRecordedRequest &request)
{
    // Held for the whole answer, so requests are handled one at a time and the counters agree with
    // the setters.
    std::lock_guard<std::mutex> g(lock_);
    auto start = std::chrono::steady_clock::now();
    int n = ++count_;
    TFallo fallo = TFallo::Ninguno;
    // A failure set for this exact number wins over the "always" one: Fallar(3, Error500, true)
    // and Fallar(5, Corte) give request 5 a cut and requests 3, 4, 6 and on a 500.
    if (auto it = fallos_.find(n); it != fallos_.end())
        fallo = it->second;
    else if (siempreDesde_ > 0 && n >= siempreDesde_)
        fallo = siempre_;

    testsrv::TScriptedResponse r;
    switch (fallo) {
    case TFallo::Ninguno:
        r = testsrv::TScriptedResponse::Text(200, ledger_.Answer(request.body), "text/xml; charset=utf-8");
        // Alterar callbacks only change ledger answers; a failed request ignores them.
        if (auto it = cambios_.find(n); it != cambios_.end())
            r.body = it->second(r.body);
        break;
    case TFallo::Error500:
        r = testsrv::TScriptedResponse::Text(500, SiiLedger::Fault("env:Server", "Codigo[-1].Error interno del servidor"),
                                             "text/xml; charset=utf-8");
        break;
    case TFallo::PaginaHtml:
        r = testsrv::TScriptedResponse::Text(
            500, "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head><title>500 Error</title></head>"
                 "<body><h1>Servicio no disponible</h1></body></html>",
            "text/html");
        break;
    case TFallo::PaginaNginx:
        r = testsrv::TScriptedResponse::Text(
            502, "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1>"
                 "</center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n",
            "text/html");
        break;
    case TFallo::CuerpoVacio:
        r = testsrv::TScriptedResponse::Text(200, "", "text/xml");
        break;
    case TFallo::Corte:
        r = testsrv::TScriptedResponse::Text(200, std::string(4096, 'x'), "text/xml");
        r.action = testsrv::TAction::ResetHalfway;
        break;
    case TFallo::Retraso:
        r.action = testsrv::TAction::NeverAnswer;
        break;
    }
    // A cut or unanswered request logs an empty string, so Answers() stays aligned with request
    // numbers even though a cut's 4096-byte body was built.
    answers_.push_back(r.action == testsrv::TAction::Answer ? r.body : std::string());
    tiempo_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}
