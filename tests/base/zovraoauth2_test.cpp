/*
 * Exercises the OAuth2 helper routines and the TSOAuth2 component, from encoding and JSON path
 * lookups up to the full authorisation-code exchange. The OAuth2Flow fixture starts a local TLS
 * token endpoint, makes the component's HTTPS client trust the test CA through the internet
 * defaults, and restores those defaults in TearDown. OpenWithExplorer is replaced by Browser.
 * Browser reads the authorisation address, remembers the challenge, and calls the component's
 * redirect address from a second thread while NewAccessToken waits. Token plays the provider: it
 * records every posted form and checks the verifier against the remembered challenge, unless
 * nextAnswer scripts a single reply.
 */
#include "base/net/zovraoauth2.h"

#include "base/core/zvoexception.h"
#include "base/net/zvoinet.h"
#include "support/localhttpserver.h"
#include "support/tracecapture.h"
#include "support/tlstestsetup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <sstream>
#include <thread>

using testsrv::TRecordedRequest;
using testsrv::TScriptedResponse;

namespace {

// Splits a query or form body on '&' into a name-to-value map, URL-decoding only the values. A
// pair without '=' maps to "", and a repeated name keeps its last value. For example,
// "a=1&b&a=%20" gives a=" " and b="".
std::map<std::string, std::string> ParseQuery(const std::string &query)
{
    std::map<std::string, std::string> out;
    std::istringstream in(query);
    std::string item;
    while (std::getline(in, item, '&')) {
        size_t eq = item.find('=');
        // When there is no '=', eq is npos, so substr(0, eq) takes the whole item as the name.
        out[item.substr(0, eq)] = eq == std::string::npos ? "" : OAuthUrlDecode(item.substr(eq + 1));
    }
    return out;
}

// Keeps the names undecoded, in order and with repeats, because the map from ParseQuery loses the
// order that the authorisation-address test checks.
std::vector<std::string> ParamNames(const std::string &query)
{
    std::vector<std::string> names;
    std::istringstream in(query);
    std::string item;
    while (std::getline(in, item, '&'))
        names.push_back(item.substr(0, item.find('=')));
    return names;
}

// ---------------------------------------------------------------------------------------------
// Routines

TEST(OAuth2Routines, PkceKnownAnswer)
{
    // RFC 7636, appendix B.
    const unsigned char octets[] = {116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186,
                                    22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
    // The length is passed explicitly, so every octet is kept even if one of them is zero.
    const std::string verifierBytes(reinterpret_cast<const char *>(octets), sizeof octets);
    ASSERT_EQ(verifierBytes.size(), 32u);
    // 32 bytes are 256 bits, which base64url needs ceil(256/6) = 43 characters to hold, with no
    // padding. This is also why challenges and verifiers are 43 long later on.
    std::string verifier = Base64UrlEncode(verifierBytes);
    EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    // The S256 challenge hashes the encoded verifier text, not the raw octets.
    EXPECT_EQ(Base64UrlEncode(Sha256(verifier)), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Padding is dropped: one byte gives 2 characters and two bytes give 3.
    EXPECT_EQ(Base64UrlEncode("a"), "YQ");
    EXPECT_EQ(Base64UrlEncode("ab"), "YWI");
    // These bytes put 62 and 63 into the output, which must come out as '-' and '_' rather than
    // '+' and '/'.
    EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
}

TEST(OAuth2Routines, UrlEncoding)
{
    // The unreserved and sub-delimiter characters pass through unchanged.
    EXPECT_EQ(OAuthUrlEncode("aZ09!$'()*,-._~"), "aZ09!$'()*,-._~");
    // Every other printable punctuation mark is percent-encoded with upper-case hex, including
    // '&', '+', '/' and '='.
    EXPECT_EQ(OAuthUrlEncode(" \"%<>[]\\^`{|}#&+/:;=?@"),
              "%20%22%25%3C%3E%5B%5D%5C%5E%60%7B%7C%7D%23%26%2B%2F%3A%3B%3D%3F%40");
    // A non-ASCII character is encoded byte by byte from its UTF-8 form, and control bytes are
    // encoded too.
    EXPECT_EQ(OAuthUrlEncode("ñ\x7f\x01"), "%C3%B1%7F%01");
    // The round trip keeps '+' as a plus sign, not a space, and keeps a lone '%' as it is.
    EXPECT_EQ(OAuthUrlDecode(OAuthUrlEncode("4/0Ad+x y=z%")), "4/0Ad+x y=z%");
    EXPECT_EQ(OAuthUrlDecode("100%"), "100%");
}

TEST(OAuth2Routines, RandomTextComesFromTheWholeAlphabet)
{
    // An empty alphabet still yields text of the asked length, and two 32-character draws are
    // expected to differ.
    EXPECT_EQ(RandomText(32, "").size(), 32u);
    EXPECT_NE(RandomText(32, ""), RandomText(32, ""));
    std::string s = RandomText(2000, "abc");
    EXPECT_EQ(s.size(), 2000u);
    EXPECT_EQ(s.find_first_not_of("abc"), std::string::npos);
    // With 2000 draws over 3 letters, each letter expects about 667. The bound of 500 catches a
    // generator that skips a letter or under-uses it.
    for (char c : std::string("abc"))
        EXPECT_GT(std::count(s.begin(), s.end(), c), 500);
    EXPECT_EQ(RandomText(0, "abc"), "");
}

TEST(OAuth2Routines, JsonPaths)
{
    // One document covers nested objects, array indices, a boolean, a null, a fraction and an
    // object named "error".
    QJsonObject j = JsonObjectFromText(R"({"a":{"b":[{"c":"x"},{"c":7}]},"t":true,"n":null,"f":1.5,"error":{"code":"E1"}})");
    EXPECT_EQ(JsonPathValue(j, "a.b[0].c"), "x");
    // Numbers come back as text, while an index out of range, a null, a missing key and an empty
    // path all give "".
    EXPECT_EQ(JsonPathValue(j, "a.b[1].c"), "7");
    EXPECT_EQ(JsonPathValue(j, "a.b[2].c"), "");
    EXPECT_EQ(JsonPathValue(j, "t"), "true");
    EXPECT_EQ(JsonPathValue(j, "f"), "1.5");
    EXPECT_EQ(JsonPathValue(j, "n"), "");
    EXPECT_EQ(JsonPathValue(j, "error.code"), "E1");
    EXPECT_EQ(JsonPathValue(j, "error.message"), "");
    EXPECT_EQ(JsonPathValue(j, "nada"), "");
    EXPECT_EQ(JsonPathValue(j, ""), "");
    // Empty text, an array, a bare word and truncated JSON are all refused, and the message quotes
    // the offending text in full.
    for (const char *bad : {"", "[1]", "texto", "{\"a\":"}) {
        try {
            JsonObjectFromText(bad);
            FAIL() << bad;
        } catch (const EZvoError &e) {
            EXPECT_EQ(std::string(e.what()), std::string("Can not convert string to json (") + bad + ")");
        }
    }
    // Text longer than 100 characters is cut to 100 and followed by "...".
    EXPECT_EQ(ShortenForMessage(std::string(150, 'x')), std::string(100, 'x') + "...");
}

// ---------------------------------------------------------------------------------------------
// The component's settings

TEST(TSOAuth2, PresetsAndAddresses)
{
    TSOAuth2 o;
    EXPECT_EQ(o.AutType(), satCustom);
    EXPECT_EQ(o.AccessTokenPath, "");  // Clear leaves the paths empty
    // Choosing a type fills in the addresses, the scope, the challenge method and the error path.
    o.SetAutType(satGoogle);
    EXPECT_EQ(o.UrlAuth(), "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(o.Scope(), "email profile https://mail.google.com/");
    EXPECT_EQ(o.CodeChallengeMethod, sccmS256);
    EXPECT_EQ(o.ErrorCodePath, "error.code");
    // The tenant is set before the type, so the preset addresses can include it.
    o.TenantId = "contoso";
    o.SetAutType(satOffice365);
    EXPECT_EQ(o.UrlAuth(), "https://login.microsoftonline.com/contoso/oauth2/v2.0/authorize");
    EXPECT_EQ(o.UrlToken(), "https://login.microsoftonline.com/contoso/oauth2/v2.0/token");
    EXPECT_EQ(o.CodeChallengeMethod, sccmPlain);
    EXPECT_EQ(o.ScopeList().Count(), 6);
    o.CodeChallengeMethod = sccmNone;
    o.SetAutType(satOffice365);  // the same type: nothing is applied again
    EXPECT_EQ(o.CodeChallengeMethod, sccmNone);

    // Space, comma and semicolon all separate items, and a quoted item keeps its inner space.
    // Scope() joins the items with spaces and puts quotes back around that item.
    o.SetScope("a b,\"c d\";e");
    EXPECT_EQ(o.ScopeList().ToVector(), (std::vector<std::string>{"a", "b", "c d", "e"}));
    EXPECT_EQ(o.Scope(), "a b \"c d\" e");

    o.UserName = "ana@empresa.es";
    // Parameters separated by ';' become '&'-prefixed pairs, and the {UserName} macro is replaced
    // by a value that is URL-encoded ('@' becomes %40).
    o.SetAuthParams("prompt=consent;login_hint={UserName}");
    EXPECT_EQ(o.AuthParams(), "&prompt=consent&login_hint=ana%40empresa.es");
    // Macro names match whatever their case or underscores, and an unset ClientId gives empty
    // text.
    EXPECT_EQ(o.ReplaceMacros("{user_name}/{TENANT_ID}/{clientid}"), "ana@empresa.es/contoso/");
}

TEST(TSOAuth2, RedirectAddressAndPort)
{
    TSOAuth2 o;
    // With the default port, the address carries no port.
    EXPECT_EQ(o.RedirectUri(), "http://localhost/");
    o.ListenPort = 9000;
    EXPECT_EQ(o.RedirectUri(), "http://localhost:9000/");
    // Setting the address parses its port back into ListenPort, and an address without a port sets
    // 80.
    o.SetRedirectUri("http://127.0.0.1:8080/");
    EXPECT_EQ(o.ListenPort, 8080);
    EXPECT_EQ(o.RedirectUri(), "http://127.0.0.1:8080/");
    o.SetRedirectUri("http://localhost/callback");
    EXPECT_EQ(o.ListenPort, 80);
}

TEST(TSOAuth2, TokenJsonIsKeptNormalised)
{
    TSOAuth2 o;
    o.SetAutType(satGoogle);
    std::vector<std::string> debug;
    // DebugOut collects the diagnostics, so the test can read the last one.
    o.DebugOut = [&](TSDebugLevel, const std::string &m) { debug.push_back(m); };
    o.SetAccessToken("x");  // no token JSON yet: only a diagnostic
    EXPECT_EQ(debug.back(), "Can not set access token, TokenJson not initialized.");
    EXPECT_FALSE(o.Modified);
    // Setting the JSON marks the component modified and stores it re-serialised, with keys in
    // order, two-space indentation and a final newline.
    o.SetTokenJsonStr(R"({"access_token":"A1","refresh_token":"R1"})");
    EXPECT_TRUE(o.Modified);
    EXPECT_EQ(o.TokenJsonStr(), "{\n  \"access_token\": \"A1\",\n  \"refresh_token\": \"R1\"\n}\n");
    o.Modified = false;
    // The key order and spacing differ here but the content is the same, so Modified stays false.
    o.SetTokenJsonStr(R"({ "refresh_token" : "R1", "access_token":"A1" })");  // the same tokens
    EXPECT_FALSE(o.Modified);
    EXPECT_EQ(o.AccessToken(), "A1");
    o.SetAccessToken("A2");
    EXPECT_TRUE(o.Modified);
    EXPECT_EQ(o.ReadAccessToken(), "A2");
    EXPECT_EQ(o.RefreshToken(), "R1");
    o.AccessTokenPath = "tokens.access";  // a path that finds nothing becomes a member of that name
    o.SetAccessToken("A3");
    EXPECT_NE(o.TokenJsonStr().find("\"tokens.access\": \"A3\""), std::string::npos);
    // Both an empty text and a non-object text throw, and the stored JSON is left as it was, as
    // the later RefreshToken check shows.
    EXPECT_THROW(o.SetTokenJsonStr(""), EZvoError);
    EXPECT_THROW(o.SetTokenJsonStr("[]"), EZvoError);
    EXPECT_EQ(o.RefreshToken(), "R1");

    TSOAuth2 copy;
    // AssignTo carries the token JSON, the preset addresses and the paths over to the copy.
    o.AssignTo(&copy);
    EXPECT_EQ(copy.TokenJsonStr(), o.TokenJsonStr());
    EXPECT_EQ(copy.UrlAuth(), o.UrlAuth());
    EXPECT_EQ(copy.AccessTokenPath, "tokens.access");
    o.Clear();
    EXPECT_TRUE(o.TokenJsonStr().empty());
    EXPECT_EQ(o.ReadRefreshToken(), "");
}

TEST(TSOAuth2, ConfigurationErrorsAreReported)
{
    TSOAuth2 o;
    std::string token = "old";
    // With nothing configured, the first check that fails is the scope, and the token passed in is
    // emptied.
    o.NewAccessToken(token);
    EXPECT_EQ(token, "");
    EXPECT_EQ(o.LastErrorMessage, "NewAccessToken: Scope list not set.");
    o.SetAutType(satGoogle);
    o.ClientId = "id";
    o.ClientSecret = "secret";
    o.NewAccessToken(token);
    // Once the preset and the client credentials are set, the next thing missing is the explorer
    // callback.
    EXPECT_EQ(o.LastErrorMessage, "NewAccessToken: Can not open explorer (OpenWithExplorer unset).");
    // With RaiseEx set, the same failure is thrown instead of only being stored in
    // LastErrorMessage.
    o.RaiseEx = true;
    EXPECT_THROW(o.NewAccessToken(token), EZvoError);
    o.RaiseEx = false;
    // Without a refresh token the renewal asks for consent and opens nothing.
    bool opened = false;
    // The callback only records whether it was called.
    o.OpenWithExplorer = [&](const std::string &) { opened = true; };
    o.RefreshAccessToken(token);
    EXPECT_EQ(o.LastErrorMessage, "RefreshAccessToken: Esperando afirmación OAuth2 del usuario");
    EXPECT_FALSE(opened);
}

// ---------------------------------------------------------------------------------------------
// Against a local token endpoint, with a test standing in for the browser and the provider

class OAuth2Flow : public ::testing::Test {
protected:
    static constexpr const char *kCode = "4/0AdQt8q+Zx/y==";  // real codes carry "/" and "+"

    void SetUp() override
    {
        // The old defaults are saved first so that TearDown can put them back. The CA file has to
        // be in place before the component makes any HTTPS request to the endpoint.
        saved = InetDefaults();
        TZvoInetDefaults d = saved;
        d.CAFile = tls.caFile;
        SetInetDefaults(d);
        endpoint = std::make_unique<testsrv::TLocalHttpServer>(tls.ServerConfig(false));
        endpoint->Start();
        endpoint->SetHandler([this](const TRecordedRequest &r) { return Token(r); });
        // The preset supplies S256 and the scope. The authorisation address is then replaced by
        // one that is only handed to OpenWithExplorer, so it is never fetched.
        o.SetAutType(satGoogle);
        o.SetUrlAuth("https://proveedor.invalid/auth");
        o.SetUrlToken(endpoint->BaseUrl() + "/token");
        o.ClientId = "cliente.apps";
        o.ClientSecret = "s3cr3t";
        // From here on, NewAccessToken calls Browser instead of opening a real browser.
        o.OpenWithExplorer = [this](const std::string &url) { Browser(url); };
    }
    void TearDown() override
    {
        // Destroying a std::thread that is still joinable calls std::terminate, so the browser
        // thread must end before the fixture goes.
        if (browser.joinable())
            browser.join();
        SetInetDefaults(saved);
    }

    // The provider's consent page: remembers what it was asked and redirects the browser.
    void Browser(const std::string &url)
    {
        authUrl = url;
        // If the address has no '?', find returns npos and npos + 1 wraps to 0, so the whole
        // address is parsed.
        std::string query = url.substr(url.find('?') + 1);
        auto q = ParseQuery(query);
        challenge = q["code_challenge"];
        std::string redirect = q["redirect_uri"];
        std::string state = q["state"];
        // The redirect has to arrive while the component is waiting inside NewAccessToken, so it
        // is sent from another thread. The values are captured by copy because the caller's locals
        // go out of scope.
        browser = std::thread([=, this] {
            auto get = [&](const std::string &target) {
                TZvoInetParams p;
                std::ostringstream page;
                p.URL = target;
                p.ResponseBody = &page;
                GetInetResource(&p);
                return page.str();
            };
            // This redirect carries a wrong state and a different code. Its page is kept so the
            // test can check the failure page and that the wait went on.
            if (forgeFirst)
                forgedPage = get(redirect + "?code=robado&state=otro");
            // When silent is set, no redirect is sent at all, so only WaitFunc can end the
            // component's wait.
            if (!silent)
                get(redirect + "?state=" + OAuthUrlEncode(state) + "&code=" + OAuthUrlEncode(kCode) + "&scope=email");
        });
    }

    TScriptedResponse Token(const TRecordedRequest &r)
    {
        // Every form is recorded before any answer is chosen, so tests can count the requests even
        // when the reply is scripted.
        auto f = ParseQuery(r.body);
        forms.push_back(f);
        // A scripted answer is used once and then cleared. The next request, such as the grant
        // that follows a refused refresh, therefore gets the normal answers.
        if (!nextAnswer.empty()) {
            TScriptedResponse s = TScriptedResponse::Text(nextStatus, nextAnswer, "application/json");
            nextAnswer.clear();
            return s;
        }
        if (f["grant_type"] == "authorization_code") {
            // A real provider checks the verifier against the challenge it was given.
            bool ok = f["code"] == kCode && Base64UrlEncode(Sha256(f["code_verifier"])) == challenge &&
                      f["client_secret"] == "s3cr3t";
            if (!ok)
                return TScriptedResponse::Text(400, R"({"error":"invalid_grant","error_description":"bad code"})",
                                               "application/json");
            // Only the code grant returns a refresh token.
            return TScriptedResponse::Text(200, R"({"access_token":"ya29.A","refresh_token":"1//R","expires_in":3599})",
                                           "application/json");
        }
        // Any other grant, such as a refresh, gets an access token alone, which lets tests check
        // that the old refresh token is kept.
        return TScriptedResponse::Text(200, R"({"access_token":"ya29.B","expires_in":3599})", "application/json");
    }

    // The TLS setup is declared first so that it is built before SetUp uses its CA file and server
    // configuration.
    TTlsTestSetup tls;
    TZvoInetDefaults saved;
    std::unique_ptr<testsrv::TLocalHttpServer> endpoint;
    TSOAuth2 o;
    std::thread browser;
    // Browser fills in authUrl, challenge and forgedPage.
    std::string authUrl, challenge, forgedPage;
    bool forgeFirst = false, silent = false;
    std::vector<std::map<std::string, std::string>> forms;
    std::string nextAnswer;
    int nextStatus = 200;
};

TEST_F(OAuth2Flow, AuthorisationCodeWithPkce)
{
    forgeFirst = true;
    // The trace is captured at every level, so any request line that leaks a secret would show up
    // in it.
    TTraceCapture trace(tlAll);
    std::vector<std::string> debug;
    o.DebugOut = [&](TSDebugLevel, const std::string &m) { debug.push_back(m); };
    std::string token;
    o.NewAccessToken(token);
    EXPECT_EQ(o.LastErrorMessage, "");
    EXPECT_EQ(token, "ya29.A");
    EXPECT_EQ(o.RefreshToken(), "1//R");
    EXPECT_TRUE(o.Modified);
    // The authorisation address: the parameters in their order, then the state.
    std::string query = authUrl.substr(authUrl.find('?') + 1);
    // rfind with position 0 only matches at the start, so this is a prefix test. The port after
    // "localhost%3A" varies, so it is left out of the prefix.
    EXPECT_EQ(authUrl.rfind("https://proveedor.invalid/auth?response_type=code&client_id=cliente.apps&redirect_uri=http%3A%2F%2Flocalhost%3A", 0), 0u)
        << authUrl;
    EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"response_type", "client_id", "redirect_uri", "scope",
                                                           "code_challenge", "code_challenge_method", "state"}));
    auto q = ParseQuery(query);
    EXPECT_EQ(q["scope"], "email profile https://mail.google.com/");
    // The spaces in the scope are encoded as %20, not '+'.
    EXPECT_NE(query.find("&scope=email%20profile%20https%3A%2F%2Fmail.google.com%2F&"), std::string::npos);
    EXPECT_EQ(q["code_challenge"].size(), 43u);
    EXPECT_EQ(q["code_challenge_method"], "S256");
    // The state is long enough that the forged redirect's state cannot match it.
    EXPECT_GE(q["state"].size(), 20u);
    // The forged redirect (wrong state) got the failure page and did not end the wait.
    EXPECT_NE(forgedPage.find("Algo no ha funcionado."), std::string::npos);
    // The exchange: the code decoded once and encoded once, the verifier, the same redirect address.
    ASSERT_EQ(forms.size(), 1u);
    // kCode arrives exactly as sent, so the component decoded it from the redirect once and
    // encoded it into the form once.
    EXPECT_EQ(forms[0]["code"], kCode);
    // The exchange must repeat the redirect address that was used in the authorisation request.
    EXPECT_EQ(forms[0]["redirect_uri"], q["redirect_uri"]);
    EXPECT_EQ(forms[0]["grant_type"], "authorization_code");
    EXPECT_EQ(forms[0]["code_verifier"].size(), 43u);
    EXPECT_EQ(endpoint->LastRequest().Header("Content-Type"), "application/x-www-form-urlencoded");
    // Diagnostics show the answer's shape, never its tokens nor the verifier.
    EXPECT_NE(std::find(debug.begin(), debug.end(), R"(JSON received: {"access_token":"***","expires_in":3599,"refresh_token":"***"})"),
              debug.end());
    for (const auto &m : debug)
        for (const std::string &secret : {forms[0]["code_verifier"], std::string("ya29.A"), std::string("1//R")})
            EXPECT_EQ(m.find(secret), std::string::npos) << m;
    // Nor does the trace of our requests; the start of the exchange's body it shows is no secret.
    for (const std::string &secret : {forms[0]["code_verifier"], std::string("ya29.A"), std::string("1//R")})
        EXPECT_FALSE(trace.Contains(secret)) << secret;
    EXPECT_TRUE(trace.Contains("Body: >grant_type=")) << trace.Text();
}

TEST_F(OAuth2Flow, PlainChallengeIsTheVerifier)
{
    o.CodeChallengeMethod = sccmPlain;
    // This handler accepts any form, so the test only looks at what was sent.
    endpoint->SetHandler([this](const TRecordedRequest &r) {
        auto f = ParseQuery(r.body);
        forms.push_back(f);
        return TScriptedResponse::Text(200, R"({"access_token":"P","refresh_token":"Q"})", "application/json");
    });
    std::vector<std::string> debug;
    o.DebugOut = [&](TSDebugLevel, const std::string &m) { debug.push_back(m); };
    std::string token;
    o.NewAccessToken(token);
    EXPECT_EQ(token, "P");
    for (const auto &m : debug)
        EXPECT_EQ(m.find(challenge), std::string::npos) << m;  // a plain challenge is the verifier
    EXPECT_EQ(ParseQuery(authUrl.substr(authUrl.find('?') + 1))["code_challenge_method"], "plain");
    ASSERT_EQ(forms.size(), 1u);
    // With the plain method, the verifier sent in the exchange equals the challenge in the
    // address.
    EXPECT_EQ(forms[0]["code_verifier"], challenge);
}

TEST_F(OAuth2Flow, ProviderErrorsAreReported)
{
    struct Case {
        int status;
        std::string answer;
        std::string error;
    };
    // The cases cover a flat error with a description, a nested error read through the preset's
    // "error.code" path, and a 200 reply carrying only an access token. NewAccessToken refuses
    // that last reply and quotes it with the token masked.
    const Case cases[] = {
        {401, R"({"error":"invalid_client","error_description":"Unauthorized"})", "NewAccessToken: invalid_client - Unauthorized"},
        {400, R"({"error":{"code":"E42","message":"Mal"}})", "NewAccessToken: E42 - Mal"},
        {200, R"({"access_token":"solo"})", "NewAccessToken: Respuesta sin identificador de acceso o refresco ({\"access_token\":\"***\"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        nextAnswer = c.answer;
        nextStatus = c.status;
        std::string token = "x";
        o.NewAccessToken(token);
        // Each call starts a new browser thread, and assigning to a thread that is still joinable
        // would terminate, so it is joined before the next case.
        if (browser.joinable())
            browser.join();
        EXPECT_EQ(token, "");
        EXPECT_EQ(o.LastErrorMessage, c.error);
    }
    // An answer that is not JSON raises whatever RaiseEx says.
    nextAnswer = "<html>proxy</html>";
    std::string token;
    // RaiseEx is false here, yet the non-JSON reply still throws. TearDown joins the browser
    // thread that this call started.
    EXPECT_THROW(o.NewAccessToken(token), EZvoError);
}

TEST_F(OAuth2Flow, NoConsentEndsTheWait)
{
    silent = true;
    int calls = 0;
    // The fifth call returns false and ends the wait, so no code ever reaches the token endpoint.
    o.WaitFunc = [&] { return ++calls < 5; };
    std::string token;
    o.NewAccessToken(token);
    // This message carries no "NewAccessToken:" prefix, unlike the other failures.
    EXPECT_EQ(o.LastErrorMessage, "Esperando afirmación OAuth2 del usuario");
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(forms.empty());
}

TEST_F(OAuth2Flow, UnreachableTokenEndpoint)
{
    // The address is taken before Stop, so the expected message can quote it.
    std::string url = endpoint->BaseUrl() + "/token";
    endpoint->Stop();
    std::string token;
    o.NewAccessToken(token);
    EXPECT_EQ(o.LastErrorMessage, "NewAccessToken: Error al conectar con la url \"" + url + "\"");
}

TEST_F(OAuth2Flow, RefreshKeepsTheOldRefreshToken)
{
    // An empty access token next to a refresh token makes the AccessToken() getter renew the token
    // through the refresh grant.
    o.SetTokenJsonStr(R"({"access_token":"","refresh_token":"1//R"})");
    std::vector<std::string> saved;
    o.OnSaveJson = [&](const std::string &j) { saved.push_back(j); };
    EXPECT_EQ(o.AccessToken(), "ya29.B");  // empty access token: the reader renews it
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0]["grant_type"], "refresh_token");
    EXPECT_EQ(forms[0]["refresh_token"], "1//R");
    EXPECT_EQ(o.ReadAccessToken(), "ya29.B");
    // The refresh reply has no refresh token, so the stored one is kept, and OnSaveJson receives
    // the updated JSON once.
    EXPECT_EQ(o.RefreshToken(), "1//R");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], o.TokenJsonStr());
    EXPECT_TRUE(authUrl.empty());  // no browser
}

TEST_F(OAuth2Flow, ARefusedRefreshTokenStartsTheGrant)
{
    // The scripted invalid_grant is used up by the refresh. The code grant that follows therefore
    // gets the normal reply, with "ya29.A" and the new refresh token.
    o.SetTokenJsonStr(R"({"access_token":"","refresh_token":"caducado"})");
    nextAnswer = R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})";
    nextStatus = 400;
    std::string token;
    o.RefreshAccessToken(token);
    EXPECT_FALSE(authUrl.empty());
    EXPECT_EQ(token, "ya29.A");
    EXPECT_EQ(o.RefreshToken(), "1//R");
}

TEST_F(OAuth2Flow, OtherRefreshErrorsDoNotOpenTheBrowser)
{
    // An error other than invalid_grant is reported, and no consent is asked for.
    o.SetTokenJsonStr(R"({"access_token":"","refresh_token":"r"})");
    nextAnswer = R"({"error":"invalid_request","error_description":"falta algo"})";
    nextStatus = 400;
    std::string token;
    o.RefreshAccessToken(token);
    EXPECT_TRUE(authUrl.empty());
    EXPECT_EQ(o.LastErrorMessage, "RefreshAccessToken: invalid_request - falta algo");
}

}  // namespace
