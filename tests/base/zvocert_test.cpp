#include "base/security/zvocert.h"

#include "base/core/zvoexception.h"
#include "support/testcerts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace testcerts;

namespace {

std::string Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<no exception>";
}

bool Contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

// A store folder with certificates in a known order:
//   00_caducado.p12  friendly "Certificado Caducado", expired
//   01_acme.p12      friendly "Certificado ACME SA", CN "ACME SA"
//   02_acme.pfx      friendly "Certificado ACME SA (segundo)", password "secreto"
//   03_simple.p12    friendly "Empresa Uno", CN "Simple Match"
//   04_pem.pem       certificate and key, CN "Pem Client"
//   05_vigente.p12   friendly "Certificado Caducado", valid, serial 0xAB01
class CertStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ca_ = new TestCA(); }
    static void TearDownTestSuite()
    {
        delete ca_;
        ca_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path().toStdString();
        CertOptions expired;
        expired.validity = Validity::Expired;
        ca_->IssueClient("Caducado", expired).WritePkcs12(Path("00_caducado.p12"), "Certificado Caducado");
        acme_ = ca_->IssueClient("ACME SA");
        acme_.WritePkcs12(Path("01_acme.p12"), "Certificado ACME SA");
        ca_->IssueClient("ACME Dos").WritePkcs12(Path("02_acme.pfx"), "Certificado ACME SA (segundo)", "secreto");
        ca_->IssueClient("Simple Match").WritePkcs12(Path("03_simple.p12"), "Empresa Uno");
        ca_->IssueClient("Pem Client").WriteCertAndKeyPem(Path("04_pem.pem"));
        CertOptions serial;
        serial.serial = 0xAB01;
        ca_->IssueClient("Vigente", serial).WritePkcs12(Path("05_vigente.p12"), "Certificado Caducado");
        std::ofstream(Path("readme.txt")) << "not a certificate";
        SetCertStoreFolder(folder_);
    }
    void TearDown() override { SetCertStoreFolder({}); }

    std::string Path(const std::string &name) const { return folder_ + "/" + name; }

    static TestCA *ca_;
    QTemporaryDir dir_;
    std::string folder_;
    TestCert acme_;
};

TestCA *CertStoreTest::ca_ = nullptr;

TEST_F(CertStoreTest, FindsByFriendlyOrSimpleNameCaseSensitivelyInStoreOrder)
{
    struct Case {
        const char *alias;
        const char *file;  // empty: not found
    };
    const Case cases[] = {
        {"ACME", "01_acme.p12"},          // first of several matches in store order
        {"(segundo)", ""},                // only in an encrypted file, and no password given
        {"acme", ""},                     // case-sensitive
        {"Simple Match", "03_simple.p12"},  // the subject's CN when the friendly name does not match
        {"Pem Client", "04_pem.pem"},
        {"Caducado", "05_vigente.p12"},   // the valid one wins over the expired one before it
        {"Nadie", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alias);
        TZvoCertContextPtr found = GetCertificateByName(c.alias, "MY");
        if (!*c.file) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(Path(c.file), found->FileName);
        EXPECT_TRUE(found->Key);
    }
    TZvoCertContextPtr locked = GetCertificateByName("(segundo)", "MY", "secreto");
    ASSERT_TRUE(locked);
    EXPECT_EQ(Path("02_acme.pfx"), locked->FileName);
}

TEST_F(CertStoreTest, OnlyExpiredMatchIsStillFound)
{
    std::remove(Path("05_vigente.p12").c_str());
    TZvoCertContextPtr found = GetCertificateByName("Caducado", "MY");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->Expired());
}

TEST_F(CertStoreTest, ErrorsAreClear)
{
    EXPECT_EQ("GetCertificateByName - No se ha pasado ningún nombre de certificado a buscar.",
              Message([] { GetCertificateByName("", "MY"); }));
    std::string missing = folder_ + "/no/such";
    EXPECT_TRUE(Contains(Message([&] { GetCertificateByName("ACME", missing); }),
                         "GetCertificateByName - No se puede abrir el almacén de certificados " + missing));
    EXPECT_TRUE(Contains(Message([&] { TStringList l(true); GetCertificateNames(&l, missing, false); }),
                         "GetCertificateNames - No se puede abrir el almacén de certificados"));
    TZvoCertData data;
    EXPECT_EQ("GetCertificatePFX - No se ha encontrado el certificado Nadie",
              Message([&] { GetCertificatePFX(data, "Nadie", "MY"); }));
    EXPECT_TRUE(data.Value.empty());
}

TEST_F(CertStoreTest, NamesWithAndWithoutDetails)
{
    TStringList plain(true);
    GetCertificateNames(&plain, "MY", false);
    // The encrypted file cannot be read without its password; the text file is no certificate.
    EXPECT_EQ((std::vector<std::string>{"Certificado Caducado", "Certificado ACME SA", "Empresa Uno", "Pem Client",
                                        "Certificado Caducado"}),
              plain.ToVector());
    for (int i = 0; i < plain.Count(); ++i)
        EXPECT_EQ(nullptr, plain.Objects(i));

    TStringList detailed(true);
    GetCertificateNames(&detailed, "MY", true, "secreto");
    ASSERT_EQ(6, detailed.Count());
    auto *vigente = dynamic_cast<TZvoCert *>(detailed.Objects(5));
    ASSERT_NE(nullptr, vigente);
    EXPECT_EQ("Certificado Caducado", vigente->Params().Values("DESCRIPTIVE_NAME"));
    EXPECT_EQ("CN=Vigente, O=ZovraSii Tests, C=ES", vigente->Params().Values("SUBJECT_NAME"));
    EXPECT_EQ("CN=ZovraSii Test CA, O=ZovraSii Tests, C=ES", vigente->Params().Values("ISSUER_SUBJECT_NAME"));
    EXPECT_EQ("AB01", vigente->Params().Values("SERIAL_NUMBER"));

    GetCertificateNames(nullptr, folder_ + "/no/such", true);  // no list: the store is not even opened
}

TEST_F(CertStoreTest, PfxExportHoldsCertificateKeyAndChain)
{
    TZvoCertData data;
    data.FileName = "kept";
    ASSERT_TRUE(GetCertificatePFX(data, "ACME", "MY"));
    EXPECT_EQ("kept", data.FileName);
    TZvoCertContextPtr back = GetCertificateFromBytes(data.Value, {}, "export");
    EXPECT_EQ(acme_.CertPem(), back->CertificatePem());
    EXPECT_EQ(acme_.KeyPem(), back->PrivateKeyPem());
    EXPECT_EQ("Certificado ACME SA", back->FriendlyName);
    EXPECT_EQ(ca_->CertPem(), back->ChainPem());
}

TEST_F(CertStoreTest, BadFilesNameTheFile)
{
    std::ofstream(Path("corrupt.p12"), std::ios::binary) << std::string("\x30\x82\x01\x00garbage", 12);
    std::ofstream(Path("truncated.p12"), std::ios::binary) << acme_.Pkcs12("x", "pw").substr(0, 200);
    std::ofstream(Path("nokey.pem")) << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    struct Case {
        std::string file, password, expected;
    };
    const Case cases[] = {
        {Path("corrupt.p12"), "", "no es un fichero PKCS#12 ni PEM válido"},
        {Path("truncated.p12"), "pw", "no es un fichero PKCS#12 ni PEM válido"},
        {Path("02_acme.pfx"), "otra", "contraseña incorrecta o fichero PKCS#12 dañado"},
        {Path("02_acme.pfx"), "", "contraseña incorrecta o fichero PKCS#12 dañado"},
        {Path("nokey.pem"), "", "no contiene ningún certificado PEM legible"},
        {Path("missing.p12"), "", "No se puede leer el fichero"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + "/" + c.password);
        std::string msg = Message([&] { GetCertificateFromFile(c.file, c.password); });
        EXPECT_TRUE(Contains(msg, c.file)) << msg;
        EXPECT_TRUE(Contains(msg, c.expected)) << msg;
    }
    // A damaged file in the store does not hide the good ones.
    EXPECT_TRUE(GetCertificateByName("ACME", "MY"));
}

TEST_F(CertStoreTest, FilesThePasswordDoesNotOpenAreNamed)
{
    ca_->IssueClient("Pem Cifrado").WriteCertAndKeyPem(Path("06_cifrado.pem"), "clave");
    using V = std::vector<std::string>;
    EXPECT_EQ(GetCertificateFilesRefusingPassword("MY"), (V{Path("02_acme.pfx"), Path("06_cifrado.pem")}));
    EXPECT_EQ(GetCertificateFilesRefusingPassword("MY", "otra"), (V{Path("02_acme.pfx"), Path("06_cifrado.pem")}));
    EXPECT_EQ(GetCertificateFilesRefusingPassword("MY", "secreto"), V{Path("06_cifrado.pem")});
    EXPECT_EQ(GetCertificateFilesRefusingPassword("MY", "clave"), V{Path("02_acme.pfx")});
}

TEST_F(CertStoreTest, CertificateWithoutKeyIsListedButNotExported)
{
    ca_->IssueClient("Solo Certificado").WriteCertPem(Path("07_solo.pem"));
    TZvoCertContextPtr c = GetCertificateByName("Solo Certificado", "MY");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->Key);
    TZvoCertData data;
    EXPECT_EQ("GetCertificatePFX - El certificado Solo Certificado de " + Path("07_solo.pem") +
                  " no tiene clave privada",
              Message([&] { GetCertificatePFX(data, "Solo Certificado", "MY"); }));
}

TEST_F(CertStoreTest, EncryptedPemKeyNeedsItsPassword)
{
    TestCert c = ca_->IssueClient("Pem Cifrado");
    c.WriteCertAndKeyPem(Path("cifrado.pem"), "clave");
    EXPECT_TRUE(Contains(Message([&] { GetCertificateFromFile(Path("cifrado.pem"), ""); }), "clave privada"));
    EXPECT_EQ(c.KeyPem(), GetCertificateFromFile(Path("cifrado.pem"), "clave")->PrivateKeyPem());
}

TEST_F(CertStoreTest, LoadCertFromEachSource)
{
    TZvoCert byAlias;
    byAlias.SetAliasName("ACME");
    byAlias.SetFileName(Path("missing.p12"));  // the alias wins; the file is not looked at
    EXPECT_EQ(acme_.CertPem(), byAlias.CertificatePem());
    EXPECT_EQ(acme_.KeyPem(), byAlias.PrivateKeyPem());
    EXPECT_TRUE(byAlias.CertLoaded());
    EXPECT_FALSE(byAlias.LoadedData().Value.empty());

    TZvoCert byFile;
    byFile.SetFileName(Path("02_acme.pfx"));
    byFile.SetPassword("secreto");
    EXPECT_EQ("ACME Dos", byFile.Context()->SimpleName);
    EXPECT_EQ(Path("02_acme.pfx"), byFile.LoadedData().FileName);

    TZvoCert byBytes;
    byBytes.SetCert(acme_.Pkcs12("bytes"));
    byBytes.LoadCert();
    EXPECT_EQ(byBytes.Cert(), byBytes.LoadedData().Value);
    EXPECT_NE(nullptr, byBytes.PrivateKey());
    EXPECT_NE(nullptr, byBytes.X509Cert());

    TZvoCert nothing;
    EXPECT_EQ(nullptr, nothing.Context());
    EXPECT_TRUE(nothing.CertLoaded());
}

// A load that fails leaves the certificate unloaded, so the next use tries again once the
// cause is gone, instead of carrying on with empty data.
TEST_F(CertStoreTest, FailedLoadIsNotMarkedLoaded)
{
    TZvoCert c;
    c.SetAliasName("Nuevo");
    EXPECT_THROW(c.EnsureLoaded(), EZvoError);
    EXPECT_FALSE(c.CertLoaded());
    EXPECT_TRUE(c.LoadedData().Value.empty());
    ca_->IssueClient("Nuevo").WritePkcs12(Path("06_nuevo.p12"), "");
    c.EnsureLoaded();
    EXPECT_TRUE(c.CertLoaded());
    EXPECT_EQ("Nuevo", c.Context()->SimpleName);
}

TEST_F(CertStoreTest, ParamsChangeUnloads)
{
    TZvoCert c;
    c.SetAliasName("ACME");
    c.EnsureLoaded();
    ASSERT_TRUE(c.CertLoaded());
    c.SetAliasName("Pem Client");  // the alias setter alone does not unload
    EXPECT_TRUE(c.CertLoaded());
    c.Params().SetValues("X", "1");
    EXPECT_FALSE(c.CertLoaded());
    EXPECT_EQ("Pem Client", c.Context()->SimpleName);
}

TEST(CertStoreFolder, DefaultIsPrivateFolderUnderApplicationData)
{
    QTemporaryDir home;
    QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    SetCertStoreFolder({});
    std::string folder = CertStoreFolder("MY");
    std::string expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/certs";
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(0u, folder.rfind(home.path().toStdString(), 0)) << folder;
    EXPECT_EQ(expected, folder);
    struct stat st;
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    SetCertStoreFolder("/elsewhere/");
    EXPECT_EQ("/elsewhere", CertStoreFolder("MY"));
    EXPECT_EQ("/a/folder", CertStoreFolder("/a/folder"));
    EXPECT_EQ("", CertStoreFolder("ROOT"));
    SetCertStoreFolder({});
}

// ---------------------------------------------------------------------------------------------
// The certificate description itself

TEST(ZvoCert, AliasFilterAndFileNameStore)
{
    TZvoCert c;
    c.SetAliasName("filtro=EMPRESA");
    EXPECT_EQ("", c.AliasName());
    EXPECT_EQ("EMPRESA", c.Params().Values("FILTER"));
    TZvoCert full("C", "N", "D", "", false, "", "", csWindows, "filtro=EMPRESA", "A=1;B=2");
    EXPECT_EQ("filtro=EMPRESA", full.AliasName());
    EXPECT_EQ(csWindows, full.Store());
    EXPECT_EQ("2", full.Params().Values("B"));

    struct Case {
        const char *file;
        TZvoCertStore store;
    };
    const Case cases[] = {{"C:\\certs\\firma.pfx", csFileP12}, {"/certs/firma.p12", csFileP12},
                          {"C:\\certs\\firma.PFX", csFileP11}, {"C:\\certs\\firma", csFileP11},
                          {"/a.b/firma", csFileP11},         {"", csAuto}};
    for (const Case &k : cases) {
        TZvoCert f;
        f.SetFileName("x.pem");
        f.SetFileName(k.file);
        EXPECT_EQ(k.store, f.Store()) << k.file;
    }
    TZvoCert same;
    same.SetFileName("a.pfx");
    same.SetStore(csDni);
    same.SetFileName("a.pfx");
    EXPECT_EQ(csDni, same.Store());
}

TEST(ZvoCert, EmptinessAndCopies)
{
    TZvoCert blank;
    blank.Params().Add("  ");
    blank.Params().Add("");
    EXPECT_TRUE(blank.IsEmpty());

    TZvoCert target("T", "", "", "", false, "", "", csAuto, "Otro", "");
    target.AssignNotEmpty(&blank);
    target.AssignNotEmpty(nullptr);
    EXPECT_EQ("Otro", target.AliasName());

    TZvoCert source("C", "N", "D", "", true, "f.p12", "pw", csFileP12, "ACME", "K=V");
    target.AssignNotEmpty(&source);
    EXPECT_EQ("C", target.Codigo());
    EXPECT_EQ("N", target.Nombre());
    EXPECT_EQ("D", target.Descripcion());
    EXPECT_TRUE(target.Sealed());
    EXPECT_EQ("f.p12", target.FileName());
    EXPECT_EQ("pw", target.Password());
    EXPECT_EQ(csFileP12, target.Store());
    EXPECT_EQ("ACME", target.AliasName());
    EXPECT_EQ("V", target.Params().Values("K"));

    struct Other : TObject {};
    Other other;
    EXPECT_THROW(target.Assign(&other), EConvertError);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ("", target.Codigo());
}

}  // namespace
