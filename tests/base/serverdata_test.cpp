#include "base/net/serverdata.h"
#include "base/net/zovraoauth2.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

namespace {

std::string Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(ServerData, UrlToServerData)
{
    struct Case {
        std::string url, names, ports, servicio, user, passwd, params;
        TServerScheme scheme;
    } cases[] = {
        {"https://host/ws/servicio/EnvioV1", "host", "443", "HTTPS", "", "", "CARPETA=ws/servicio/EnvioV1", scHTTPS},
        {"http://user:pw@host:8080/dir/file.xml?a=1", "host", "8080", "HTTP", "user", "pw",
         "BUSQUEDA=a=1;FICHERO=file.xml;CARPETA=dir", scHTTP},
        {"ftp://host", "host", "21", "FTP", "", "", "", scFTP},
        {"FTPS://u@h/a.b.c", "h", "990", "FTPS", "u", "", "FICHERO=a.b.c", scFTPS},
        {"sftp://h:22/", "h", "22", "SFTP", "", "", "", scSFTP},
        // An "@" in the query or the path is no user; one in a password is.
        {"https://host/p?mail=a@b.es", "host", "443", "HTTPS", "", "", "BUSQUEDA=mail=a@b.es;CARPETA=p", scHTTPS},
        {"https://host/a@b/x", "host", "443", "HTTPS", "", "", "CARPETA=a@b/x", scHTTPS},
        {"ftp://u:p@ss@host/f.txt", "host", "21", "FTP", "u", "p@ss", "FICHERO=f.txt", scFTP},
        // IPv6 addresses keep their brackets, and their colons are no port.
        {"https://[2001:db8::1]:8443/ws", "[2001:db8::1]", "8443", "HTTPS", "", "", "CARPETA=ws", scHTTPS},
        {"http://[::1]/x.xml", "[::1]", "80", "HTTP", "", "", "FICHERO=x.xml", scHTTP},
        {"\\\\srv\\share\\dir\\doc.pdf", "srv", "", "", "", "", "FICHERO=doc.pdf;CARPETA=share\\dir", scFILE},
        {"\\\\srv", "srv", "", "", "", "", "", scFILE},
        {"C:\\data\\in\\a.xml", "", "", "", "", "", "FICHERO=a.xml;CARPETA=C:\\data\\in", scFILE},
        {"/home/zovra/in", "", "", "", "", "", "CARPETA=/home/zovra/in", scFILE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        auto sd = UrlToServerData(c.url);
        EXPECT_EQ(sd->ServerNames, c.names);
        EXPECT_EQ(sd->ServerPorts, c.ports);
        EXPECT_EQ(sd->Servicio, c.servicio);
        EXPECT_EQ(sd->UserName, c.user);
        EXPECT_EQ(sd->Passwd, c.passwd);
        EXPECT_EQ(sd->Params(), c.params);
        EXPECT_EQ(sd->Esquema, c.scheme);
    }
    EXPECT_EQ(Message([] { UrlToServerData("gopher://host"); }), "El esquema 'gopher' no está implementado.");
    EXPECT_EQ(Message([] { UrlToServerData("datos.txt"); }), "UrlToServerData: No se puede analizar la url \"datos.txt\"");
    EXPECT_EQ(Message([] { UrlToServerData(""); }), "UrlToServerData: No se puede analizar la url \"\"");
}

TEST(ServerData, ServerDataToUrl)
{
    TServerData sd("WS", "h;h2", "443;8443", spTCP, "", "", "", "", scHTTPS, "");
    EXPECT_EQ(ServerDataToUrl(sd, ""), "https://h");
    EXPECT_EQ(ServerDataToUrl(sd, "/x/y.xml/"), "https://h/x/y.xml");
    sd.SetParams("CARPETA=\\a\\b\\;BUSQUEDA=?q=1");
    EXPECT_EQ(ServerDataToUrl(sd, "f.txt"), "https://h/a/b/f.txt?q=1");

    // What UrlToServerData splits, ServerDataToUrl puts together again.
    for (std::string url : {"http://user:pw@host:8080/dir/file.xml?a=1", "https://host/ws/servicio/EnvioV1",
                            "ftp://u@h:2121/a/b", "https://[2001:db8::1]:8443/ws", "https://host/p?mail=a@b.es"}) {
        auto parsed = UrlToServerData(url);
        EXPECT_EQ(ServerDataToUrl(*parsed, ""), url);
    }

    // Folders: the backslash, and nothing of user, port or query.
    auto unc = UrlToServerData("\\\\srv\\share\\dir\\doc.pdf");
    EXPECT_EQ(ServerDataToUrl(*unc, ""), "file://srv/share/dir/doc.pdf");  // a scheme and a host: a URL
    auto drive = UrlToServerData("C:\\data\\in\\a.xml");
    EXPECT_EQ(ServerDataToUrl(*drive, ""), "file:\\C:\\data\\in\\a.xml");
    TServerData share("S", "srv", "445", spNone, "u", "", "CARPETA=share/dir", "", scNone, "");
    TTraceCapture trace;
    EXPECT_EQ(ServerDataToUrl(share, "x.txt"), "\\\\srv\\share\\dir\\x.txt");
    EXPECT_TRUE(trace.Contains("ServerDataToUrl S - se suprime el nombre de usuario y/o el puerto y/o la búsqueda."));
}

TEST(ServerData, PasswordsStayOutOfTheTrace)
{
    TTraceCapture trace;
    auto sd = UrlToServerData("ftp://user:s3cr3t@host/f.txt");
    ServerDataToUrl(*sd, "");
    std::string log = trace.Text();
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    EXPECT_NE(log.find("UrlToServerData(ftp://user:***@host/f.txt)..."), std::string::npos);
    EXPECT_NE(log.find("...ServerDataToUrl: ftp://user:***@host/f.txt"), std::string::npos);
    EXPECT_NE(log.find("Dominio/IP: host\r\n"), std::string::npos);
    EXPECT_NE(log.find("Esquema:    ftp\r\n"), std::string::npos);
}

TEST(ServerData, PasswordsOfAnyCharacterAreMaskedAndRoundTrip)
{
    // Written as they are in an address, a password's "/", "?", "#" or "@" never shows.
    struct Mask {
        std::string url, shown;
    } masks[] = {
        {"ftp://u:se/cret@host/f.txt", "ftp://u:***@host/f.txt"},
        {"https://u:p?ss@host/x", "https://u:***@host/x"},
        {"https://u:p#ss@host", "https://u:***@host"},
        {"https://u:p@ss@host/x?a=1", "https://u:***@host/x?a=1"},
        {"https://u:a/b@c?d#e@host:8443/ws", "https://u:***@host:8443/ws"},
        {"https://u:se%2Fcret@host/x", "https://u:***@host/x"},
        {"https://host:8443/ws/servicio", "https://host:8443/ws/servicio"},
        {"https://host/p?mail=a@b.es", "https://host/p?mail=a@b.es"},
        {"https://u@host/x", "https://u@host/x"},
        {"C:\\datos\\x.xml", "C:\\datos\\x.xml"},
    };
    for (const auto &m : masks)
        EXPECT_EQ(MaskUrlPassword(m.url), m.shown) << m.url;

    const std::string users[] = {"ana", "ana@empresa.es", "dominio\\ana", "a:b"};
    const std::string passwords[] = {"se/cret", "p@ss", "p?s#s", "a:b@c/d?e#f%20g", "clave con blancos", "ñandú;=&+"};
    for (const auto &user : users)
        for (const auto &password : passwords) {
            SCOPED_TRACE(user + " / " + password);
            TTraceCapture trace;
            TServerData sd("S", "host", "8443", spTCP, user, password, "CARPETA=ws", "", scHTTPS, "");
            std::string url = ServerDataToUrl(sd, "f.xml");
            auto back = UrlToServerData(url);
            EXPECT_EQ(back->UserName, user);
            EXPECT_EQ(back->Passwd, password);
            EXPECT_EQ(back->ServerNames, "host");
            EXPECT_EQ(back->ServerPorts, "8443");
            EXPECT_EQ(back->Params(), "FICHERO=f.xml;CARPETA=ws");
            EXPECT_EQ(trace.Text().find(password), std::string::npos);
            EXPECT_EQ(trace.Text().find(UrlEncodeUserInfo(password)), std::string::npos);
        }

    // An address that cannot be read is named without its password.
    std::string e = Message([] { UrlToServerData("://ana:s3creta@host/x"); });
    EXPECT_EQ(e, "UrlToServerData: No se puede analizar la url \"://ana:***@host/x\"");
}

TEST(ServerData, Fields)
{
    TServerData sd("C", "a;b", "1;2", spUDP, "u", "p", "X=1;;Y=2", "SVC", scFTP, "/mnt");
    EXPECT_EQ(sd.ParamArr().Count(), 3);
    EXPECT_EQ(sd.Param("y"), "2");
    EXPECT_EQ(sd.GetProtStr(), "UDP");
    EXPECT_EQ(sd.GetEsquemaStr(), "ftp");

    sd.SetProtStr("tcp");
    EXPECT_EQ(sd.Protocolo, spTCP);
    EXPECT_EQ(Message([&] { sd.SetProtStr("sctp"); }), "El protocolo 'SCTP' no está implementado.");
    sd.SetEsquemaStr("HTTPS");
    EXPECT_EQ(sd.Esquema, scHTTPS);
    sd.Protocolo = static_cast<TServerProtocol>(7);
    EXPECT_EQ(Message([&] { sd.GetProtStr(); }), "TServerData.GetProtoStr error interno: índice fuera de rango (7).");
    sd.Esquema = static_cast<TServerScheme>(9);
    EXPECT_EQ(Message([&] { sd.GetEsquemaStr(); }), "TServerData.GetEsquemaStr error interno: índice fuera de rango (9).");

    EXPECT_FALSE(sd.Cambiado());
    sd.SetOAuth2(std::make_unique<TSOAuth2>());
    sd.OAuth2()->Modified = true;
    EXPECT_TRUE(sd.Cambiado());
    sd.SetConnection(std::make_unique<TObject>());
    EXPECT_TRUE(sd.Connected());

    sd.Clear();
    EXPECT_FALSE(sd.Connected());
    EXPECT_EQ(sd.OAuth2(), nullptr);
    EXPECT_FALSE(sd.Cambiado());
    EXPECT_EQ(sd.Params(), "");
    EXPECT_EQ(sd.ParamArr().Count(), 0);
    EXPECT_EQ(sd.ServerNames + sd.ServerPorts + sd.UserName + sd.Passwd + sd.Codigo + sd.CarpetaMntLinux, "");
    EXPECT_EQ(sd.Esquema, scNone);
    EXPECT_EQ(sd.Protocolo, spNone);
}
