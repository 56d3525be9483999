/*
 * Builds test certificates and keys with OpenSSL. TestCA makes a self-signed CA; Issue makes a
 * fresh key and a certificate signed by that CA, keeping the CA certificate as issuer so it can be
 * bundled as chain. MakeCert builds both kinds, and TestCert turns the result into PEM text,
 * PKCS#12 DER bytes or files. OpenSSL failures go through Fail, which throws std::runtime_error
 * carrying OpenSSL's oldest queued error text.
 */
#include "support/testcerts.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace testcerts {

namespace {

[[noreturn]] void Fail(const std::string &what)
{
    char buf[256] = {0};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    throw std::runtime_error("testcerts: " + what + ": " + buf);
}

std::shared_ptr<EVP_PKEY> NewKey(KeyType type)
{
    EVP_PKEY *k = type == KeyType::RSA ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    if (!k)
        Fail("key generation");
    return std::shared_ptr<EVP_PKEY>(k, EVP_PKEY_free);
}

std::string BioText(BIO *bio)
{
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied before the BIO,
    // owned from here on, is freed.
    char *data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::string s(data, static_cast<size_t>(len));
    BIO_free(bio);
    return s;
}

void WriteFile(const std::string &fileName, const std::string &bytes)
{
    std::ofstream f(fileName, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush of buffered bytes count as a failure.
    f.close();
    if (!f)
        throw std::runtime_error("testcerts: cannot write " + fileName);
}

void AddExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are both set so "keyid:always" can read the issuer's key identifier and
    // "hash" can hash the subject's public key.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        Fail("extension");
    // X509_add_ext keeps its own copy, so the extension is freed here; -1 appends it.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Builds and signs one certificate; Issuer/IssuerKey null make it self-signed.
std::shared_ptr<X509> MakeCert(const std::string &cn, const std::string &org, EVP_PKEY *key, X509 *issuer,
                               EVP_PKEY *issuerKey, bool ca, bool server, const CertOptions &o)
{
    X509 *x = X509_new();
    // Owned from the start, so a Fail throw below frees the half-built certificate.
    std::shared_ptr<X509> holder(x, X509_free);
    // Version 2 encodes an X.509 v3 certificate, which the extensions below need.
    X509_set_version(x, 2);
    if (o.serial > 0) {
        ASN1_INTEGER_set(X509_get_serialNumber(x), o.serial);
    } else {
        unsigned char rnd[8];
        RAND_bytes(rnd, sizeof rnd);
        // Clearing the top bit keeps the 64-bit serial positive as a signed DER integer.
        rnd[0] &= 0x7f;
        BIGNUM *bn = BN_bin2bn(rnd, sizeof rnd, nullptr);
        BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
        BN_free(bn);
    }
    const long day = 24L * 3600;
    // Times are relative to now: Valid starts a day back and, with days 365, ends 365 days ahead;
    // Expired runs from 30 days ago to yesterday; NotYetValid from 10 to 40 days ahead.
    switch (o.validity) {
    case Validity::Valid:
        X509_gmtime_adj(X509_getm_notBefore(x), -day);
        X509_gmtime_adj(X509_getm_notAfter(x), day * o.days);
        break;
    case Validity::Expired:
        X509_gmtime_adj(X509_getm_notBefore(x), -30 * day);
        X509_gmtime_adj(X509_getm_notAfter(x), -day);
        break;
    case Validity::NotYetValid:
        X509_gmtime_adj(X509_getm_notBefore(x), 10 * day);
        X509_gmtime_adj(X509_getm_notAfter(x), 40 * day);
        break;
    }
    // Set before the subject key identifier, whose "hash" is computed from this key.
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("ES"), -1, -1, 0);
    if (!org.empty())
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(org.c_str()),
                                   -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.c_str()), -1,
                               -1, 0);
    // A self-signed CA is its own signer, so its issuer name equals its subject and its authority
    // key identifier is the one added just before.
    X509 *signer = issuer ? issuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));
    AddExt(x, signer, NID_subject_key_identifier, "hash");
    AddExt(x, signer, NID_authority_key_identifier, "keyid:always");
    if (ca) {
        AddExt(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExt(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(x, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExt(x, signer, NID_ext_key_usage, server ? "serverAuth" : "clientAuth");
        if (server)
            AddExt(x, signer, NID_subject_alt_name,
                   ("DNS:localhost,IP:127.0.0.1,IP:::1" + (cn == "localhost" ? std::string() : ",DNS:" + cn)).c_str());
    }
    if (!X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()))
        Fail("signing");
    return holder;
}

}  // namespace

std::string TestCert::CertPem() const
{
    BIO *b = BIO_new(BIO_s_mem());
    if (!PEM_write_bio_X509(b, cert.get()))
        Fail("PEM certificate");
    return BioText(b);
}

std::string TestCert::KeyPem(const std::string &password) const
{
    BIO *b = BIO_new(BIO_s_mem());
    // An empty password writes the key unencrypted; otherwise the password bytes are the
    // AES-256-CBC passphrase.
    int ok = password.empty()
                 ? PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                 : PEM_write_bio_PrivateKey(b, key.get(), EVP_aes_256_cbc(),
                                            reinterpret_cast<const unsigned char *>(password.data()),
                                            static_cast<int>(password.size()), nullptr, nullptr);
    if (!ok)
        Fail("PEM key");
    return BioText(b);
}

std::string TestCert::CommonName() const
{
    char buf[256] = {0};
    // A missing CN leaves the zeroed buffer and returns an empty string; longer names are cut to
    // 255 characters.
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, buf, sizeof buf);
    return buf;
}

std::string TestCert::Pkcs12(const std::string &friendlyName, const std::string &password) const
{
    STACK_OF(X509) *chain = nullptr;
    // The issuer goes in as chain, so whoever uses this bundle can present the CA too; a
    // self-signed CA gets none.
    if (issuer) {
        chain = sk_X509_new_null();
        sk_X509_push(chain, issuer.get());
    }
    const bool plain = password.empty();
    PKCS12 *p12 = PKCS12_create(plain ? nullptr : password.c_str(),
                                friendlyName.empty() ? nullptr : friendlyName.c_str(), key.get(), cert.get(), chain,
                                plain ? -1 : 0, plain ? -1 : 0, 0, plain ? -1 : 0, 0);
    if (chain)
        sk_X509_free(chain);  // the certificates stay with their owners
    if (!p12)
        Fail("PKCS12_create");
    unsigned char *der = nullptr;
    // A null output pointer makes i2d_PKCS12 allocate the buffer, freed with OPENSSL_free after
    // the copy.
    int len = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (len <= 0)
        Fail("i2d_PKCS12");
    std::string bytes(reinterpret_cast<char *>(der), static_cast<size_t>(len));
    OPENSSL_free(der);
    return bytes;
}

void TestCert::WriteCertPem(const std::string &fileName) const
{
    WriteFile(fileName, CertPem());
}

void TestCert::WriteKeyPem(const std::string &fileName, const std::string &password) const
{
    WriteFile(fileName, KeyPem(password));
}

void TestCert::WriteCertAndKeyPem(const std::string &fileName, const std::string &password) const
{
    WriteFile(fileName, CertPem() + KeyPem(password));
}

void TestCert::WritePkcs12(const std::string &fileName, const std::string &friendlyName,
                           const std::string &password) const
{
    WriteFile(fileName, Pkcs12(friendlyName, password));
}

TestCA::TestCA(const std::string &commonName, KeyType keyType)
{
    ca_.key = NewKey(keyType);
    CertOptions o;
    // Ten years, against the 365-day default of certificates it issues.
    o.days = 3650;
    ca_.cert = MakeCert(commonName, "ZovraSii Tests", ca_.key.get(), nullptr, nullptr, true, false, o);
}

TestCert TestCA::Issue(const std::string &commonName, bool server, const CertOptions &options) const
{
    TestCert c;
    c.key = NewKey(options.keyType);
    c.cert = MakeCert(commonName, options.organization, c.key.get(), ca_.cert.get(), ca_.key.get(), false, server,
                      options);
    // Shared with the CA, so the issuer stays alive after the TestCA is gone.
    c.issuer = ca_.cert;
    return c;
}

TestCert TestCA::IssueServer(const std::string &commonName, const CertOptions &options) const
{
    return Issue(commonName, true, options);
}

TestCert TestCA::IssueClient(const std::string &commonName, const CertOptions &options) const
{
    return Issue(commonName, false, options);
}

}  // namespace testcerts
