// A 10,000-record register sheet sent to the local SII service in one request, timed in
// parts: the database's procedures, the post, the import of the answer and the storage.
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
    double total = 0, procedimientos = 0, publicacion = 0, importacion = 0, almacenamiento = 0, servicio = 0,
           evaluacion = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TTestSiiService sii;  // a service that has seen none of these invoices yet
        Exec(conn, "UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = '" + sii.Url("FE") + "' WHERE CODIGO = 'FE'");
        Exec(conn, "UPDATE SII_FACTURA SET ENVIADO_OK = NULL WHERE NRO_HOJA = 1");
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
        procedimientos += t.procedimientos;
        publicacion += t.publicacion;
        importacion += t.importacion;
        almacenamiento += t.almacenamiento;
        servicio += sii.TiempoServicio();
        // The database's evaluation of the answer runs inside the storage step (a trigger):
        // timed again on its own, undone, so that it counts with the procedures.
        {
            auto tr = std::make_shared<TIBTransaction>(conn);
            tr->StartTransaction();
            TIBSQL q(tr);
            q.SetSQL("EXECUTE PROCEDURE SII_TRATAR_RESPUESTA ((SELECT MAX(ID) FROM SII_ENVIO_RESULTADO), 1, 'FE', 'A0')");
            auto t0 = std::chrono::steady_clock::now();
            q.ExecQuery();
            evaluacion += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            tr->Rollback();
        }
        state.ResumeTiming();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["total_s"] = total / n;
    state.counters["procedures_s"] = procedimientos / n;
    state.counters["post_s"] = publicacion / n;
    state.counters["service_s"] = servicio / n;
    state.counters["import_s"] = importacion / n;
    state.counters["storage_s"] = almacenamiento / n;
    state.counters["evaluation_s"] = evaluacion / n;
    // The program's own share: everything but the database's procedures (those that make the
    // requests and the one that evaluates each answer) and the service.
    state.counters["program_share"] = (total - procedimientos - evaluacion - servicio) / total;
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
