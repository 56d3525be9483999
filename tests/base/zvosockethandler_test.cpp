/*
 * Tests TZvoSocketHandler, whose OnReceive and OnSend hooks receive exactly the bytes a transfer
 * reports, and nothing for zero or negative counts. Attached to a curl easy handle, the hooks see
 * the raw HTTP bytes of a POST to a local plain-text server. An exception thrown in a hook is held
 * and rethrown once by RethrowPending. The TLS variant refuses a plain http URL before any request
 * reaches the server.
 */
#include "base/net/zvosockethandler.h"

#include "support/localhttpserver.h"

#include <gtest/gtest.h>

#include <stdexcept>

using testsrv::TLocalHttpServer;

namespace {

TEST(TZvoSocketHandler, HooksSeeOnlyWhatWasTransferred)
{
    TZvoSocketHandler h;
    std::vector<std::string> in, out;
    // Without hooks, the count is returned as given.
    EXPECT_EQ(h.Receive("abc", 3), 3);  // no hook set: nothing happens
    h.OnReceive = [&](TZvoSocketHandler *sender, const std::string &b) {
        EXPECT_EQ(sender, &h);
        in.push_back(b);
    };
    h.OnSend = [&](TZvoSocketHandler *, const std::string &b) { out.push_back(b); };
    // The hook gets the first 4 bytes, "abcd". Zero and -1 return their counts without a call.
    EXPECT_EQ(h.Receive("abcdef", 4), 4);
    EXPECT_EQ(h.Receive("abc", 0), 0);
    EXPECT_EQ(h.Receive("abc", -1), -1);
    // Send's third argument is the count actually sent. The hook gets min(length, sent) bytes:
    // (6,2) gives "ab", (3,5) gives "abc".
    EXPECT_EQ(h.Send("abcdef", 6, 2), 2);  // a partial send reports what went out
    EXPECT_EQ(h.Send("abcdef", 3, 5), 5);  // never more than was asked for
    EXPECT_EQ(h.Send("abcdef", 6, -1), -1);
    EXPECT_EQ(in, std::vector<std::string>{"abcd"});
    EXPECT_EQ(out, (std::vector<std::string>{"ab", "abc"}));
}

class SocketHandlerTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsrv::TServerConfig plain;
        plain.tls = false;
        server = std::make_unique<TLocalHttpServer>(plain);
        server->Start();
        // Every request to the local server gets status 200 with body "respuesta".
        server->SetHandler([](const testsrv::TRecordedRequest &) { return testsrv::TScriptedResponse::Text(200, "respuesta"); });
        curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, (server->BaseUrl() + "/ws").c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "cuerpo");
        // The unary + turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs. Returning s*n discards the body without curl treating the write
        // as failed.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char *, size_t s, size_t n, void *) { return s * n; });
    }
    void TearDown() override { curl_easy_cleanup(curl); }
    std::unique_ptr<TLocalHttpServer> server;
    CURL *curl = nullptr;
};

TEST_F(SocketHandlerTransfer, HooksSeeTheProtocolBytes)
{
    TZvoSocketHandler h;
    std::string in, out;
    h.OnReceive = [&](TZvoSocketHandler *, const std::string &b) { in += b; };
    h.OnSend = [&](TZvoSocketHandler *, const std::string &b) { out += b; };
    h.Attach(curl);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    // Raises any exception a hook threw during the transfer, so a failure inside a hook fails the
    // test here.
    h.RethrowPending();
    EXPECT_EQ(out.rfind("POST /ws HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 6), "cuerpo");
    EXPECT_EQ(in.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(in.substr(in.size() - 9), "respuesta");
    // Detached, the hooks hear nothing more.
    h.Detach(curl);
    in.clear();
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_TRUE(in.empty());
}

TEST_F(SocketHandlerTransfer, AHookThatRaisesReachesTheCaller)
{
    TZvoSocketHandler h;
    h.OnReceive = [](TZvoSocketHandler *, const std::string &) { throw std::runtime_error("gancho roto"); };
    h.Attach(curl);
    // The result is ignored because only the held exception matters here.
    curl_easy_perform(curl);
    EXPECT_THROW(
        try { h.RethrowPending(); } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "gancho roto");
            throw;
        },
        std::runtime_error);
    // A second call throws nothing: each held exception is raised only once.
    h.RethrowPending();  // reported once
}

TEST_F(SocketHandlerTransfer, TheTlsHandlerRefusesPlainText)
{
    TZvoOpenSSLSocketHandler h;
    h.Attach(curl);
    // The TLS handler rejects the plain http URL, and the server count shows that no request
    // arrived.
    EXPECT_EQ(curl_easy_perform(curl), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(server->RequestCount(), 0u);
}

}  // namespace
