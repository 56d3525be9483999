// The start-up object: command line, folders, option files, installation, lock probe, login.
#include "framework/core/initappbase.h"

#include "startupfixture.h"

#include "database/access/auxserviceports.h"
#include "support/linestandin.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace startup;

namespace {

const char kTwoCompanies[] =
    "Instalaciones=\"A|127.0.0.1:/data/KQVA.FDB|Uno;B|127.0.0.1:/data/KQVB.FDB|Dos\"";

class StartUpTest : public StartUpFixture {
protected:
    void TwoCompanies(const std::string &extraDb = "")
    {
        WriteFile(SystemFile(), Options({{"INSTALACION", kTwoCompanies},
                                         {"BASE_DE_DATOS", "Usuario=\"u\" Contrasena=\"p\" " + extraDb}}));
    }
};

// Each row gives an argument list and what it must produce: the trace level, the "-x" and "-o"
// flags, the options file, the overlay file and the company key. Every row is run against the same
// files on disk.
TEST_F(StartUpTest, CommandLine)
{
    TwoCompanies();
    // A second options file with the system file's content, so naming it on the command line
    // changes only the options path that is reported.
    WriteFile(root + "/other.xml", ReadFile(SystemFile()));
    WriteFile(root + "/over.vqz", "<CONFIG/>");
    // The file "-over.vqz" exists, so the row that passes it fails because of the leading dash and
    // not because the file is missing.
    WriteFile(root + "/-over.vqz", "<CONFIG/>");
    struct {
        std::vector<std::string> args;
        TTraceLevel level;
        bool x, o;
        std::string ini, sxf, key;
    } cases[] = {
        {{}, tlNone, false, false, SystemFile(), "", "A"},
        {{"-t"}, tlAll, false, false, SystemFile(), "", "A"},
        {{"-d"}, tlAll, false, false, SystemFile(), "", "A"},
        {{"-T", "-D", "-X", "-O", "-C"}, tlNone, false, false, SystemFile(), "", "A"},  // case matters
        {{"-x"}, tlNone, true, false, SystemFile(), "", "A"},
        {{"-o"}, tlNone, false, true, SystemFile(), "", "A"},
        {{"-h"}, tlNone, false, false, SystemFile(), "", "A"},
        {{"-c", "B"}, tlNone, false, false, SystemFile(), "", "B"},
        {{"-c", "Z"}, tlNone, false, false, SystemFile(), "", "A"},  // no such company: dropped
        {{"other.XML"}, tlNone, false, false, root + "/other.XML", "", "A"},
        {{"other.xml", "over.vqz"}, tlNone, false, false, root + "/other.xml", "over.vqz", "A"},
        {{"over.vqz", "-x"}, tlNone, true, false, SystemFile(), "", "A"},     // not the last argument
        {{"-x", "-over.vqz"}, tlNone, true, false, SystemFile(), "", "A"},    // begins with "-"
        {{"-x", "missing.vqz"}, tlNone, true, false, SystemFile(), "", "A"},  // no such file
        {{"-c", "over.vqz"}, tlNone, false, false, SystemFile(), "", "A"},    // the key, not an overlay
    };
    // other.XML is other.xml on no file system here: make it.
    WriteFile(root + "/other.XML", ReadFile(SystemFile()));
    // Each row starts its own application, and the results are compared with that row's
    // expectations.
    for (const auto &c : cases) {
        // shown joins the arguments with spaces so that a failed expectation names the row it came
        // from.
        std::string shown;
        for (const auto &a : c.args)
            shown += a + " ";
        auto app = Start(c.args);
        EXPECT_EQ(app->NivelTraceComando(), c.level) << shown;
        EXPECT_EQ(app->NoActualizar(), c.x) << shown;
        EXPECT_EQ(app->GuardarPatron(), c.o) << shown;
        EXPECT_EQ(app->IniFileNameIni(), c.ini) << shown;
        EXPECT_EQ(app->SXFFileName(), c.sxf) << shown;
        EXPECT_EQ(app->ClaveInstalacion(), c.key) << shown;
        // The key is checked twice, once on the application and once in the database options,
        // because both must end up with the same company.
        EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->ClaveInstalacion(), c.key) << shown;
        // Tracing is reset after each start, so every row's trace level is measured from tlNone.
        TraceInit(tlNone, "", "", -1, false, false);
    }

    // A fixed run with "-c B -d" checks the folders and names that are derived from the program
    // path and the company key.
    auto app = Start({"-c", "B", "-d"});
    // LineaComando is the program path followed by each argument, separated by single spaces.
    EXPECT_EQ(app->LineaComando(), program + " -c B -d");
    EXPECT_EQ(app->CarpetaPrograma(), root + "/prog/");
    EXPECT_EQ(app->NombrePrograma(), "ZovraSii");
    EXPECT_EQ(app->NombreApp(), "ZovraSii");
    EXPECT_EQ(app->CodApp(), "SII");
    EXPECT_EQ(app->SXFExt(), ".vqz");
    EXPECT_EQ(app->AppVersion(), "1.0.0");
    EXPECT_EQ(app->CarpetaActual(), root + "/");
    EXPECT_EQ(app->CarpetaPersonal(), root + "/home/");
    EXPECT_EQ(app->CarpetaConfigSys(), root + "/etc/ZovraSii/");
    EXPECT_EQ(app->CarpetaConfigUsrOld(), UserFolder());
    // The company folder is the old user folder plus the key and "/", so key B gives UserFolder()
    // + "B/", and the user's options file lies inside it.
    EXPECT_EQ(app->CarpetaConfigUsr(), UserFolder() + "B/");
    EXPECT_EQ(app->IniFileName(), UserFile("B"));
    // Key B selects the second entry of kTwoCompanies, and only that entry's connection part
    // reaches Conexion.
    EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Conexion(), "127.0.0.1:/data/KQVB.FDB");

    // "-c" given as the last argument has no key after it, and the start fails instead of dropping
    // the option as it does with an unknown key.
    EXPECT_EQ(StartError({"-x", "-c"}), "Parametro \"-c\" sin clave de instalación");
    // The last argument names an overlay whatever its extension; the options refuse one they cannot read.
    WriteFile(root + "/notes.txt", "text");
    // The last argument is taken as an overlay by its position alone, so "notes.txt" is loaded as
    // options and refused for its extension.
    EXPECT_NE(StartError({"notes.txt"}).find("La extensión del fichero de opciones notes.txt está desconocida."),
              std::string::npos);
}

// The program is started through a relative symbolic link in bin. The program folder, name and
// version still come from the link's target in prog, not from the link's folder or name.
TEST_F(StartUpTest, ProgramReachedThroughALink)
{
    TwoCompanies();
    fs::create_directories(root + "/bin");
    fs::create_symlink("../prog/ZovraSii", root + "/bin/zovra");
    // program is the path that Start runs as the executable, so here it is the link itself.
    program = root + "/bin/zovra";
    auto app = Start();
    EXPECT_EQ(app->CarpetaPrograma(), root + "/prog/");
    EXPECT_EQ(app->NombrePrograma(), "ZovraSii");
    EXPECT_EQ(app->AppVersion(), "1.0.0");
}

TEST_F(StartUpTest, FirstStartWithoutOptionsOpensTheDemoCompany)
{
    // aTrue is the recording application's answer under which this start is expected to connect.
    TRecordingApp::answer = TRecordingApp::aTrue;
    auto app = Start();
    // No options file anywhere: the name falls back to the program folder, no installation folder.
    EXPECT_EQ(app->IniFileNameIni(), root + "/prog/ZovraSii.xml");
    EXPECT_EQ(app->CarpetaInstal(), "");
    // With no company defined anywhere, the key falls back to "INS", and a single entry is built
    // that points at the demo database under data.
    EXPECT_EQ(app->ClaveInstalacion(), "INS");
    const std::string demo = root + "/data/ZovraSii/kqvins.gdb";
    EXPECT_EQ(app->PrgOpt()->INSTALACION()->Instalaciones(), "INS|" + demo + "|Empresa");
    EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Conexion(), demo);
    // connectionSeen holds what the login received, which must be the same demo path that is
    // stored in Conexion.
    EXPECT_EQ(app->connectionSeen, demo);
    EXPECT_TRUE(app->DBConnected());
    // The user's options are written at this first start, readable by the user alone.
    EXPECT_EQ(app->IniFileName(), UserFile("INS"));
    // The options file is 0600, and both the company folder and the user folder are 0700.
    EXPECT_EQ(Mode(UserFile("INS")), 0600);
    EXPECT_EQ(Mode(UserFolder() + "INS"), 0700);
    EXPECT_EQ(Mode(UserFolder()), 0700);
    EXPECT_NE(ReadFile(UserFile("INS")).find("Conexion=\"" + demo + "\""), std::string::npos);

    // Without a user and a password the base login refuses.
    TRecordingApp::answer = TRecordingApp::aBase;
    EXPECT_EQ(StartError(), "Login interrumpido");
}

TEST_F(StartUpTest, InstallationErrors)
{
    // Run from the installation folder with no company defined.
    WriteFile(root + "/prog/ZovraSii.xml", Options({{"INSTALACION", "CarpetaFicheros=\"" + root + "/prog\""}}));
    // CarpetaFicheros points at the program folder, so the start is treated as running from the
    // installation. With no Instalaciones it stops with this message.
    EXPECT_EQ(StartError(), "Error de instalación: No se ha definido ninguna empresa en el fichero de configuración.");

    // The options name a key that no company has.
    WriteFile(SystemFile(), Options({{"INSTALACION", kTwoCompanies},
                                     {"BASE_DE_DATOS", "ClaveInstalacion=\"Q\" Usuario=\"u\" Contrasena=\"p\""}}));
    // The unknown key "Z" is dropped, so the options' key "Q" is looked up. No entry has that key,
    // and the result is an internal error rather than the installation error.
    EXPECT_EQ(StartError({"-c", "Z"}), "Error interno: No existe ninguna entrada en FPrgOpt.INSTALACION para la clave Q");
    // "-c" with a known key wins over the options' key.
    EXPECT_EQ(Start({"-c", "B"})->ClaveInstalacion(), "B");
}

// In the older layout there is no Instalaciones, and Conexion holds a whole company entry. The
// start turns that entry into Instalaciones and keeps only the connection part in Conexion, as the
// three expectations show.
TEST_F(StartUpTest, OlderLayoutKeptTheCompaniesInTheConnection)
{
    WriteFile(SystemFile(), Options({{"BASE_DE_DATOS", "Conexion=\"K|127.0.0.1:/data/KQVK.FDB|Uno\" Usuario=\"u\" "
                                                       "Contrasena=\"p\""}}));
    auto app = Start();
    EXPECT_EQ(app->ClaveInstalacion(), "K");
    EXPECT_EQ(app->PrgOpt()->INSTALACION()->Instalaciones(), "K|127.0.0.1:/data/KQVK.FDB|Uno");
    EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Conexion(), "127.0.0.1:/data/KQVK.FDB");
}

// Each company gets its own trace file, named after the program with ".log", inside its own folder
// with the same 0700/0600 modes.
TEST_F(StartUpTest, EachCompanyHasItsOwnFolderAndTrace)
{
    TwoCompanies();
    for (const std::string key : {"A", "B"}) {
        auto app = Start({"-c", key});
        EXPECT_EQ(app->TraceFileName(), UserFolder() + key + "/ZovraSii.log");
        // The file exists without "-t" or "-d" because the default trace level writes everything.
        EXPECT_TRUE(fs::exists(app->TraceFileName())) << key;  // the default level traces everything
        EXPECT_EQ(Mode(UserFolder() + key), 0700);
        EXPECT_EQ(Mode(UserFile(key)), 0600);
        TraceInit(tlNone, "", "", -1, false, false);
    }
}

// The options load in three layers: the system file, then the user's file, then the overlay. A
// later file wins field by field, and a field it leaves out keeps the earlier value. For example,
// Usuario comes from the user file while Grupo "g" survives from the system file.
TEST_F(StartUpTest, OptionFilesLoadInOrderAndTheOverlayIsNotSaved)
{
    WriteFile(SystemFile(), Options({{"INSTALACION", kTwoCompanies},
                                     {"BASE_DE_DATOS", "Usuario=\"sistema\" Grupo=\"g\" Contrasena=\"p\""},
                                     {"EMAIL", "From=\"sistema@x\" ToError=\"sistema@x\""}}));
    WriteFile(UserFile("A"), Options({{"BASE_DE_DATOS", "Usuario=\"usuario\""}, {"EMAIL", "From=\"usuario@x\""}}));
    WriteFile(root + "/encima.vqz", Options({{"EMAIL", "From=\"encima@x\""}}));
    auto app = Start({"encima.vqz"});
    TZvoAppOpt *o = app->PrgOpt();
    EXPECT_EQ(o->BASE_DE_DATOS()->Usuario(), "usuario");
    EXPECT_EQ(o->BASE_DE_DATOS()->Grupo(), "g");
    EXPECT_EQ(o->EMAIL()->From(), "encima@x");
    EXPECT_EQ(o->EMAIL()->ToError(), "sistema@x");
    // The key and connection were missing from the user's file: it was saved before the overlay.
    const std::string saved = ReadFile(UserFile("A"));
    // The user's file lacked the key and the connection, so it was completed and saved before the
    // overlay was applied. That is why "encima" never reaches it.
    EXPECT_NE(saved.find("ClaveInstalacion=\"A\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("From=\"usuario@x\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("encima"), std::string::npos) << saved;
    // Modified is false after the start even though the overlay changed From.
    EXPECT_FALSE(o->Modified());
    // The system file is never written.
    EXPECT_EQ(ReadFile(SystemFile()).find("ClaveInstalacion"), std::string::npos);
}

TEST_F(StartUpTest, MissingUserFileSearchedAmongOlderFiles)
{
    TwoCompanies();
    WriteFile(UserFolder() + "a.xml",
              Options({{"BASE_DE_DATOS", "Conexion=\"otra:/x.fdb\" Usuario=\"de_a\" Grupo=\"g_a\""},
                       {"EMAIL", "From=\"a@x\""}}));
    WriteFile(UserFolder() + "b.xml",
              Options({{"BASE_DE_DATOS", "Conexion=\"x;127.0.0.1:/data/KQVB.FDB\" Usuario=\"de_b\""}}));
    WriteFile(UserFolder() + "c.xml", Options({{"BASE_DE_DATOS", "Usuario=\"de_c\""}}));
    WriteFile(UserFolder() + "sub/d.xml", Options({{"BASE_DE_DATOS", "Usuario=\"de_d\""}}));
    // level is copied out so it can still be checked after the application in the block is gone.
    TTraceLevel level = tlNone;
    {
        // "-t" turns tracing on, so the search messages can be read back from the log.
        auto app = Start({"-c", "B", "-t"});
        level = app->NivelTraceComando();
        EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Usuario(), "de_b");  // stopped at the file that has it
        // Nothing of another company's file comes along.
        EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Grupo(), "");
        EXPECT_EQ(app->PrgOpt()->EMAIL()->From(), "");
        // Conexion is B's own connection, not b.xml's "x;..." value, and the other fields of the
        // older files stay empty.
        EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Conexion(), "127.0.0.1:/data/KQVB.FDB");
        const std::string log = ReadFile(app->TraceFileName());
        EXPECT_NE(log.find("Ini-File \"" + UserFile("B") + "\" no existe. Buscar por configuraciones antiguas en \"" +
                           UserFolder() + "\"..."),
                  std::string::npos);
        EXPECT_NE(log.find("Base de datos \"127.0.0.1:/data/KQVB.FDB\" encontrado en el fichero de configuración "
                           "antiguo \"" + UserFolder() + "b.xml\"."),
                  std::string::npos);
    }
    EXPECT_EQ(level, tlAll);
    // The values taken from b.xml are saved into B's new user file.
    EXPECT_NE(ReadFile(UserFile("B")).find("Usuario=\"de_b\""), std::string::npos);
    // Once the user's file exists, the old ones are not read again.
    WriteFile(UserFolder() + "b.xml", Options({{"BASE_DE_DATOS", "Usuario=\"otro\""}}));
    EXPECT_EQ(Start({"-c", "B"})->PrgOpt()->BASE_DE_DATOS()->Usuario(), "de_b");
}

// "-o" writes a template into the company folder, named after the program plus "_patron.xml". It
// holds every option including defaults such as MaxRegistros="1000" and the password, with mode
// 0600. The user's own file stays free of those defaults.
TEST_F(StartUpTest, OptionsTemplate)
{
    TwoCompanies();
    auto app = Start({"-o"});
    const std::string patron = UserFolder() + "A/ZovraSii_patron.xml";
    const std::string text = ReadFile(patron);
    EXPECT_NE(text.find("MaxRegistros=\"1000\""), std::string::npos) << text;  // defaults written too
    EXPECT_NE(text.find("Contrasena=\"p\""), std::string::npos) << text;
    EXPECT_EQ(Mode(patron), 0600);
    EXPECT_EQ(ReadFile(UserFile("A")).find("MaxRegistros"), std::string::npos);
}

// "-d" starts the trace in the user folder before the company is known. Once key A is resolved,
// the log is renamed into A's folder, the log already there is kept as ".old0", and the lines
// written before the move are carried over.
TEST_F(StartUpTest, CommandLineTraceMovesIntoTheCompanyFolder)
{
    TwoCompanies();
    WriteFile(UserFolder() + "A/ZovraSii.log", "older\r\n");
    auto app = Start({"-d"});
    const std::string log = UserFolder() + "A/ZovraSii.log";
    EXPECT_EQ(app->TraceFileName(), log);
    EXPECT_FALSE(fs::exists(UserFolder() + "ZovraSii.log"));
    EXPECT_EQ(ReadFile(log + ".old0"), "older\r\n");
    const std::string text = ReadFile(log);
    // The lines of the first moments came along.
    EXPECT_NE(text.find("Leer fichero de configuración \"" + SystemFile() + "\"."), std::string::npos);
    EXPECT_NE(text.find("File renamed from \"" + UserFolder() + "ZovraSii.log\" to \"" + log + "\"."),
              std::string::npos);
    EXPECT_NE(text.find("XMLFileName: " + UserFile("A")), std::string::npos);
}

TEST_F(StartUpTest, LockProbeOutcomes)
{
    WriteFile(SystemFile(), Options({{"INSTALACION", "Instalaciones=\"E|127.0.0.1:/data/KQVEMPRESA.FDB|Empresa\""},
                                     {"BASE_DE_DATOS", "Usuario=\"u\" Contrasena=\"p\""},
                                     {"DEBUG", "NivelDebug=\"trace\""}}));
    struct {
        const char *answer;
        bool login;
        const char *line;
    } cases[] = {{"MAL;", false, "Base de datos bloqueada.\r\n"},
                 {"MTO;", false, "Base de datos bloqueada por mantenimiento.\r\n"},
                 {"LIBRE;", true, nullptr}};
    for (const auto &c : cases) {
        TLineServiceStandIn service(c.answer);
        // Each case's service listens on its own port, and the probe is pointed at that port
        // before the start.
        SetLockProbePort(service.Port());
        auto app = Start();
        EXPECT_EQ(app->logins, c.login ? 1 : 0) << c.answer;
        EXPECT_EQ(app->DBConnected(), c.login) << c.answer;
        EXPECT_EQ(service.Requests(), std::vector<std::string>{"LOCK:EMPRESA"});
        if (c.line) {
            EXPECT_NE(ReadFile(app->TraceFileName()).find(c.line), std::string::npos) << c.answer;
        }
        TraceInit(tlNone, "", "", -1, false, false);
    }
    // A probe that cannot ask counts as free.
    SetLockProbePort(closedPort);
    EXPECT_TRUE(Start()->DBConnected());
}

TEST_F(StartUpTest, Login)
{
    // MostrarLogin="Si" is added to BASE_DE_DATOS so the start shows the login dialog. The user
    // name it returns ("nuevo") is then written to the user's file.
    TwoCompanies("MostrarLogin=\"Si\"");
    {
        TRecordingApp::answer = TRecordingApp::aTrue;
        TRecordingApp::newUser = "nuevo";
        auto app = Start();
        EXPECT_TRUE(app->shown);
        EXPECT_TRUE(app->DBConnected());
        EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Usuario(), "nuevo");
    }
    EXPECT_NE(ReadFile(UserFile("A")).find("Usuario=\"nuevo\""), std::string::npos);
    TRecordingApp::newUser.clear();
    TraceInit(tlNone, "", "", -1, false, false);
    // "-x" never shows the dialog, even when the options ask for it.
    EXPECT_FALSE(Start({"-x"})->shown);
    TraceInit(tlNone, "", "", -1, false, false);

    // MostrarLogin is dropped and the user folder removed, so a plain start shows no dialog.
    // Start's second argument true then forces it.
    TwoCompanies();
    fs::remove_all(UserFolder());
    EXPECT_FALSE(Start()->shown);
    TraceInit(tlNone, "", "", -1, false, false);
    {
        auto forced = Start({}, true);
        EXPECT_TRUE(forced->shown);
    }
    TraceInit(tlNone, "", "", -1, false, false);

    // aFalse refuses the login. The start fails with "Login interrumpido" and writes the
    // connection failure into A's trace.
    TRecordingApp::answer = TRecordingApp::aFalse;
    EXPECT_EQ(StartError(), "Login interrumpido");
    EXPECT_NE(ReadFile(UserFolder() + "A/ZovraSii.log").find("No se puede conectar con la base de datos."),
              std::string::npos);
}

// TInitAppBase::Login returns true only when the connection, user and password are all non-empty;
// the fourth text, r, may be empty. MostrarError reports by throwing an exception that carries the
// message.
TEST(StartUpBase, LoginNeedsConnectionUserAndPassword)
{
    TInitAppBase app;
    struct {
        std::string c, u, r, p;
        bool ok;
    } cases[] = {{"db", "u", "", "p", true}, {"", "u", "r", "p", false}, {"db", "", "r", "p", false},
                 {"db", "u", "r", "", false}};
    for (auto &c : cases)
        EXPECT_EQ(app.Login(c.c, c.u, c.r, c.p, true), c.ok) << c.c << "|" << c.u << "|" << c.p;
    try {
        app.MostrarError("mensaje");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "mensaje");
    }
}

} // namespace
