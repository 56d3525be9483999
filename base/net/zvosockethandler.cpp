/*
 * Turns libcurl's debug callback into OnReceive and OnSend calls, and uses the progress callback
 * to abort a transfer once a hook has raised. Attach installs both callbacks with this object as
 * their data. DebugCallback routes each block through IsReceived or IsSent to Receive or Send. A
 * caught exception waits in pending_ until RethrowPending hands it on after the transfer returns.
 */
#include "base/net/zvosockethandler.h"

#include <algorithm>

long TZvoSocketHandler::Receive(const char *buffer, long count)
{
    if (count > 0 && OnReceive)
        OnReceive(this, std::string(buffer, static_cast<size_t>(count)));
    return count;
}

long TZvoSocketHandler::Send(const char *buffer, long requested, long returned)
{
    long n = std::min(requested, returned);
    if (n > 0 && OnSend)
        OnSend(this, std::string(buffer, static_cast<size_t>(n)));
    return returned;
}

bool TZvoSocketHandler::IsReceived(curl_infotype type) const
{
    return type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN;
}

bool TZvoSocketHandler::IsSent(curl_infotype type) const
{
    return type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT;
}

int TZvoSocketHandler::DebugCallback(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    auto *h = static_cast<TZvoSocketHandler *>(self);
    // Once a hook has raised, later blocks are ignored, so the first exception is the one kept;
    // libcurl requires 0 from a debug callback either way.
    if (h->pending_)
        return 0;
    // Exceptions must not cross libcurl's C frames: keep the first and stop the transfer.
    try {
        long n = static_cast<long>(size);
        if (h->IsReceived(type))
            h->Receive(data, n);
        else if (h->IsSent(type))
            h->Send(data, n, n);
    } catch (...) {
        h->pending_ = std::current_exception();
    }
    return 0;
}

int TZvoSocketHandler::ProgressCallback(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl abort the transfer, so a pending exception stops it at the
    // next progress call.
    return static_cast<TZvoSocketHandler *>(self)->pending_ ? 1 : 0;
}

void TZvoSocketHandler::Attach(CURL *curl)
{
    // Cleared so that an exception left over from an earlier transfer cannot abort this one.
    pending_ = nullptr;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TZvoSocketHandler::DebugCallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    // libcurl calls the debug function only in verbose mode.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TZvoSocketHandler::ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

void TZvoSocketHandler::Detach(CURL *curl)
{
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
}

void TZvoSocketHandler::RethrowPending()
{
    if (pending_) {
        std::exception_ptr e = pending_;
        pending_ = nullptr;
        std::rethrow_exception(e);
    }
}

void TZvoOpenSSLSocketHandler::Attach(CURL *curl)
{
    TZvoSocketHandler::Attach(curl);
    // Plain-text protocols must upgrade to TLS or fail; https is TLS by its scheme.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,ftps,ftp");
}
