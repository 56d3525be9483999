#pragma once
// An FTP or FTPS client session on libcurl: logged in once, then folders are entered, file
// sizes asked and files retrieved over the same control connection. The server's certificate
// is verified like every other TLS peer of the program.
#include "base/core/zvoobject.h"
#include "base/net/zvosockethandler.h"

#include <curl/curl.h>

#include <string>

class TZvoFtpClient : public TObject {
public:
    TZvoFtpClient();
    ~TZvoFtpClient() override;  // logs out
    TZvoFtpClient(const TZvoFtpClient &) = delete;
    TZvoFtpClient &operator=(const TZvoFtpClient &) = delete;

    std::string TargetHost;
    int TargetPort = 21;
    std::string UserName;
    std::string Password;
    bool AutoTLS = false;  // AUTH TLS after connecting, required
    bool FullSSL = false;  // TLS from the first byte (implicit FTPS)

    // Connects and logs in; false with ResultCode and FullResult telling why.
    bool Login();
    void Logout();
    bool LoggedIn() const { return loggedIn_; }
    // Enters Folder (relative to the login folder); false when the server refuses.
    bool ChangeWorkingDir(const std::string &folder);
    // The size the server reports for File in the current folder, -1 when it reports none.
    long long FileSize(const std::string &file);
    // Retrieves File of the current folder into DataStream; false when the server refuses.
    bool RetrieveFile(const std::string &file);

    std::string DataStream;    // the last file retrieved
    int ResultCode = 0;        // curl's code of the last command (0: success)
    std::string ResultString;  // curl's text of it
    std::string FullResult;    // the server's replies to the last command, as received

private:
    bool Perform(const std::string &path, bool noBody);
    std::string Url(const std::string &path) const;

    CURL *curl_ = nullptr;
    TZvoSocketHandler replies_;
    std::string folder_;
    bool loggedIn_ = false;
};
