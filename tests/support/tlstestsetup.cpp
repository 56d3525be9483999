/*
 * Builds a CA that issues the localhost server certificate and the client certificate, then writes
 * the client certificate into a temporary store folder that is made the active store, and writes
 * the CA PEM and a password-protected client file beside it.
 */
#include "support/tlstestsetup.h"

#include "base/security/zvocert.h"

#include <QDir>

TTlsTestSetup::TTlsTestSetup()
    : server(ca.IssueServer("localhost")), client(ca.IssueClient(kClientName))
{
    storeFolder = dir.filePath("certs").toStdString();
    QDir().mkpath(QString::fromStdString(storeFolder));
    client.WritePkcs12(storeFolder + "/empresa.p12", kClientName);
    SetCertStoreFolder(storeFolder);
    caFile = dir.filePath("ca.pem").toStdString();
    ca.WriteCertPem(caFile);
    clientP12File = dir.filePath("cliente.p12").toStdString();
    client.WritePkcs12(clientP12File, kClientName, kClientPassword);
}

TTlsTestSetup::~TTlsTestSetup()
{
    // An empty folder puts the store back to its default for the following tests.
    SetCertStoreFolder({});
}

testsrv::TServerConfig TTlsTestSetup::ServerConfig(bool requireClientCert) const
{
    testsrv::TServerConfig c;
    c.tls = true;
    c.certPem = server.CertPem();
    c.keyPem = server.KeyPem();
    c.clientCaPem = ca.CertPem();
    c.requireClientCert = requireClientCert;
    return c;
}
