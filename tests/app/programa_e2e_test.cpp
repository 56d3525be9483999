// The built program itself, started as a user starts it (under Xvfb when xvfb-run is there,
// else on the offscreen platform) on a fresh demo company.
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ZVO_BINARY_DIR overrides the default build folder under the source tree.
QString BinaryDir() { return qEnvironmentVariable("ZVO_BINARY_DIR", QStringLiteral(ZVO_SOURCE_DIR "/build")); }

class ProgramaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programa = BinaryDir() + "/app/ZovraSii";
        herramienta = BinaryDir() + "/app/zovrasii-crear-bd";
        // Skipped, not failed, when either the program or its database tool has not been built.
        if (!QFile::exists(programa) || !QFile::exists(herramienta))
            GTEST_SKIP() << "SKIPPED: the program is not built in " << BinaryDir().toStdString();
        ASSERT_TRUE(dir.isValid());
        const QString r = dir.path();
        entorno = QProcessEnvironment::systemEnvironment();
        // Every folder the program writes to lies inside the temporary folder, so the run neither
        // reads nor changes the user's own configuration and data.
        for (const char *n : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            QDir().mkpath(r + "/" + n);
        // Qt expects the runtime folder to be accessible to its owner only.
        QFile::setPermissions(r + "/XDG_RUNTIME_DIR", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        entorno.insert("HOME", r + "/HOME");
        entorno.insert("XDG_CONFIG_HOME", r + "/XDG_CONFIG_HOME");
        entorno.insert("XDG_DATA_HOME", r + "/XDG_DATA_HOME");
        entorno.insert("XDG_RUNTIME_DIR", r + "/XDG_RUNTIME_DIR");
        entorno.insert("XDG_CONFIG_DIRS", r + "/etc");
        // Removed so that a value from the test's own environment cannot start a test command;
        // only Arrancar sets it.
        entorno.remove("ZOVRASII_PRUEBA");
        xvfb = QStandardPaths::findExecutable("xvfb-run");
        // Without xvfb-run the program draws on the offscreen platform. With it, an inherited
        // platform is removed so that the program uses the Xvfb display.
        if (xvfb.isEmpty())
            entorno.insert("QT_QPA_PLATFORM", "offscreen");
        else
            entorno.remove("QT_QPA_PLATFORM");
        // The demo company where the first start looks for it, with the demo login.
        TTestDB::PrepareEmbeddedEngine();
        // The system environment was taken before the engine was prepared, so the variable is
        // copied again to pass its current value to the child processes.
        entorno.insert("FIREBIRD_LOCK", qEnvironmentVariable("FIREBIRD_LOCK"));
        auto scripts = TTestDB::DbScripts();
        // The demo scripts run after the base scripts, in file-name order.
        for (const QFileInfo &f : QDir(ZVO_SOURCE_DIR "/db/demo").entryInfoList({"*.sql"}, QDir::Files, QDir::Name))
            scripts.push_back(f.absoluteFilePath().toStdString());
        demo = std::make_unique<TTestDB>(scripts);
        baseDatos = r + "/XDG_DATA_HOME/ZovraSii/kqvins.gdb";
        QDir().mkpath(r + "/XDG_DATA_HOME/ZovraSii");
        // The program works on a copy, so the test's own demo database stays unchanged.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(demo->Path()), baseDatos));
        QFile::setPermissions(baseDatos, QFile::ReadOwner | QFile::WriteOwner);
        QProcess login;
        login.setProcessEnvironment(entorno);
        // The tool writes the demo login into the installation file. It must end within 30 s with
        // code 0, or its error output is shown.
        login.start(herramienta, {"--login-demo", r + "/XDG_CONFIG_HOME/ZovraSii/INS/ZovraSii.xml"});
        ASSERT_TRUE(login.waitForFinished(30000));
        ASSERT_EQ(login.exitCode(), 0) << login.readAllStandardError().toStdString();
    }

    // Starts the program with -t and, when one is given, the test command in ZOVRASII_PRUEBA.
    // Output and errors share one channel, so a failure message can show both.
    void Arrancar(QProcess &p, const QString &prueba)
    {
        QProcessEnvironment e = entorno;
        if (!prueba.isEmpty())
            e.insert("ZOVRASII_PRUEBA", prueba);
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // xvfb-run -a picks a free display number, and the screen is 1024x768 in 24-bit colour.
        if (xvfb.isEmpty())
            p.start(programa, {"-t"});
        else
            p.start(xvfb, {"-a", "-s", "-screen 0 1024x768x24", programa, "-t"});
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Every trace file the program wrote (rotated ones too), joined.
    QString Traza() const
    {
        QString t;
        // The traces lie under the configuration folder, and *.log* also matches rotated files.
        QDirIterator it(dir.path() + "/XDG_CONFIG_HOME", {"*.log*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                t += QString::fromUtf8(f.readAll());
        }
        return t;
    }

    bool EsperarTraza(const QString &texto, int ms) const
    {
        QElapsedTimer t;
        t.start();
        // Re-reads every trace file every 100 ms, letting the test's events run in between, until
        // the text appears or ms milliseconds pass.
        while (t.elapsed() < ms) {
            if (Traza().contains(texto))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    QTemporaryDir dir;
    QProcessEnvironment entorno;
    QString programa, herramienta, xvfb, baseDatos;
    std::unique_ptr<TTestDB> demo;
};

}  // namespace

TEST_F(ProgramaTest, StartsOnTheDemoCompanyShowsItsMainWindowAndASecondStartEnds)
{
    const QString captura = BinaryDir() + "/tests/artifacts/ventana-principal.png";
    QDir().mkpath(BinaryDir() + "/tests/artifacts");
    // The old capture is removed so that a stale image cannot pass the checks below.
    QFile::remove(captura);
    QProcess primero;
    // The test command asks for the main window to be captured into captura and for the window to
    // close on its own.
    Arrancar(primero, "captura=" + captura + ";cerrar=8000");
    // The fixed menus, then the database's.
    const QString lista = "Prueba: ventana principal \"ZovraSII - Ferretería Núñez\" con los menús "
                          "&Archivo|&Configuración|F&ormularios|A&yuda|";
    // The first start has 60 s to trace its main window. On failure, the end of the trace and the
    // program's output are shown.
    ASSERT_TRUE(EsperarTraza(lista, 60000)) << Traza().right(3000).toStdString()
                                            << primero.readAll().toStdString();

    // A menu from the database, &Consultas, must follow the fixed menus on the same trace line.
    EXPECT_TRUE(Traza().contains(QRegularExpression("con los menús [^\\n]*\\|&Consultas")));

    // A second start while the first runs ends at once with the trace line, no window, no dialog.
    QProcess segundo;
    // The second start gets no test command.
    Arrancar(segundo, "");
    // It must end on its own while the first start still runs.
    ASSERT_TRUE(segundo.waitForFinished(60000)) << "the second start waits for something";
    EXPECT_EQ(segundo.exitCode(), 0) << segundo.readAll().toStdString();
    EXPECT_TRUE(Traza().contains("Ya estamos funcionando, cerrar."));

    // The first one closes its window as a user would and ends cleanly.
    ASSERT_TRUE(primero.waitForFinished(60000));
    EXPECT_EQ(primero.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(primero.exitCode(), 0) << primero.readAll().toStdString();
    EXPECT_TRUE(Traza().contains("Fin del programa."));
    QImage imagen(captura);
    // The capture must exist and be at least 400 by 100 pixels.
    ASSERT_FALSE(imagen.isNull()) << captura.toStdString();
    EXPECT_GE(imagen.width(), 400);
    EXPECT_GE(imagen.height(), 100);

    // Once it ended: the company's connection had registered with its UDP port, and its
    // point-of-sale row went with it.
    auto db = std::make_shared<TIBDatabase>();
    db->SetDatabaseName(baseDatos.toStdString());
    db->SetLoginPrompt(false);
    db->Params().Add("user_name=SYSDBA");
    db->Open();
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->StartTransaction();
    TIBSQL q;
    q.SetTransaction(tr);
    // Counts the connections with a positive message port and, of those, the ones with a
    // point-of-sale row; the left join keeps connections that have none.
    q.SetSQL("select count(*), count(t.ID_CONEXION) from Z_CONEXION z left join TPV_DATOS_CONEXION t on "
             "t.ID_CONEXION = z.ID_CONEXION where z.PUERTO_MENSAJES > 0");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_EQ(q.Fields(1).AsInteger(), 0);
    q.Close();
    tr->Commit();
}
