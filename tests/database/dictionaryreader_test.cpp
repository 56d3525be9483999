/*
 * Builds one test database shared by the whole suite from the schema scripts, the two demo scripts
 * and kExtra, then checks what the dictionary reader fills in for datasets, memory tables and bare
 * statements. Read makes a TIBDataSet named qFacturas whose parent is the form object, runs
 * LeeDicInterno on it and returns its internal dictionary, so each test sees labels, lookups,
 * protections, filters and form layout the way a form would. SetUp puts the application code back
 * to SII before every test. Because the database lives for the whole suite, the tests only read
 * from it and leave its rows unchanged.
 */
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/dictionaryreader.h"
#include "dbtesthelpers.h"

#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"

#include <gtest/gtest.h>

#include <QObject>

#include <fstream>
#include <sstream>

namespace {

// Reads the whole file in binary mode so each script reaches FromSQL byte for byte. A path that
// cannot be opened makes the stream fail and gives an empty string, not an exception.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The company database with the demo dictionary and the cases these tests need.
const char *const kExtra = R"(
CREATE TABLE Q ("O'K" VARCHAR(10), B INTEGER);
CREATE TABLE W_FACTURA (NOMBRE_INSTALACION VARCHAR(20), COD_USUARIO VARCHAR(20), NRO_HOJA INTEGER);
CREATE TABLE QZ7_DATOS (COD_EMPRESA VARCHAR(5), DATO VARCHAR(10));
INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA) VALUES ('Q', 'O''K', 'Con apóstrofo');
INSERT INTO Z_TABLAS_TEMPORALES VALUES ('W_FACTURA', 'SII_HOJA_CAB');
INSERT INTO Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, FILTRO_DEL_SISTEMA) VALUES ('SII_HOJA_CAB', 'DESCRIPCION', '=x''y');
INSERT INTO Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, FILTRO_DEL_SISTEMA) VALUES ('SII_HOJA_CAB', 'LOTE', '=@@B');
INSERT INTO Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, FILTRO_DEL_SISTEMA) VALUES ('SII_FACTURA', 'NRO_LINEA', '1..5');
INSERT INTO Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, FILTRO_POR_DEFECTO, COD_AGRUP_CONSOLIDACION) VALUES ('SII_FACTURA', 'TIPO_REG', 'V', 'G1');
INSERT INTO Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, COD_FORM, MENU_ADICIONAL, SELECT_SQL) VALUES ('SII_FACTURA', '', 'FORMFACTURAS', 'Uno' || ascii_char(10) || 'Dos', 'select * from SII_FACTURA');
INSERT INTO Z_SINC_CAMPOS VALUES ('SII_FACTURA', 'REF_EXTERNA');
INSERT INTO Z_CAMPOS_PROTEGIDOS (NOMBRE_TABLA, NOMBRE_CAMPO, USUARIO, LECTURA, ESCRITURA, CONDICION) VALUES ('SII_FACTURA', 'ENVIADO_ERROR', 'SYSDBA', 'N', 'S', 'MARCADO = ''S''');
INSERT INTO USUARIO VALUES ('SYSDBA', 'MENUS');
INSERT INTO Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, VISIBLE, ANCHURA, POSICION, POS_X) VALUES ('SII', 'FORMFACTURAS', 'QFACTURAS', 'CSV', 'S', 10, 3, 7);
INSERT INTO Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, VISIBLE, ORDER_BY) VALUES ('SII', 'FORMFACTURAS', 'QFACTURAS', 'FANTASMA', 'N', 0);
INSERT INTO Z_FORM_CAMPO_USUARIO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, COD_USUARIO, ANCHURA, POSICION) VALUES ('SII', 'FORMFACTURAS', 'QFACTURAS', 'CSV', 'MENUS', 20, 4);
INSERT INTO Z_FORM_CAMPO_USUARIO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, COD_USUARIO, ANCHURA) VALUES ('SII', 'FORMFACTURAS', 'QFACTURAS', 'CSV', 'SYSDBA', 30);
COMMIT;
SET TERM ^ ;
CREATE PROCEDURE P_DIC (ENTRADA INTEGER) RETURNS (SALIDA VARCHAR(10)) AS BEGIN SALIDA = 'x'; END^
SET TERM ; ^
INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA) VALUES ('P_DIC', 'SALIDA', 'Salida');
INSERT INTO TABLA_DINAMICA_CAB VALUES (0, 'Concepto', 'Detalle');
INSERT INTO TABLA_DINAMICA_CAB VALUES (1, 'Enero', NULL);
INSERT INTO TABLA_DINAMICA_CAB VALUES (3, 'Marzo', 'Real');
INSERT INTO TABLA_DINAMICA (NRO_LINEA, TITULO_1, TITULO_2) VALUES (1, 'a', 'b');
COMMIT;
)";

// The database is built once per suite and shared through the static pointer, while each test
// reads through a dataset and form object of its own.
class DictionaryReaderTest : public ::testing::Test {
protected:
    // The scripts run in list order. kExtra comes last because its inserts fill dictionary and
    // demo tables (Z_DIC_CAMPOS, USUARIO, TABLA_DINAMICA_CAB and others) that it does not create
    // itself.
    static void SetUpTestSuite()
    {
        std::vector<std::string> texts;
        for (const std::string &file : TTestDB::DbScripts())
            texts.push_back(ReadFile(file));
        texts.push_back(ReadFile(std::string(ZVO_SOURCE_DIR) + "/db/demo/100_demo_sii.sql"));
        texts.push_back(ReadFile(std::string(ZVO_SOURCE_DIR) + "/db/demo/110_demo_dictionary.sql"));
        texts.push_back(kExtra);
        // FromSQL returns an owning pointer. release hands that ownership to the static raw
        // pointer, and TearDownTestSuite deletes it.
        db = TTestDB::FromSQL(texts).release();
    }
    static void TearDownTestSuite()
    {
        delete db;
        // Leaves the static pointer empty instead of pointing at a deleted database once the suite
        // is over.
        db = nullptr;
    }
    // The Z_FORM_CAMPO rows in kExtra carry COD_APLICACION 'SII', so the form dictionary
    // expectations depend on this code being set.
    void SetUp() override { SetDicAppCode("SII"); }

    // Reads the dictionary of a dataset on Sql, made as the forms make them.
    TDicInterno &Read(const std::string &sql, bool useTable = false)
    {
        // Each call replaces ds, which destroys the previous dataset. The tests finish with one
        // returned dictionary before they call Read again.
        ds = std::make_unique<TIBDataSet>();
        ds->setParent(&form);
        // kExtra's form rows use COD_TABLA 'QFACTURAS', the upper-case form of this object name.
        ds->setObjectName("qFacturas");
        ds->SetTransaction(db->Transaction());
        ds->SetSelectSQL(sql);
        // useTable is passed straight through. The procedure and temporary-table cases set it.
        LeeDicInterno(*ds, useTable);
        return *ds->DicInterno();
    }

    static TTestDB *db;
    // Declared before ds. Members are destroyed in reverse order, so the dataset goes first and
    // its parent never deletes a child that ds still owns.
    QObject form;
    std::unique_ptr<TIBDataSet> ds;
};
TTestDB *DictionaryReaderTest::db = nullptr;

TEST_F(DictionaryReaderTest, DemoDictionaryOfTheInvoices)
{
    // With the form named FormFacturas_2, the rows kExtra stores under COD_FORM 'FORMFACTURAS' are
    // expected to apply to this dataset.
    form.setObjectName("FormFacturas_2");
    TDicInterno &dic = Read("select * from SII_FACTURA");
    EXPECT_EQ(dic.Titulo, "Facturas de la hoja");
    EXPECT_TRUE(dic.GranTabla);
    EXPECT_EQ(dic.Count(), 85 + 1);  // and FANTASMA, which only the form dictionary names
    // Key fields come back one per line, each line ending in a newline, in key order.
    EXPECT_EQ(ds->KeyFields.Text(), "NRO_HOJA\nNRO_LINEA\n");

    // A lower-case name finds the upper-case column, so FindCampo lookups ignore case.
    TCampo *tipo = dic.FindCampo("tipo_comunicacion");
    ASSERT_TRUE(tipo);
    EXPECT_EQ(tipo->Etiqueta, "Comunicación");
    EXPECT_EQ(tipo->OjearTabla, "SII_TIPO_COMUNICACION");
    EXPECT_EQ(tipo->OjearCampo, "CODIGO");
    EXPECT_EQ(tipo->OjearDescCampo, "DESCRIPCION");
    EXPECT_EQ(tipo->OjearDescAnchura, 30);
    EXPECT_EQ(tipo->TabTitulo, "Facturas de la hoja");
    // The catalogue type and length are compared as the raw numbers the reader copies. MinScale
    // stays -1 here, while the scaled IMPORTE_TOTAL below gets 2.
    EXPECT_EQ(tipo->RDBFieldType, 14);
    EXPECT_EQ(tipo->RDBFieldLength, 2);
    EXPECT_EQ(tipo->MinScale, -1);

    EXPECT_EQ(dic.FindCampo("NRO_LINEA")->Posicion(), 2);
    EXPECT_EQ(dic.FindCampo("IMPORTE_TOTAL")->MinScale, 2);
    EXPECT_EQ(dic.FindCampo("IMPORTE_TOTAL")->RDBFieldScale, 2);
    EXPECT_TRUE(dic.FindCampo("RES_ESTADO_REG")->SoloLectura);
    EXPECT_FALSE(dic.FindCampo("USUARIO_CREA")->Visible);
    // PUBLIC protection; the user's own row wins as a whole and its condition keeps it writable.
    EXPECT_TRUE(dic.FindCampo("ENVIADO_OK")->ProtegerEscritura);
    EXPECT_TRUE(dic.FindCampo("ENVIADO_OK")->SoloLectura);
    // ENVIADO_ERROR has a SYSDBA row with LECTURA 'N' and ESCRITURA 'S', and the test expects read
    // protection on and write protection off. The condition stored as the literal 'MARCADO =
    // ''S''' comes back with its doubled quotes made single.
    TCampo *error = dic.FindCampo("ENVIADO_ERROR");
    EXPECT_TRUE(error->ProtegerLectura);
    EXPECT_FALSE(error->ProtegerEscritura);
    EXPECT_EQ(error->CondProteger, "MARCADO = 'S'");
    // REF_EXTERNA is listed in Z_SINC_CAMPOS. Both the column's sync read-only flag and the
    // dictionary-wide SincDest flag are expected to follow from it.
    EXPECT_TRUE(dic.FindCampo("REF_EXTERNA")->SoloLecturaSinc);
    EXPECT_TRUE(dic.SincDest);
    EXPECT_EQ(dic.FindCampo("TIPO_REG")->FiltroPorDefecto, "V");
    EXPECT_EQ(dic.FindCampo("TIPO_REG")->AgrupConsolidacion, "G1");
    // The stored '1..5' goes through the filter language into a range. The column stays
    // unqualified because the query gives the table no alias, and the dictionary-wide filter
    // equals it, so no other SII_FACTURA column adds one.
    EXPECT_EQ(dic.FindCampo("NRO_LINEA")->FiltroDelSistema, "NRO_LINEA>='1' and NRO_LINEA<='5'");
    EXPECT_EQ(dic.FiltroDelSistema, "NRO_LINEA>='1' and NRO_LINEA<='5'");
    EXPECT_EQ(dic.SelectSQL, "select * from SII_FACTURA");
    ASSERT_TRUE(dic.MenusAdicionales());
    // MENU_ADICIONAL holds 'Uno' and 'Dos' joined by ascii_char(10), and it is expected to be read
    // as two menu entries.
    EXPECT_EQ(dic.MenusAdicionales()->Count(), 2);

    // The form dictionary: the user's row over the menu user's over the form's, column by column.
    TCampo *csv = dic.FindCampo("CSV");
    // A worked case of the merge. Anchura 30 comes from the SYSDBA row, Posicion 4 from the MENUS
    // row because the SYSDBA row leaves it null, and PosX 7 from the form row, which neither user
    // row sets.
    EXPECT_EQ(csv->Anchura, 30);
    EXPECT_EQ(csv->Posicion(), 4);
    EXPECT_EQ(csv->PosX, 7);
    EXPECT_TRUE(dic.ExisteDicPersonal);
    // FANTASMA is not a column of the query, yet its form row adds it, hidden because that row has
    // VISIBLE 'N'.
    ASSERT_TRUE(dic.FindCampo("FANTASMA"));
    EXPECT_FALSE(dic.FindCampo("FANTASMA")->Visible);
}

TEST_F(DictionaryReaderTest, JoinedTablesByAliasAndSystemFilters)
{
    TDicInterno &dic = Read("select A.NRO_HOJA, A.NRO_LINEA, B.DESCRIPCION, B.LOTE, A.NRO_HOJA as OTRA "
                            "from SII_FACTURA A join SII_HOJA_CAB B on B.NRO_HOJA = A.NRO_HOJA");
    EXPECT_EQ(dic.Count(), 4);  // NRO_HOJA twice is one entry, named after the later selection
    ASSERT_TRUE(dic.FindCampo("OTRA"));
    // The first NRO_HOJA entry is renamed to OTRA, so the plain name no longer finds anything.
    EXPECT_FALSE(dic.FindCampo("NRO_HOJA"));
    EXPECT_EQ(dic.FindCampo("DESCRIPCION")->NombreTabla, "SII_HOJA_CAB");
    // A joined table's dictionary position is left out; the main table's is taken.
    EXPECT_EQ(dic.FindCampo("DESCRIPCION")->Posicion(), -1);
    EXPECT_EQ(dic.FindCampo("NRO_LINEA")->Posicion(), 2);
    // The filter is built on the table's alias, its text inside the literal; a malformed one
    // is traced and left out.
    EXPECT_EQ(dic.FindCampo("DESCRIPCION")->FiltroDelSistema, "B.DESCRIPCION='x''y'");
    // LOTE's '=@@B' is the malformed filter that is left out.
    EXPECT_EQ(dic.FindCampo("LOTE")->FiltroDelSistema, "");
    // Table filters are joined with upper-case AND, the SII_FACTURA range first. The two halves of
    // the range keep the filter language's lower-case and.
    EXPECT_EQ(dic.FiltroDelSistema, "A.NRO_LINEA>='1' and A.NRO_LINEA<='5' AND B.DESCRIPCION='x''y'");
}

// A column name holding an apostrophe goes into the dictionary query's list with it doubled.
TEST_F(DictionaryReaderTest, ApostropheInAColumnName)
{
    TDicInterno &dic = Read("select \"O'K\", B from Q");
    ASSERT_EQ(dic.Count(), 2);
    ASSERT_TRUE(dic.FindCampo("O'K"));
    EXPECT_EQ(dic.FindCampo("O'K")->Etiqueta, "Con apóstrofo");
}

TEST_F(DictionaryReaderTest, ProceduresTemporaryTablesAndComputedColumns)
{
    // With useTable set, an execute procedure statement reads the dictionary of P_DIC. SALIDA gets
    // its label from Z_DIC_CAMPOS, and the input ENTRADA is expected as an entry too.
    TDicInterno &proc = Read("execute procedure P_DIC :ENTRADA", true);
    ASSERT_TRUE(proc.FindCampo("SALIDA"));
    EXPECT_EQ(proc.FindCampo("SALIDA")->Etiqueta, "Salida");
    EXPECT_TRUE(proc.FindCampo("ENTRADA"));

    // W_FACTURA has no dictionary rows of its own. Z_TABLAS_TEMPORALES maps it to SII_HOJA_CAB,
    // whose title and labels it is expected to take.
    TDicInterno &temp = Read("select * from W_FACTURA", true);
    EXPECT_EQ(temp.Titulo, "Hojas de registro SII");
    EXPECT_EQ(temp.FindCampo("NOMBRE_INSTALACION")->Etiqueta, "Empresa");
    EXPECT_EQ(temp.FindCampo("COD_USUARIO")->Etiqueta, "Usuario");
    EXPECT_EQ(temp.FindCampo("NRO_HOJA")->Etiqueta, "Hoja");

    TDicInterno &computed = Read("select NRO_HOJA, NRO_HOJA * 2 as DOBLE from SII_HOJA_CAB");
    // The expression has no table: a bare entry, after the warning.
    ASSERT_EQ(computed.Count(), 2);
    // The test does not fix the order of the two entries. bare is the index of the one with an
    // empty table name, and 1 - bare is the other.
    const int bare = computed.GetCampo(0)->NombreTabla.empty() ? 0 : 1;
    EXPECT_EQ(computed.GetCampo(bare)->NombreTabla, "");
    EXPECT_TRUE(computed.GetCampo(bare)->Visible);
    EXPECT_EQ(computed.GetCampo(1 - bare)->Etiqueta, "Hoja");

    // kExtra adds no dictionary rows for QZ7_DATOS, yet COD_EMPRESA is expected to be hidden with
    // a default filter on the EMPRESA variable.
    TDicInterno &qz7 = Read("select * from QZ7_DATOS");
    EXPECT_FALSE(qz7.FindCampo("COD_EMPRESA")->Visible);
    EXPECT_EQ(qz7.FindCampo("COD_EMPRESA")->FiltroPorDefecto, "=@EMPRESA");
}

// The dynamic table takes its column titles from TABLA_DINAMICA_CAB; a column without one is hidden.
TEST_F(DictionaryReaderTest, DynamicTable)
{
    TDicInterno &dic = Read("select * from TABLA_DINAMICA");
    EXPECT_TRUE(dic.LeerSiempre);
    // Header row 0 titles the fixed columns: its two texts label TITULO_1 and TITULO_2.
    EXPECT_EQ(dic.FindCampo("TITULO_1")->Etiqueta, "Concepto");
    EXPECT_EQ(dic.FindCampo("TITULO_2")->Etiqueta, "Detalle");
    EXPECT_TRUE(dic.FindCampo("TITULO_2")->Visible);
    // V1 takes 'Enero', V2 has no header row and is hidden, V3 joins 'Marzo' and 'Real' with a
    // space, and V4 has no row.
    EXPECT_EQ(dic.FindCampo("V1")->Etiqueta, "Enero");
    EXPECT_FALSE(dic.FindCampo("V2")->Visible);
    EXPECT_EQ(dic.FindCampo("V3")->Etiqueta, "Marzo Real");
    EXPECT_FALSE(dic.FindCampo("V4")->Visible);
}

TEST_F(DictionaryReaderTest, MemoryTableAndStatementReadTheWholeTable)
{
    TZvoMemoryTable t;
    t.TableName = "SII_HOJA_CAB";
    TDicInterno dic;
    // Without a transaction the call reads nothing and dic stays empty. The same dic is then
    // filled once the table has a transaction.
    LeeDicInt(&t, &dic, false, nullptr);
    EXPECT_EQ(dic.Count(), 0);  // no transaction: nothing is read
    t.SetIBTransaction(db->Transaction());
    LeeDicInt(&t, &dic, false, nullptr);
    EXPECT_EQ(dic.Titulo, "Hojas de registro SII");
    EXPECT_EQ(dic.FindCampo("PERIODO_IMPOSITIVO_MES")->OjearTabla, "SII_MES");

    TIBSQL s(db->Transaction());
    s.SetSQL("select NRO_HOJA, DESCRIPCION from SII_HOJA_CAB");
    TDicInterno fromStatement;
    TStringList keys;
    // For a statement the key fields go into the list passed last, while the memory table call
    // above passes nullptr there. Only NRO_HOJA is expected.
    LeeDicInt(&s, &fromStatement, false, &keys);
    EXPECT_EQ(fromStatement.Count(), 2);
    EXPECT_EQ(fromStatement.FindCampo("DESCRIPCION")->Etiqueta, "Descripción");
    EXPECT_EQ(keys.Text(), "NRO_HOJA\n");
}

// A transaction the reader starts is committed; one the caller started stays open.
TEST_F(DictionaryReaderTest, LeavesTheTransactionAsItFoundIt)
{
    // A transaction separate from the shared one, so its Active state shows only what the reader
    // did with it.
    auto tr = std::make_shared<TIBTransaction>(db->Database());
    TIBQuery q;
    q.SetTransaction(tr);
    q.SetSQL("select NRO_HOJA from SII_HOJA_CAB");
    // Inactive before the call, so the reader starts it itself and leaves it inactive again.
    LeeDicInterno(q, false);
    EXPECT_FALSE(tr->Active());
    EXPECT_EQ(q.DicInterno()->FindCampo("NRO_HOJA")->Etiqueta, "Hoja");
    tr->StartTransaction();
    LeeDicInterno(q, false);
    EXPECT_TRUE(tr->Active());
    // The reader left the transaction open, so the test ends it itself.
    tr->Rollback();
}

TEST(DictionaryReaderWithoutDictionary, KeyFieldsStillRead)
{
    // A database built from this one table, whose primary key lists B before A.
    auto db = TTestDB::FromSQL({"CREATE TABLE T (A INTEGER NOT NULL, B INTEGER NOT NULL, C INTEGER, "
                                "CONSTRAINT PK_T PRIMARY KEY (B, A));\n"});
    TIBDataSet ds;
    ds.SetTransaction(db->Transaction());
    ds.SetSelectSQL("select * from T");
    LeeDicInterno(ds, false);
    // Key fields follow the order of the primary key, B then A, not the column order of the table.
    EXPECT_EQ(ds.KeyFields.Text(), "B\nA\n");
    EXPECT_EQ(ds.DicInterno()->Count(), 0);
    // There are no dictionary entries, yet the parsed select still knows its three selected
    // fields.
    EXPECT_EQ(ds.DicInterno()->SelectedFieldCount(), 3);
}

}  // namespace
