#pragma once
// Client certificates: where one comes from (a name in the user's store "MY", a file with its
// password, or the bytes themselves), and the store routines that find, list and export them.
// The store "MY" is a per-user folder of PKCS#12 (.p12, .pfx) and PEM (.pem: certificate and
// key in one file) files; see CertStoreFolder.
#include "base/core/zvoobject.h"
#include "base/core/zvostringlist.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

enum TZvoCertStore { csAuto, csWindows, csMac, csMozilla, csDni, csFileP12, csFileP11 };

// The loaded certificate: a file name, or the PKCS#12 bytes of the certificate and its key.
struct TZvoCertData {
    std::string FileName;
    std::string Value;
    void Clear()
    {
        FileName.clear();
        Value.clear();
    }
};

// One certificate found in a store or read from a file, with its key (when the file has one)
// and the chain that came with it.
struct TZvoCertContext {
    std::shared_ptr<X509> Cert;
    std::shared_ptr<EVP_PKEY> Key;
    std::vector<std::shared_ptr<X509>> Chain;
    std::string FileName;      // the file it was read from
    std::string FriendlyName;  // the PKCS#12 friendly name, else the simple name
    std::string SimpleName;    // the subject's common name (else its organisation)
    bool Expired() const;      // outside its validity period now
    std::string CertificatePem() const;
    std::string PrivateKeyPem() const;  // empty without a key
    std::string ChainPem() const;
};
using TZvoCertContextPtr = std::unique_ptr<TZvoCertContext>;

class TZvoCert : public TObject {
public:
    TZvoCert();
    TZvoCert(const std::string &codigo, const std::string &nombre, const std::string &descripcion,
             const std::string &cert, bool sealed, const std::string &fileName, const std::string &password,
             TZvoCertStore store, const std::string &aliasName, const std::string &params);
    ~TZvoCert() override;
    TZvoCert(const TZvoCert &) = delete;
    TZvoCert &operator=(const TZvoCert &) = delete;

    // Clears first; a source that is not a TZvoCert then raises EConvertError.
    virtual void Assign(const TObject *source);
    virtual void SetAliasName(const std::string &value);
    virtual void SetFileName(const std::string &value);
    virtual void Clear();
    virtual void UnloadCert();
    virtual bool IsEmpty() const;
    virtual void LoadCert();
    virtual void AssignNotEmpty(const TZvoCert *source);
    void EnsureLoaded();
    void SetParamsText(const std::string &text);

    const std::string &Codigo() const { return codigo_; }
    void SetCodigo(const std::string &v) { codigo_ = v; }
    const std::string &Nombre() const { return nombre_; }
    void SetNombre(const std::string &v) { nombre_ = v; }
    const std::string &Descripcion() const { return descripcion_; }
    void SetDescripcion(const std::string &v) { descripcion_ = v; }
    // The certificate itself: PKCS#12 bytes, or PEM text holding the certificate and its key.
    const std::string &Cert() const { return cert_; }
    void SetCert(const std::string &v) { cert_ = v; }
    bool Sealed() const { return sealed_; }
    void SetSealed(bool v) { sealed_ = v; }
    const std::string &FileName() const { return fileName_; }
    const std::string &Password() const { return password_; }
    void SetPassword(const std::string &v) { password_ = v; }
    TZvoCertStore Store() const { return store_; }
    void SetStore(TZvoCertStore v) { store_ = v; }
    const std::string &AliasName() const { return aliasName_; }
    TStringList &Params() { return *params_; }
    const TStringList &Params() const { return *params_; }

    bool CertLoaded() const { return certLoaded_; }
    const TZvoCertData &LoadedData() const { return loadedData_; }

    // What the TLS layer needs, loading the certificate first when it is not loaded. They raise
    // the load's error; a certificate without a source has no context.
    const TZvoCertContext *Context();
    std::string CertificatePem();
    std::string PrivateKeyPem();
    X509 *X509Cert();
    EVP_PKEY *PrivateKey();

private:
    void ParamsChanged() { UnloadCert(); }

    std::string codigo_, nombre_, descripcion_, cert_;
    bool sealed_ = false;
    std::string fileName_, password_;
    TZvoCertStore store_ = csAuto;
    std::string aliasName_;
    std::unique_ptr<TStringList> params_;
    std::string certBytes_;
    TZvoCertData loadedData_;
    TZvoCertContextPtr context_;
    bool certLoaded_ = false;
};

// The folder of the store "MY": the one set with SetCertStoreFolder, else "certs" in the
// per-user application-data folder. Another store name that holds a '/' is a folder itself.
std::string CertStoreFolder(const std::string &storeName = "MY");
// Empty returns to the default folder.
void SetCertStoreFolder(const std::string &folder);

// The first certificate in store order (file names in order, then entries in the file) whose
// friendly or simple name contains Alias (case-sensitive); a valid one is preferred over an
// expired one of the same store. Password opens encrypted files. None when nothing matches.
TZvoCertContextPtr GetCertificateByName(const std::string &alias, const std::string &storeName,
                                        const std::string &password = {});
// Adds one entry per certificate of the store (its friendly name); with details each entry
// carries a new TZvoCert (owned by the list's owner) whose Params hold DESCRIPTIVE_NAME,
// SUBJECT_NAME, ISSUER_SUBJECT_NAME and SERIAL_NUMBER.
void GetCertificateNames(TStringList *list, const std::string &storeName, bool withDetails,
                         const std::string &password = {});
// Exports the certificate found by name, with its key and chain, as PKCS#12 bytes into
// Data.Value (no password); true on success, every failure raises.
bool GetCertificatePFX(TZvoCertData &data, const std::string &alias, const std::string &storeName,
                       const std::string &password = {});
// The files of the store that Password does not open (a wrong one, or none for a file that
// needs one), so that a certificate not found can be told apart from one locked away.
std::vector<std::string> GetCertificateFilesRefusingPassword(const std::string &storeName,
                                                             const std::string &password = {});
// Reads a PKCS#12 or PEM file given directly.
TZvoCertContextPtr GetCertificateFromFile(const std::string &fileName, const std::string &password);
// The same from bytes in memory; Origin names them in errors.
TZvoCertContextPtr GetCertificateFromBytes(const std::string &bytes, const std::string &password,
                                           const std::string &origin);
