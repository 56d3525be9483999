/*
 * Tests the stored procedures behind the register-sheet window, on a database built fresh for each
 * test from the demo scripts. Ejecutar packs its arguments into a variant array and hands them to
 * ExecProcedure on a new transaction. Exec runs one statement in its own committed transaction,
 * and Rows reads results back as strings. An optional connection lets the lock tests act as two
 * separate clients. Because every check reads through new committed transactions, each one sees
 * what the procedure before it committed.
 */
#include "base/core/zvovariant.h"
#include "database/access/procedurerunner.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "siidemoscripts.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The procedures the register-sheet window runs, on the demo company.
namespace {

class SiiHojaProcTest : public ::testing::Test {
protected:
    // The embedded engine is prepared once per suite, before the first SetUp builds a database on
    // it.
    static void SetUpTestSuite() { TTestDB::PrepareEmbeddedEngine(); }
    void SetUp() override
    {
        // Each test gets a new database from ScriptsDemoSii, so what one test changes never
        // reaches another.
        db = std::make_unique<TTestDB>(ScriptsDemoSii());
        conn = db->Connect();
    }

    static TZvoVariant Valores(std::initializer_list<TZvoVariant> values)
    {
        // The bounds are inclusive, so three values give an array indexed 0 to 2.
        TZvoVariant a = TZvoVariant::Array(0, static_cast<int>(values.size()) - 1);
        int i = 0;
        for (auto &v : values)
            a.At(i++) = v;
        return a;
    }

    // As the window runs them: ExecProcedure on a transaction that it commits.
    TZvoVariant Ejecutar(const std::string &proc, std::initializer_list<TZvoVariant> values,
                         const std::shared_ptr<TIBDatabase> &c = nullptr)
    {
        // A null connection falls back to the fixture's own; passing another one lets a test act
        // as a second client.
        auto tr = std::make_shared<TIBTransaction>(c ? c : conn);
        // Unlike Exec, this passes the transaction without calling StartTransaction.
        return ExecProcedure(tr, proc, Valores(values));
    }

    void Exec(const std::string &sql, const std::shared_ptr<TIBDatabase> &c = nullptr)
    {
        auto tr = std::make_shared<TIBTransaction>(c ? c : conn);
        tr->StartTransaction();
        TIBSQL q(tr);
        // Parameter checking is turned off, so the text runs as given with no parameters to bind.
        q.SetParamCheck(false);
        q.SetSQL(sql);
        q.ExecQuery();
        // Committing makes the change visible to the separate transactions that Rows and the
        // procedures open afterwards.
        tr->Commit();
    }

    std::vector<std::vector<std::string>> Rows(const std::string &sql)
    {
        auto tr = std::make_shared<TIBTransaction>(conn);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL(sql);
        std::vector<std::vector<std::string>> rows;
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            std::vector<std::string> r;
            // Every column becomes a string, and NULL becomes "<null>" so a test can tell it apart
            // from an empty value.
            for (int i = 0; i < q.Current().Count(); ++i)
                r.push_back(q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString());
            rows.push_back(r);
        }
        tr->Commit();
        return rows;
    }
    // at() throws if the query returns no row, so an absent row fails the test rather than reading
    // past the end.
    std::string One(const std::string &sql) { return Rows(sql).at(0).at(0); }
    // The invoices of a sheet as "kind:issuer's number:communication", in line order.
    std::vector<std::string> Facturas(int hoja)
    {
        std::vector<std::string> out;
        // The three columns are joined in SQL, giving one string per line, for example
        // "V:FV26-0140:A0".
        for (auto &r : Rows("SELECT TIPO_REG || ':' || NRO_FACTURA_EMISOR || ':' || TIPO_COMUNICACION FROM SII_FACTURA "
                            "WHERE NRO_HOJA = " + std::to_string(hoja) + " ORDER BY NRO_LINEA"))
            out.push_back(r[0]);
        return out;
    }

    // db owns the test database; conn is the fixture's connection, shared by every transaction
    // made without an explicit one.
    std::unique_ptr<TTestDB> db;
    std::shared_ptr<TIBDatabase> conn;
};

TEST_F(SiiHojaProcTest, NumeroDeTablaEsElSiguienteDeSuClave)
{
    // The table name is matched without regard to case: upper and lower case both give 4.
    EXPECT_EQ(Ejecutar("QZ7_GEN_NRO_TABLA", {"SII_HOJA_CAB"}).At(0).AsInteger(), 4);
    EXPECT_EQ(Ejecutar("QZ7_GEN_NRO_TABLA", {"sii_hoja_cab"}).At(0).AsInteger(), 4);
    EXPECT_EQ(Ejecutar("QZ7_GEN_NRO_TABLA", {"LIBRO_FACTURA"}).At(0).AsInteger(), 11);
    // A key of two columns, no table, or a name that tries to be SQL: refused, nothing run.
    for (const char *t : {"SII_FACTURA", "NO_EXISTE", "SII_HOJA_CAB\"; DELETE FROM SII_HOJA_CAB --"})
        EXPECT_THROW(Ejecutar("QZ7_GEN_NRO_TABLA", {t}), EIBError) << t;
    // The count is still 3 after the refused names, so the DELETE in the third name was never run.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_HOJA_CAB"), "3");
}

TEST_F(SiiHojaProcTest, CalcularLlenaLaHojaDesdeLosLibrosUnaVez)
{
    // Sheet 2 (December) holds FV26-0140 already; the books add two sales and a purchase.
    EXPECT_EQ(Ejecutar("SII_HOJA_GEN", {2}).At(0).AsInteger(), 3);
    // The line already on the sheet stays first; the three added lines follow, sales before the
    // purchase.
    EXPECT_EQ(Facturas(2), (std::vector<std::string>{"V:FV26-0140:A0", "V:FV26-0141:A0", "V:FV26-0142:A0", "C:A-8102:A0"}));
    // Their VAT lines and the collection or payment of the books come along.
    EXPECT_EQ(One("SELECT COUNT(*) || '/' || SUM(NOEX_IVA_CUOTA_REPERCUTIDA) FROM SII_FACTURA_DESGLOSE WHERE NRO_HOJA = 2"),
              "4/853.00");
    EXPECT_EQ(One("SELECT LIST(NRO_LINEA_LIN || '=' || IMPORTE, ' ') FROM SII_FACTURA_PAGO_COBRO WHERE NRO_HOJA = 2"),
              "2=1210.00 4=3630.00");
    // The purchase brings its deductible quota and accounting registration date from the books.
    EXPECT_EQ(One("SELECT C_CUOTA_DEDUCIBLE || ' ' || C_FECHA_REG_CONTABLE FROM SII_FACTURA WHERE NRO_HOJA = 2 AND TIPO_REG = 'C'"),
              "630.00 2026-12-05");
    // Again: nothing is added twice, nothing deleted.
    EXPECT_EQ(Ejecutar("SII_HOJA_GEN", {2}).At(0).AsInteger(), 0);
    // The second run adds nothing, and the sheet still has its four lines.
    EXPECT_EQ(Facturas(2).size(), 4u);
}

TEST_F(SiiHojaProcTest, CalcularUsaElPeriodoYDejaLoAceptadoEnOtraHoja)
{
    // A November sheet without dates or holder; sheet 1 had FV26-0101 and A-7781 accepted.
    Exec("UPDATE SII_FACTURA SET ENVIADO_OK = 'S' WHERE NRO_HOJA = 1 AND NRO_LINEA IN (1, 4)");
    // Sheet 9 has only a year and month, and GEN_FACTURA_COMP 'S' asks for purchases as well as
    // sales.
    Exec("INSERT INTO SII_HOJA_CAB (NRO_HOJA, PERIODO_IMPOSITIVO_ANO, PERIODO_IMPOSITIVO_MES, GEN_FACTURA_COMP) "
         "VALUES (9, 2026, '11', 'S')");
    // Four lines come in; FV26-0101 and A-7781 are left out because they were accepted on sheet 1.
    EXPECT_EQ(Ejecutar("SII_HOJA_GEN", {9}).At(0).AsInteger(), 4);
    EXPECT_EQ(Facturas(9), (std::vector<std::string>{"V:FV26-0102:A0", "V:FV26-0103:A0", "C:2026/1187:A0", "C:T-0931:A0"}));
    // The holder's tax id and name are filled in on the header by the run.
    EXPECT_EQ(One("SELECT TITULAR_NIF || ' ' || TITULAR_RAZON_SOCIAL FROM SII_HOJA_CAB WHERE NRO_HOJA = 9"),
              "B12345674 Ferretería Núñez S.L.");

    // Purchases not wanted: only sales.
    Exec("INSERT INTO SII_HOJA_CAB (NRO_HOJA, PERIODO_IMPOSITIVO_ANO, PERIODO_IMPOSITIVO_MES, GEN_FACTURA_COMP) "
         "VALUES (10, 2026, '12', 'N')");
    // The count is ignored here; only the lines are checked.
    Ejecutar("SII_HOJA_GEN", {10});
    EXPECT_EQ(Facturas(10), (std::vector<std::string>{"V:FV26-0140:A0", "V:FV26-0141:A0", "V:FV26-0142:A0"}));
}

TEST_F(SiiHojaProcTest, CalcularRehusaHojasConfirmadasOSinPeriodo)
{
    EXPECT_THROW(Ejecutar("SII_HOJA_GEN", {1}), EIBError);  // confirmed
    EXPECT_THROW(Ejecutar("SII_HOJA_GEN", {77}), EIBError);  // missing
    Exec("INSERT INTO SII_HOJA_CAB (NRO_HOJA) VALUES (11)");
    EXPECT_THROW(Ejecutar("SII_HOJA_GEN", {11}), EIBError);  // neither dates nor period
    // Sheet 1 keeps its five lines and sheet 11 has none, so none of the refused runs wrote
    // anything.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA IN (1, 11)"), "5");
}

TEST_F(SiiHojaProcTest, CopiaYBajaDeUnaHoja)
{
    // Sheet 1 after a submission: two sales and a purchase accepted, one sale refused.
    Exec("UPDATE SII_FACTURA SET ENVIADO_OK = 'S', ENVIADO_ERROR = 'N', RES_ESTADO_REG = 'Correcto', CSV = 'X1' "
         "WHERE NRO_HOJA = 1 AND NRO_LINEA IN (1, 2, 4)");
    Exec("UPDATE SII_FACTURA SET ENVIADO_OK = 'N', ENVIADO_ERROR = 'S', RES_ESTADO_REG = 'Incorrecto' "
         "WHERE NRO_HOJA = 1 AND NRO_LINEA = 3");
    struct Caso {
        const char *baja, *errores;
        std::vector<std::string> facturas;
        const char *descripcion;
    };
    const std::vector<Caso> casos{
        {"N", "N", {"V:FV26-0101:A1", "V:FV26-0102:A1", "C:A-7781:A1", "C:2026/1187:A0"}, "Copia de la hoja 1: Noviembre 2026"},
        {"N", "S", {"V:FV26-0101:A1", "V:FV26-0102:A1", "V:FV26-0103:A0", "C:A-7781:A1", "C:2026/1187:A0"},
         "Copia de la hoja 1: Noviembre 2026"},
        {"S", "N", {"V:FV26-0101:A0", "V:FV26-0102:A0", "C:A-7781:A0"}, "Baja de la hoja 1: Noviembre 2026"},
    };
    // The demo holds sheets 1 to 3, so the three copies become sheets 4, 5 and 6.
    int esperada = 4;
    for (auto &c : casos) {
        // The arguments are the source sheet, the cancellation flag and whether refused lines are
        // included.
        const int nueva = Ejecutar("SII_COPIAR_HOJA", {1, c.baja, c.errores}).At(0).AsInteger();
        EXPECT_EQ(nueva, esperada++);
        EXPECT_EQ(Facturas(nueva), c.facturas) << c.baja << c.errores;
        // Every copy starts unconfirmed and keeps sheet 1's period month, "11".
        EXPECT_EQ(Rows("SELECT DESCRIPCION, CONFIRMADO, ES_BAJA, PERIODO_IMPOSITIVO_MES FROM SII_HOJA_CAB WHERE NRO_HOJA = " +
                       std::to_string(nueva))
                      .at(0),
                  (std::vector<std::string>{c.descripcion, "N", c.baja, "11"}));
        // No answer of the agency is copied; the details follow their lines.
        EXPECT_EQ(One("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = " + std::to_string(nueva) +
                      " AND (RES_ESTADO_REG IS NOT NULL OR CSV IS NOT NULL OR ENVIADO_OK IS NOT NULL)"),
                  "0");
        // There are as many detail rows tied to a line of the new sheet as there are copied
        // invoices.
        EXPECT_EQ(One("SELECT COUNT(*) FROM SII_FACTURA_DESGLOSE D JOIN SII_FACTURA F ON F.NRO_HOJA = D.NRO_HOJA "
                      "AND F.NRO_LINEA = D.NRO_LINEA_LIN WHERE D.NRO_HOJA = " + std::to_string(nueva)),
                  std::to_string(c.facturas.size()));
    }
    // Sheet 1 still has its five lines after all three copies.
    EXPECT_EQ(Facturas(1).size(), 5u);  // the original stays as it was

    // A cancellation sheet's request withdraws its records: no communication kind, "Baja".
    std::string baja;
    // Sheet 6 is the cancellation copy; the XML comes back in pieces that are joined before
    // searching.
    for (auto &r : Rows("SELECT S_XML FROM SII_GEN_XML_FICH(6, 'FE', 'A0', 10, NULL)"))
        baja += r[0];
    EXPECT_NE(baja.find("<siiLR:BajaLRFacturasEmitidas><sii:Cabecera>"), std::string::npos) << baja;
    EXPECT_EQ(baja.find("TipoComunicacion"), std::string::npos);
    EXPECT_NE(baja.find("<siiLR:RegistroLRBajaExpedidas><sii:PeriodoLiquidacion>"), std::string::npos);
    EXPECT_NE(baja.find("<sii:NumSerieFacturaEmisor>FV26-0102</sii:NumSerieFacturaEmisor>"), std::string::npos);
    EXPECT_EQ(baja.find("FacturaExpedida"), std::string::npos);
}

TEST_F(SiiHojaProcTest, MarcarCambiaLaMarcaDeUnRegistro)
{
    // Each call flips the flag: the first gives 'S' and the second returns it to 'N'.
    Ejecutar("SII_MARCAR_REG", {"SII_FACTURA", 1, 2});
    EXPECT_EQ(One("SELECT MARCADO FROM SII_FACTURA WHERE NRO_HOJA = 1 AND NRO_LINEA = 2"), "S");
    Ejecutar("SII_MARCAR_REG", {"SII_FACTURA", 1, 2});
    EXPECT_EQ(One("SELECT MARCADO FROM SII_FACTURA WHERE NRO_HOJA = 1 AND NRO_LINEA = 2"), "N");
    Exec("INSERT INTO SII_OP_ANUAL (NRO_HOJA, NRO_LINEA, TIPO_REG) VALUES (1, 1, 'C')");
    Ejecutar("SII_MARCAR_REG", {"SII_OP_ANUAL", 1, 1});
    EXPECT_EQ(One("SELECT MARCADO FROM SII_OP_ANUAL"), "S");
    // A table the procedure does not handle raises an error, and so does a line that does not
    // exist.
    EXPECT_THROW(Ejecutar("SII_MARCAR_REG", {"SII_OP_EU_BIEN_CONSIGNA", 1, 1}), EIBError);
    EXPECT_THROW(Ejecutar("SII_MARCAR_REG", {"SII_FACTURA", 1, 99}), EIBError);
}

TEST_F(SiiHojaProcTest, InformesDeComparacion)
{
    // Sheet 1's A-7781 was accepted; query sheet 3 found it, 2026/1187 with another total, and
    // one the books do not have.
    Exec("UPDATE SII_FACTURA SET ENVIADO_OK = 'S' WHERE NRO_HOJA = 1 AND NRO_LINEA = 4");
    // Query sheet 3 gets three received invoices: A-7781 as accepted, 2026/1187 with a total of
    // 180, and Z-1, which the books lack.
    for (const char *v : {"1, 'A-7781', 'A48265169', 2420", "2, '2026/1187', 'B46103834', 180", "3, 'Z-1', 'B00000000', 10"})
        Exec(std::string("INSERT INTO SII_FACTURA (NRO_HOJA, TIPO_REG, TIPO_COMUNICACION, NRO_LINEA, NRO_FACTURA_EMISOR, "
                         "EMISOR_NIF, IMPORTE_TOTAL) VALUES (3, 'C', 'CO', ") + v + ")");
    // T-0931 appears although sheet 3 does not hold it: it is in the books but not in the query.
    std::vector<std::vector<std::string>> esperado{
        {"A-7781", "Correcta", "420"},
        {"2026/1187", "Importe distinto", "<null>"},
        {"Z-1", "No está en Zovra", "<null>"},
        {"T-0931", "No está en el SII", "<null>"},
    };
    auto filas = Rows("SELECT NRO_FACTURA_EMISOR, SITUACION, CUOTA_DECLARADA FROM SII_TEST_CUOTA_DEDUCIBLE2(3)");
    // ASSERT stops the test here if the counts differ, before the rows are matched.
    ASSERT_EQ(filas.size(), esperado.size());
    // The rows are matched in any order, since the procedure's output order is not checked.
    for (auto &e : esperado) {
        bool found = false;
        for (auto &f : filas)
            found = found || f == e;
        EXPECT_TRUE(found) << e[0] << " " << e[1] << " " << e[2];
    }
    // Received invoices not declared up to November's end: the late one and the unsent one of sheet 1.
    EXPECT_EQ(Rows("SELECT NRO_FACTURA_EMISOR, COALESCE(EN_HOJA, 0) FROM SII_FRA_COMP_NO_DECL(1)"),
              (std::vector<std::vector<std::string>>{{"2026/1187", "1"}, {"T-0931", "0"}}));
}

// Deleting the lock of a running submission by hand would let a second one start beside it.
TEST_F(SiiHojaProcTest, ElBloqueoDeUnEnvioEnCursoNoSeBorra)
{
    // envio stands for the running submission; its lock row is inserted through its own
    // connection.
    auto envio = db->Connect();
    Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (1, 'BLOQUEO')", envio);
    auto otro = db->Connect();
    // While envio stays open, another connection can neither delete the lock nor clear its state.
    EXPECT_THROW(Exec("DELETE FROM SII_ENVIO_RESULTADO WHERE DESC_ESTADO = 'BLOQUEO'", otro), EIBError);
    EXPECT_THROW(Exec("UPDATE SII_ENVIO_RESULTADO SET DESC_ESTADO = NULL WHERE DESC_ESTADO = 'BLOQUEO'", otro), EIBError);
    // So a second submission of the sheet is still refused.
    EXPECT_THROW(Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (1, 'BLOQUEO')", otro), EIBError);
    // The submission ends its own lock.
    Exec("DELETE FROM SII_ENVIO_RESULTADO WHERE NRO_HOJA = 1 AND DESC_ESTADO = 'BLOQUEO'", envio);
    // After the submission deletes its own lock, SII_HOJA_BLOQUEO is empty as well.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_HOJA_BLOQUEO"), "0");
}

TEST_F(SiiHojaProcTest, ElBloqueoDeUnProgramaCaidoSeBorra)
{
    auto envio = db->Connect();
    Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (1, 'BLOQUEO')", envio);
    // Closing the connection leaves the lock row behind, like a program that has ended.
    envio->Close();  // the program is gone; its row stays
    auto otro = db->Connect();
    // With its owner gone, another connection may delete the lock.
    Exec("DELETE FROM SII_ENVIO_RESULTADO WHERE DESC_ESTADO = 'BLOQUEO'", otro);
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_HOJA_BLOQUEO"), "0");
    Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (1, 'BLOQUEO')", otro);
    // The new lock is the only one, so the old row did not linger.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_ENVIO_RESULTADO WHERE DESC_ESTADO = 'BLOQUEO'"), "1");
}

}  // namespace
