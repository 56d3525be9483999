// An answer of 10,000 records (150,000 nodes) imported with ImportXMLStream, beside a bare
// prepared INSERT loop of the same rows in one transaction on the same database, in the
// same run. Both empty table XML first, as the import does, and both commit at the end.
// The import's figure includes reading the XML; the bare loop gets its rows ready-made.
// Each measured loop starts from an empty table with nothing left to collect (the rows of
// the loop before are deleted and collected outside the time), so that neither pays for
// the other's garbage. Back-to-back imports, where that garbage is the import's own, are
// measured on their own. The peak memory of each is measured in a process of its own.
#include "database/xml/xmlanswerdocument.h"
#include "database/xml/xmlimport.h"

#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibscript.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <benchmark/benchmark.h>
#include <ibase.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 10000;

std::string Answer(int records = kRecords)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
                      "<siiR:RespuestaLRFacturasEmitidas>";
    for (int i = 0; i < records; ++i) {
        const std::string n = std::to_string(i);
        xml += "<siiR:RespuestaLinea n=\"" + n + "\"><siiR:IDFactura><sii:IDEmisorFactura><sii:NIF>B12345678</sii:NIF>"
               "</sii:IDEmisorFactura><sii:NumSerieFacturaEmisor>F-2024/" + n +
               "</sii:NumSerieFacturaEmisor><sii:FechaExpedicionFacturaEmisor>15-01-2024"
               "</sii:FechaExpedicionFacturaEmisor></siiR:IDFactura><siiR:RefExterna>R" + n +
               "</siiR:RefExterna><siiR:EstadoRegistro>AceptadoConErrores</siiR:EstadoRegistro>"
               "<siiR:CodigoErrorRegistro>1117</siiR:CodigoErrorRegistro><siiR:DescripcionErrorRegistro>"
               "El NIF de la contraparte no esta identificado</siiR:DescripcionErrorRegistro>"
               "<siiR:CSV>A1B2C3D4E5F6" + n + "</siiR:CSV><siiR:RegistroDuplicado><sii:IdPeticionRegistroDuplicado>"
               "2024" + n + "</sii:IdPeticionRegistroDuplicado><sii:EstadoRegistroDuplicado>Correcta"
               "</sii:EstadoRegistroDuplicado></siiR:RegistroDuplicado></siiR:RespuestaLinea>\n";
    }
    xml += "</siiR:RespuestaLRFacturasEmitidas></env:Body></env:Envelope>";
    return xml;
}

// db/020_xml.sql of the source tree. __FILE__ may be relative to the build folder (ccache
// rewrites it), which is the parent of this program's folder.
std::string XmlTableScript()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> roots;
    if (const char *env = std::getenv("ZVO_SOURCE_DIR"))
        roots.emplace_back(env);
    const fs::path file(__FILE__);
    if (file.is_absolute())
        roots.push_back(file.parent_path().parent_path());
    else
        roots.push_back(
            (fs::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() / file).parent_path().parent_path());
    for (const fs::path &root : roots) {
        const fs::path script = root / "db" / "020_xml.sql";
        if (fs::exists(script))
            return script.string();
    }
    throw std::runtime_error("db/020_xml.sql not found; set ZVO_SOURCE_DIR");
}

// A database with table XML, made once for the whole run.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TIBDatabase> database;
    std::string xml;
    std::vector<TXMLNodeRow> rows;

    explicit Fixture(int records = kRecords, bool withRows = true) : xml(Answer(records))
    {
        if (!std::getenv("FIREBIRD_LOCK")) {
            const std::string lock = QDir::tempPath().toStdString() + "/zovrasii-fblock-" + std::to_string(getuid());
            QDir().mkpath(QString::fromStdString(lock));
            setenv("FIREBIRD_LOCK", lock.c_str(), 0);
        }
        database = std::make_shared<TIBDatabase>();
        database->SetDatabaseName(dir.filePath("bench.fdb").toStdString());
        database->SetLoginPrompt(false);
        database->Params().Add("user_name=SYSDBA");
        database->Params().Add("lc_ctype=WIN1252");
        // As the test databases: no synchronous writes, so the disk does not set the pace.
        database->Params().Add("force_write=0");
        // ZVO_BENCH_CONFIG="GCPolicy = combined" measures the engine's default collector.
        if (const char *config = std::getenv("ZVO_BENCH_CONFIG"))
            database->Params().Add(std::string("config=") + config);
        database->CreateDatabase("WIN1252", 8192);
        TIBScript(database).ExecuteFile(XmlTableScript());
        if (withRows) {
            TXMLAnswerDocument document;
            document.LoadFromBytes(xml);
            rows = document.Rows();
        }
    }
};

Fixture &Shared()
{
    static Fixture fixture;
    return fixture;
}

int OursOnce(Fixture &f)
{
    auto transaction = std::make_shared<TIBTransaction>(f.database);
    // The words the submission's own transaction gets from CreateDBComponents.
    for (const char *word : {"nowait", "rec_version", "read_committed"})
        transaction->Params().Add(word);
    QByteArray data = QByteArray::fromRawData(f.xml.data(), static_cast<qsizetype>(f.xml.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return ImportXMLStream(transaction, &buffer, [](int, const std::string &, const std::string &) {});
}

// The same rows through the client library alone: one prepared INSERT, one transaction.
void BareOnce(Fixture &f)
{
    ISC_STATUS_ARRAY status;
    const auto check = [&](ISC_STATUS failed, const char *what) {
        if (failed)
            throw std::runtime_error(what);
    };
    isc_db_handle *db = reinterpret_cast<isc_db_handle *>(f.database->Handle());
    {
        isc_tr_handle tr = 0;
        static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed,
                             isc_tpb_rec_version};
        check(isc_start_transaction(status, &tr, 1, db, sizeof tpb, tpb), "start");
        isc_stmt_handle stmt = 0;
        check(isc_dsql_allocate_statement(status, db, &stmt), "allocate");
        check(isc_dsql_execute_immediate(status, db, &tr, 0, "delete from XML", 3, nullptr), "delete");
        check(isc_dsql_prepare(status, &tr, &stmt, 0,
                               "insert into XML (ID, ESPACIO_DE_NOMBRE, NOMBRE, TIPO_PROLOGO, TIPO_ATRIBUTO, VALOR, "
                               "PERTENECE_A, CERRADO) values (?, ?, ?, ?, ?, ?, ?, 'S')",
                               3, nullptr),
              "prepare");
        std::vector<char> area(XSQLDA_LENGTH(7));
        XSQLDA *in = reinterpret_cast<XSQLDA *>(area.data());
        in->version = SQLDA_VERSION1;
        in->sqln = 7;
        check(isc_dsql_describe_bind(status, &stmt, 1, in), "describe");
        ISC_LONG id = 0, parent = 0;
        short nulls[7] = {};
        char prefix[2 + 250], name[2 + 250], value[2 + 8191], prologue = 'N', attribute = 'N';
        const auto setVarying = [](XSQLVAR &v, char *buffer, const std::string &text, short *null) {
            v.sqltype = SQL_VARYING + 1;
            v.sqldata = buffer;
            v.sqlind = null;
            const short length = static_cast<short>(text.size());
            std::memcpy(buffer, &length, 2);
            std::memcpy(buffer + 2, text.data(), text.size());
            *null = 0;
        };
        XSQLVAR *v = in->sqlvar;
        v[0].sqltype = SQL_LONG + 1, v[0].sqldata = reinterpret_cast<char *>(&id), v[0].sqlind = &nulls[0];
        v[3].sqltype = SQL_TEXT + 1, v[3].sqllen = 1, v[3].sqldata = &prologue, v[3].sqlind = &nulls[3];
        v[4].sqltype = SQL_TEXT + 1, v[4].sqllen = 1, v[4].sqldata = &attribute, v[4].sqlind = &nulls[4];
        v[6].sqltype = SQL_LONG + 1, v[6].sqldata = reinterpret_cast<char *>(&parent), v[6].sqlind = &nulls[6];
        for (const TXMLNodeRow &row : f.rows) {
            id = row.Id;
            parent = row.Parent;
            nulls[6] = row.Parent < 0 ? -1 : 0;
            setVarying(v[1], prefix, row.Prefix, &nulls[1]);
            nulls[1] = row.HasPrefix ? 0 : -1;
            setVarying(v[2], name, row.Name, &nulls[2]);
            setVarying(v[5], value, row.Value, &nulls[5]);
            nulls[5] = row.Value.empty() ? -1 : 0;
            prologue = row.Prologue ? 'S' : 'N';
            attribute = row.Attribute ? 'S' : 'N';
            check(isc_dsql_execute(status, &tr, &stmt, 1, in), "execute");
        }
        check(isc_dsql_free_statement(status, &stmt, DSQL_drop), "free");
        check(isc_commit_transaction(status, &tr), "commit");
    }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void Exec(Fixture &f, const std::string &sql)
{
    auto tr = std::make_shared<TIBTransaction>(f.database);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    tr->Commit();
}

// Table XML empty, and the rows deleted from it collected: a full read after the delete is
// committed meets every deleted version and takes it away.
void Clean(Fixture &f)
{
    Exec(f, "delete from XML");
    Exec(f, "select count(*) from XML");
}

// Ours and the bare loop taken turn about in each iteration, so that the load of a shared
// machine falls on both alike; the manual time is ours.
void BM_ImportBesideBareLoop(benchmark::State &state)
{
    Fixture &f = Shared();
    double ours = 0, bare = 0;
    int written = 0;
    for (auto _ : state) {
        Clean(f);
        auto t0 = Clock::now();
        BareOnce(f);
        auto t1 = Clock::now();
        Clean(f);
        auto t2 = Clock::now();
        written = OursOnce(f);
        auto t3 = Clock::now();
        bare += Seconds(t1 - t0);
        ours += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t3 - t2));
    }
    if (written != static_cast<int>(f.rows.size()))
        state.SkipWithError("wrong row count");
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(f.rows.size());
    state.counters["nodes"] = static_cast<double>(f.rows.size());
    state.counters["ours_nodes/s"] = n / ours;
    state.counters["bare_nodes/s"] = n / bare;
    state.counters["ratio"] = bare / ours;
}

BENCHMARK(BM_ImportBesideBareLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

// Three imports one after the other, as a submission of three parts makes them: each one
// deletes the rows of the one before. The manual time is the third's.
void BM_BackToBackImports(benchmark::State &state)
{
    Fixture &f = Shared();
    double first = 0, third = 0;
    for (auto _ : state) {
        Clean(f);
        double t[3];
        for (double &each : t) {
            auto t0 = Clock::now();
            OursOnce(f);
            each = Seconds(Clock::now() - t0);
        }
        first += t[0];
        third += t[2];
        state.SetIterationTime(t[2]);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_s"] = first / n;
    state.counters["third_s"] = third / n;
    state.counters["third/first"] = third / first;
}

BENCHMARK(BM_BackToBackImports)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// Peak memory: this program run again for one import (or one bare loop) of Nodes nodes,
// the two taken turn about; each child reports its peak resident size.
double ChildPeakMb(const char *mode, int records)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--peak=") + mode, "--records=" + QString::number(records)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error(std::string("peak child failed: ") + child.readAllStandardError().toStdString());
    return std::stod(child.readAllStandardOutput().trimmed().toStdString());
}

void BM_PeakMemory(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    double ours = 0, bare = 0;
    for (auto _ : state) {
        bare += ChildPeakMb("bare", records);
        ours += ChildPeakMb("ours", records);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["nodes"] = records * 15.0;
    state.counters["ours_MB"] = ours / n;
    state.counters["bare_MB"] = bare / n;
    state.counters["ours/bare"] = ours / bare;
}

BENCHMARK(BM_PeakMemory)->Arg(66667)->Unit(benchmark::kMillisecond)->Iterations(2);

int PeakChild(const std::string &mode, int records)
{
    double mb = 0;
    {
        // The bare loop gets its rows ready-made (made from the answer, which is then let
        // go); ours reads them from the answer alone.
        Fixture f(records, mode == "bare");
        if (mode == "bare") {
            std::string().swap(f.xml);
            BareOnce(f);
        } else {
            OursOnce(f);
        }
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    std::printf("%.1f\n", mb);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::strncmp(argv[1], "--peak=", 7) == 0 && std::strncmp(argv[2], "--records=", 10) == 0)
        return PeakChild(argv[1] + 7, std::atoi(argv[2] + 10));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
