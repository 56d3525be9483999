// A 10,000-record register sheet sent to the local SII service in one request, timed in
// parts that add up to the whole: the database's procedures, the post, the import of the
// answer (and the engine's share of it), the storage (and the evaluation inside it), and the
// rest between them.
#include "base/security/zvocert.h"
#include "base/net/zvoinet.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "sii/siienviohoja.h"
#include "support/siiservice.h"
#include "support/testdb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

namespace {

class TVentanaMuda : public ISiiVentanaEnvio {
public:
    bool Preguntar(const std::string &) override { return true; }
    void MostrarTexto(const std::string &) override {}
    void SetTextoEstado(const std::string &) override {}
    void MostrarEstadoEnvio(const std::string &) override {}
    void DeshabilitarVentanas() override {}
    void HabilitarVentanas() override {}
    void RecordarCursor() override {}
    void SetCursor(TCursor) override {}
    void ProcesarMensajes() override {}
    void AbrirResultados(const std::string &) override {}
    void AbrirFichero(const std::string &) override {}
    std::string SeleccionarCarpeta() override { return {}; }
    void RefrescarHoja() override {}
};

void Exec(const std::shared_ptr<TIBDatabase> &db, const std::string &sql)
{
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    tr->Commit();
}

void BM_SubmissionOf10000Records(benchmark::State &state)
{
    TTestDB::PrepareEmbeddedEngine();
    auto scripts = TTestDB::DbScripts();
    scripts.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/100_demo_sii.sql");
    TTestDB db(scripts);
    auto conn = db.Connect();
    Exec(conn, "DELETE FROM SII_FACTURA WHERE NRO_HOJA = 1");
    Exec(conn, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN I = I + 1; "
               "INSERT INTO SII_FACTURA (NRO_HOJA, NRO_LINEA, TIPO_REG, TIPO_COMUNICACION, NRO_FACTURA_EMISOR, "
               "FECHA_EXPEDICION, IMPORTE_TOTAL, DESC_OPERACION, CP_RAZON_SOCIAL, CP_NIF) VALUES (1, :I, 'V', 'A0', "
               "'FV-' || :I, DATE '2026-11-15', 121, 'Venta de material', 'Cliente ' || :I, '12345678Z'); "
               "INSERT INTO SII_FACTURA_DESGLOSE (NRO_HOJA, NRO_LINEA_LIN, NRO_LINEA, NOEX_IVA_TIPO_IMPOSITIVO, "
               "NOEX_IVA_BASE_IMPONIBLE, NOEX_IVA_CUOTA_REPERCUTIDA) VALUES (1, :I, 1, 21, 100, 21); END END");

    TZvoCert cert;
    TVentanaMuda ventana;
    TSiiTiempos suma;
    double total = 0, servicio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TTestSiiService sii;  // a service that has seen none of these invoices yet
        Exec(conn, "UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = '" + sii.Url("FE") + "' WHERE CODIGO = 'FE'");
        Exec(conn, "UPDATE SII_FACTURA SET ENVIADO_OK = NULL WHERE NRO_HOJA = 1");
        // Each submission starts from a table XML that holds the answer before, collected, as
        // a user's next submission finds it: a full read takes away what an earlier one left.
        Exec(conn, "SELECT COUNT(*) FROM XML");
        TZvoInetDefaults d = InetDefaults();
        d.CAFile = sii.CAFile();
        SetInetDefaults(d);
        cert.SetFileName(sii.ClientCertFile());
        auto tr = std::make_shared<TIBTransaction>(conn);
        TSiiEnvioHoja envio(tr, ventana);
        envio.SetCertificado(&cert);
        envio.SetMaxRegistros(10000);
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        envio.Enviar(TSiiHoja{1, TZvoVariant("S"), TZvoVariant("S")});
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        if (sii.Ledger().Accepted("FE").size() != 10000)
            state.SkipWithError("the service did not accept every record");
        const TSiiTiempos &t = envio.Tiempos();
        suma.procedimientos += t.procedimientos;
        suma.publicacion += t.publicacion;
        suma.importacion += t.importacion;
        suma.importacionMotor += t.importacionMotor;
        suma.almacenamiento += t.almacenamiento;
        suma.evaluacion += t.evaluacion;
        servicio += sii.TiempoServicio();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    // The four steps do not overlap: with the rest they make the whole.
    const double resto = total - suma.procedimientos - suma.publicacion - suma.importacion - suma.almacenamiento;
    state.counters["total_s"] = total / n;
    state.counters["procedures_s"] = suma.procedimientos / n;
    state.counters["post_s"] = suma.publicacion / n;
    state.counters["service_s"] = servicio / n;
    state.counters["import_s"] = suma.importacion / n;
    state.counters["import_engine_s"] = suma.importacionMotor / n;
    state.counters["storage_s"] = suma.almacenamiento / n;
    state.counters["evaluation_s"] = suma.evaluacion / n;
    state.counters["rest_s"] = resto / n;
    // Our own code: the import's reading of the answer and making its rows ready, and the road
    // between the steps. The engine (procedures, the import's writes, storage with the
    // evaluation) and the post (the service and its transport) are not ours.
    state.counters["own_share"] = (suma.importacion - suma.importacionMotor + resto) / total;
    state.counters["post_share"] = suma.publicacion / total;
}
BENCHMARK(BM_SubmissionOf10000Records)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
