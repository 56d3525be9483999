#pragma once
#include "support/localhttpserver.h"
#include "support/siiledger.h"
#include "support/testcerts.h"

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The SII web service for the tests: HTTPS on 127.0.0.1 demanding a client certificate
// signed by its own CA (all made at test time), answering like the tax agency's service
// (SiiLedger), and told to fail on chosen requests.
class TTestSiiService {
public:
    enum class TFallo {
        Ninguno,
        Error500,      // status 500 with a SOAP Fault of the server
        PaginaHtml,    // status 500 with an HTML error page
        PaginaNginx,   // status 502 with nginx's own page ("<html>", no document type)
        CuerpoVacio,   // status 200 and no body
        Corte,         // the connection is reset half-way through the answer
        Retraso,       // no answer until the client gives up
    };

    TTestSiiService();
    ~TTestSiiService();

    // "https://127.0.0.1:<port>/wlpl/SSII-FACT/ws/<kind>/..." for "FE" and "FR".
    std::string Url(const std::string &kind) const;
    // The CA that signed the service's certificate, for the client to trust.
    const std::string &CAFile() const { return caFile_; }
    // A PKCS#12 file of a client certificate the service accepts (no password), and its name.
    const std::string &ClientCertFile() const { return clientFile_; }
    static std::string ClientCertName() { return "Empresa Demo SII"; }

    // Request number N (from 1) gets this failure; Always: every request from N on.
    void Fallar(int n, TFallo fallo, bool always = false);
    void PageSize(int n);
    // The answer to request number N (from 1) goes through Cambio before it is sent.
    void Alterar(int n, std::function<std::string(const std::string &)> cambio);

    SiiLedger &Ledger() { return ledger_; }
    std::vector<testsrv::TRecordedRequest> Requests() const { return server_.Requests(); }
    // The bodies the service sent, in the order of the requests (empty for a cut or no answer).
    std::vector<std::string> Answers() const;
    testsrv::TLocalHttpServer &Server() { return server_; }
    // Seconds the service spent making its answers.
    double TiempoServicio() const;

private:
    testsrv::TScriptedResponse Handle(const testsrv::TRecordedRequest &request);

    QTemporaryDir dir_;
    testcerts::TestCA ca_;
    std::string caFile_, clientFile_;
    testsrv::TLocalHttpServer server_;
    SiiLedger ledger_;
    mutable std::mutex lock_;
    int count_ = 0;
    std::map<int, TFallo> fallos_;
    std::map<int, std::function<std::string(const std::string &)>> cambios_;
    int siempreDesde_ = 0;
    TFallo siempre_ = TFallo::Ninguno;
    std::vector<std::string> answers_;
    double tiempo_ = 0;
};
