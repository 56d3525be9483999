/*
 * Tests TZvoAppOpt, the CONFIG option tree of nine groups: its defaults, byte-stable XML saving
 * and loading, clamping of values, migration of an older certificate layout, the installation-list
 * text format, template files, roots that save themselves when destroyed, and password masking and
 * file modes. Loaded parses XML from memory and then calls MigrateCertificates explicitly. A file
 * load runs that migration itself, as the migration test shows. TAppOptWatchingSave overrides
 * CreateInstance, which runs while a save is in progress, to record the backup files beside the
 * saved file and their permissions.
 */
#include "base/options/zvoappopt.h"

#include "base/text/variables.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

// An application's own root class, which adds nothing, as the program derives one.
class TAppOptDerived : public TZvoAppOpt {
    Q_OBJECT
public:
    // The constructor is Q_INVOKABLE so that CreateRoot can build the class through its
    // meta-object.
    Q_INVOKABLE TAppOptDerived() = default;
};

// Sees, while a save runs, the backup copies beside the file being saved.
class TAppOptWatchingSave : public TZvoAppOpt {
    Q_OBJECT
public:
    Q_INVOKABLE TAppOptWatchingSave() = default;
    // Lists the TMP*.tmp files in folder with their read and write bits only, then builds the
    // instance as the base class would.
    QObject *CreateInstance(const QMetaObject *cls) override
    {
        if (!folder.isEmpty())
            for (const QFileInfo &fi : QDir(folder).entryInfoList({"TMP*.tmp"}, QDir::Files))
                backups.push_back(fi.fileName().toStdString() + " " +
                                  std::to_string(fi.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                                     QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        return TZvoAppOpt::CreateInstance(cls);
    }
    QString folder;
    std::vector<std::string> backups;
};

namespace {

std::string ReadFile(const std::string &name)
{
    // The file is read in binary mode, so line ends and encoding are compared byte for byte.
    std::ifstream f(name, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string &name, const std::string &text)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

bool Contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

std::unique_ptr<TZvoAppOpt> NewOptions()
{
    // Every test uses the same root tag, base name, meta-object and ".vqz" extension, as the
    // derived roots do as well.
    return TZvoOption::CreateRoot<TZvoAppOpt>("CONFIG", "ZovraSii", &TZvoAppOpt::staticMetaObject, ".vqz");
}

// Options read from an in-memory CONFIG document.
std::unique_ptr<TZvoAppOpt> Loaded(const std::string &xml)
{
    auto o = NewOptions();
    o->LoadXMLFromBytes(QByteArray::fromStdString(xml), "mem.xml");
    o->MigrateCertificates();
    return o;
}

class AppOptFileTest : public ::testing::Test {
protected:
    // The temporary directory and its files are removed when the fixture is destroyed.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const std::string &name) const { return dir_.path().toStdString() + "/" + name; }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(AppOptFileTest, FreshTreeIsNineEmptyGroups)
{
    auto o = NewOptions();
    EXPECT_TRUE(o->IsEmpty());
    o->SaveToFile(Path("ZovraSii.xml"));
    // Saving an empty tree writes the nine groups as empty elements, in a fixed order.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <INSTALACION/>\n  <BASE_DE_DATOS/>\n  <CERT/>\n"
              "  <AUTOSTART/>\n  <DEBUG/>\n  <INTERFAZ/>\n  <EMAIL/>\n  <CARPETA/>\n  <SERVICIO/>\n</CONFIG>\n",
              ReadFile(Path("ZovraSii.xml")));
    // An empty tree still has usable defaults: the export folder is the home folder with '/', 1000
    // records, and an ignored trace level.
    EXPECT_EQ(QDir::homePath().toStdString() + "/", o->CARPETA()->Export());
    EXPECT_EQ(1000, o->BASE_DE_DATOS()->MaxRegistros());
    EXPECT_EQ(tlIgnore, o->DEBUG()->NivelDebug());
}

TEST_F(AppOptFileTest, EveryGroupRoundTripsByteStable)
{
    auto o = NewOptions();
    o->INSTALACION()->SetFechaInstalacion("2024-01-31");
    o->INSTALACION()->SetCarpetaFicheros("/opt/zovrasii");
    o->INSTALACION()->SetFicherosCopiar("a.dll;b.dll");
    o->INSTALACION()->SetInstalaciones("INS|srv:/db/kqvins.fdb|Empresa;DOS|srv:/db/dos.fdb|Otra \"SA\"");
    o->BASE_DE_DATOS()->SetClaveInstalacion("INS");
    o->BASE_DE_DATOS()->SetConexion("srv:/db/kqvins.fdb");
    o->BASE_DE_DATOS()->SetUsuario("SYSDBA");
    o->BASE_DE_DATOS()->SetContrasena("clave");
    o->BASE_DE_DATOS()->SetMostrarLogin(true);
    o->BASE_DE_DATOS()->SetMaxRegistros(500);
    o->CERT()->SetAutCertAlias("ACME");
    o->CERT()->SetAutCertParams("A=1\r\nB=2");
    o->CERT()->SetFirmaCertConSello(true);
    o->AUTOSTART()->SetFormulario("FormSii");
    o->DEBUG()->SetNivelDebug(tlWarning);
    o->DEBUG()->SetImprimirEnPantalla(true);
    o->INTERFAZ()->SetEulaAceptada(true);
    o->INTERFAZ()->SetEntorno("PRUEBAS");
    o->EMAIL()->SetFrom("yo@example.com");
    o->CARPETA()->SetExport("/tmp/export/");
    o->CARPETA()->SetAutoFirmaParams("-store pkcs12");
    o->SERVICIO()->SetPuerto(-2);
    o->SERVICIO()->SetDelaySecs(30);
    const std::string f = Path("full.xml");
    o->SaveToFile(f);
    const std::string first = ReadFile(f);
    // Booleans are written as "Si" and the trace level by its name.
    EXPECT_TRUE(Contains(first, "<DEBUG NivelDebug=\"warning\" ImprimirEnPantalla=\"Si\"/>")) << first;
    // A CR LF pair inside a value is written as the two characters backslash and 'n', and read
    // back as CR LF.
    EXPECT_TRUE(Contains(first, "AutCertParams=\"A=1\\nB=2\"")) << first;
    EXPECT_TRUE(Contains(first, "MaxRegistros=\"500\"")) << first;
    // Each level of quoting doubles the quotes inside it, and the XML writer then turns every
    // quote into &quot;, which is why the count grows so fast.
    EXPECT_TRUE(Contains(first, "Instalaciones=\"INS|srv:/db/kqvins.fdb|Empresa;&quot;DOS|srv:/db/dos.fdb|&quot;&quot;Otra "
                                "&quot;&quot;&quot;&quot;SA&quot;&quot;&quot;&quot;&quot;&quot;&quot;\""))
        << first;

    auto back = NewOptions();
    back->LoadFromFile(f);
    EXPECT_EQ(tlWarning, back->DEBUG()->NivelDebug());
    EXPECT_EQ("A=1\r\nB=2", back->CERT()->AutCertParams());
    EXPECT_EQ(500, back->BASE_DE_DATOS()->MaxRegistros());
    EXPECT_EQ(-2, back->SERVICIO()->Puerto());
    EXPECT_TRUE(back->INTERFAZ()->EulaAceptada());
    ASSERT_EQ(2, back->INSTALACION()->ListaInstalaciones().Count());
    EXPECT_EQ("Otra \"SA\"", back->INSTALACION()->ListaInstalaciones().GetItem(1)->Nombre());
    back->SaveToFile(f);
    // Loading and saving again must give the same bytes, both times.
    EXPECT_EQ(first, ReadFile(f));
    back->SaveToFile(f);
    EXPECT_EQ(first, ReadFile(f));
}

TEST(AppOpt, TraceLevelByName)
{
    struct Case {
        const char *text;
        TTraceLevel level;
    };
    // Names match whatever their case, and a Spanish alias is accepted. A leading space, the
    // enum's identifier, an unknown word or an empty value all give tlNone.
    const Case cases[] = {{"warning", tlWarning}, {"WARNING", tlWarning}, {"aviso", tlWarning},
                          {" trace", tlNone},   {"todos", tlAll},       {"tlWarning", tlNone},
                          {"cualquiera", tlNone}, {"", tlNone}};
    for (const Case &c : cases)
        EXPECT_EQ(c.level, Loaded(std::string("<CONFIG><DEBUG NivelDebug='") + c.text + "'/></CONFIG>")
                               ->DEBUG()
                               ->NivelDebug())
            << c.text;
}

TEST(AppOpt, MaxRegistrosStaysWithinOneToTenThousand)
{
    struct Case {
        const char *text;
        int value;
    };
    // Values outside 1..10000 fall back to 1000, and both ends of the range are kept.
    const Case cases[] = {{"0", 1000}, {"10001", 1000}, {"10000", 10000}, {"-5", 1000},
                          {"1", 1}, {"20000", 1000}, {"250", 250}};
    for (const Case &c : cases)
        EXPECT_EQ(c.value, Loaded(std::string("<CONFIG><BASE_DE_DATOS MaxRegistros='") + c.text + "'/></CONFIG>")
                               ->BASE_DE_DATOS()
                               ->MaxRegistros())
            << c.text;
    // A fresh tree already holds a usable value: the database is never asked for 0 records per request.
    TZvoAppOptBaseDeDatos fresh;
    EXPECT_EQ(1000, fresh.MaxRegistros());
}

TEST(AppOpt, OlderCertificateLayoutMigrates)
{
    // The old layout kept the certificate in BASE_DE_DATOS. A "filtro=" name turns into a FILTER=
    // parameter for both certificates, the aliases stay empty, and the old attribute stays where
    // it was.
    auto filter = Loaded("<CONFIG><BASE_DE_DATOS CertNombre='filtro=CN=ACME' CertConSello='Si' "
                         "CertContrasena='pw'/><CERT/></CONFIG>");
    EXPECT_EQ("", filter->CERT()->AutCertAlias());
    EXPECT_EQ("", filter->CERT()->FirmaCertAlias());
    EXPECT_EQ("FILTER=CN=ACME", filter->CERT()->AutCertParams());
    EXPECT_EQ("FILTER=CN=ACME", filter->CERT()->FirmaCertParams());
    EXPECT_TRUE(filter->CERT()->AutCertConSello());
    EXPECT_EQ("pw", filter->CERT()->FirmaCertContrasena());
    EXPECT_EQ("filtro=CN=ACME", filter->BASE_DE_DATOS()->CertNombre());

    // A group with a name of its own keeps it; the other group still migrates.
    auto mixed = Loaded("<CONFIG><BASE_DE_DATOS CertNombre='Viejo' CertNombreFichero='/c/v.p12'/>"
                        "<CERT FirmaCertParams='X=1'/></CONFIG>");
    EXPECT_EQ("Viejo", mixed->CERT()->AutCertAlias());
    EXPECT_EQ("/c/v.p12", mixed->CERT()->AutCertNombreFichero());
    EXPECT_EQ("", mixed->CERT()->FirmaCertAlias());
    EXPECT_EQ("X=1", mixed->CERT()->FirmaCertParams());
}

TEST(AppOpt, CertificatesFilledFromTheirGroup)
{
    auto o = Loaded("<CONFIG><CERT AutCertAlias='ACME' AutCertConSello='Si' AutCertNombreFichero='/c/a.pfx' "
                    "AutCertContrasena='pw' AutCertParams='A=1\\nB=2' FirmaCertAlias='filtro=EMPRESA' "
                    "FirmaCertParams='X=1'/></CONFIG>");
    // The certificate is built from the group's attributes. Its parameters are parsed from the
    // "\n"-separated text, and its store follows from the file name.
    TZvoCert *aut = o->CERT()->GetAutCert();
    EXPECT_EQ("ACME", aut->AliasName());
    EXPECT_TRUE(aut->Sealed());
    EXPECT_EQ("/c/a.pfx", aut->FileName());
    EXPECT_EQ(csFileP12, aut->Store());
    EXPECT_EQ("pw", aut->Password());
    EXPECT_EQ("2", aut->Params().Values("B"));
    // A second call returns the same object, not a new one.
    EXPECT_EQ(aut, o->CERT()->GetAutCert());

    // The filter of an alias "FILTRO=..." joins the group's parameters instead of being lost.
    TZvoCert *firma = o->CERT()->GetFirmaCert();
    EXPECT_EQ("", firma->AliasName());
    EXPECT_EQ("EMPRESA", firma->Params().Values("FILTER"));
    EXPECT_EQ("1", firma->Params().Values("X"));
    EXPECT_FALSE(firma->Sealed());
}

TEST(AppOpt, CertificateStoreFolderOption)
{
    // The option sets a folder that CertStoreFolder reads globally, outside the option tree.
    auto o = Loaded("<CONFIG><CERT CarpetaCertificados='/srv/certs'/></CONFIG>");
    EXPECT_EQ("/srv/certs", CertStoreFolder("MY"));
    o->CERT()->SetCarpetaCertificados("");
    EXPECT_NE("/srv/certs", CertStoreFolder("MY"));
}

TEST(AppOpt, InstallationsAsText)
{
    struct Case {
        const char *text;
        const char *clave, *conexion, *nombre;
    };
    // A connection given alone and ending in a folder and file name yields the key and name the
    // cases show. Without a folder, the key and name stay empty. Quoted parts may hold '|'.
    const Case cases[] = {
        {"INS|srv:/db/e.fdb|Empresa", "INS", "srv:/db/e.fdb", "Empresa"},
        {"INS|srv:/db/e.fdb", "INS", "srv:/db/e.fdb", ""},
        {"/data/KQVTEST.FDB", "TEST", "/data/KQVTEST.FDB", "TEST"},
        {"c:\\datos\\kqvemp01.gdb", "EMP01", "c:\\datos\\kqvemp01.gdb", "EMP01"},
        {"data.fdb", "", "data.fdb", ""},
        {"kqvtest.fdb", "", "kqvtest.fdb", ""},  // no folder: not upper-cased, so no match
        {"\"A|B\"|conn|\"Nom|bre\"", "A|B", "conn", "Nom|bre"},
    };
    for (const Case &c : cases) {
        TZvoInstalacion i;
        i.SetAsString(c.text);
        EXPECT_EQ(c.clave, i.Clave()) << c.text;
        EXPECT_EQ(c.conexion, i.Conexion()) << c.text;
        EXPECT_EQ(c.nombre, i.Nombre()) << c.text;
    }
    TZvoInstalaciones list;
    list.SetAsString("INS|a.fdb|Uno;DOS|b.fdb");
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("b.fdb", list.FindByKey("DOS")->Conexion());
    EXPECT_EQ(nullptr, list.FindByKey("ins"));  // exact: letter case counts
    // Writing the list back gives the same text.
    EXPECT_EQ("INS|a.fdb|Uno;DOS|b.fdb", list.AsString());

    TZvoInstalacion broken;
    // An unclosed quote throws.
    EXPECT_THROW(broken.SetAsString("\"sin cierre|x"), EZvoError);
}

// An installation with an empty key or connection is written with that part empty, so that
// the parts after it are not read back in its place.
TEST(AppOpt, EmptyPartsDoNotShift)
{
    struct Case {
        const char *clave, *conexion, *nombre;
        const char *text;
    };
    const Case cases[] = {
        {"", "srv:/db/e.fdb", "Empresa", "|srv:/db/e.fdb|Empresa"},
        {"INS", "", "Empresa", "INS||Empresa"},
        {"INS", "", "", "INS||"},
        {"", "", "Empresa", "||Empresa"},
        {"", "srv:/db/e.fdb", "", "srv:/db/e.fdb"},  // a connection alone, as always
        {"INS", "srv:/db/e.fdb", "Empresa", "INS|srv:/db/e.fdb|Empresa"},
    };
    for (const Case &c : cases) {
        TZvoInstalaciones list;
        TZvoInstalacion *i = list.Add();
        i->SetClave(c.clave);
        i->SetConexion(c.conexion);
        i->SetNombre(c.nombre);
        list.Add()->SetAsString("OTRA|o.fdb|Otra");
        // Empty leading parts are written as bare '|' separators. A connection alone is still
        // written by itself.
        EXPECT_EQ(std::string(c.text) + ";OTRA|o.fdb|Otra", list.AsString());
        TZvoInstalaciones back;
        back.SetAsString(list.AsString());
        ASSERT_EQ(2, back.Count()) << c.text;
        EXPECT_EQ(c.clave, back.GetItem(0)->Clave()) << c.text;
        EXPECT_EQ(c.conexion, back.GetItem(0)->Conexion()) << c.text;
        EXPECT_EQ(c.nombre, back.GetItem(0)->Nombre()) << c.text;
        EXPECT_EQ("Otra", back.GetItem(1)->Nombre()) << c.text;
    }
}

TEST(AppOpt, DelimitersAndCopies)
{
    // The list and item delimiters are both given to the constructor.
    TZvoInstalaciones list(":", "/");
    list.SetAsString("A/a.fdb/Uno:B/b.fdb");
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("Uno", list.GetItem(0)->Nombre());
    list.SetListDelimiter("\"");  // the quote character moves out of the way
    EXPECT_EQ('\'', list.QuoteChar());

    TZvoInstalaciones copy;
    copy.Assign(&list);
    ASSERT_EQ(2, copy.Count());
    EXPECT_EQ("b.fdb", copy.GetItem(1)->Conexion());
    // The copy's items use the copy's own delimiter, not the source's.
    EXPECT_EQ("|", copy.GetItem(1)->Delimiter());
    // SetItem copies the values of the given item into position 0.
    copy.SetItem(0, list.GetItem(1));
    EXPECT_EQ("B", copy.GetItem(0)->Clave());

    auto a = NewOptions();
    a->INSTALACION()->SetInstalaciones("X|x.fdb|Equis");
    a->DEBUG()->SetNivelDebug(tlError);
    auto b = NewOptions();
    // Assign copies the whole tree, group by group.
    b->Assign(a.get());
    EXPECT_EQ("X|x.fdb|Equis", b->INSTALACION()->Instalaciones());
    EXPECT_EQ(tlError, b->DEBUG()->NivelDebug());
}

TEST_F(AppOptFileTest, TemplateWritesEveryValue)
{
    auto o = NewOptions();
    // "_patron" goes before the extension. A dot in a folder name is not taken as an extension.
    EXPECT_EQ(Path("ZovraSii_patron.xml"), TZvoAppOpt::TemplateFileName(Path("ZovraSii.xml")));
    EXPECT_EQ("/a.b/opciones_patron", TZvoAppOpt::TemplateFileName("/a.b/opciones"));
    std::string name = o->SaveTemplate(Path("ZovraSii.xml"));
    EXPECT_EQ(Path("ZovraSii_patron.xml"), name);
    // SaveAll returns false, and the check below shows that no main file was written.
    EXPECT_FALSE(o->SaveAll());
    const std::string text = ReadFile(name);
    // The template writes default values too, which a normal save leaves out.
    EXPECT_TRUE(Contains(text, "<DEBUG NivelDebug=\"ignore\" Desarrollando=\"No\"")) << text;
    EXPECT_TRUE(Contains(text, "MaxRegistros=\"1000\"")) << text;
    EXPECT_TRUE(Contains(text, "<SERVICIO IP=\"\" Puerto=\"0\" DelaySecs=\"0\"/>")) << text;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("ZovraSii.xml"))));
}

TEST_F(AppOptFileTest, MigrationRunsOnEveryLoadAndBadValuesNameTheLine)
{
    const std::string f = Path("old.xml");
    WriteFile(f, "<?xml version=\"1.0\"?>\n<CONFIG>\n  <BASE_DE_DATOS CertNombre=\"ACME\"/>\n</CONFIG>\n");
    auto o = NewOptions();
    // LoadFromFile runs the certificate migration without MigrateCertificates being called.
    o->LoadFromFile(f);
    EXPECT_EQ("ACME", o->CERT()->AutCertAlias());

    WriteFile(f, "<CONFIG>\n  <INSTALACION\n    Instalaciones='\"INS|sin cierre'/>\n</CONFIG>\n");
    auto bad = NewOptions();
    try {
        bad->LoadFromFile(f);
        FAIL() << "no error";
    } catch (const EZvoError &e) {
        EXPECT_TRUE(Contains(e.what(), "GetTokenS(")) << e.what();
        EXPECT_TRUE(Contains(e.what(), f + ", línea 3")) << e.what();
    }
}

TEST(AppOpt, DefaultMailFolderSetsItsVariable)
{
    SetVariable("EMAIL_DIR_POR_DEFECTO", "antes");
    // Loading the value sets the global variable.
    auto o = Loaded("<CONFIG><DEBUG EMailDirPorDefecto='soporte@example.com'/></CONFIG>");
    EXPECT_EQ("soporte@example.com", GetVariable("EMAIL_DIR_POR_DEFECTO"));
    SetVariable("EMAIL_DIR_POR_DEFECTO", "otro");
    // Setting the same value again does not rewrite the variable. Setting a different one, even an
    // empty one, does.
    o->DEBUG()->SetEMailDirPorDefecto("soporte@example.com");  // unchanged: the variable is left alone
    EXPECT_EQ("otro", GetVariable("EMAIL_DIR_POR_DEFECTO"));
    o->DEBUG()->SetEMailDirPorDefecto("");
    EXPECT_EQ("", GetVariable("EMAIL_DIR_POR_DEFECTO"));
}

TEST_F(AppOptFileTest, DerivedRootWritesItsFilesWhenModified)
{
    // The overlay file does not exist yet, and loading it still makes it the file that receives
    // the overlay save.
    const std::string sys = Path("ZovraSii.xml"), overlay = Path("capa.vqz");
    WriteFile(sys, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <BASE_DE_DATOS Usuario=\"viejo\"/>\n</CONFIG>\n");
    {
        auto o = TZvoOption::CreateRoot<TAppOptDerived>("CONFIG", "ZovraSii", &TAppOptDerived::staticMetaObject, ".vqz");
        o->LoadFromFile(sys);
        o->LoadFromFile(overlay);
        EXPECT_EQ("viejo", o->BASE_DE_DATOS()->Usuario());
        o->BASE_DE_DATOS()->SetUsuario("nuevo");
        o->DEBUG()->SetNivelDebug(tlInfo);
        // The modified flag is set by hand. Destroying the root then writes both the system file
        // and the overlay.
        o->SetModified(true);
    }
    // The group that was loaded keeps its place first, and the groups that were missing follow in
    // their usual order.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <BASE_DE_DATOS Usuario=\"nuevo\"/>\n  <INSTALACION/>\n"
              "  <CERT/>\n  <AUTOSTART/>\n  <DEBUG NivelDebug=\"info\"/>\n  <INTERFAZ/>\n  <EMAIL/>\n  <CARPETA/>\n"
              "  <SERVICIO/>\n</CONFIG>\n",
              ReadFile(sys));
    EXPECT_TRUE(Contains(ReadFile(overlay), "<DEBUG NivelDebug=\"info\"/>"));

    // Not modified: nothing is written.
    WriteFile(sys, "<CONFIG/>");
    {
        auto o = TZvoOption::CreateRoot<TAppOptDerived>("CONFIG", "ZovraSii", &TAppOptDerived::staticMetaObject, ".vqz");
        o->LoadFromFile(sys);
        // The setter alone does not set the root's modified flag, so destruction writes nothing.
        o->BASE_DE_DATOS()->SetUsuario("otro");
    }
    EXPECT_EQ("<CONFIG/>", ReadFile(sys));
}

TEST_F(AppOptFileTest, PasswordsStayOutOfTheTraceAndTheFilesAreTheOwnersOnly)
{
    // With umask 022, new files would normally be 0644, so the 0600 checked below must come from
    // the save itself.
    const mode_t oldMask = ::umask(022);
    auto mode = [](const std::string &name) {
        struct stat st;
        return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const std::string f = Path("ZovraSii.xml");
    // Built with the base meta-object, while CreateRoot still returns the watching class.
    auto o = TZvoOption::CreateRoot<TAppOptWatchingSave>("CONFIG", "ZovraSii", &TZvoAppOpt::staticMetaObject, ".vqz");
    o->BASE_DE_DATOS()->SetContrasena("clave-de-la-base");
    o->CERT()->SetAutCertContrasena("clave/del?cert#1");
    o->CERT()->SetFirmaCertContrasena("firma@clave");
    {
        TTraceCapture trace(tlAll);
        o->SaveToFile(f);
        auto back = NewOptions();
        back->LoadFromFile(f);
        EXPECT_EQ("clave/del?cert#1", back->CERT()->AutCertContrasena());
        std::string t = trace.Text();
        // The password attributes appear in the trace as "***", whatever characters the passwords
        // hold.
        EXPECT_TRUE(Contains(t, "AutCertContrasena con valor \"***\"")) << t;
        for (const char *secret : {"clave-de-la-base", "clave/del", "firma@clave"})
            EXPECT_FALSE(Contains(t, secret)) << secret;
    }
    EXPECT_EQ(0600u, mode(f));
    // Both the main file and the template are created readable and writable by the owner only.
    EXPECT_EQ(0600u, mode(o->SaveTemplate(f)));

    // An existing file keeps its mode; its backup is made beside it with that mode, and goes.
    ::chmod(f.c_str(), 0640);
    o->folder = dir_.path();
    o->CERT()->SetAutCertContrasena("otra");
    {
        TTraceCapture trace(tlTrace);
        o->SaveToFile(f);
        // The original file is copied aside, next to it, before it is overwritten.
        EXPECT_TRUE(Contains(trace.Text(), "  ...guardar copia del fichero original en " + Path("TMP00000.tmp")));
    }
    EXPECT_EQ(0640u, mode(f));
    ASSERT_FALSE(o->backups.empty());
    // The backup has the original file's 0640 mode, written as Qt permission flags.
    EXPECT_EQ("TMP00000.tmp " + std::to_string(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup), o->backups[0]);
    // The backup is removed once the save has finished.
    EXPECT_TRUE(QDir(dir_.path()).entryList({"TMP*"}).isEmpty());
    EXPECT_TRUE(Contains(ReadFile(f), "AutCertContrasena=\"otra\""));
    ::umask(oldMask);
}

#include "zvoappopt_test.moc"
