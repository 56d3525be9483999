#pragma once
// One HTTP or HTTPS request, optionally with a client certificate, over libcurl with OpenSSL.
// The server's certificate and host name are always verified (the system's CA store, plus an
// extra CA file for private endpoints); bodies compressed with "compress" (zlib) or gzip are
// compressed and decompressed by our own worker.
#include "base/security/zvocert.h"
#include "base/core/zvoclassesbase.h"
#include "base/core/zvoobject.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

// Transport settings that the options give once for the whole program; each request starts
// from them and may change its own copy.
struct TZvoInetDefaults {
    int ConnectTimeoutMs = 30000;    // establishing the connection, TLS handshake included
    int TransferTimeoutMs = 300000;  // the whole request, from start to the last byte of the answer
    std::string CAFile;              // extra trusted CA certificates (PEM), besides the system's
};
TZvoInetDefaults InetDefaults();
void SetInetDefaults(const TZvoInetDefaults &defaults);

// Content encodings as GetContentEncoding reports them.
enum { ceIdentity = 0, ceCompress = 1, ceGzip = 2, ceOther = 3 };

class TZvoInetParams : public TObject {
public:
    TZvoInetParams();
    ~TZvoInetParams() override;
    TZvoInetParams(const TZvoInetParams &) = delete;
    TZvoInetParams &operator=(const TZvoInetParams &) = delete;

    // Ready for another request; AcceptedCodes and the transport settings stay.
    virtual void Clear();
    // The kind of the first "Content-Encoding:" line of Headers (ceIdentity when none).
    virtual int GetContentEncoding(const TStringList *headers) const;
    virtual void RefreshCert();
    // True when the trimmed Status is one of the items of AcceptedCodes (";" or ",").
    bool IsAcceptedCode(const std::string &status) const;

    // Index of the first line "Name: value" (Name case-sensitive), -1 when none; Value is set.
    static int FindHeader(const TStringList *headers, const std::string &name, std::string &value);
    static std::string GetHeader(const TStringList *headers, const std::string &name);
    static void SetHeader(TStringList *headers, const std::string &name, const std::string &value);
    // Drops empty lines and lines starting with NUL.
    static void CleanHeaders(TStringList *headers);

    // Set by the caller.
    std::string URL;
    std::string Method = "GET";  // "GET", "POST" or "HEAD"
    std::unique_ptr<TZvoCert> Certificate;
    std::string UserName;  // Basic authorisation, only without a certificate
    std::string Password;
    TZvoStringList RequestHeaders;
    std::istream *RequestBody = nullptr;  // not owned; sent from its start
    std::string AcceptedCodes;            // further statuses that count as success
    std::ostream *ResponseBody = nullptr;  // not owned; the body is written at its position
    bool RaiseOnError = false;
    int ConnectTimeoutMs;
    int TransferTimeoutMs;
    std::string CAFile;

    // Filled by the request.
    std::string ResultCode;
    TZvoStringList ResponseHeaders;  // the status line first
    std::string ErrorText;
    std::string RequestLog;   // what was sent (credentials masked)
    std::string ResponseLog;  // what came back, the body as received
};

// True when the request succeeded (status 200 or an accepted one). A refused status gives
// False with ErrorText (raised with RaiseOnError); transport, certificate and address failures
// raise EZvoError carrying curl's or OpenSSL's code and text.
bool GetInetResource(TZvoInetParams *params);
// The transport behind GetInetResource (the name its traces and messages carry).
bool GetInetResourceWIN(TZvoInetParams *params);
