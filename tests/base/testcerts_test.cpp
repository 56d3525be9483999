/*
 * Checks the test certificate helpers by verifying issued certificates with OpenSSL and reading
 * back their PKCS#12 export. VerifyAgainst builds a trust store that holds only the CA's
 * certificate and reports the verification result. ParseP12 decodes DER PKCS#12 bytes with a
 * password into a Parsed summary. The tests issue certificates from a TestCA and pass them through
 * these two helpers and through OpenSSL's host and IP checks.
 */
#include "support/testcerts.h"

#include <gtest/gtest.h>
#include <openssl/pkcs12.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstring>

using namespace testcerts;

namespace {

// X509_V_OK or the verification error of Cert against the CA alone.
int VerifyAgainst(const TestCA &ca, const TestCert &cert)
{
    // Only the CA's own certificate is trusted, so a certificate issued by another CA fails with
    // some verification error. The store and the context are freed before returning in both
    // outcomes.
    X509_STORE *store = X509_STORE_new();
    X509_STORE_add_cert(store, ca.Cert().cert.get());
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, cert.cert.get(), nullptr);
    // X509_verify_cert returns 1 on success. Any other result becomes the context's error code,
    // such as X509_V_ERR_CERT_HAS_EXPIRED for the expired client below.
    int rc = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    return rc;
}

// The fields keep their defaults unless PKCS12_parse succeeds, so a wrong password leaves ok false
// and every other field empty.
struct Parsed {
    bool ok = false;
    std::string friendlyName;
    std::string cn;
    bool hasKey = false;
    int chain = 0;
};

Parsed ParseP12(const std::string &der, const char *password)
{
    Parsed r;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
    // d2i_PKCS12 advances p as it reads. A decode failure returns the default Parsed with ok
    // false.
    PKCS12 *p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
    if (!p12)
        return r;
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    if (PKCS12_parse(p12, password, &key, &cert, &ca) == 1) {
        r.ok = true;
        r.hasKey = key != nullptr;
        int len = 0;
        // The friendly name is read from the certificate's alias. When no alias is set,
        // friendlyName stays empty, as the unnamed export below expects.
        if (unsigned char *alias = X509_alias_get0(cert, &len))
            r.friendlyName.assign(reinterpret_cast<char *>(alias), static_cast<size_t>(len));
        // The zeroed buffer leaves cn empty if the subject has no common name, and a longer name
        // is cut to fit 256 bytes.
        char buf[256] = {0};
        X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf);
        r.cn = buf;
        // chain counts the extra certificates bundled with the key. The issuing CA makes it 1 in
        // the test below.
        r.chain = ca ? sk_X509_num(ca) : 0;
    }
    // These frees run whether or not parsing succeeded, and OpenSSL's free functions accept null
    // pointers.
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    PKCS12_free(p12);
    return r;
}

}  // namespace

TEST(TestCerts, IssuedCertificatesVerifyOnlyWhileValid)
{
    TestCA ca;
    TestCA stranger("Other CA");
    TestCert server = ca.IssueServer();
    TestCert client = ca.IssueClient("ACME SA");
    CertOptions expired;
    expired.validity = Validity::Expired;
    TestCert old = ca.IssueClient("ACME SA", expired);

    EXPECT_EQ(X509_V_OK, VerifyAgainst(ca, server));
    EXPECT_EQ(X509_V_OK, VerifyAgainst(ca, client));
    EXPECT_EQ(X509_V_ERR_CERT_HAS_EXPIRED, VerifyAgainst(ca, old));
    EXPECT_NE(X509_V_OK, VerifyAgainst(stranger, client));
    EXPECT_EQ("ACME SA", client.CommonName());
    EXPECT_EQ(1, X509_check_host(server.cert.get(), "localhost", 0, 0, nullptr));
    EXPECT_EQ(1, X509_check_ip_asc(server.cert.get(), "127.0.0.1", 0));
    EXPECT_NE(std::string::npos, server.KeyPem().find("BEGIN PRIVATE KEY"));
    EXPECT_NE(std::string::npos, server.KeyPem("pw").find("ENCRYPTED"));
}

TEST(TestCerts, Pkcs12WithAndWithoutPassword)
{
    TestCA ca;
    TestCert client = ca.IssueClient("Cliente Uno", {Validity::Valid, 30, KeyType::RSA});

    // The export has a friendly name and a password and is read back with that same password. The
    // mismatched password in the next check must make parsing fail.
    Parsed locked = ParseP12(client.Pkcs12("Certificado ACME SA", "secreto"), "secreto");
    ASSERT_TRUE(locked.ok);
    EXPECT_EQ("Certificado ACME SA", locked.friendlyName);
    EXPECT_EQ("Cliente Uno", locked.cn);
    EXPECT_TRUE(locked.hasKey);
    EXPECT_EQ(1, locked.chain);
    EXPECT_FALSE(ParseP12(client.Pkcs12("x", "secreto"), "otra").ok);

    // This export has an empty friendly name and no password. Parsing with a null password must
    // still succeed and find the key.
    Parsed open = ParseP12(client.Pkcs12(""), nullptr);
    ASSERT_TRUE(open.ok);
    EXPECT_TRUE(open.friendlyName.empty());
    EXPECT_TRUE(open.hasKey);
}
