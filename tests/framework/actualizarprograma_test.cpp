// The self-update over table EJECUTABLES of a company database on the embedded engine, with a
// program, its folders and its options in temporary folders.
#include "framework/core/actualizarprograma.h"

#include "startupfixture.h"

#include "support/testdb.h"

#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/zlibpack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace startup;

namespace {

// Fixture that adds a connection to the test database and a marker file to the startup fixture.
// The marker's path is passed in ZVO_TEST_STARTED, and whatever program an update starts writes
// its version, its path and its arguments there. Tests then check what ran by reading that file
// instead of watching the process.
class SelfUpdateTest : public StartUpFixture {
protected:
    void SetUp() override
    {
        StartUpFixture::SetUp();
        started = root + "/started.txt";
        // Set before any Start so that a program launched by the update inherits the variable.
        // TearDown unsets it, so later fixtures see no stale marker path.
        setenv("ZVO_TEST_STARTED", started.c_str(), 1);
        database = db.Connect();
    }
    void TearDown() override
    {
        unsetenv("ZVO_TEST_STARTED");
        // The connection is dropped before the base teardown runs, ending the fixture's use of the
        // database first.
        database.reset();
        StartUpFixture::TearDown();
    }

    // Runs one statement in its own transaction and commits it, so the row is visible to the
    // connections the update code opens. The blob is bound to :b only when withBlob is set, so
    // statements without that parameter need no binding.
    void Exec(const std::string &sql, const std::string &blob = "", bool withBlob = false)
    {
        auto t = std::make_shared<TIBTransaction>(database);
        t->StartTransaction();
        TIBSQL q(t);
        q.SetSQL(sql);
        if (withBlob)
            q.ParamByName("b").SetAsBlob(blob);
        q.ExecQuery();
        t->Commit();
    }
    // The program's row; Binary as stored (a zlib stream unless a test wants it damaged).
    void AddProgram(const std::string &version, const std::string &dependsOn = "", const std::string *binary = nullptr)
    {
        // The program name is fixed. A null DEPENDE_DE_VERSION means no database version is
        // awaited. A named one holds the program back until Z_CONTROL_VERSION lists it, as
        // NothingToDo shows.
        Exec("insert into EJECUTABLES (EJEC_NOMBRE, EJEC_VERSION, EJEC_FECHA, EJEC_BINARY, DEPENDE_DE_VERSION) "
             "values ('ZOVRASII', '" + version + "', current_timestamp, :b, " +
                 (dependsOn.empty() ? std::string("null") : "'" + dependsOn + "'") + ")",
             binary ? *binary : ZlibPack(ProgramText(version)), true);
    }
    // The system options of an installation whose folder is Folder and whose company is the test database.
    void Installation(const std::string &folder, const std::string &extra = "")
    {
        // Instalaciones names one installation, A, whose company is the test database. Extra
        // appends further INSTALACION options such as FicherosCopiar.
        WriteFile(SystemFile(),
                  Options({{"INSTALACION", "CarpetaFicheros=\"" + folder + "\" Instalaciones=\"A|" + db.Path() +
                                               "|Empresa\" " + extra},
                           {"BASE_DE_DATOS", "Usuario=\"SYSDBA\" Contrasena=\"masterkey\""}}));
    }
    // What the started program wrote: its version, its path and its arguments; empty when
    // nothing was started within a few seconds.
    std::vector<std::string> Started(int waitMs = 10000)
    {
        // Polls every 20 ms, so the default waits up to 10 s. A test that expects nothing passes a
        // short wait to stay quick.
        for (int waited = 0; !fs::exists(started) && waited < waitMs; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(started));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Files(const std::string &folder)
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // Sorted so that tests can compare a whole folder listing with a fixed vector whatever
        // order the directory yields.
        std::sort(names.begin(), names.end());
        return names;
    }

    TTestDB db;
    std::shared_ptr<TIBDatabase> database;
    std::string started;
};

// Every case must return false before connecting, since the company path does not exist.
TEST_F(SelfUpdateTest, SkippedWithoutTouchingTheDatabase)
{
    // A company that does not exist: any database access would fail.
    WriteFile(SystemFile(), Options({{"INSTALACION", "CarpetaFicheros=\"" + root + "/prog\" Instalaciones=\"A|" + root +
                                                         "/no/kqv.fdb|Empresa\""},
                                     {"BASE_DE_DATOS", "Usuario=\"SYSDBA\" Contrasena=\"masterkey\""},
                                     {"DEBUG", "NivelDebug=\"trace\""}}));
    {
        // -x marks the call as made by the program itself. That is the second skip reason the
        // trace reports, with the folders equal.
        auto app = Start({"-x"});
        EXPECT_FALSE(ActualizarPrograma(*app, true));
        EXPECT_NE(ReadFile(app->TraceFileName())
                      .find("...salir, porque estamos desarrollando (0), hemos sido llamado por nosotros mismos (1), "
                            "nuestra carpeta (" + root + "/prog/) es distinta a la de instalación (" + root + "/prog/)"),
                  std::string::npos);
    }
    {
        auto app = Start();
        // Development mode alone is enough to skip, as the trace's first flag shows.
        app->PrgOpt()->DEBUG()->SetDesarrollando(true);
        EXPECT_FALSE(ActualizarPrograma(*app, true));
        EXPECT_NE(ReadFile(app->TraceFileName()).find("estamos desarrollando (1), hemos sido llamado por nosotros "
                                                      "mismos (0)"),
                  std::string::npos);
    }
    // Without system options there is no installation folder.
    fs::remove(SystemFile());
    TRecordingApp::answer = TRecordingApp::aTrue;
    auto app = Start();
    // With no installation folder the update returns false and starts nothing.
    EXPECT_EQ(app->CarpetaInstal(), "");
    EXPECT_FALSE(ActualizarPrograma(*app, true));
    EXPECT_FALSE(fs::exists(started));
}

TEST_F(SelfUpdateTest, NothingToDo)
{
    Installation(root + "/prog");
    // No row; then a row of the same version; then a newer one that waits for a database version.
    for (int step = 0; step < 3; ++step) {
        if (step == 1)
            AddProgram("1.0.0");
        if (step == 2) {
            Exec("delete from EJECUTABLES");
            AddProgram("2.0.0", "00007_SII");
        }
        // In each of the three steps the update returns false and says so in the trace.
        auto app = Start({"-t"});
        EXPECT_FALSE(ActualizarPrograma(*app, true)) << step;
        EXPECT_NE(ReadFile(app->TraceFileName()).find("Actualizar: No tenemos que hacer nada, seguimos funcionando."),
                  std::string::npos)
            << step;
        // Nothing to do means no copy is written to the start folder either.
        EXPECT_FALSE(fs::exists(app->CarpetaConfigUsr() + "ZovraSii")) << step;
        // Tracing is reset between steps so that each Start begins with a fresh trace.
        TraceInit(tlNone, "", "", -1, false, false);
    }
    // Once that version is applied, the program is delivered.
    Exec("insert into Z_CONTROL_VERSION (NOMBRE) values ('00007_SII')");
    auto app = Start();
    // The same 2.0.0 row that was held back in step 2 is now delivered and started.
    EXPECT_TRUE(ActualizarPrograma(*app, true));
    EXPECT_EQ(Started().at(0), "2.0.0");
}

TEST_F(SelfUpdateTest, NewerProgramWrittenToTheStartFolderWithItsCompanions)
{
    const std::string inst = root + "/prog/";
    // Companions are separated by ';'. One is quoted because of its blank, and falta.txt does not
    // exist in the installation, so it is skipped without an error.
    Installation(root + "/prog", "FicherosCopiar='lib/nuevo.txt;\"con blanco.txt\";viejo.txt;falta.txt'");
    WriteFile(inst + "lib/nuevo.txt", "nuevo");
    WriteFile(inst + "con blanco.txt", "blanco");
    WriteFile(inst + "viejo.txt", "de la instalación");
    AddProgram("2.0.0");

    auto app = Start({"-d"});
    // The start folder is the user folder plus the installation name A.
    const std::string startFolder = UserFolder() + "A/";
    ASSERT_EQ(app->CarpetaConfigUsr(), startFolder);
    // The start folder's copy is as new as the installation's one: left alone.
    WriteFile(startFolder + "viejo.txt", "del usuario");
    // Equal modification times do not count as newer, so the user's copy must survive.
    fs::last_write_time(startFolder + "viejo.txt", fs::last_write_time(inst + "viejo.txt"));

    EXPECT_TRUE(ActualizarPrograma(*app, true));
    // The copy is started with -x and the user's options file, followed by the original -d
    // argument.
    EXPECT_EQ(Started(), (std::vector<std::string>{"2.0.0", startFolder + "ZovraSii", "-x", UserFile("A"), "-d"}));
    EXPECT_EQ(ReadFile(startFolder + "ZovraSii"), ProgramText("2.0.0"));
    EXPECT_TRUE((fs::status(startFolder + "ZovraSii").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(ReadFile(startFolder + "lib/nuevo.txt"), "nuevo");
    EXPECT_EQ(ReadFile(startFolder + "con blanco.txt"), "blanco");
    EXPECT_EQ(ReadFile(startFolder + "viejo.txt"), "del usuario");
    EXPECT_FALSE(fs::exists(startFolder + "falta.txt"));
    // The running program is untouched, and nothing half-written stays behind.
    EXPECT_EQ(ReadFile(program), ProgramText("1.0.0"));
    // lib holds nuevo.txt. The missing companion and any partly written file are absent.
    EXPECT_EQ(Files(startFolder), (std::vector<std::string>{"ZovraSii", "ZovraSii.log", "ZovraSii.xml",
                                                            "con blanco.txt", "lib", "viejo.txt"}));
    const std::string log = ReadFile(app->TraceFileName());
    EXPECT_NE(log.find("La versión en la base de datos es más nueva que la mía."), std::string::npos);
    EXPECT_NE(log.find("Fichero copiado: " + inst + "lib/nuevo.txt->" + startFolder + "lib/nuevo.txt"),
              std::string::npos);
    EXPECT_NE(log.find("Arrancando: " + startFolder + "ZovraSii -x \"" + UserFile("A") + "\" -d"), std::string::npos);

    // At the next update a newer companion replaces the user's copy.
    fs::remove(started);
    // Removing the marker and the delivered program forces a fresh delivery. The installation's
    // viejo.txt is made an hour newer than the user's, so this time it replaces it.
    fs::remove(startFolder + "ZovraSii");
    fs::last_write_time(inst + "viejo.txt", fs::last_write_time(startFolder + "viejo.txt") + std::chrono::hours(1));
    EXPECT_TRUE(ActualizarPrograma(*app, true));
    EXPECT_EQ(ReadFile(startFolder + "viejo.txt"), "de la instalación");
    EXPECT_NE(ReadFile(app->TraceFileName())
                  .find("El fichero viejo.txt ya existe en el destino. Se borra antes de copiarlo."),
              std::string::npos);
    // The second run starts the program again with the same five lines.
    EXPECT_EQ(Started().size(), 5u);
}

TEST_F(SelfUpdateTest, CurrentCopyInTheStartFolderIsStartedAsItIs)
{
    Installation(root + "/prog");
    AddProgram("2.0.0");
    auto app = Start();
    const std::string copy = app->CarpetaConfigUsr() + "ZovraSii";
    // The copy reports 2.0.0 although its bytes differ from the stored binary. It counts as
    // current by version, so it is started without being rewritten.
    WriteFile(copy, ProgramText("2.0.0") + "# the user's own\n");
    fs::permissions(copy, fs::perms::owner_all);
    EXPECT_TRUE(ActualizarPrograma(*app, true));
    EXPECT_EQ(Started(), (std::vector<std::string>{"2.0.0", copy, "-x", UserFile("A")}));
    EXPECT_EQ(ReadFile(copy), ProgramText("2.0.0") + "# the user's own\n");
    EXPECT_NE(ReadFile(app->TraceFileName()).find("El ejecutable de la carpeta de arranque (" + app->CarpetaConfigUsr() +
                                                  ") es actual."),
              std::string::npos);
}

TEST_F(SelfUpdateTest, OlderCopyInTheStartFolderReplaced)
{
    Installation(root + "/prog");
    AddProgram("2.0.0");
    auto app = Start();
    const std::string copy = app->CarpetaConfigUsr() + "ZovraSii";
    WriteFile(copy, ProgramText("1.5.0"));
    // The older copy also lacks execute permission. It must be replaced and made runnable again
    // for Started to see 2.0.0.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(ActualizarPrograma(*app, true));
    EXPECT_EQ(Started(), (std::vector<std::string>{"2.0.0", copy, "-x", UserFile("A")}));
    EXPECT_EQ(ReadFile(copy), ProgramText("2.0.0"));
    EXPECT_NE(ReadFile(app->TraceFileName())
                  .find("La versión en la base de datos es más nueva que la de la carpeta de arranque (" +
                        app->CarpetaConfigUsr() + ")."),
              std::string::npos);
}

// The copy is then run the way the update launched it, with args[1] as its program and the rest as
// its arguments. It must see updates disabled, show nothing, read the user's options file and
// reach the same database. Its own update then returns false, so updating does not repeat itself.
TEST_F(SelfUpdateTest, TheStartedCopyReadsTheSameOptionsAndGoesOn)
{
    Installation(root + "/prog");
    AddProgram("2.0.0");
    std::vector<std::string> args;
    {
        auto app = Start();
        ASSERT_TRUE(ActualizarPrograma(*app, true));
        args = Started();
    }
    ASSERT_EQ(args.size(), 4u);
    // Tracing is reset so the copy starts with its own trace.
    TraceInit(tlNone, "", "", -1, false, false);
    program = args[1];
    TRecordingApp::answer = TRecordingApp::aTrue;
    auto copy = Start({args.begin() + 2, args.end()});
    EXPECT_TRUE(copy->NoActualizar());
    EXPECT_FALSE(copy->shown);
    EXPECT_EQ(copy->AppVersion(), "2.0.0");
    EXPECT_EQ(copy->IniFileNameIni(), UserFile("A"));
    EXPECT_EQ(copy->IniFileName(), UserFile("A"));
    EXPECT_EQ(copy->PrgOpt()->BASE_DE_DATOS()->Conexion(), db.Path());
    EXPECT_FALSE(ActualizarPrograma(*copy, true));
}

// The installation is the start folder itself: the running program steps aside for the new one.
class SelfUpdateInPlaceTest : public SelfUpdateTest {
protected:
    // Puts a runnable 1.0.0 program into user folder A and makes that folder the installation, so
    // the program folder and the start folder are the same.
    void SetUp() override
    {
        SelfUpdateTest::SetUp();
        folder = UserFolder() + "A/";
        program = folder + "ZovraSii";
        WriteFile(program, ProgramText("1.0.0"));
        fs::permissions(program, fs::perms::owner_all);
        Installation(UserFolder() + "A");
    }
    std::string folder;
};

TEST_F(SelfUpdateInPlaceTest, RunningProgramRenamed)
{
    // An existing .old file is overwritten by the running program moved aside.
    WriteFile(folder + "ZovraSii.old", "an earlier one");
    AddProgram("2.0.0");
    auto app = Start();
    ASSERT_EQ(app->CarpetaPrograma(), app->CarpetaConfigUsr());
    EXPECT_TRUE(ActualizarPrograma(*app, true));
    EXPECT_EQ(Started().at(0), "2.0.0");
    EXPECT_EQ(ReadFile(folder + "ZovraSii"), ProgramText("2.0.0"));
    EXPECT_EQ(ReadFile(folder + "ZovraSii.old"), ProgramText("1.0.0"));
}

TEST_F(SelfUpdateInPlaceTest, FailedUpdatePutsTheRunningProgramBack)
{
    // Only the first 20 bytes of the zlib stream are stored, so unpacking the binary fails.
    const std::string damaged = ZlibPack(ProgramText("2.0.0")).substr(0, 20);
    AddProgram("2.0.0", "", &damaged);
    auto app = Start();
    // Still true: the recording app collects the error rather than raising it, and the restored
    // program is started.
    EXPECT_TRUE(ActualizarPrograma(*app, true));
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].rfind("Error al actualizar el ejecutable: ", 0), 0u) << app->errors[0];
    // The program that ran is back under its name and is what starts; nothing else is left.
    EXPECT_EQ(Started(), (std::vector<std::string>{"1.0.0", program, "-x", UserFile("A")}));
    EXPECT_EQ(ReadFile(program), ProgramText("1.0.0"));
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"ZovraSii", "ZovraSii.log", "ZovraSii.xml"}));

    // The base class reports the error by raising it; the program is put back all the same.
    fs::remove(started);
    // A plain TInitAppBase run from the same program. Unlike the recording app, it has no error
    // list.
    auto plain = TInitAppBase::Create<TInitAppBase>("SII", "ZovraSii", ".vqz", &TZvoAppOpt::staticMetaObject,
                                                    &TZvoAppOpt::staticMetaObject, false, {program});
    EXPECT_THROW(ActualizarPrograma(*plain, true), std::exception);
    EXPECT_EQ(ReadFile(program), ProgramText("1.0.0"));
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"ZovraSii", "ZovraSii.log", "ZovraSii.xml"}));
    // A short wait is enough: after the exception nothing is started.
    EXPECT_TRUE(Started(300).empty());
}

} // namespace
