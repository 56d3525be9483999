// From the process's start to the first paint of ZovraSii's main window with company 0
// current, on the demo company (a warm start: the form catalogue's first-run writes done),
// beside a bare Qt program that attaches once to the same database and paints an empty main
// window. Medians of several starts. Needs the built program (build/app/ZovraSii).
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

// The bare program: one attachment, an empty main window, the marker at its first paint.
class TVentanaDesnuda : public QMainWindow {
public:
    explicit TVentanaDesnuda(QString marca) : marca_(std::move(marca)) { resize(522, 185); }

protected:
    // Only the first paint writes the marker, and `hecho_` keeps later paints from doing it again.
    // The write and the `close()` are queued with a zero timer, so they run from the event loop
    // after this paint has finished.
    void paintEvent(QPaintEvent *e) override
    {
        QMainWindow::paintEvent(e);
        if (hecho_)
            return;
        hecho_ = true;
        QTimer::singleShot(0, this, [this] {
            QFile m(marca_);
            if (m.open(QIODevice::WriteOnly))
                m.write("pintado\n");
            close();
        });
    }

private:
    QString marca_;
    bool hecho_ = false;
};

// Runs when `main` gets `--desnudo <database> <marker>`. It attaches once as SYSDBA with WIN1252,
// shows the window, and returns `exec`'s code after closing the attachment.
int ProgramaDesnudo(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto db = std::make_shared<TIBDatabase>();
    db->SetDatabaseName(argv[2]);
    db->SetLoginPrompt(false);
    db->Params().Add("user_name=SYSDBA");
    db->Params().Add("lc_ctype=WIN1252");
    db->Open();
    TVentanaDesnuda v(QString::fromLocal8Bit(argv[3]));
    v.show();
    const int rc = app.exec();
    db->Close();
    return rc;
}

// Built once through `Entorno()`. It gives the started programs their own HOME and XDG directories
// under a temporary directory, along with a copy of the demo database there. `listo` ends true
// only when both built programs exist and the login tool exits with 0.
struct TEntorno {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString programa, baseDatos;
    std::unique_ptr<TTestDB> demo;
    bool listo = false;

    TEntorno()
    {
        // `bin` is the directory of this benchmark's executable, found through `/proc/self/exe`.
        // The program and the tool are looked for in `../app` beside it.
        const QString bin = QFileInfo(QFileInfo(QString::fromLocal8Bit("/proc/self/exe")).canonicalFilePath()).absolutePath();
        programa = bin + "/../app/ZovraSii";
        const QString herramienta = bin + "/../app/zovrasii-crear-bd";
        if (!QFile::exists(programa) || !QFile::exists(herramienta)) {
            std::cerr << "bench_startup: build the program first (" << programa.toStdString() << ")\n";
            return;
        }
        const QString r = dir.path();
        for (const char *n : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            QDir().mkpath(r + "/" + n);
            env.insert(n, r + "/" + n);
        }
        // The XDG base directory specification requires the runtime directory to be owner-only
        // (0700).
        QFile::setPermissions(r + "/XDG_RUNTIME_DIR", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_CONFIG_DIRS", r + "/etc");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        TTestDB::PrepareEmbeddedEngine();
        // The value is read after `PrepareEmbeddedEngine`, so the children get whatever
        // FIREBIRD_LOCK this process then has.
        env.insert("FIREBIRD_LOCK", qEnvironmentVariable("FIREBIRD_LOCK"));
        auto scripts = TTestDB::DbScripts();
        // The demo scripts run after the base scripts, in file-name order.
        for (const QFileInfo &f : QDir(ZVO_SOURCE_DIR "/db/demo").entryInfoList({"*.sql"}, QDir::Files, QDir::Name))
            scripts.push_back(f.absoluteFilePath().toStdString());
        demo = std::make_unique<TTestDB>(scripts);
        QDir().mkpath(r + "/XDG_DATA_HOME/ZovraSii");
        baseDatos = r + "/XDG_DATA_HOME/ZovraSii/kqvins.gdb";
        QFile::copy(QString::fromStdString(demo->Path()), baseDatos);
        QFile::setPermissions(baseDatos, QFile::ReadOwner | QFile::WriteOwner);
        QProcess login;
        login.setProcessEnvironment(env);
        login.start(herramienta, {"--login-demo", r + "/XDG_CONFIG_HOME/ZovraSii/INS/ZovraSii.xml"});
        login.waitForFinished(30000);
        // The tool gets up to 30 s. A non-zero exit code leaves `listo` false, and both benchmarks
        // then skip.
        listo = login.exitCode() == 0;
    }

    // Seconds from the start of the process to its marker file; -1 when it never came.
    double Arrancar(const QString &programaArrancado, const QStringList &args, bool zovra)
    {
        const QString marca = dir.path() + "/marca";
        QFile::remove(marca);
        QProcessEnvironment e = env;
        // Only ZovraSii takes the marker path through this variable. The bare program gets it as
        // its last argument, appended below.
        if (zovra)
            e.insert("ZOVRASII_PRUEBA", "marca=" + marca + ";cerrar=0");
        QProcess p;
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto inicio = std::chrono::steady_clock::now();
        p.start(programaArrancado, zovra ? args : QStringList(args) << marca);
        double segundos = -1;
        // Polls every 0.5 ms for up to 60 s. The clock starts just before `start`, so process
        // creation is included. For example, a marker that appears 1.35 s after the start gives
        // 1.35.
        while (std::chrono::steady_clock::now() - inicio < std::chrono::seconds(60)) {
            if (QFile::exists(marca)) {
                segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Waits for the process to end, so that two starts never overlap on the database or the
        // marker.
        p.waitForFinished(60000);
        return segundos;
    }

    // Counts the rows of Z_CONEXION through an attachment of its own, which adds one row itself.
    int Conexiones()
    {
        auto c = std::make_shared<TIBDatabase>();
        c->SetDatabaseName(baseDatos.toStdString());
        c->SetLoginPrompt(false);
        c->Params().Add("user_name=SYSDBA");
        c->Open();
        auto tr = std::make_shared<TIBTransaction>(c);
        tr->StartTransaction();
        TIBSQL q;
        q.SetTransaction(tr);
        q.SetSQL("select count(*) from Z_CONEXION");
        q.ExecQuery();
        const int n = q.Fields(0).AsInteger();
        q.Close();
        tr->Commit();
        return n;
    }
};

TEntorno &Entorno()
{
    static TEntorno e;
    return e;
}

void BM_ArranqueZovraSii(benchmark::State &state)
{
    TEntorno &e = Entorno();
    if (!e.listo) {
        state.SkipWithError("the program is not built");
        return;
    }
    // Static, so the warm-up start happens only on the first of the seven repetitions, not once
    // per repetition.
    static bool caliente = false;
    if (!caliente) {
        e.Arrancar(e.programa, {}, true);  // the first start catalogues the main window
        caliente = true;
    }
    // Example: 10 rows before and 12 after one start gives (12 − 10 − 1) / 1 = 1 connection per
    // start.
    const int antes = e.Conexiones();
    int arranques = 0;
    for (auto _ : state) {
        const double s = e.Arrancar(e.programa, {}, true);
        if (s < 0) {
            state.SkipWithError("the main window never painted");
            return;
        }
        // With `UseManualTime`, the reported time is the time to the marker, not the time spent in
        // the loop.
        state.SetIterationTime(s);
        ++arranques;
    }
    // Every attachment registers a connection row; the count's own attachment is taken off.
    state.counters["conexiones_por_arranque"] = double(e.Conexiones() - antes - 1) / std::max(1, arranques);
}

void BM_ArranqueQtDesnudo(benchmark::State &state)
{
    TEntorno &e = Entorno();
    if (!e.listo) {
        state.SkipWithError("the program is not built");
        return;
    }
    // The bare program is this same executable, run again with `--desnudo`.
    const QString yo = QFileInfo(QString::fromLocal8Bit("/proc/self/exe")).canonicalFilePath();
    for (auto _ : state) {
        const double s = e.Arrancar(yo, {"--desnudo", e.baseDatos}, false);
        if (s < 0) {
            state.SkipWithError("the bare window never painted");
            return;
        }
        state.SetIterationTime(s);
    }
}

// Each repetition is a single start. Seven fresh starts are made, and only their aggregates, such
// as the median, are reported.
BENCHMARK(BM_ArranqueQtDesnudo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArranqueZovraSii)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv)
{
    // The child mode is checked before `benchmark::Initialize`, so its arguments are never taken
    // as benchmark flags.
    if (argc == 4 && std::string(argv[1]) == "--desnudo")
        return ProgramaDesnudo(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
