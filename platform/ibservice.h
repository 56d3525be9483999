#pragma once
#include "base/zvostringlist.h"

#include <string>

enum TIBProtocol { ibLocal, ibTCP };

// The server-properties service: attaches to a server's service manager (in-process for
// ibLocal, "ServerName:service_mgr" over TCP, ServerName being host or host/port) and
// reads what the server says about itself. Params: user_name and password.
class TIBServerProperties {
public:
    TIBServerProperties() = default;
    ~TIBServerProperties();  // detaches; never throws
    TIBServerProperties(const TIBServerProperties &) = delete;
    TIBServerProperties &operator=(const TIBServerProperties &) = delete;

    TIBProtocol Protocol = ibLocal;
    std::string ServerName;
    bool LoginPrompt = false;  // there is no login dialog: true only fails the attach
    TStringList &Params() { return params_; }

    void Attach();
    void Detach();
    bool Active() const { return handle_ != 0; }

    // "WI-V3.0.7.33374 Firebird 3.0" and the implementation text ("Firebird/linux AMD64").
    void FetchVersionInfo();
    std::string ServerVersion;
    std::string ServerImplementation;
    // The server's base folder ($FIREBIRD of the server).
    void FetchConfigParams();
    std::string BaseLocation;

private:
    std::string Query(char item);

    TStringList params_;
    unsigned int handle_ = 0;
};
