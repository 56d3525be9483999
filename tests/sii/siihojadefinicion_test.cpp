/*
 * Tests the sheet definitions by opening each one's dataset against a test database built from the
 * demo scripts. Each test gets one transaction on the fixture, and Abrir finds a definition by
 * name, binds the sheet and, for level 2, the master line, then opens it. The first test checks
 * row counts per definition. The second test inserts, edits and deletes through the datasets, then
 * reads the changes back through a second connection or a restarted transaction.
 */
#include "database/dataset/zvoibdataset.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "sii/siihojadefinicion.h"
#include "siidemoscripts.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

namespace {

class SiiHojaDefTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the engine is prepared before any test builds its database.
    static void SetUpTestSuite() { TTestDB::PrepareEmbeddedEngine(); }
    void SetUp() override
    {
        // A new TTestDB is built from the demo scripts in each SetUp.
        db = std::make_unique<TTestDB>(ScriptsDemoSii());
        tr = std::make_shared<TIBTransaction>(db->Connect());
        // The parameters must be added before StartTransaction for them to apply to it.
        for (auto w : {"read_committed", "rec_version", "nowait"})
            tr->Params().Add(w);
        tr->StartTransaction();
    }
    TZvoIBDataSet *Abrir(const std::string &nombre, int hoja, int linea = 0)
    {
        auto *def = DefinicionHoja(nombre);
        EXPECT_NE(def, nullptr) << nombre;
        auto *ds = CrearDatasetHoja(*def, &owner, tr);
        if (def->Nivel > 0) {
            ds->Prepare();
            ds->ParamByName("NRO_HOJA").SetAsInteger(hoja);
            // For example, Det with hoja 1 and linea 2 binds NRO_HOJA to 1 and the master's
            // NRO_LINEA to 2.
            if (def->Nivel > 1)
                ds->ParamByName(def->Maestro + ".NRO_LINEA").SetAsInteger(linea);
        }
        ds->Open();
        return ds;
    }
    int Filas(TZvoIBDataSet *ds)
    {
        int n = 0;
        // Counts by walking the dataset, so an empty result gives 0.
        for (ds->First(); !ds->Eof(); ds->Next())
            ++n;
        return n;
    }

    std::unique_ptr<TTestDB> db;
    std::shared_ptr<TIBTransaction> tr;
    QObject owner;
};

TEST_F(SiiHojaDefTest, CadaDatasetAbreSusFilasDeLaHoja)
{
    ASSERT_EQ(DefinicionesHoja().size(), 18u);
    struct Caso {
        const char *nombre;
        int hoja, linea, filas;
    };
    const Caso casos[] = {
        {"Cab", 0, 0, 3},       {"Lin", 1, 0, 3},          {"LinFacComp", 1, 0, 2},   {"LinFacActivo", 1, 0, 0},
        {"LinFacOpEU", 1, 0, 0}, {"LinCobroEfec", 1, 0, 0}, {"LinOpSeg", 1, 0, 0},      {"LinAgViaje", 1, 0, 0},
        {"LinOpEuBC", 1, 0, 0}, {"Det", 1, 2, 1},          {"DetFacCompDgl", 1, 4, 1}, {"DetFacCompDgl", 1, 2, 1},
        {"DetFacVtaAgrup", 1, 1, 0}, {"DetFacVtaRectif", 1, 1, 0}, {"DetFacVtaActivo", 1, 1, 0},
        {"DetFacCobro", 1, 1, 0}, {"DetFacCompAgrup", 1, 4, 0}, {"DetFacCompRectif", 1, 4, 0}, {"DetFacPago", 1, 4, 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Filas(Abrir(c.nombre, c.hoja, c.linea)), c.filas) << c.nombre;
    // The header lists the newest sheet first.
    auto *cab = Abrir("Cab", 0);
    cab->First();
    EXPECT_EQ(cab->FieldByName("NRO_HOJA").AsInteger(), 3);
}

TEST_F(SiiHojaDefTest, LineaNuevaConSusValoresFijosYCambioDeUnaLinea)
{
    auto *lin = Abrir("LinFacComp", 2);
    lin->ClaveAuto = false;  // the statements alone: the number is the form's work
    lin->Insert();
    lin->FieldByName("NRO_HOJA").SetAsInteger(2);
    lin->FieldByName("NRO_LINEA").SetAsInteger(50);
    lin->FieldByName("NRO_FACTURA_EMISOR").SetAsString("X-1");
    lin->Post();
    // Commits the insert so the second connection can see it, while keeping tr open for the
    // datasets opened later.
    tr->CommitRetaining();
    auto check = db->Connect();
    auto t2 = std::make_shared<TIBTransaction>(check);
    t2->StartTransaction();
    TIBSQL q(t2);
    q.SetParamCheck(false);
    q.SetSQL("SELECT TIPO_REG, TIPO_COMUNICACION, NRO_FACTURA_EMISOR FROM SII_FACTURA WHERE NRO_HOJA = 2 AND NRO_LINEA = 50");
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    // The test never set TIPO_REG or TIPO_COMUNICACION, so these values must come from the
    // definition's fixed values.
    EXPECT_EQ(q.Fields(0).AsString(), "C");
    EXPECT_EQ(q.Fields(1).AsString(), "A0");
    EXPECT_EQ(q.Fields(2).AsString(), "X-1");
    q.Close();
    t2->Commit();

    // The header's update writes its columns; a detail is deleted by its key.
    auto *cab = Abrir("Cab", 0);
    ASSERT_TRUE(cab->Locate("NRO_HOJA", TZvoVariant(2), {}));
    cab->Edit();
    cab->FieldByName("DESCRIPCION").SetAsString("Diciembre revisado");
    cab->Post();
    auto *det = Abrir("Det", 1, 1);
    det->Delete();
    tr->Commit();
    // Commit ended tr, so it must be restarted before Abrir can use it again.
    tr->StartTransaction();
    auto *cab2 = Abrir("Cab", 0);
    ASSERT_TRUE(cab2->Locate("NRO_HOJA", TZvoVariant(2), {}));
    EXPECT_EQ(cab2->FieldByName("DESCRIPCION").AsString(), "Diciembre revisado");
    EXPECT_EQ(Filas(Abrir("Det", 1, 1)), 0);
    EXPECT_EQ(Filas(Abrir("Det", 1, 2)), 1);
}

}  // namespace
