#pragma once
// Everything a test of a client-certificate HTTPS exchange needs, made at test time: a CA, a
// server certificate for localhost/127.0.0.1, a client certificate in a temporary store folder
// "MY" (PKCS#12 with a friendly name) and as a password-protected file, and the CA as a PEM file
// for the transport's extra-CA option.
#include "support/localhttpserver.h"
#include "support/testcerts.h"

#include <QTemporaryDir>

#include <string>

struct TTlsTestSetup {
    static constexpr const char *kClientName = "EMPRESA DEMO SL";
    static constexpr const char *kClientPassword = "clave-p12";

    TTlsTestSetup();
    ~TTlsTestSetup();  // returns the store "MY" to its default folder

    // A server on 127.0.0.1 with our server certificate, demanding a client certificate of our CA.
    testsrv::TServerConfig ServerConfig(bool requireClientCert = true) const;

    QTemporaryDir dir;
    testcerts::TestCA ca;
    testcerts::TestCert server;
    testcerts::TestCert client;
    std::string storeFolder;     // the store "MY" while the object lives
    std::string caFile;          // the CA certificate, PEM
    std::string clientP12File;   // the client certificate with kClientPassword, outside the store
};
