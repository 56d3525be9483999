/*
 * Reads certificates and private keys from PEM and PKCS#12 data with OpenSSL, and treats a folder
 * of such files as a certificate store. The store routines read the folder through ScanStore,
 * which loads every file with GetCertificateFromFile and goes on past unreadable ones.
 * GetCertificateByName picks a certificate by name from that scan, and GetCertificatePFX exports
 * the match as PKCS#12 bytes. TZvoCert loads its certificate on first use from an alias, a file or
 * inline bytes. For an alias it reads that export back through GetCertificateFromBytes, so all
 * three sources end in one TZvoCertContext. The store folder set from outside lives in a global
 * guarded by a mutex.
 */
#include "base/security/zvocert.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/textlists.h"

#include <QStandardPaths>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <cxxabi.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <typeinfo>

namespace {

// Guards gStoreFolder, which SetCertStoreFolder writes and CertStoreFolder reads. An empty folder
// means none has been set.
std::mutex gFolderLock;
std::string gStoreFolder;

// The OpenSSL reason of the last failure, and the queue emptied so that it does not leak
// into the next call.
std::string SslError()
{
    // The most recent code in the queue is the one reported.
    unsigned long code = ERR_peek_last_error();
    std::string text;
    if (code != 0) {
        char buf[256] = {0};
        ERR_error_string_n(code, buf, sizeof buf);
        text = buf;
    }
    ERR_clear_error();
    return text.empty() ? "error desconocido de OpenSSL" : text;
}

// Copies the contents of the memory BIO and frees the BIO, so the caller's BIO is gone afterwards.
// An empty BIO gives an empty string.
std::string BioText(BIO *bio)
{
    char *data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::string s(data && len > 0 ? std::string(data, static_cast<size_t>(len)) : std::string());
    BIO_free(bio);
    return s;
}

// The certificate is freed with X509_free when its last holder lets go.
std::shared_ptr<X509> HoldX509(X509 *x)
{
    return std::shared_ptr<X509>(x, X509_free);
}

std::string NameText(const X509_NAME *name)
{
    BIO *b = BIO_new(BIO_s_mem());
    // As the certificate dialogs show it: "CN=..., O=..., C=ES", UTF-8 kept as it is.
    X509_NAME_print_ex(b, name, 0, (XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC);
    // The BIO is freed inside BioText.
    return BioText(b);
}

// Returns the first entry of the name with that NID, converted to UTF-8. The result is empty when
// there is no such entry or it cannot be converted.
std::string NameEntry(const X509_NAME *name, int nid)
{
    int pos = X509_NAME_get_index_by_NID(name, nid, -1);
    if (pos < 0)
        return {};
    ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, pos));
    unsigned char *utf8 = nullptr;
    int len = ASN1_STRING_to_UTF8(&utf8, data);
    if (len < 0)
        return {};
    std::string s(reinterpret_cast<char *>(utf8), static_cast<size_t>(len));
    OPENSSL_free(utf8);
    return s;
}

// Uses the subject's common name, or its organization when the certificate has no common name.
std::string SimpleName(X509 *cert)
{
    const X509_NAME *subject = X509_get_subject_name(cert);
    std::string s = NameEntry(subject, NID_commonName);
    if (s.empty())
        s = NameEntry(subject, NID_organizationName);
    return s;
}

// Writes the serial's content bytes as uppercase hex, two digits per byte and no separators. For
// example, bytes 0x01 0xAF give "01AF".
std::string SerialHex(X509 *cert)
{
    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
    if (!serial)
        return {};
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char *p = ASN1_STRING_get0_data(serial);
    std::string s;
    for (int i = 0; i < ASN1_STRING_length(serial); ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

// On an open failure, Error gets the errno text. Bytes is written only on success.
bool ReadWholeFile(const std::string &fileName, std::string &bytes, std::string &error)
{
    std::ifstream f(fileName, std::ios::binary);
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        error = "error de lectura";
        return false;
    }
    bytes = ss.str();
    return true;
}

// OpenSSL's password callback. It copies at most Size bytes of the std::string passed as user
// data, so a longer password is cut to Size. The read/write flag is ignored.
int PemPassword(char *buf, int size, int, void *user)
{
    const std::string *pw = static_cast<const std::string *>(user);
    if (!pw || pw->empty())
        return 0;  // no password: an encrypted key fails instead of prompting
    int n = std::min(size, static_cast<int>(pw->size()));
    std::memcpy(buf, pw->data(), static_cast<size_t>(n));
    return n;
}

std::string LowerExt(const std::string &name)
{
    // The extension runs from the last dot and is lowercased, e.g. "Firma.P12" gives ".p12". A
    // name with no dot gives an empty string.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string e = name.substr(dot);
    for (char &c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool IsStoreFile(const std::string &name)
{
    std::string e = LowerExt(name);
    return e == ".p12" || e == ".pfx" || e == ".pem";
}

// The certificate files of a folder, in store order.
std::vector<std::string> StoreFiles(const std::string &folder, DIR *dir)
{
    std::vector<std::string> names;
    // Only .p12, .pfx and .pem names are kept, whatever their case.
    while (dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && IsStoreFile(n))
            names.push_back(n);
    }
    // Store order is the byte-wise order of the file names.
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string &n : names) {
        std::string path = folder + "/" + n;
        struct stat st;
        // Stat follows symbolic links, so a link to a regular file is kept, while subfolders and
        // unreadable entries are skipped.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            paths.push_back(path);
    }
    return paths;
}

// True when the bytes are a protected certificate that Password does not open (and neither
// does no password, which a file without one takes whatever the options carry).
bool PasswordRefused(const std::string &bytes, const std::string &password)
{
    bool refused = false;
    // For PEM, only an "ENCRYPTED" marker makes the file count as protected. The check tries to
    // decrypt the first private key with Password.
    if (bytes.find("-----BEGIN") != std::string::npos) {
        if (bytes.find("ENCRYPTED") == std::string::npos)
            return false;
        std::string pw = password;
        BIO *b = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        EVP_PKEY *k = PEM_read_bio_PrivateKey(b, nullptr, PemPassword, &pw);
        BIO_free(b);
        refused = !k;
        EVP_PKEY_free(k);
    } else {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
        // Empty bytes and bytes that are not PKCS#12 are not reported as refused.
        PKCS12 *p12 = bytes.empty() ? nullptr : d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
        if (!p12)
            return false;
        // A PKCS#12 file with no MAC is never reported as refused.
        if (PKCS12_mac_present(p12)) {
            // The file opens when the MAC verifies with Password, or with either of the two forms
            // of an absent password that PKCS#12 files use.
            const bool opens = (!password.empty() && PKCS12_verify_mac(p12, password.c_str(), -1) == 1) ||
                               PKCS12_verify_mac(p12, nullptr, 0) == 1 || PKCS12_verify_mac(p12, "", 0) == 1;
            refused = !opens;
        }
        PKCS12_free(p12);
    }
    // Clears the errors left by failed attempts, so they do not show up in a later SslError.
    ERR_clear_error();
    return refused;
}

struct StoreScan {
    std::vector<TZvoCertContextPtr> certs;
    std::vector<std::string> unreadable;  // "file: reason"
};

// Every certificate of the store folder in store order. A file that cannot be read is
// skipped (and named in Unreadable), so that one damaged file does not hide the others.
StoreScan ScanStore(const std::string &routine, const std::string &storeName, const std::string &password)
{
    // A store name that maps to no folder is reported as ENOENT.
    std::string folder = CertStoreFolder(storeName);
    DIR *dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        throw EZvoError(routine + " - No se puede abrir el almacén de certificados " + storeName + " (" + folder +
                        "): " + std::strerror(folder.empty() ? ENOENT : errno));
    const std::vector<std::string> paths = StoreFiles(folder, dir);
    closedir(dir);
    StoreScan scan;
    // Errors from each file are traced and recorded. The folder error raised above is not caught
    // here.
    for (const std::string &path : paths) {
        try {
            scan.certs.push_back(GetCertificateFromFile(path, password));
        } catch (const std::exception &e) {
            Trace(tlWarning, routine + " - certificado no legible en el almacén " + storeName + ": " + e.what());
            scan.unreadable.push_back(e.what());
        }
    }
    return scan;
}

// Gives a readable type name for the EConvertError message, falling back to the raw name when
// demangling fails.
std::string Demangled(const std::type_info &ti)
{
    int status = 0;
    char *d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : ti.name();
    std::free(d);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TZvoCertContext

bool TZvoCertContext::Expired() const
{
    // A missing certificate counts as expired, and so does one whose validity has not yet begun.
    if (!Cert)
        return true;
    return X509_cmp_current_time(X509_get0_notAfter(Cert.get())) < 0 ||
           X509_cmp_current_time(X509_get0_notBefore(Cert.get())) > 0;
}

// Returns the certificate as PEM text, or an empty string without a certificate.
std::string TZvoCertContext::CertificatePem() const
{
    if (!Cert)
        return {};
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, Cert.get());
    return BioText(b);
}

std::string TZvoCertContext::PrivateKeyPem() const
{
    if (!Key)
        return {};
    BIO *b = BIO_new(BIO_s_mem());
    // No cipher is passed, so the key PEM is written without encryption.
    PEM_write_bio_PrivateKey(b, Key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return BioText(b);
}

// Writes the chain certificates in their stored order. With no chain the result is empty.
std::string TZvoCertContext::ChainPem() const
{
    BIO *b = BIO_new(BIO_s_mem());
    for (const auto &c : Chain)
        PEM_write_bio_X509(b, c.get());
    return BioText(b);
}

// ---------------------------------------------------------------------------------------------
// Store folder

std::string CertStoreFolder(const std::string &storeName)
{
    // A name holding a slash is used as the folder path as it is given. Of the other names only
    // "MY" maps to a folder; any other gives an empty string, which the callers treat as a store
    // they cannot open.
    if (storeName.find('/') != std::string::npos)
        return storeName;
    if (storeName != "MY")
        return {};
    {
        std::lock_guard<std::mutex> g(gFolderLock);
        // A folder set by SetCertStoreFolder replaces the default location.
        if (!gStoreFolder.empty())
            return gStoreFolder;
    }
    // Qt may have no writable application-data location; then there is no store.
    std::string base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    if (base.empty())
        return {};
    std::string folder = base + "/certs";
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        // Keys live here: the folder is the user's alone from the start.
        std::string partial;
        // Creates each parent in turn, and ignores failures such as "already exists". For base
        // "/a/b", the loop makes "/a" and then "/a/b", and ends when find returns npos.
        for (size_t pos = 1; pos != std::string::npos;) {
            pos = base.find('/', pos + 1);
            partial = base.substr(0, pos);
            mkdir(partial.c_str(), 0700);
        }
        // Chmod sets exactly 0700, which the umask could have cut down when mkdir created the
        // folder.
        if (mkdir(folder.c_str(), 0700) == 0)
            chmod(folder.c_str(), 0700);
    }
    // The path is returned even when creating it failed, and opendir reports that later. The
    // default is recomputed on each call, not cached.
    return folder;
}

// Removes trailing slashes but keeps a lone "/". An empty folder brings back the default location.
void SetCertStoreFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> g(gFolderLock);
    gStoreFolder = folder;
    while (gStoreFolder.size() > 1 && gStoreFolder.back() == '/')
        gStoreFolder.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Reading certificates

TZvoCertContextPtr GetCertificateFromBytes(const std::string &bytes, const std::string &password,
                                           const std::string &origin)
{
    // Every message names GetCertificateFromFile, even when the bytes did not come from a file.
    const std::string prefix = "GetCertificateFromFile - " + origin + ": ";
    // Clears stale errors, so SslError reports a failure of this call.
    ERR_clear_error();
    auto ctx = std::make_unique<TZvoCertContext>();
    if (bytes.find("-----BEGIN") != std::string::npos) {
        BIO *b = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        std::string pw = password;
        // The first PEM certificate becomes Cert and the rest form the chain in file order. The
        // loop stops at the first read that fails, whose error is cleared below.
        while (X509 *x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) {
            if (!ctx->Cert)
                ctx->Cert = HoldX509(x);
            else
                ctx->Chain.push_back(HoldX509(x));
        }
        BIO_free(b);
        ERR_clear_error();
        if (!ctx->Cert)
            throw EZvoError(prefix + "no contiene ningún certificado PEM legible.");
        // A key is read only when a "PRIVATE KEY-----" marker is present, which covers the plain,
        // RSA and encrypted forms. PEM data without a marker yields a context with no key.
        if (bytes.find("PRIVATE KEY-----") != std::string::npos) {
            b = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
            EVP_PKEY *k = PEM_read_bio_PrivateKey(b, nullptr, PemPassword, &pw);
            BIO_free(b);
            if (!k)
                throw EZvoError(prefix + "no se puede leer la clave privada (contraseña incorrecta o clave dañada): " +
                                SslError());
            ctx->Key.reset(k, EVP_PKEY_free);
            // The key must belong to the certificate, or the data is rejected.
            if (X509_check_private_key(ctx->Cert.get(), k) != 1) {
                ERR_clear_error();
                throw EZvoError(prefix + "la clave privada no corresponde al certificado.");
            }
        }
    } else {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
        // Empty bytes are not handed to the parser.
        PKCS12 *p12 = bytes.empty() ? nullptr : d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
        if (!p12)
            throw EZvoError(prefix + "no es un fichero PKCS#12 ni PEM válido: " + SslError());
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        STACK_OF(X509) *ca = nullptr;
        // An empty password is passed as null, which is how PKCS12_parse treats a file without a
        // password.
        int ok = PKCS12_parse(p12, password.empty() ? nullptr : password.c_str(), &key, &cert, &ca);
        if (ok != 1 && !password.empty()) {
            // The options may carry a password for a file that has none.
            ERR_clear_error();
            ok = PKCS12_parse(p12, nullptr, &key, &cert, &ca);
        }
        PKCS12_free(p12);
        // On failure, whatever PKCS12_parse may have returned is freed before raising.
        if (ok != 1 || !cert) {
            std::string why = SslError();
            EVP_PKEY_free(key);
            X509_free(cert);
            sk_X509_pop_free(ca, X509_free);
            throw EZvoError(prefix + "contraseña incorrecta o fichero PKCS#12 dañado: " + why);
        }
        ctx->Cert = HoldX509(cert);
        if (key)
            ctx->Key.reset(key, EVP_PKEY_free);
        int len = 0;
        // FriendlyName comes from the alias attribute stored with the certificate, when there is
        // one.
        if (unsigned char *alias = X509_alias_get0(cert, &len))
            ctx->FriendlyName.assign(reinterpret_cast<char *>(alias), static_cast<size_t>(len));
        for (int i = 0; ca && i < sk_X509_num(ca); ++i)
            ctx->Chain.push_back(HoldX509(sk_X509_value(ca, i)));
        sk_X509_free(ca);  // the certificates now belong to the chain
    }
    // Without an alias, FriendlyName falls back to SimpleName.
    ctx->SimpleName = SimpleName(ctx->Cert.get());
    if (ctx->FriendlyName.empty())
        ctx->FriendlyName = ctx->SimpleName;
    return ctx;
}

TZvoCertContextPtr GetCertificateFromFile(const std::string &fileName, const std::string &password)
{
    Trace(tlTrace, "GetCertificateFromFile(" + fileName + ")...");
    std::string bytes, error;
    if (!ReadWholeFile(fileName, bytes, error))
        throw EZvoError("GetCertificateFromFile - No se puede leer el fichero " + fileName + ": " + error);
    auto ctx = GetCertificateFromBytes(bytes, password, fileName);
    // FileName is set only after a successful parse.
    ctx->FileName = fileName;
    Trace(tlTrace, "...GetCertificateFromFile");
    return ctx;
}

// ---------------------------------------------------------------------------------------------
// Store routines

TZvoCertContextPtr GetCertificateByName(const std::string &alias, const std::string &storeName,
                                        const std::string &password)
{
    if (alias.empty())
        throw EZvoError("GetCertificateByName - No se ha pasado ningún nombre de certificado a buscar.");
    StoreScan scan = ScanStore("GetCertificateByName", storeName, password);
    TZvoCertContextPtr expired;
    for (auto &c : scan.certs) {
        Trace(tlTrace, "GetCertificateByName(FRIENDLY_NAME) - certificate in store " + storeName + ": " + c->FriendlyName);
        // Matching is a case-sensitive substring search, first in FriendlyName and then in
        // SimpleName. For example, alias "ACME" matches "ACME Sello".
        bool match = c->FriendlyName.find(alias) != std::string::npos;
        if (!match) {
            Trace(tlTrace, "GetCertificateByName(SIMPLE_NAME) - certificate in store " + storeName + ": " + c->SimpleName);
            match = c->SimpleName.find(alias) != std::string::npos;
        }
        if (!match)
            continue;
        // Returns the first valid match in store order. The first expired match is kept only as a
        // fallback.
        if (!c->Expired())
            return std::move(c);
        if (!expired)
            expired = std::move(c);
    }
    if (expired)
        Trace(tlWarning, "GetCertificateByName - el certificado " + alias + " de " + expired->FileName + " ha caducado.");
    // Returns the expired fallback with a warning, or null when nothing matched.
    return expired;
}

void GetCertificateNames(TStringList *list, const std::string &storeName, bool withDetails, const std::string &password)
{
    if (!list)
        return;
    StoreScan scan = ScanStore("GetCertificateNames", storeName, password);
    for (auto &c : scan.certs) {
        // Without details, only friendly names are added. With details, each entry gets a new
        // TZvoCert whose Params hold NAME=value lines.
        if (!withDetails) {
            list->Add(c->FriendlyName);
            continue;
        }
        auto *cert = new TZvoCert();
        cert->Params().Add("DESCRIPTIVE_NAME=" + c->FriendlyName);
        cert->Params().Add("SUBJECT_NAME=" + NameText(X509_get_subject_name(c->Cert.get())));
        cert->Params().Add("ISSUER_SUBJECT_NAME=" + NameText(X509_get_issuer_name(c->Cert.get())));
        cert->Params().Add("SERIAL_NUMBER=" + SerialHex(c->Cert.get()));
        list->AddObject(c->FriendlyName, cert);
    }
}

// Unlike ScanStore, a folder that cannot be opened gives an empty list instead of raising, and
// unreadable files are skipped.
std::vector<std::string> GetCertificateFilesRefusingPassword(const std::string &storeName, const std::string &password)
{
    std::vector<std::string> refused;
    std::string folder = CertStoreFolder(storeName);
    DIR *dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return refused;
    const std::vector<std::string> paths = StoreFiles(folder, dir);
    closedir(dir);
    for (const std::string &path : paths) {
        std::string bytes, error;
        if (ReadWholeFile(path, bytes, error) && PasswordRefused(bytes, password))
            refused.push_back(path);
    }
    return refused;
}

bool GetCertificatePFX(TZvoCertData &data, const std::string &alias, const std::string &storeName,
                       const std::string &password)
{
    TZvoCertContextPtr c = GetCertificateByName(alias, storeName, password);
    if (!c)
        throw EZvoError("GetCertificatePFX - No se ha encontrado el certificado " + alias);
    if (!c->Key)
        throw EZvoError("GetCertificatePFX - El certificado " + alias + " de " + c->FileName +
                        " no tiene clave privada");
    // The stack only borrows the chain certificates, so sk_X509_free below frees the stack and
    // leaves the certificates to the context.
    STACK_OF(X509) *chain = sk_X509_new_null();
    for (const auto &x : c->Chain)
        sk_X509_push(chain, x.get());
    // Held in memory only, so no password: the TLS layer reads it back as it is.
    PKCS12 *p12 = PKCS12_create(nullptr, c->FriendlyName.c_str(), c->Key.get(), c->Cert.get(), chain, -1, -1, 0, -1, 0);
    sk_X509_free(chain);
    if (!p12)
        throw EZvoError("GetCertificatePFX - No se puede exportar el certificado " + alias + ": " + SslError());
    unsigned char *der = nullptr;
    // The DER buffer is allocated by i2d_PKCS12 and freed after it has been copied into Data.
    int len = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (len <= 0)
        throw EZvoError("GetCertificatePFX - error interno, tamaño del pfx erróneo (" + std::to_string(len) + ")");
    data.Value.assign(reinterpret_cast<char *>(der), static_cast<size_t>(len));
    OPENSSL_free(der);
    // The function either returns true or raises, never false.
    return true;
}

// ---------------------------------------------------------------------------------------------
// TZvoCert

TZvoCert::TZvoCert() : params_(std::make_unique<TStringList>())
{
    // The callback is cleared in the destructor, so changes to params_ made while it is destroyed
    // do not call back into this object.
    params_->OnChange = [this] { ParamsChanged(); };
    Clear();
}

TZvoCert::TZvoCert(const std::string &codigo, const std::string &nombre, const std::string &descripcion,
                   const std::string &cert, bool sealed, const std::string &fileName, const std::string &password,
                   TZvoCertStore store, const std::string &aliasName, const std::string &params)
    : TZvoCert()
{
    codigo_ = codigo;
    nombre_ = nombre;
    descripcion_ = descripcion;
    cert_ = cert;
    sealed_ = sealed;
    fileName_ = fileName;
    password_ = password;
    store_ = store;
    aliasName_ = aliasName;
    // Params are parsed last, through the same path SetParamsText uses.
    SetParamsText(params);
}

TZvoCert::~TZvoCert()
{
    params_->OnChange = nullptr;
}

// Also drops the loaded data and marks the certificate unloaded, so the next use loads it afresh.
void TZvoCert::Clear()
{
    codigo_.clear();
    nombre_.clear();
    descripcion_.clear();
    cert_.clear();
    fileName_.clear();
    password_.clear();
    aliasName_.clear();
    sealed_ = false;
    store_ = csAuto;
    params_->Clear();
    certBytes_.clear();
    loadedData_.Clear();
    context_.reset();
    certLoaded_ = false;
}

void TZvoCert::UnloadCert()
{
    // Only the flag is reset. The old context stays until the next use reloads it.
    certLoaded_ = false;
}

bool TZvoCert::IsEmpty() const
{
    // Codigo, nombre, descripción and password do not count. A certificate source or params that
    // are not blank make it non-empty.
    if (!cert_.empty() || !fileName_.empty() || !aliasName_.empty())
        return false;
    std::string t = params_->Text();
    // Params count as blank when every byte is a space or a control character (32 or below).
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

void TZvoCert::Assign(const TObject *source)
{
    // Clear runs before the type check, so a failed assignment leaves this object cleared.
    Clear();
    const auto *src = dynamic_cast<const TZvoCert *>(source);
    if (!src) {
        std::string name = source ? Demangled(typeid(*source)) : "nil";
        throw EConvertError("Cannot assign a " + name + " to a TZvoCert");
    }
    codigo_ = src->codigo_;
    nombre_ = src->nombre_;
    descripcion_ = src->descripcion_;
    cert_ = src->cert_;
    sealed_ = src->sealed_;
    fileName_ = src->fileName_;
    password_ = src->password_;
    store_ = src->store_;
    aliasName_ = src->aliasName_;
    params_->Clear();
    // Params are copied with their objects, so both lists hold the same object pointers. The
    // loaded state is not copied and is loaded again on first use.
    for (int i = 0; i < src->params_->Count(); ++i)
        params_->AddObject(src->params_->Strings(i), src->params_->Objects(i));
}

void TZvoCert::AssignNotEmpty(const TZvoCert *source)
{
    if (source && !source->IsEmpty())
        Assign(source);
}

void TZvoCert::SetAliasName(const std::string &value)
{
    std::string head = value.substr(0, 7);
    for (char &c : head)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The "FILTRO=" prefix is matched in ASCII without regard to case. For example,
    // "filtro=CN=Ana" clears the alias and makes the params "FILTER=CN=Ana".
    if (head == "FILTRO=") {
        aliasName_.clear();
        SetParamsText("FILTER=" + value.substr(7));
    } else if (value != aliasName_) {
        aliasName_ = value;
    }
}

void TZvoCert::SetFileName(const std::string &value)
{
    if (value == fileName_)
        return;
    if (value.empty()) {
        store_ = csAuto;
    } else {
        // The extension counts only after the last slash or backslash, so "dir.v2/cert" has none.
        size_t slash = value.find_last_of("/\\");
        size_t dot = value.rfind('.');
        std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? value.substr(dot) : "";
        // Only an exact lowercase ".p12" or ".pfx" gives csFileP12; any other name, "a.PFX"
        // included, gives csFileP11.
        store_ = ext == ".p12" || ext == ".pfx" ? csFileP12 : csFileP11;
    }
    fileName_ = value;
}

void TZvoCert::SetParamsText(const std::string &text)
{
    StringToList(text, params_.get(), false, false, TZvoCharSet{'\n', ',', ';'}, TZvoCharSet{'"', '\''}, '=', false);
}

void TZvoCert::LoadCert()
{
    Trace(tlTrace, "TZvoCert.LoadCert(" + aliasName_ + ", " + fileName_ + ")...");
    // Marked loaded only once the data is in: a failed load is tried again on the next use.
    certLoaded_ = false;
    loadedData_.Clear();
    certBytes_.clear();
    context_.reset();
    try {
        // The sources are tried in order: alias, then file, then inline bytes. With none set, the
        // certificate is marked loaded with no context.
        if (!aliasName_.empty()) {
            GetCertificatePFX(loadedData_, aliasName_, "MY", password_);
            // The alias is exported from store "MY" as PKCS#12 with no password and read back, so
            // the context has no password of its own.
            context_ = GetCertificateFromBytes(loadedData_.Value, {}, aliasName_);
        } else if (!fileName_.empty()) {
            loadedData_.FileName = fileName_;
            context_ = GetCertificateFromFile(fileName_, password_);
        } else if (!cert_.empty()) {
            certBytes_ = cert_;
            loadedData_.Value = certBytes_;
            context_ = GetCertificateFromBytes(certBytes_, password_, "Cert");
        }
    } catch (...) {
        loadedData_.Clear();
        certBytes_.clear();
        context_.reset();
        throw;
    }
    certLoaded_ = true;
    Trace(tlTrace, "...TZvoCert.LoadCert");
}

void TZvoCert::EnsureLoaded()
{
    if (!certLoaded_)
        LoadCert();
}

const TZvoCertContext *TZvoCert::Context()
{
    // May raise whatever LoadCert raises. The result is null when no source is configured.
    EnsureLoaded();
    return context_.get();
}

std::string TZvoCert::CertificatePem()
{
    const TZvoCertContext *c = Context();
    return c ? c->CertificatePem() : std::string();
}

std::string TZvoCert::PrivateKeyPem()
{
    const TZvoCertContext *c = Context();
    return c ? c->PrivateKeyPem() : std::string();
}

X509 *TZvoCert::X509Cert()
{
    const TZvoCertContext *c = Context();
    return c ? c->Cert.get() : nullptr;
}

EVP_PKEY *TZvoCert::PrivateKey()
{
    const TZvoCertContext *c = Context();
    return c ? c->Key.get() : nullptr;
}
