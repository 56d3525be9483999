// Posting SOAP requests of 100 KiB with a client certificate to a local HTTPS server: through
// GetInetResource, as the submission posts them, beside a bare libcurl loop that reuses one
// handle (the best this transport can do), in the same run against the same server.
#include "base/net/zvoinet.h"
#include "support/localhttpserver.h"
#include "support/tlstestsetup.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRequests = 1000;

// tls is declared before server, so it is built first. That order is needed because server's
// initializer reads it through Config.
struct Bench {
    TTlsTestSetup tls;
    testsrv::TLocalHttpServer server{Config(tls)};

    static testsrv::TServerConfig Config(const TTlsTestSetup &tls)
    {
        testsrv::TServerConfig c = tls.ServerConfig();
        c.keepRequests = 1;  // a thousand bodies of 100 KiB need not stay in memory
        return c;
    }
    std::string body;
    std::string url;

    // The handler answers 200 with the size of the body it received, which keeps the response
    // small next to the request.
    Bench()
    {
        server.Start();
        server.SetHandler([](const testsrv::TRecordedRequest &r) {
            return testsrv::TScriptedResponse::Text(
                200, "<env:Envelope><env:Body><RespuestaLRFacturasEmitidas><EstadoEnvio>Correcto</EstadoEnvio>"
                     "<Bytes>" + std::to_string(r.body.size()) + "</Bytes></RespuestaLRFacturasEmitidas></env:Body></env:Envelope>");
        });
        body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope><soapenv:Body>";
        // The loop stops once the body is within 40 bytes of 100 KiB, and then the closing tags
        // are added. resize then fixes the body at exactly 102,400 bytes, cutting the tail or
        // padding it with zero bytes, whichever the last record's length calls for.
        for (int i = 0; body.size() < 100 * 1024 - 40; ++i)
            body += "<sii:RegistroLRFacturasEmitidas><sii:NumSerieFacturaEmisor>F" + std::to_string(i) +
                    "</sii:NumSerieFacturaEmisor><sii:ImporteTotal>121.00</sii:ImporteTotal></sii:RegistroLRFacturasEmitidas>";
        body += "</soapenv:Body></soapenv:Envelope>";
        body.resize(100 * 1024);
        url = server.BaseUrl() + "/wlpl/SSII-FACT/ws/fe/SiiFactFEV1SOAP";
    }
};

// One static instance serves all six registrations: one server, one certificate setup and one
// body, built on the first call.
Bench &Shared()
{
    static Bench b;
    return b;
}

void BM_GetInetResource(benchmark::State &state)
{
    Bench &b = Shared();
    // The server's connection count is read before the loop. The difference afterwards tells how
    // many connections these posts opened, for comparison with the reused handle.
    int connections = b.server.ConnectionCount();
    for (auto _ : state) {
        // One request object per post, the certificate found by name, as the submission does.
        TZvoInetParams p;
        // The request stream copies the 100 KiB body in every iteration, inside the timing.
        std::istringstream request(b.body);
        std::ostringstream answer;
        p.URL = b.url;
        p.Method = "POST";
        p.RequestBody = &request;
        p.ResponseBody = &answer;
        p.CAFile = b.tls.caFile;
        p.Certificate->SetAliasName(TTlsTestSetup::kClientName);
        // A failed post throws with the error text, which ends the run instead of timing a broken
        // case.
        if (!GetInetResource(&p))
            throw std::runtime_error(p.ErrorText);
        benchmark::DoNotOptimize(answer.str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.body.size()));
    state.counters["connections"] = b.server.ConnectionCount() - connections;
}

// libcurl's write callback appends each chunk to the string passed as WRITEDATA. Returning a count
// other than size * n would make libcurl abort the transfer.
size_t Collect(char *data, size_t size, size_t n, void *user)
{
    static_cast<std::string *>(user)->append(data, size * n);
    return size * n;
}

void BM_BareCurlOneHandle(benchmark::State &state)
{
    Bench &b = Shared();
    int connections = b.server.ConnectionCount();
    std::string certPem = b.tls.client.CertPem(), keyPem = b.tls.client.KeyPem();
    // CURL_BLOB_NOCOPY makes libcurl use this memory in place, so certPem and keyPem must live
    // until the handle is cleaned up. They do, as locals of this function.
    curl_blob cert{certPem.data(), certPem.size(), CURL_BLOB_NOCOPY};
    curl_blob key{keyPem.data(), keyPem.size(), CURL_BLOB_NOCOPY};
    CURL *curl = curl_easy_init();
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: text/xml;charset=UTF-8");
    // An empty "Expect:" removes the Expect: 100-continue header that libcurl adds to large POSTs,
    // so no round trip is spent waiting for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, b.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // POSTFIELDS points at b.body without copying it. The explicit size makes libcurl send all
    // 102,400 bytes, even if padding put zero bytes in them.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, b.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(b.body.size()));
    curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &cert);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &key);
    curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(curl, CURLOPT_CAINFO, b.tls.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    // The same handle for every post lets libcurl keep the connection and TLS session between
    // requests; the connections counter shows how many were opened.
    for (auto _ : state) {
        answer.clear();
        CURLcode rc = curl_easy_perform(curl);
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        // Both the transport result and the HTTP status are checked, since a completed transfer
        // may still carry an error status.
        if (rc != CURLE_OK || code != 200)
            throw std::runtime_error(std::string("bare curl: ") + curl_easy_strerror(rc));
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.body.size()));
    state.counters["connections"] = b.server.ConnectionCount() - connections;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

}  // namespace

// Pairs in turn, so that a busy moment of the machine weighs on both sides alike.
BENCHMARK(BM_BareCurlOneHandle)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GetInetResource)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareCurlOneHandle)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GetInetResource)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareCurlOneHandle)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GetInetResource)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
