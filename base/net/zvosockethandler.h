#pragma once
// Hooks on every block of bytes a transfer receives and sends. Our transport is libcurl, which
// has no socket-handler classes to derive from: the handlers attach to a curl easy handle and
// are fed from its debug callback, which sees each block of protocol bytes (headers and body)
// as it is received or sent, after TLS decryption for the OpenSSL handler.
#include <curl/curl.h>

#include <exception>
#include <functional>
#include <string>

class TZvoSocketHandler {
public:
    using THook = std::function<void(TZvoSocketHandler *sender, const std::string &bytes)>;

    TZvoSocketHandler() = default;
    virtual ~TZvoSocketHandler() = default;
    TZvoSocketHandler(const TZvoSocketHandler &) = delete;
    TZvoSocketHandler &operator=(const TZvoSocketHandler &) = delete;

    THook OnReceive;
    THook OnSend;

    // What the transport reports after a receive: Count bytes arrived in Buffer (0 or less:
    // none). Calls OnReceive with them when there are any; returns Count unchanged.
    long Receive(const char *buffer, long count);
    // After a send of Requested bytes that returned Returned: OnSend gets the smaller number
    // of bytes from the start of Buffer, when above 0. Returns Returned unchanged.
    long Send(const char *buffer, long requested, long returned);

    // Feeds the hooks from Curl's transfers until Detach. A hook that raises aborts the transfer;
    // RethrowPending then hands its exception to the caller of the transfer.
    virtual void Attach(CURL *curl);
    void Detach(CURL *curl);
    void RethrowPending();

protected:
    static int DebugCallback(CURL *handle, curl_infotype type, char *data, size_t size, void *self);
    static int ProgressCallback(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // Which of curl's blocks count as received and sent data.
    virtual bool IsReceived(curl_infotype type) const;
    virtual bool IsSent(curl_infotype type) const;

private:
    std::exception_ptr pending_;
};

// The same hooks for TLS transfers: they get the bytes as the TLS layer hands them over
// (decrypted), and attaching refuses a transfer that would not use TLS.
class TZvoOpenSSLSocketHandler : public TZvoSocketHandler {
public:
    void Attach(CURL *curl) override;
};
