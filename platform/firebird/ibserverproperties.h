#pragma once
#include "base/core/zvostringlist.h"

#include <functional>
#include <string>

enum TIBProtocol { TCP, Local };

// The server-properties service: what the server says of itself through its services
// manager. Params holds user_name and password. Local with an empty server name asks
// the embedded engine of this process.
class TIBServerProperties {
public:
    TIBServerProperties() = default;
    ~TIBServerProperties();  // detaches; never throws
    TIBServerProperties(const TIBServerProperties &) = delete;
    TIBServerProperties &operator=(const TIBServerProperties &) = delete;

    std::string ServerName;  // host, or host/port
    TIBProtocol Protocol = TCP;
    TStringList &Params() { return params_; }
    // As the database's: without a handler a prompted login raises; the handler gets a
    // copy of Params and what it leaves there becomes Params.
    bool LoginPrompt = true;
    std::function<void(TIBServerProperties &, TStringList &)> OnLogin;

    void Attach();
    void Detach();
    bool Active() const { return handle_ != 0; }

    // The server's version ("LI-V3.0.11.33637 Firebird 3.0") and implementation texts.
    std::string ServerVersion();
    std::string ServerImplementation();
    // The server's base folder (its FIREBIRD root).
    std::string BaseLocation();

private:
    std::string QueryString(char item);
    TStringList params_;
    unsigned int handle_ = 0;
};
