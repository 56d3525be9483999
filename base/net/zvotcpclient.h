#pragma once
#include <string>

// A blocking TCP client for the small line protocols of the services beside the database
// server. Failures never raise: they leave LastError set (0: none) and LastErrorText.
class TZvoTCPClient {
public:
    TZvoTCPClient() = default;
    ~TZvoTCPClient();  // closes
    TZvoTCPClient(const TZvoTCPClient &) = delete;
    TZvoTCPClient &operator=(const TZvoTCPClient &) = delete;

    // Connects to Host (a name or an address) on Port, waiting at most TimeoutMs.
    bool Connect(const std::string &host, int port, int timeoutMs = 5000);
    // Sends every byte of Data.
    bool SendString(const std::string &data);
    // The bytes received before Terminator (which is consumed); empty when the peer closes,
    // fails or stays silent for TimeoutMs in all, or sends more than 4096 bytes without it.
    std::string RecvTerminated(char terminator, int timeoutMs);
    void Close();

    int LastError() const { return lastError_; }
    const std::string &LastErrorText() const { return lastErrorText_; }

private:
    void SetError(int code, const std::string &text);

    int fd_ = -1;
    int lastError_ = 0;
    std::string lastErrorText_;
};
