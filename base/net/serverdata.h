#pragma once
#include "base/core/zvoobject.h"
#include "base/core/zvostringlist.h"

#include <memory>
#include <sstream>
#include <string>

class TSOAuth2;

// Fixed underlying types: any int is a valid value, so the range checks of the text names hold.
enum TServerProtocol : int { spNone, spTCP, spUDP };
enum TServerScheme : int { scNone, scHTTP, scHTTPS, scFTP, scFTPS, scSFTP, scFILE };

// A server or folder files are fetched from: hosts, ports, scheme, credentials and the
// parameters CARPETA (folder), FICHERO (file) and BUSQUEDA (query) among others.
class TServerData : public TObject {
public:
    TServerData();
    TServerData(const std::string &codigo, const std::string &serverNames, const std::string &serverPorts,
                TServerProtocol protocolo, const std::string &userName, const std::string &passwd,
                const std::string &params, const std::string &servicio, TServerScheme esquema,
                const std::string &carpetaMntLinux);
    ~TServerData() override;
    TServerData(const TServerData &) = delete;
    TServerData &operator=(const TServerData &) = delete;

    // Drops the connection and the OAuth2 client, empties every field.
    void Clear();

    std::string Codigo;
    std::string ServerNames;  // separated by ";"; an IPv6 address keeps its brackets
    std::string ServerPorts;  // separated by ";"
    TServerProtocol Protocolo = spNone;
    std::string UserName;
    std::string Passwd;
    std::string Servicio;  // UrlToServerData keeps the scheme here, upper-cased
    TServerScheme Esquema = scNone;
    std::string CarpetaMntLinux;
    std::string TmpFolder;
    bool AutNecesario = false;

    const std::string &Params() const { return params_; }
    // NAME=value entries separated by ";", also split into ParamArr.
    virtual void SetParams(const std::string &value);
    const TStringList &ParamArr() const { return paramArr_; }
    // The value of one parameter, empty when it is not there.
    std::string Param(const std::string &name) const { return paramArr_.Values(name); }

    // The text names "", "TCP", "UDP" and "", "http", "https", "ftp", "ftps", "sftp", "file";
    // an unknown name raises EZvoError.
    virtual std::string GetProtStr() const;
    virtual void SetProtStr(const std::string &value);
    virtual std::string GetEsquemaStr() const;
    virtual void SetEsquemaStr(const std::string &value);

    // The open client of a fetch (an HTTP or FTP session, or a marker for folders).
    TObject *Connection() const { return connection_.get(); }
    void SetConnection(std::unique_ptr<TObject> connection);
    bool Connected() const { return connection_ != nullptr; }
    // Opens the connection for the scheme (an HTTP client, a logged-in FTP session, or a folder
    // or mounted share) or closes it (serverfetch.cpp).
    virtual void SetConnected(bool value);
    // Fetches FileName from the server into a new Stream (the caller's), or with CheckOnly only
    // tells whether it is there; every failure raises EZvoError (serverfetch.cpp).
    virtual bool GetFileFromServerInt(std::unique_ptr<std::stringstream> &stream, const std::string &fileName,
                                      bool checkOnly, const std::string &subFolder);

    TSOAuth2 *OAuth2() const { return oauth2_.get(); }
    void SetOAuth2(std::unique_ptr<TSOAuth2> client);

    // Changed: the own flag, or a change the OAuth2 client made (a renewed token).
    bool Cambiado() const;
    void SetCambiado(bool value) { cambiado_ = value; }

private:
    std::string params_;
    TStringList paramArr_;
    std::unique_ptr<TObject> connection_;
    std::unique_ptr<TSOAuth2> oauth2_;
    bool cambiado_ = false;
};

// Splits a URL (scheme://user:password@host:port/folder/file?query) or a folder path (UNC,
// drive or rooted) into a new server data; EZvoError when the text is neither.
std::unique_ptr<TServerData> UrlToServerData(const std::string &url);
// The URL (or folder path) of FileName on the server.
std::string ServerDataToUrl(const TServerData &server, const std::string &fileName);

// The address as traces and messages show it: a password inside it becomes "***", whatever
// characters it holds.
std::string MaskUrlPassword(const std::string &url);
// A user name or password as it goes into an address: every byte but letters, digits and
// "-._~" percent-encoded; and back ("%" not followed by two hexadecimal digits stays).
std::string UrlEncodeUserInfo(const std::string &text);
std::string UrlDecodeUserInfo(const std::string &text);
