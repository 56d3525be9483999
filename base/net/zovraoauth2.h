#pragma once
// OAuth2 client for mail services that want a token instead of a password: the authorisation
// code grant with PKCE through the user's browser and a one-shot HTTP server on the loopback
// address, the code exchanged at the provider's token endpoint, renewal with the refresh token.
#include "base/core/zvoobject.h"
#include "base/core/zvostringlist.h"

#include <QJsonObject>

#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>

enum TSAutType { satCustom, satGoogle, satOffice365 };
enum TSCodeChallengeMethod { sccmNone, sccmS256, sccmPlain };
enum TSDebugLevel { sdlTrace, sdlInfo, sdlWarning, sdlError };

using TSOpenWithExplorer = std::function<void(const std::string &url)>;
using TSDebug = std::function<void(TSDebugLevel level, const std::string &msg)>;
using TSWaitFunc = std::function<bool()>;
using TSSaveJson = std::function<void(const std::string &json)>;

// Texts of the unit.
extern const char *const smsghttpwrong;
extern const char *const smsghttpnoaccess;
extern const char *const smsghttpaccess;
extern const char *const smsghttpclose;
extern const char *const serrmissingtoken;
extern const char *const serrconnecturl;
extern const char *const serruserconsent;
extern const char *const serrauthresponse;

// Opens Url in the user's browser (xdg-open); the usual OpenWithExplorer of an owner.
void OpenUrlInBrowser(const std::string &url);

// The JSON object Text holds; EZvoError "Can not convert string to json (...)" otherwise.
QJsonObject JsonObjectFromText(const std::string &text);
std::string ShortenForMessage(const std::string &text);
// The text of the value at Path ("a.b", "a[0].b"); empty when nothing is there.
std::string JsonPathValue(const QJsonObject &json, const std::string &path);
// Length random characters from Alphabet, or random bytes when it is empty (OpenSSL's generator).
std::string RandomText(int length, const std::string &alphabet);
std::string Base64UrlEncode(const std::string &bytes);
std::string Sha256(const std::string &text);
// Percent-encoding of every byte outside letters, digits and !$'()*,-._~.
std::string OAuthUrlEncode(const std::string &text);
std::string OAuthUrlDecode(const std::string &text);

// The one-shot redirect server: answers the browser's redirect on the loopback address, takes
// the code from it and is done. A request whose "state" is not the one the client sent (a
// stray or forged request) is answered with the failure page and does not end the wait.
class THTTPServerThread {
public:
    THTTPServerThread(int port, const std::string &expectedState);
    ~THTTPServerThread();  // stops the thread and waits for it
    THTTPServerThread(const THTTPServerThread &) = delete;
    THTTPServerThread &operator=(const THTTPServerThread &) = delete;

    void SetDone(bool value);
    bool GetDone() const;
    void SetCode(const std::string &value);
    std::string GetCode() const;
    int Port() const { return port_; }  // the port actually bound (a free one when 0 was asked)
    // Why it failed to listen, empty when it listens.
    const std::string &ListenError() const { return listenError_; }

private:
    void Execute();
    void Answer(int fd);

    mutable std::shared_mutex lock_;  // guards code_ and done_
    std::string code_;
    bool done_ = false;
    int port_;
    std::string expectedState_;
    int listenSocket_ = -1;
    std::string listenError_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

class TSOAuth2 : public TObject {
public:
    TSOAuth2();
    ~TSOAuth2() override;
    TSOAuth2(const TSOAuth2 &) = delete;
    TSOAuth2 &operator=(const TSOAuth2 &) = delete;

    virtual void Clear();
    virtual void ReportError(const std::string &text);
    virtual std::string ReadAccessToken() const;
    virtual std::string ReadRefreshToken() const;
    virtual std::string ReplaceMacros(const std::string &text) const;
    virtual void DoDebug(TSDebugLevel level, const std::string &text);
    void AssignTo(TSOAuth2 *dest) const;

    // Interactive grant through the browser; empty AccessToken and ReportError on failure.
    void NewAccessToken(std::string &accessToken);
    // Renewal with the stored refresh token; a refused one ("invalid_grant") starts NewAccessToken.
    void RefreshAccessToken(std::string &accessToken);

    TSAutType AutType() const { return autType_; }
    virtual void SetAutType(TSAutType value);  // applies the provider's preset
    std::string UserName;
    std::string TenantId;
    std::string ClientId;
    std::string ClientSecret;
    virtual std::string UrlAuth() const;  // placeholders expanded
    void SetUrlAuth(const std::string &value) { urlAuth_ = value; }
    virtual std::string UrlToken() const;
    void SetUrlToken(const std::string &value) { urlToken_ = value; }
    TStringList &ScopeList() { return scopeList_; }
    virtual std::string Scope() const;
    virtual void SetScope(const std::string &value);
    TSCodeChallengeMethod CodeChallengeMethod = sccmNone;
    int ListenPort = 0;
    virtual std::string RedirectUri() const;
    virtual void SetRedirectUri(const std::string &value);
    TSOpenWithExplorer OpenWithExplorer;
    TSDebug DebugOut;
    const std::string &TokenJsonStr() const { return tokenJsonStr_; }
    virtual void SetTokenJsonStr(const std::string &value);
    virtual std::string AccessToken();  // may renew
    virtual void SetAccessToken(const std::string &value);
    virtual std::string RefreshToken() const;
    virtual void SetRefreshToken(const std::string &value);
    std::string AccessTokenPath;
    std::string RefreshTokenPath;
    std::string AuthCodePath;
    std::string ErrorPath;
    std::string ErrorDescPath;
    std::string ErrorCodePath;
    std::string ErrorMessagePath;
    TSWaitFunc WaitFunc;
    TSSaveJson OnSaveJson;
    TStringList &AuthParamsList() { return authParamsList_; }
    virtual std::string AuthParams() const;
    virtual void SetAuthParams(const std::string &value);
    TStringList &TokenParamsList() { return tokenParamsList_; }
    virtual std::string TokenParams() const;
    virtual void SetTokenParams(const std::string &value);
    bool Modified = false;
    bool RaiseEx = false;
    std::string LastErrorMessage;

    static constexpr int kConsentWaitMs = 120000;

private:
    std::string ParamsText(const TStringList &list) const;
    // Posts a form to UrlToken; false when no HTTP answer came. Answer gets the body whatever the status.
    bool PostForm(const std::string &body, std::string &answer);
    void DetectError(const QJsonObject &json, std::string &e, std::string &d) const;
    void SetTokenValue(const std::string &path, const std::string &value, const char *missingText);

    TSAutType autType_ = satCustom;
    std::string urlAuth_, urlToken_, redirectUri_;
    TStringList scopeList_, authParamsList_, tokenParamsList_;
    std::string tokenJsonStr_;
    std::unique_ptr<QJsonObject> tokenJson_;
};
