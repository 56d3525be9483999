#pragma once
// Certificates made at test time with OpenSSL, so that no key is ever committed: a CA,
// server and client certificates signed by it (valid or expired), written as PEM or PKCS#12.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace testcerts {

struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct PKeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

enum class KeyType { EC, RSA };  // EC P-256 is quick to make; RSA 2048 where a peer wants RSA
enum class Validity { Valid, Expired, NotYetValid };

// One certificate with its private key (and the CA certificate that signed it, when any).
struct TestCert {
    std::shared_ptr<X509> cert;
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> issuer;  // empty for a self-signed CA

    std::string CertPem() const;
    std::string KeyPem(const std::string &password = {}) const;  // encrypted (AES-256) when a password is given
    std::string CommonName() const;
    // DER bytes of the PKCS#12 bundle: certificate, key and the issuer as chain; no password
    // when Password is empty (no encryption, no MAC), a friendly name when one is given.
    std::string Pkcs12(const std::string &friendlyName, const std::string &password = {}) const;

    // File writers; each throws std::runtime_error on failure.
    void WriteCertPem(const std::string &fileName) const;
    void WriteKeyPem(const std::string &fileName, const std::string &password = {}) const;
    void WriteCertAndKeyPem(const std::string &fileName, const std::string &password = {}) const;  // one file
    void WritePkcs12(const std::string &fileName, const std::string &friendlyName,
                     const std::string &password = {}) const;
};

struct CertOptions {
    Validity validity = Validity::Valid;
    int days = 365;                      // lifetime of a valid certificate
    KeyType keyType = KeyType::EC;
    std::string organization = "ZovraSii Tests";
    long serial = 0;                     // 0: a random serial
};

// A certificate authority that signs server and client certificates.
class TestCA {
public:
    explicit TestCA(const std::string &commonName = "ZovraSii Test CA", KeyType keyType = KeyType::EC);

    const TestCert &Cert() const { return ca_; }
    std::string CertPem() const { return ca_.CertPem(); }
    void WriteCertPem(const std::string &fileName) const { ca_.WriteCertPem(fileName); }

    // A TLS server certificate: CN and subjectAltName DNS localhost, IP 127.0.0.1 (and ::1).
    TestCert IssueServer(const std::string &commonName = "localhost", const CertOptions &options = {}) const;
    // A TLS client certificate with the given subject CN.
    TestCert IssueClient(const std::string &commonName, const CertOptions &options = {}) const;

private:
    TestCert Issue(const std::string &commonName, bool server, const CertOptions &options) const;
    TestCert ca_;
};

}  // namespace testcerts
