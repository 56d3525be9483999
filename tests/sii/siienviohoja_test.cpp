/*
 * Runs the submission of a register sheet, TSiiEnvioHoja, against a local SII service and an
 * embedded demo database. TVentanaPrueba takes the place of the sheet window, answering questions
 * through a replaceable function and recording every question, status line, text, opened file and
 * results request. Each test gets a fresh database whose FE and FR kinds point at the service, a
 * client certificate, and a submission built on the window's read-committed, no-wait transaction.
 * The tests then compare what the service received and answered with what was stored in
 * SII_ENVIO_RESULTADO, SII_FACTURA and table XML, and check that no BLOQUEO row is left. Faults
 * come from service hooks (Fallar, Alterar) or from calls made by the window's status callback,
 * which runs in the middle of a submission.
 */
#include "base/security/zvocert.h"
#include "base/core/zvoexception.h"
#include "base/net/zvoinet.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "sii/siienviohoja.h"
#include "support/siiservice.h"
#include "support/testdb.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using TFallo = TTestSiiService::TFallo;

// The window of the register sheet, as the submission sees it: it answers the questions
// with a script and keeps everything it was told.
class TVentanaPrueba : public ISiiVentanaEnvio {
public:
    // Everything the submission told or asked the window, in call order.
    std::vector<std::string> preguntas, estados, cajas, textos, ficheros, resultados;
    // Answers Si to every question unless a test replaces it.
    std::function<bool(const std::string &)> responder = [](const std::string &) { return true; };
    // Called from SetTextoEstado, which runs in the middle of a submission; tests use it to
    // interrupt, cut the connection or start another submission at a known step.
    std::function<void(const std::string &)> alEstado;
    std::string carpeta;
    // Disable calls minus enable calls; zero at the end means every disable was matched.
    int deshabilitadas = 0;
    // How many times the submission asked for the sheet to be refreshed.
    int refrescos = 0;

    bool Preguntar(const std::string &t) override
    {
        preguntas.push_back(t);
        return responder(t);
    }
    void MostrarTexto(const std::string &t) override { textos.push_back(t); }
    void SetTextoEstado(const std::string &t) override
    {
        estados.push_back(t);
        if (alEstado)
            alEstado(t);
    }
    void MostrarEstadoEnvio(const std::string &t) override { cajas.push_back(t); }
    void DeshabilitarVentanas() override { ++deshabilitadas; }
    void HabilitarVentanas() override { --deshabilitadas; }
    // Cursor and event pumping have nothing to do outside a real window.
    void RecordarCursor() override {}
    void SetCursor(TCursor) override {}
    void ProcesarMensajes() override {}
    void AbrirResultados(const std::string &c) override { resultados.push_back(c); }
    void AbrirFichero(const std::string &f) override { ficheros.push_back(f); }
    // The folder chosen for request files, the temporary folder after SetUp.
    std::string SeleccionarCarpeta() override { return carpeta; }
    void RefrescarHoja() override { ++refrescos; }

    bool Preguntado(const std::string &part) const
    {
        for (auto &p : preguntas)
            if (p.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// The demo rows alone, without the books that the form tests also load.
std::vector<std::string> ScriptsDemo()
{
    auto s = TTestDB::DbScripts();
    s.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/100_demo_sii.sql");
    return s;
}

// One stored result row: its ID, kind, request, answer and state text.
struct TFila {
    int64_t id;
    std::string tipoEnvio, envio, respuesta, estado;
};

class SiiEnvioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TTestDB::PrepareEmbeddedEngine(); }

    void SetUp() override
    {
        // A fresh database for every test.
        db = std::make_unique<TTestDB>(ScriptsDemo());
        Exec("UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = '" + sii.Url("FE") + "' WHERE CODIGO = 'FE'");
        Exec("UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = '" + sii.Url("FR") + "' WHERE CODIGO = 'FR'");
        // The service's CA file lets the TLS check pass; three-second timeouts keep the timeout
        // case short.
        TZvoInetDefaults d = InetDefaults();
        d.CAFile = sii.CAFile();
        d.ConnectTimeoutMs = 3000;
        d.TransferTimeoutMs = 3000;
        SetInetDefaults(d);
        cert.SetFileName(sii.ClientCertFile());
        conn = db->Connect();
        // The window's transaction in read-committed, record-version, no-wait mode, so a lock
        // conflict fails at once instead of waiting.
        formTr = std::make_shared<TIBTransaction>(conn);
        for (auto w : {"read_committed", "rec_version", "nowait"})
            formTr->Params().Add(w);
        // The submission is built on that transaction, as the sheet form would build it.
        envio = NuevoEnvio(formTr, ventana);
        ventana.carpeta = tmp.path().toStdString();
    }

    std::unique_ptr<TSiiEnvioHoja> NuevoEnvio(std::shared_ptr<TIBTransaction> tr, ISiiVentanaEnvio &v)
    {
        auto e = std::make_unique<TSiiEnvioHoja>(tr, v);
        e->SetCertificado(&cert);
        // Up to 1000 invoices per request unless a test lowers the limit.
        e->SetMaxRegistros(1000);
        e->SetCarpetaTemporal(tmp.path().toStdString());
        return e;
    }

    void Exec(const std::string &sql) { db->Execute(sql); }

    // Each read opens its own connection and transaction, so it sees only what the submission
    // committed.
    std::vector<std::vector<TZvoVariant>> Rows(const std::string &sql)
    {
        auto c = db->Connect();
        auto tr = std::make_shared<TIBTransaction>(c);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL(sql);
        std::vector<std::vector<TZvoVariant>> rows;
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            std::vector<TZvoVariant> r;
            for (int i = 0; i < q.Current().Count(); ++i)
                r.push_back(q.Fields(i).AsVariant());
            rows.push_back(r);
        }
        tr->Commit();
        return rows;
    }

    // First column of the first row; at throws if the query returns nothing.
    int64_t Count(const std::string &sql) { return Rows(sql).at(0).at(0).AsInt64(); }

    // Result rows of one sheet without the lock row, in insertion order by ID.
    std::vector<TFila> Resultados(int hoja = 1)
    {
        std::vector<TFila> out;
        for (auto &r : Rows("SELECT ID, TIPO_ENVIO, XML_ENVIO, XML_RESPUESTA, DESC_ESTADO FROM SII_ENVIO_RESULTADO "
                            "WHERE NRO_HOJA = " + std::to_string(hoja) + " AND DESC_ESTADO IS DISTINCT FROM 'BLOQUEO' ORDER BY ID"))
            out.push_back({r[0].AsInt64(), r[1].AsString(), r[2].AsString(), r[3].AsString(), r[4].AsString()});
        return out;
    }

    TSiiHoja Hoja(int n)
    {
        auto r = Rows("SELECT CONFIRMADO, ES_PRUEBA FROM SII_HOJA_CAB WHERE NRO_HOJA = " + std::to_string(n)).at(0);
        // CONFIRMADO and ES_PRUEBA go in as read, so a NULL reaches the submission as NULL.
        return TSiiHoja{n, r[0], r[1]};
    }

    // Count invoices of one kind in sheet 1, after the demo's, numbered Prefix + line.
    void AddFacturas(char tipoReg, int count, const std::string &prefix)
    {
        Exec(std::string("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE L INTEGER; BEGIN "
                         "SELECT COALESCE(MAX(NRO_LINEA), 0) FROM SII_FACTURA WHERE NRO_HOJA = 1 INTO :L; "
                         "WHILE (I < ") +
             std::to_string(count) +
             ") DO BEGIN I = I + 1; L = L + 1; "
             "INSERT INTO SII_FACTURA (NRO_HOJA, NRO_LINEA, TIPO_REG, TIPO_COMUNICACION, NRO_FACTURA_EMISOR, EMISOR_NIF, "
             "FECHA_EXPEDICION, IMPORTE_TOTAL, CP_RAZON_SOCIAL, CP_NIF) VALUES (1, :L, '" +
             tipoReg + "', 'A0', '" + prefix + "' || :I, 'A48265169', DATE '2026-11-15', 100 + :I, 'Cliente ' || :I, '12345678Z'); "
                       "END END");
    }

    bool Bloqueada(int hoja = 1)
    {
        // A lock row for the sheet means a submission is running or one was left behind.
        return Count("SELECT COUNT(*) FROM SII_ENVIO_RESULTADO WHERE DESC_ESTADO = 'BLOQUEO' AND NRO_HOJA = " +
                     std::to_string(hoja)) > 0;
    }

    // Every request the service received is stored, with what it received.
    void TodoLoEnviadoGuardado(int hoja = 1)
    {
        // Checks one direction only: each request body must appear among the stored requests.
        auto filas = Resultados(hoja);
        for (auto &req : sii.Requests()) {
            bool found = false;
            for (auto &f : filas)
                found = found || f.envio == req.body;
            EXPECT_TRUE(found) << "request not stored: " << req.body.substr(0, 200);
        }
    }

    QTemporaryDir tmp;
    // Members are destroyed in reverse order, so envio goes before the window and transaction it
    // uses, and the database before the service.
    TTestSiiService sii;
    std::unique_ptr<TTestDB> db;
    TZvoCert cert;
    std::shared_ptr<TIBDatabase> conn;
    std::shared_ptr<TIBTransaction> formTr;
    TVentanaPrueba ventana;
    std::unique_ptr<TSiiEnvioHoja> envio;
};

TEST_F(SiiEnvioTest, LargeSheetGoesInPartsAndEveryRequestAndAnswerIsStored)
{
    AddFacturas('V', 2497, "FV-");  // with the demo's three: 2,500 issued invoices
    AddFacturas('C', 2498, "FC-");  // and 2,500 received ones
    // With 1000 invoices per request each kind's 2500 go in three parts, 1000, 1000 and 500, six
    // requests in all.
    envio->Enviar(Hoja(1));

    auto filas = Resultados();
    auto reqs = sii.Requests();
    auto answers = sii.Answers();
    ASSERT_EQ(reqs.size(), 6u);
    ASSERT_EQ(filas.size(), 6u);
    for (size_t i = 0; i < filas.size(); ++i) {
        // Rows and requests pair up in order, each with its exact body and answer.
        EXPECT_EQ(filas[i].envio, reqs[i].body) << i;
        EXPECT_EQ(filas[i].respuesta, answers[i]) << i;
        // Only the last stored row carries COMPROBAR.
        EXPECT_EQ(filas[i].estado, i + 1 == filas.size() ? "COMPROBAR" : "") << i;
        EXPECT_EQ(reqs[i].Header("Content-Type"), "text/xml;charset=UTF-8");
        // The service saw the client certificate on every request.
        EXPECT_NE(reqs[i].clientSubject.find("B12345674 EMPRESA DEMO"), std::string::npos);
    }
    EXPECT_EQ(filas[0].tipoEnvio, "FE");
    EXPECT_EQ(filas[5].tipoEnvio, "FR");
    EXPECT_EQ(sii.Ledger().Accepted("FE").size(), 2500u);
    EXPECT_EQ(sii.Ledger().Accepted("FR").size(), 2500u);
    // Table XML holds the last answer: its last invoice is the last received one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM XML WHERE NOMBRE = 'RespuestaLinea'"), 500);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM XML WHERE NOMBRE = 'NumSerieFacturaEmisor' AND VALOR = 'FC-2498'"), 1);
    // The database evaluated every answer.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = 1 AND ENVIADO_OK = 'S'"), 5000);
    EXPECT_FALSE(Bloqueada());
    // The results are opened once, filtered to the sheet.
    EXPECT_EQ(ventana.resultados, std::vector<std::string>{"NRO_HOJA=1"});
    EXPECT_EQ(ventana.deshabilitadas, 0);
    EXPECT_FALSE(envio->Enviando());
    // The window's transaction was started for the submission and is no longer active.
    EXPECT_FALSE(formTr->InTransaction());  // started for the submission, so ended by it
    EXPECT_TRUE(ventana.Preguntado("¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas de hacienda?"));
}

TEST_F(SiiEnvioTest, RefusedBeforeTheLock)
{
    // An explicit N is refused before any lock is taken, with that message.
    Exec("UPDATE SII_HOJA_CAB SET CONFIRMADO = 'N' WHERE NRO_HOJA = 1");
    try {
        envio->Enviar(Hoja(1));
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Antes de enviar la hoja la tiene que confirmar.");
    }
    Exec("UPDATE SII_HOJA_CAB SET CONFIRMADO = NULL, ES_PRUEBA = 'N' WHERE NRO_HOJA = 1");
    // Every question is answered No.
    ventana.responder = [](const std::string &) { return false; };
    envio->Enviar(Hoja(1));  // NULL counts as confirmed; the user says No
    EXPECT_TRUE(ventana.Preguntado("¡Envío de PRODUCCIÓN!"));
    // Declining posts nothing and stores nothing.
    EXPECT_EQ(sii.Requests().size(), 0u);
    EXPECT_EQ(Resultados().size(), 0u);
}

// One failure of the first request and what the test expects from it.
struct TCasoFallo {
    const char *nombre;
    TFallo fallo;
    const char *error;       // part of the question's text
    bool respuestaServicio;  // the stored answer is the service's own body
};

// The case's name where a test run shows its parameter (so that ctest -R finds it).
void PrintTo(const TCasoFallo &c, std::ostream *os)
{
    *os << c.nombre;
}

class SiiEnvioFalloTest : public SiiEnvioTest, public ::testing::WithParamInterface<TCasoFallo> {};

TEST_P(SiiEnvioFalloTest, FailedPartIsStoredAndTheNextKindFollows)
{
    const TCasoFallo &c = GetParam();
    // Fails the first request, which is the FE kind's.
    sii.Fallar(1, c.fallo);  // the issued invoices' request
    envio->Enviar(Hoja(1));

    // Error text after a fixed prefix; an empty error text, as in the cut and timeout cases,
    // leaves only the prefix to match.
    ASSERT_TRUE(ventana.Preguntado(std::string("Error para el tipo de envío FE y el tipo de com. A0: ") + c.error));
    EXPECT_TRUE(ventana.Preguntado("¿Continuar con el siguiente tipo?"));
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 2u);  // "Si": the received invoices went too
    EXPECT_EQ(filas[1].estado, "COMPROBAR");
    // Either the service's own body was stored, or a SOAP fault built by the submission that
    // carries the error text.
    if (c.respuestaServicio) {
        EXPECT_EQ(filas[0].respuesta, sii.Answers()[0]);
    } else {
        EXPECT_NE(filas[0].respuesta.find("<faultcode>env:Client</faultcode>"), std::string::npos);
        EXPECT_NE(filas[0].respuesta.find(c.error), std::string::npos);
    }
    TodoLoEnviadoGuardado();
    EXPECT_FALSE(Bloqueada());
    // Only the two received invoices, sent with FR, came back correct.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = 1 AND ENVIADO_OK = 'S'"), 2);
}

// NoAnswer relies on the three-second transfer timeout set in SetUp.
INSTANTIATE_TEST_SUITE_P(
    Fallos, SiiEnvioFalloTest,
    ::testing::Values(TCasoFallo{"Status500", TFallo::Error500, "No se puede conectar con el servicio web en https://127.0.0.1", true},
                      TCasoFallo{"EmptyBody", TFallo::CuerpoVacio, "Contestación del servicio web vacía.", false},
                      TCasoFallo{"ResetHalfway", TFallo::Corte, "", false},
                      TCasoFallo{"NoAnswer", TFallo::Retraso, "", false}),
    [](const ::testing::TestParamInfo<TCasoFallo> &info) { return std::string(info.param.nombre); });

// The first answer is an HTML page: it is written to a file under a path containing "/sii", opened
// for the user, and also stored as the answer.
TEST_F(SiiEnvioTest, HtmlPageIsSavedAndOpened)
{
    sii.Fallar(1, TFallo::PaginaHtml);
    envio->Enviar(Hoja(1));
    ASSERT_TRUE(ventana.Preguntado("Mire por favor el mensaje mostrador en su explorador"));
    ASSERT_EQ(ventana.ficheros.size(), 1u);
    std::ifstream f(ventana.ficheros[0], std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), sii.Answers()[0]);
    EXPECT_EQ(Resultados()[0].respuesta, sii.Answers()[0]);
    EXPECT_NE(ventana.ficheros[0].find("/sii"), std::string::npos);
    EXPECT_FALSE(Bloqueada());
}

TEST_F(SiiEnvioTest, NginxPageKeepsTheTransportErrorAndIsSavedAndOpened)
{
    sii.Fallar(1, TFallo::PaginaNginx);
    envio->Enviar(Hoja(1));
    std::string pregunta;
    // Takes the last question about the FE failure, which must keep the connection error with the
    // URL, the 502 status and the hint to look at the page.
    for (auto &p : ventana.preguntas)
        if (p.rfind("Error para el tipo de envío FE", 0) == 0)
            pregunta = p;
    EXPECT_NE(pregunta.find("No se puede conectar con el servicio web en " + sii.Url("FE")), std::string::npos) << pregunta;
    EXPECT_NE(pregunta.find("502"), std::string::npos) << pregunta;
    EXPECT_NE(pregunta.find("Mire por favor el mensaje mostrador en su explorador"), std::string::npos) << pregunta;
    ASSERT_EQ(ventana.ficheros.size(), 1u);
    std::ifstream f(ventana.ficheros[0], std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), sii.Answers()[0]);
    EXPECT_EQ(Resultados()[0].respuesta, sii.Answers()[0]);
    EXPECT_FALSE(Bloqueada());
}

// How an import can fail after the answer's first node was written.
enum class TImportacionFallida { Interrumpida, ValorLargo, ErrorBaseDatos };

class SiiEnvioImportacionFallidaTest : public SiiEnvioTest, public ::testing::WithParamInterface<TImportacionFallida> {};

TEST_P(SiiEnvioImportacionFallidaTest, FailedImportEvaluatesNothingAndTheNextAnswerIsEvaluated)
{
    // The issued invoices' answer goes in; the received invoices' answer fails half-way.
    bool segunda = false;
    switch (GetParam()) {
    case TImportacionFallida::Interrumpida:
        // Waits for the status of the second kind's post, then interrupts at the first invoice
        // status that follows, only once.
        ventana.alEstado = [&](const std::string &t) {
            if (t == "Enviar xml 2/1...")
                segunda = true;
            if (segunda && t.rfind("Factura ", 0) == 0) {
                envio->PedirInterrupcion();
                segunda = false;
            }
        };
        break;
    case TImportacionFallida::ValorLargo:
        // The second answer gets a 9000-character element before its header.
        sii.Alterar(2, [](std::string body) {
            return body.insert(body.find("<siiR:Cabecera>"), "<Nota>" + std::string(9000, 'x') + "</Nota>");
        });
        break;
    case TImportacionFallida::ErrorBaseDatos:
        // A trigger on XML raises an exception when a node named Explota is inserted, and the
        // second answer gains such a node.
        Exec("CREATE TRIGGER XML_BI_PRUEBA FOR XML BEFORE INSERT AS BEGIN IF (NEW.NOMBRE = 'Explota') THEN EXCEPTION E_SII; END");
        sii.Alterar(2, [](std::string body) { return body.insert(body.find("<siiR:Cabecera>"), "<Explota/>"); });
        break;
    }
    envio->Enviar(Hoja(1));
    ASSERT_TRUE(ventana.Preguntado("Error para el tipo de envío FR y el tipo de com. A0: "));
    const std::string filas = "SELECT TIPO_ENVIO, ESTADO_ENVIO FROM SII_ENVIO_RESULTADO WHERE NRO_HOJA = 1 "
                              "AND DESC_ESTADO IS DISTINCT FROM 'BLOQUEO' ORDER BY ID";
    auto r = Rows(filas);
    ASSERT_EQ(r.size(), 2u);
    // The first answer is Correcto and the broken one Ilegible.
    EXPECT_EQ(r[0][1].AsString(), "Correcto");
    // Not the issued invoices' answer, which table XML holds again.
    EXPECT_EQ(r[1][1].AsString(), "Ilegible");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM XML WHERE NOMBRE = 'RespuestaLRFacturasEmitidas'"), 1);
    // None of the received invoices got a state from the failed import.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = 1 AND TIPO_REG = 'C' AND RES_ESTADO_REG IS NOT NULL"), 0);
    EXPECT_FALSE(Bloqueada());

    // The next answer that goes in is evaluated as ever (the service knows them already).
    ventana.alEstado = nullptr;
    // The trigger goes so that the second import can succeed.
    if (GetParam() == TImportacionFallida::ErrorBaseDatos)
        Exec("DROP TRIGGER XML_BI_PRUEBA");
    envio->Enviar(Hoja(1));
    r = Rows(filas);
    // A third row for FR, evaluated Incorrecto, and both received invoices get that state.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2][0].AsString(), "FR");
    EXPECT_EQ(r[2][1].AsString(), "Incorrecto");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = 1 AND TIPO_REG = 'C' AND RES_ESTADO_REG = 'Incorrecto'"), 2);
}

INSTANTIATE_TEST_SUITE_P(Fallos, SiiEnvioImportacionFallidaTest,
                         ::testing::Values(TImportacionFallida::Interrumpida, TImportacionFallida::ValorLargo,
                                           TImportacionFallida::ErrorBaseDatos),
                         [](const ::testing::TestParamInfo<TImportacionFallida> &info) {
                             // Readable names for the parameters in test output.
                             switch (info.param) {
                             case TImportacionFallida::Interrumpida: return std::string("Interrupted");
                             case TImportacionFallida::ValorLargo: return std::string("ValueTooLong");
                             default: return std::string("DatabaseError");
                             }
                         });

// Characters that a WIN1252 database cannot hold: the answer is stored whole and imported
// with them replaced, over either connection.
class SiiEnvioCodigoPaginaTest : public SiiEnvioTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SiiEnvioCodigoPaginaTest, AnswerWithCharactersTheDatabaseCannotHoldIsStoredWholeAndImported)
{
    // Reconnects with the given character set and rebuilds the transaction and submission on it.
    conn = db->Connect(GetParam());
    formTr = std::make_shared<TIBTransaction>(conn);
    envio = NuevoEnvio(formTr, ventana);
    const std::string texto = "Contraparte \xC5\x81\xC3\xB3" "d\xC5\xBA \xC3\x98rsted caf\xC3\xA9 \xF0\x9F\x9A\x80";
    // After every closing tag of a record's state in the first answer, an error description
    // holding the text is inserted.
    sii.Alterar(1, [&](std::string body) {
        size_t p = 0;
        const std::string fin = "</siiR:EstadoRegistro>";
        while ((p = body.find(fin, p)) != std::string::npos) {
            p += fin.size();
            body.insert(p, "<siiR:DescripcionErrorRegistro>" + texto + "</siiR:DescripcionErrorRegistro>");
        }
        return body;
    });
    // Captures warnings logged during the send.
    TTraceCapture trace(tlWarning);
    envio->Enviar(Hoja(1));
    // No error question; the last question is printed if one was asked.
    EXPECT_FALSE(ventana.Preguntado("Error para")) << (ventana.preguntas.empty() ? "" : ventana.preguntas.back());
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 2u);
    // The stored answer holds the text unchanged.
    ASSERT_NE(sii.Answers()[0].find(texto), std::string::npos);
    for (size_t i = 0; i < filas.size(); ++i) {
        EXPECT_EQ(filas[i].envio, sii.Requests()[i].body) << i;
        EXPECT_EQ(filas[i].respuesta, sii.Answers()[i]) << i;
    }
    // Only what WIN1252 cannot hold became "?": the L with stroke, the z with acute, the rocket.
    const std::string cambiado = "Contraparte ?\xC3\xB3" "d? \xC3\x98rsted caf\xC3\xA9 ?";
    auto r = Rows("SELECT RES_DESC_ERROR_REG, ENVIADO_OK FROM SII_FACTURA WHERE NRO_HOJA = 1 AND TIPO_REG = 'V' ORDER BY NRO_LINEA");
    ASSERT_EQ(r.size(), 3u);
    for (auto &row : r) {
        EXPECT_EQ(row[0].AsString(), cambiado);
        EXPECT_EQ(row[1].AsString(), "S");
    }
    // The import logs a warning with this prefix.
    EXPECT_TRUE(trace.Contains("ImportXMLStream: 9 ")) << trace.Text();
}

// Once over a WIN1252 connection and once over a UTF8 one.
INSTANTIATE_TEST_SUITE_P(Conexiones, SiiEnvioCodigoPaginaTest, ::testing::Values("WIN1252", "UTF8"));

TEST_F(SiiEnvioTest, QueryRefusedByTheLockEndsTheWindowsTransaction)
{
    // A lock row on sheet 3 that no running submission owns.
    Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (3, 'BLOQUEO')");
    try {
        envio->Consultar(Hoja(3));
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("La hoja ya se está enviando"), std::string::npos) << e.what();
    }
    // The refusal still ends the window's transaction, posts nothing and refreshes the sheet once.
    EXPECT_FALSE(formTr->InTransaction());
    EXPECT_EQ(sii.Requests().size(), 0u);
    EXPECT_EQ(ventana.refrescos, 1);
}

TEST_F(SiiEnvioTest, NoAfterAFailureEndsTheSubmissionKeepingWhatWasSent)
{
    sii.Fallar(1, TFallo::Error500);
    // No only to the question after an error, so the submission stops after FE.
    ventana.responder = [](const std::string &q) { return q.rfind("Error para", 0) != 0; };
    envio->Enviar(Hoja(1));
    EXPECT_EQ(sii.Requests().size(), 1u);
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].respuesta, sii.Answers()[0]);
    EXPECT_FALSE(Bloqueada());
    EXPECT_EQ(ventana.resultados.size(), 1u);  // something was committed
}

TEST_F(SiiEnvioTest, InterruptionWhileTheRequestIsBuiltSendsNothing)
{
    // Interrupts while the first kind's request is being built.
    ventana.alEstado = [&](const std::string &t) {
        if (t == "Crear xml 1/1...")
            envio->PedirInterrupcion();
    };
    try {
        envio->Enviar(Hoja(1));
        FAIL();
    } catch (const EZvoError &e) {
        // The interruption, answered Si, ends Enviar with this error.
        EXPECT_STREQ(e.what(), "Envío interrumpido por el usuario.");
    }
    EXPECT_TRUE(ventana.Preguntado("¿Interrumpir el envío en curso?"));
    EXPECT_EQ(sii.Requests().size(), 0u);
    EXPECT_EQ(Resultados().size(), 0u);
    EXPECT_FALSE(Bloqueada());
    // Windows are enabled again and the sheet is refreshed once.
    EXPECT_EQ(ventana.deshabilitadas, 0);
    EXPECT_EQ(ventana.refrescos, 1);
}

TEST_F(SiiEnvioTest, InterruptionAfterThePostKeepsTheRowEvenOnNo)
{
    // Interrupts as the first post starts.
    ventana.alEstado = [&](const std::string &t) {
        if (t == "Enviar xml 1/1...")
            envio->PedirInterrupcion();
    };
    ventana.responder = [](const std::string &q) { return q.rfind("Error para", 0) != 0; };  // interrupt: Si; go on: No
    envio->Enviar(Hoja(1));
    // The question after the interrupted post carries the interruption message.
    EXPECT_TRUE(ventana.Preguntado("Envío interrumpido por el usuario.."));
    ASSERT_EQ(sii.Requests().size(), 1u);
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 1u);
    // The posted request and its answer are kept though the user declined to go on.
    EXPECT_EQ(filas[0].envio, sii.Requests()[0].body);
    EXPECT_EQ(filas[0].respuesta, sii.Answers()[0]);
    EXPECT_FALSE(Bloqueada());
}

TEST_F(SiiEnvioTest, KindWithoutUrlAsksAndTheOtherGoes)
{
    // FE without a test URL.
    Exec("UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = NULL WHERE CODIGO = 'FE'");
    envio->Enviar(Hoja(1));
    EXPECT_TRUE(ventana.Preguntado("Error para el tipo de envío FE y el tipo de com. A0: El tipo de envío FE no tiene ninguna url asignado.."));
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 1u);
    // The FR row alone, still marked COMPROBAR.
    EXPECT_EQ(filas[0].tipoEnvio, "FR");
    EXPECT_EQ(filas[0].estado, "COMPROBAR");
    EXPECT_FALSE(Bloqueada());
}

TEST_F(SiiEnvioTest, KindWithAnEmptyFirstPartIsSkipped)
{
    // A kind the database lists with nothing to send in it.
    Exec("CREATE OR ALTER PROCEDURE SII_GEN_XML (NRO_HOJA INTEGER, TIPO_COMUNICACION CHAR(2), CERT_CON_SELLO CHAR(1)) "
         "RETURNS (S_URL VARCHAR(500), S_TIPO_ENVIO VARCHAR(2), S_TIPO_COMUNICACION CHAR(2)) AS BEGIN "
         "S_URL = '" + sii.Url("FE") + "'; S_TIPO_ENVIO = 'FE'; S_TIPO_COMUNICACION = 'A4'; SUSPEND; "
         "S_TIPO_COMUNICACION = 'A0'; SUSPEND; END");
    envio->Enviar(Hoja(1));
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].estado, "COMPROBAR");
    // The kind counter counts only kinds that produced rows.
    EXPECT_NE(std::find(ventana.estados.begin(), ventana.estados.end(), "Crear xml 1/1..."), ventana.estados.end());
    EXPECT_EQ(std::find(ventana.estados.begin(), ventana.estados.end(), "Crear xml 2/1..."), ventana.estados.end());
}

TEST_F(SiiEnvioTest, SecondSubmissionOfTheSameSheetIsRefusedWhileOneRuns)
{
    // A second submission on its own connection and window.
    TVentanaPrueba otra;
    auto conn2 = db->Connect();
    auto tr2 = std::make_shared<TIBTransaction>(conn2);
    auto segundo = NuevoEnvio(tr2, otra);
    bool refused = false;
    // Started from the first submission's status at its first post, while its lock is held.
    ventana.alEstado = [&](const std::string &t) {
        if (t != "Enviar xml 1/1...")
            return;
        try {
            segundo->Enviar(Hoja(1));
        } catch (const std::exception &e) {
            refused = std::string(e.what()).find("La hoja ya se está enviando") != std::string::npos;
        }
    };
    envio->Enviar(Hoja(1));
    EXPECT_TRUE(refused);
    // Only the first submission's two requests reached the service.
    EXPECT_EQ(sii.Requests().size(), 2u);  // only the first submission's
    EXPECT_FALSE(Bloqueada());
    otra.alEstado = nullptr;
    ventana.alEstado = nullptr;
    // A third send after the first ended finds no lock left.
    envio->Enviar(Hoja(1));  // and the sheet can be sent again afterwards (nothing left to send)
    EXPECT_FALSE(Bloqueada());
}

TEST_F(SiiEnvioTest, LostConnectionEndsWithAClearErrorKeepingCommittedParts)
{
    // The sheet is confirmed explicitly.
    Exec("UPDATE SII_HOJA_CAB SET CONFIRMADO = 'S' WHERE NRO_HOJA = 1");
    // Two invoices per request, so the three issued invoices go in two parts and "Crear xml
    // 1/2..." is the second part of the first kind.
    envio->SetMaxRegistros(2);
    int64_t attachment = 0;
    {
        // Reads the attachment ID of the window's connection.
        TIBSQL q(formTr);
        formTr->StartTransaction();
        q.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        q.ExecQuery();
        attachment = q.Fields(0).AsInt64();
        q.Close();
        formTr->Commit();
    }
    ventana.alEstado = [&](const std::string &t) {
        // Deleting its row from MON$ATTACHMENTS disconnects that attachment, cutting the
        // submission's connection between its first and second parts.
        if (t == "Crear xml 1/2...")
            Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(attachment));
    };
    EXPECT_THROW(envio->Enviar(Hoja(1)), EZvoError);
    auto filas = Resultados();
    ASSERT_EQ(filas.size(), 1u);  // the first part, committed before the loss
    EXPECT_EQ(filas[0].envio, sii.Requests()[0].body);
    EXPECT_EQ(filas[0].respuesta, sii.Answers()[0]);
    EXPECT_EQ(ventana.deshabilitadas, 0);
    // The lock was taken off through a connection of its own, so the sheet can be sent again.
    EXPECT_FALSE(Bloqueada());
}

TEST_F(SiiEnvioTest, QueryPagesThroughThePresentedRecordsAndConfirmsTheSheet)
{
    envio->Enviar(Hoja(1));  // the service now holds three issued and two received invoices
    // Two records per page.
    sii.PageSize(2);
    size_t before = sii.Requests().size();
    envio->Consultar(Hoja(3));

    auto reqs = sii.Requests();
    ASSERT_EQ(reqs.size() - before, 3u);  // issued: two pages; received: one
    EXPECT_NE(reqs[before].body.find("ConsultaLRFacturasEmitidas"), std::string::npos);
    EXPECT_EQ(reqs[before].body.find("ClavePaginacion"), std::string::npos);
    // The second request carries the pagination key, holding the last invoice of the first page,
    // FV26-0102.
    EXPECT_NE(reqs[before + 1].body.find("<siiLRC:ClavePaginacion>"), std::string::npos);
    EXPECT_NE(reqs[before + 1].body.find("FV26-0102"), std::string::npos);
    // Five invoices, the sheet confirmed, and three result rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = 3"), 5);
    EXPECT_EQ(Rows("SELECT CONFIRMADO FROM SII_HOJA_CAB WHERE NRO_HOJA = 3").at(0).at(0).AsString(), "S");
    EXPECT_EQ(Resultados(3).size(), 3u);
    EXPECT_FALSE(Bloqueada(3));
    EXPECT_EQ(ventana.resultados.back(), "NRO_HOJA=3");
    EXPECT_THROW(envio->Consultar(Hoja(3)), EZvoError);  // confirmed now
}

TEST_F(SiiEnvioTest, QueryEndedByAKindWithoutUrlStillConfirmsWhatWasAnswered)
{
    // FR has no URL, so the query stops with that error after FE was answered.
    Exec("UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = NULL WHERE CODIGO = 'FR'");
    try {
        envio->Consultar(Hoja(3));
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "El tipo de envío FR no tiene ninguna url asignado.");
    }
    // One stored row, and the sheet confirmed by what was answered.
    EXPECT_EQ(Resultados(3).size(), 1u);
    EXPECT_EQ(Rows("SELECT CONFIRMADO FROM SII_HOJA_CAB WHERE NRO_HOJA = 3").at(0).at(0).AsString(), "S");
    EXPECT_FALSE(Bloqueada(3));
    EXPECT_EQ(ventana.resultados, std::vector<std::string>{"NRO_HOJA=3"});
}

TEST_F(SiiEnvioTest, QueryWhoseEveryPostFailedConfirmsNothing)
{
    // Every post fails; the query asks whether to continue and ends with an error.
    sii.Fallar(1, TFallo::Error500, true);
    try {
        envio->Consultar(Hoja(3));
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_NE(std::string(e.what()).find("no se ha confirmado"), std::string::npos);
    }
    EXPECT_TRUE(ventana.Preguntado("¿Continuar con la siguiente consulta?"));
    EXPECT_EQ(Resultados(3).size(), 2u);  // both failures stored with the service's answer
    EXPECT_EQ(Rows("SELECT CONFIRMADO FROM SII_HOJA_CAB WHERE NRO_HOJA = 3").at(0).at(0).AsString(), "N");
    EXPECT_FALSE(Bloqueada(3));
}

TEST_F(SiiEnvioTest, RequestFilesAreWrittenPartByPart)
{
    // Two records per file: FE in parts 1 and 2, FR in one.
    envio->SetMaxRegistros(2);
    envio->CrearXml(Hoja(1));
    ASSERT_EQ(ventana.textos.size(), 1u);
    EXPECT_EQ(ventana.textos[0], "Ficheros creados:\r\n1_FE_A0_1.xml\r\n1_FE_A0_2.xml\r\n1_FR_A0_1.xml");
    std::ifstream f(tmp.filePath("1_FE_A0_2.xml").toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // The second FE file holds the third invoice and not the first.
    EXPECT_NE(ss.str().find("FV26-0103"), std::string::npos);
    EXPECT_EQ(ss.str().find("FV26-0101"), std::string::npos);
    EXPECT_EQ(sii.Requests().size(), 0u);
    EXPECT_EQ(Resultados().size(), 0u);
    EXPECT_EQ(ventana.deshabilitadas, 0);
    EXPECT_FALSE(formTr->InTransaction());
    EXPECT_TRUE(ventana.Preguntado("¡Crear XML de PRUEBA!\r\n¿Seguir?"));
}

TEST_F(SiiEnvioTest, RequestFilesReplaceEarlierOnesWhole)
{
    // A second name of the earlier file shows whether it was rewritten in place (a failed write
    // would then leave it cut) or a whole new file took its name.
    const std::string name = tmp.filePath("1_FE_A0_1.xml").toStdString();
    const std::string link = tmp.filePath("enlace.xml").toStdString();
    std::ofstream(name, std::ios::binary) << "anterior";
    // A hard link to the earlier file, taken before the files are written.
    ASSERT_EQ(::link(name.c_str(), link.c_str()), 0);
    envio->CrearXml(Hoja(1));
    auto read = [](const std::string &n) {
        std::ifstream f(n, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    EXPECT_NE(read(name).find("FV26-0101"), std::string::npos);
    // The link still reads "anterior", so the new content took the name as a new file; no
    // temporary file is left behind.
    EXPECT_EQ(read(link), "anterior");
    EXPECT_TRUE(QDir(tmp.path()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

TEST(SiiEnvioNombres, FileNamePartsFromTheDatabaseAreMadeSafe)
{
    // Worked: in "../x/y:z" each '.', '/' and ':' becomes '_', giving "___x_y_z"; a newline
    // becomes '_' as well.
    EXPECT_EQ(TSiiEnvioHoja::NombreFicheroSeguro("1_FE_A0_1"), "1_FE_A0_1");
    EXPECT_EQ(TSiiEnvioHoja::NombreFicheroSeguro("../x/y:z"), "___x_y_z");
    EXPECT_EQ(TSiiEnvioHoja::NombreFicheroSeguro(std::string("a\nb")), "a_b");
}

TEST(SiiEnvioHtml, PagesAreKnownByTheirTypeOrTheirStart)
{
    struct Caso {
        const char *tipo, *cuerpo;
        bool html;
    };
    // A page is known by a text/html type in any case, with or without parameters, or by a body
    // starting with an html or doctype html tag in any case, even after leading whitespace and
    // under an XML type; a tag that only starts with html, html inside an envelope, and an empty
    // body are not pages.
    const Caso casos[] = {
        {"text/html", "{}", true},
        {"Text/HTML; charset=iso-8859-1", "", true},
        {"", "<html>\r\n<head><title>502 Bad Gateway</title>", true},
        {"", "\r\n  <!doctype html><html>", true},
        {"", "\xEF\xBB\xBF<HTML>", true},
        {"text/xml", "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", true},
        {"text/xml; charset=utf-8", "<?xml version=\"1.0\"?><env:Envelope/>", false},
        {"", "<htmlx/>", false},
        {"", "<env:Envelope><html/></env:Envelope>", false},
        {"", "", false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TSiiEnvioHoja::EsPaginaHtml(c.tipo, c.cuerpo), c.html) << c.tipo << " / " << c.cuerpo;
}

TEST(SiiEnvioFault, SyntheticFaultEscapesTheMessage)
{
    // The message is escaped, with < and & turned into entities, inside an envelope that starts
    // with an XML declaration and ends with its closing tag and nothing after it.
    std::string f = TSiiEnvioHoja::SoapFault("a < b & c");
    EXPECT_EQ(f.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n", 0), 0u);
    EXPECT_NE(f.find("      <faultstring>a &lt; b &amp; c</faultstring>\r\n"), std::string::npos);
    EXPECT_EQ(f.substr(f.size() - 15), "</env:Envelope>");
}

}  // namespace
