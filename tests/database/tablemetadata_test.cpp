/*
 * Reads table and procedure metadata from a test database built once from kSchema and checks the
 * columns, keys, checks, virtual foreign keys and the SQL built from them. TIBFBTable is
 * constructed for a named object and reads its metadata then; its counters, getters and statement
 * builders work on what was read. Free functions for column type text and type mapping, a
 * default-value collection and lookup statements are checked alongside.
 */
#include "database/metadata/columntypes.h"
#include "database/metadata/ibfbdefaultvalues.h"
#include "database/metadata/ibfbtable.h"
#include "database/metadata/lookupstatements.h"
#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

// Virtual keys are rows of Z_FKS_VIRTUALES grouped by their first number, one row per column pair;
// key 2 names a column CLIENTES lacks, and key 3 pairs a quoted literal with EMPRESA in place of a
// column and adds a condition. P_EXE mentions SUSPEND only inside a comment.
const char *const kSchema = R"(
CREATE DOMAIN D_IMPORTE AS NUMERIC(15,2) CHECK (VALUE > 0);
CREATE DOMAIN D_TEXTO AS VARCHAR(20) CHARACTER SET ISO8859_1 COLLATE ES_ES;
CREATE TABLE EMPRESAS (CODIGO VARCHAR(5) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40));
CREATE TABLE ARTICULOS (EMPRESA VARCHAR(5) NOT NULL, CODIGO VARCHAR(10) NOT NULL, NOMBRE VARCHAR(40),
  CONSTRAINT PK_ARTICULOS PRIMARY KEY (EMPRESA, CODIGO),
  CONSTRAINT FK_ART_EMP FOREIGN KEY (EMPRESA) REFERENCES EMPRESAS (CODIGO));
CREATE TABLE CLIENTES (
  CODIGO VARCHAR(10) NOT NULL,
  NOMBRE VARCHAR(40) DEFAULT 'x' NOT NULL,
  "Descripcion" VARCHAR(30),
  IMPORTE D_IMPORTE,
  ETIQUETA D_TEXTO NOT NULL,
  DOBLE COMPUTED BY (IMPORTE * 2),
  NOTAS BLOB SUB_TYPE TEXT SEGMENT SIZE 80,
  EMPRESA VARCHAR(5),
  ARTICULO VARCHAR(10),
  CONSTRAINT PK_CLIENTES PRIMARY KEY (CODIGO),
  CONSTRAINT CK_NOMBRE CHECK (NOMBRE <> ''),
  CONSTRAINT FK_CLI_ART FOREIGN KEY (EMPRESA, ARTICULO) REFERENCES ARTICULOS (EMPRESA, CODIGO));
CREATE TABLE SOLO (A INTEGER, B INTEGER);
CREATE TABLE CLAVES (CODIGO INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE MATRICES (M INTEGER [1:3, 0:1]);
INSERT INTO Z_FKS_VIRTUALES VALUES (1, 1, 'CLIENTES', 'EMPRESA', 'EMPRESAS', 'CODIGO', NULL);
INSERT INTO Z_FKS_VIRTUALES VALUES (2, 1, 'CLIENTES', 'CODIGO', 'ARTICULOS', 'CODIGO', NULL);
INSERT INTO Z_FKS_VIRTUALES VALUES (2, 2, 'CLIENTES', 'NO_EXISTE', 'ARTICULOS', 'EMPRESA', NULL);
INSERT INTO Z_FKS_VIRTUALES VALUES (3, 1, 'CLIENTES', NULL, 'ARTICULOS', 'EMPRESA', '''01''');
INSERT INTO Z_FKS_VIRTUALES VALUES (3, 2, 'CLIENTES', 'ARTICULO', 'ARTICULOS', 'CODIGO', 'ACTIVO = 1');
COMMIT;
SET TERM ^ ;
CREATE PROCEDURE P_SEL (A INTEGER, B VARCHAR(10)) RETURNS (X INTEGER) AS BEGIN X = A; suspend ; END^
CREATE PROCEDURE P_EXE (A INTEGER) RETURNS (X INTEGER) AS BEGIN X = A; /* SUSPEND; */ END^
CREATE PROCEDURE P_NADA AS BEGIN END^
SET TERM ; ^
)";

class TableMetadataTest : public ::testing::Test {
protected:
    // One database serves the whole suite; the tests only read it, and the one that runs DDL rolls
    // it back.
    static void SetUpTestSuite() { db = CompanyDBWith(kSchema).release(); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    static TTestDB *db;
};
TTestDB *TableMetadataTest::db = nullptr;

TEST_F(TableMetadataTest, ColumnsKeysChecksAndTypes)
{
    // An unquoted name in lower case finds the object stored in upper case; Kind 1 marks a table.
    TIBFBTable t(db->Database(), "clientes");
    EXPECT_EQ(t.Name, "CLIENTES");
    EXPECT_EQ(t.Kind, 1);
    ASSERT_EQ(t.FieldCount(), 9);
    // A quoted column keeps its case, and FieldByName then needs the exact spelling.
    EXPECT_EQ(t.GetField(2)->Name, "Descripcion");
    EXPECT_EQ(t.FieldByName("descripcion"), nullptr);
    EXPECT_EQ(t.PKFieldCount(), 1);
    EXPECT_EQ(t.GetPKField(0), "CODIGO");
    EXPECT_TRUE(t.FieldByName("NOMBRE")->NotNull);
    // WIN1252 is reported although the column declares no character set, and the default comes
    // before NOT NULL.
    EXPECT_EQ(t.FieldByName("NOMBRE")->TypeText(), "VARCHAR(40) CHARACTER SET WIN1252 DEFAULT 'x' NOT NULL");
    // The domain's check is given with VALUE replaced by the column name, while TypeText shows
    // just the domain name.
    EXPECT_EQ(t.FieldByName("IMPORTE")->ValidationSource, "CHECK (IMPORTE > 0)");
    EXPECT_EQ(t.FieldByName("IMPORTE")->TypeText(), "D_IMPORTE");
    EXPECT_EQ(t.FieldByName("ETIQUETA")->TypeText(), "D_TEXTO NOT NULL");
    EXPECT_EQ(t.FieldByName("DOBLE")->TypeText(), "COMPUTED BY (IMPORTE * 2)");
    EXPECT_TRUE(t.FieldByName("DOBLE")->IsComputed());
    // The TEXT sub-type is written as its number 1, and the character set comes after the segment
    // size.
    EXPECT_EQ(t.FieldByName("NOTAS")->TypeText(), "BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET WIN1252");
    // Only the table's own CHECK constraint counts; the domain check is not listed here.
    ASSERT_EQ(t.CheckCount(), 1);
    EXPECT_EQ(t.GetCheck(0)->Source, "CHECK (NOMBRE <> '')");
    ASSERT_EQ(t.FKCount(), 1);
    EXPECT_EQ(t.GetFK(0)->RefTable, "ARTICULOS");
    // Key fields are listed as local=referenced pairs, one per line.
    EXPECT_EQ(t.GetFK(0)->Fields.Text(), "EMPRESA=EMPRESA\nARTICULO=CODIGO\n");
    // Index 9 equals FieldCount, the first index past the end.
    EXPECT_THROW(t.GetField(9), EZvoError);
    try {
        t.GetAllFK(-1);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "GetAllFK: Index out of bounds.");
    }
}

TEST_F(TableMetadataTest, VirtualKeysDropAnInvalidKeyWhole)
{
    TIBFBTable t(db->Database(), "CLIENTES");
    // Key 2 has a row whose column does not exist, so the whole key is dropped, not only that row;
    // Name is the key number as text.
    ASSERT_EQ(t.VirtualFKCount(), 2);
    EXPECT_EQ(t.GetVirtualFK(0)->Name, "1");
    EXPECT_EQ(t.GetVirtualFK(0)->Fields.Text(), "EMPRESA=CODIGO\n");
    EXPECT_EQ(t.GetVirtualFK(1)->Name, "3");
    // The row with no local column gives its literal value as the left side, and its condition
    // goes to Conditions.
    EXPECT_EQ(t.GetVirtualFK(1)->Fields.Text(), "'01'=EMPRESA\nARTICULO=CODIGO\n");
    EXPECT_EQ(t.GetVirtualFK(1)->Conditions.Text(), "ACTIVO = 1\n");
    // The combined list holds the one real key first and then the two virtual ones, so index 2 is
    // virtual key 3.
    EXPECT_EQ(t.AllFKCount(), 3);
    EXPECT_EQ(t.GetAllFK(2)->Name, "3");

    TIBFBTable e(db->Database(), "EMPRESAS");
    // Dependent keys are keys of other tables that point at EMPRESAS, and RefTable then names the
    // referring table.
    ASSERT_EQ(e.DepFKCount(), 1);
    EXPECT_EQ(e.GetDepFK(0)->RefTable, "ARTICULOS");
    ASSERT_EQ(e.VirtualDepFKCount(), 1);
    EXPECT_EQ(e.GetVirtualDepFK(0)->RefTable, "CLIENTES");
    // In the combined dependent list the virtual key follows the real one.
    EXPECT_EQ(e.GetAllDepFK(1)->Fields.Text(), "EMPRESA=CODIGO\n");
}

TEST_F(TableMetadataTest, ProceduresAndMissingObjects)
{
    TIBFBTable p(db->Database(), "P_SEL");
    // Kind 2 marks a procedure, and the suspend in its body makes it selectable.
    EXPECT_EQ(p.Kind, 2);
    EXPECT_TRUE(p.Selectable);
    // Input parameters count as params and outputs as fields.
    EXPECT_EQ(p.ParamCount(), 2);
    EXPECT_EQ(p.FieldCount(), 1);
    // A selectable procedure gets a select and the others an execute, with one named parameter per
    // input; with no inputs no argument list is written.
    EXPECT_EQ(p.DefaultProcedureStatement(), "select * from P_SEL(:A, :B)");
    EXPECT_EQ(p.ExecuteStatement(), "execute procedure P_SEL :A, :B");
    EXPECT_EQ(p.SelectStatement(), "select X from P_SEL(:A, :B)");
    TIBFBTable x(db->Database(), "P_EXE");
    EXPECT_FALSE(x.Selectable);
    EXPECT_EQ(x.DefaultProcedureStatement(), "execute procedure P_EXE :A");
    TIBFBTable n(db->Database(), "P_NADA");
    EXPECT_EQ(n.DefaultProcedureStatement(), "execute procedure P_NADA");
    TIBFBTable none(db->Database(), "NO_EXISTE");
    // A missing object gives Kind 0 and no fields rather than an error.
    EXPECT_EQ(none.Kind, 0);
    EXPECT_EQ(none.FieldCount(), 0);
    try {
        // Without a database the constructor throws.
        TIBFBTable bad(nullptr, "X");
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "TIBFBTable.ReadInfo: error en los parámetros");
    }
}

// A connection that is not open is opened by the reading and stays open.
TEST_F(TableMetadataTest, OpensTheConnection)
{
    auto closed = std::make_shared<TIBDatabase>();
    closed->SetDatabaseName(db->Path());
    closed->SetLoginPrompt(false);
    closed->Params().Add("user_name=SYSDBA");
    TIBFBTable t(closed, "EMPRESAS");
    EXPECT_EQ(t.Kind, 1);
    EXPECT_TRUE(closed->Connected());
}

TEST(TableMetadataDefaults, DefaultValues)
{
    // SetItem copies the name and value of other into the existing item 0, which stays in its
    // collection; index 1 is past the one item.
    TIBFBDefaultValues values(nullptr);
    TIBFBDefaultValue *v = values.Add();
    v->FieldName = "EMPRESA";
    v->FieldValue = TZvoVariant("01");
    TIBFBDefaultValue other(nullptr);
    other.FieldName = "SERIE";
    other.FieldValue = TZvoVariant(5);
    values.SetItem(0, other);
    EXPECT_EQ(values.GetItem(0)->FieldName, "SERIE");
    EXPECT_EQ(values.GetItem(0)->FieldValue.AsInteger(), 5);
    EXPECT_EQ(values.GetItem(0)->Collection(), &values);
    EXPECT_FALSE(values.Updating());
    EXPECT_THROW(values.GetItem(1), EZvoError);
}

TEST(TableMetadataSource, SuspendScan)
{
    // The scan ignores case and block comments, allows blanks before the semicolon and needs
    // SUSPEND as a whole word.
    EXPECT_TRUE(TIBFBTable::SourceSuspends("begin x = 1; suspend ; end"));
    EXPECT_TRUE(TIBFBTable::SourceSuspends("BEGIN\n  SUSPEND;\nEND"));
    EXPECT_FALSE(TIBFBTable::SourceSuspends("begin /* suspend; */ x = 1; end"));
    EXPECT_FALSE(TIBFBTable::SourceSuspends("begin nosuspend; end"));
}

TEST_F(TableMetadataTest, StatementBuilders)
{
    TIBFBTable t(db->Database(), "CLIENTES");
    // All nine columns are selected in table order, the quoted one with its quotes.
    EXPECT_EQ(t.SelectStatement(),
              "select CODIGO, NOMBRE, \"Descripcion\", IMPORTE, ETIQUETA, DOBLE, NOTAS, EMPRESA, ARTICULO from CLIENTES");
    // The computed DOBLE is left out of the insert.
    EXPECT_EQ(t.PlainInsertStatement(), "insert into CLIENTES (CODIGO, NOMBRE, \"Descripcion\", IMPORTE, ETIQUETA, NOTAS, "
                                        "EMPRESA, ARTICULO) values (:CODIGO, :NOMBRE, :\"Descripcion\", :IMPORTE, :ETIQUETA, "
                                        ":NOTAS, :EMPRESA, :ARTICULO)");
    EXPECT_EQ(t.UpdateOrInsertStatement().substr(0, 30), "update or insert into CLIENTES");
    // The dataset insert holds only the key column, and the delete matches the key against its
    // OLD_ parameter.
    EXPECT_EQ(t.DataSetInsertSQL(), "insert into CLIENTES (CODIGO) values (:CODIGO)");
    EXPECT_EQ(t.DataSetDeleteSQL(), "delete from CLIENTES where CODIGO = :OLD_CODIGO");
    TStringList cols;
    cols.Add("nombre");
    cols.Add("Descripcion");
    // Given columns are matched to the table without regard to case, the key column is not set,
    // and the pieces are joined with CR LF.
    EXPECT_EQ(t.DataSetModifySQL(&cols),
              "update CLIENTES set \r\n\r\nNOMBRE = :NOMBRE, \r\nDescripcion = :Descripcion\r\n where CODIGO = :OLD_CODIGO");
    EXPECT_EQ(t.DataSetRefreshSQL(&cols), "select \r\nNOMBRE, \r\nDescripcion\r\n from CLIENTES\r\n where CODIGO = :CODIGO");
    TStringList none;
    none.Add("X");
    // No listed column belongs to the table, so no statement is built.
    EXPECT_EQ(t.DataSetRefreshSQL(&none), "");
    TIBFBTable a(db->Database(), "ARTICULOS");
    EXPECT_EQ(a.CreateTableStatement(), "create table ARTICULOS(EMPRESA VARCHAR(5) CHARACTER SET WIN1252 NOT NULL, CODIGO "
                                        "VARCHAR(10) CHARACTER SET WIN1252 NOT NULL, NOMBRE VARCHAR(40) CHARACTER SET "
                                        "WIN1252, PRIMARY KEY (EMPRESA, CODIGO))");
    TIBFBTable s(db->Database(), "SOLO");
    // SOLO has no primary key, so update or insert falls back to a plain insert, and modify and
    // delete have nothing to match on and stay empty.
    EXPECT_EQ(s.UpdateOrInsertStatement(), "insert into SOLO (A, B) values (:A, :B)");
    EXPECT_EQ(s.DataSetModifySQL(nullptr), "");
    EXPECT_EQ(s.DataSetDeleteSQL(), "");
    EXPECT_EQ(s.CreateTableStatement(), "create table SOLO(A INTEGER, B INTEGER)");
    TIBFBTable m(db->Database(), "MATRICES");
    // Dimensions hold a lower and an upper bound per dimension, in declaration order.
    EXPECT_EQ(m.GetField(0)->Dimensions, (std::vector<int32_t>{1, 3, 0, 1}));
    EXPECT_EQ(m.CreateTableStatement(), "create table MATRICES(M INTEGER [1:3,0:1])");
    TIBFBTable k(db->Database(), "CLAVES");
    // CLAVES has only its key column, so there is nothing to update.
    EXPECT_EQ(k.DataSetModifySQL(nullptr), "");
}

// The create-table statement of a table builds the same table again.
TEST_F(TableMetadataTest, CreateTableStatementRunsOnTheEngine)
{
    TIBFBTable t(db->Database(), "CLIENTES");
    std::string ddl = t.CreateTableStatement();
    const std::string head = "create table CLIENTES(";
    ASSERT_EQ(ddl.substr(0, head.size()), head);
    // The name is swapped so the statement can run beside the existing table.
    ddl = "create table CLIENTES2(" + ddl.substr(head.size());
    // A second connection with its own transaction runs the DDL, and the rollback keeps the new
    // table out of the shared database.
    auto db2 = db->Connect();
    auto tr = std::make_shared<TIBTransaction>(db2);
    tr->StartTransaction();
    TIBSQL s(tr);
    s.SetSQL(ddl);
    EXPECT_NO_THROW(s.ExecQuery()) << ddl;
    tr->Rollback();
}

TEST(ColumnTypes, FieldTypeDDLAndMappings)
{
    const std::vector<int32_t> none;
    // The scale is passed negative, so -2 gives the 2 of NUMERIC(15,2); the last argument adds NOT
    // NULL.
    EXPECT_EQ(FieldTypeDDL(8, 1, 4, 15, -2, none, 0, "", "", "", "", "", false), "NUMERIC(15,2)");
    EXPECT_EQ(FieldTypeDDL(16, 2, 8, 18, -4, none, 0, "", "", "", "", "", true), "DECIMAL(18,4) NOT NULL");
    EXPECT_EQ(FieldTypeDDL(261, 5, 8, 0, 0, none, 0, "", "", "", "", "", false), "BLOB SUB_TYPE 0");
    EXPECT_EQ(FieldTypeDDL(8, 0, 4, 0, 0, {1, 10, 0, 3}, 0, "", "", "", "", "", false), "INTEGER [1:10,0:3]");
    // Character set, default, check and collation follow the base type in that order.
    EXPECT_EQ(FieldTypeDDL(37, 0, 20, 0, 0, none, 0, "ISO8859_1", "ES_ES", "CHECK (X > '')", "", "DEFAULT 'a'", false),
              "VARCHAR(20) CHARACTER SET ISO8859_1 DEFAULT 'a' CHECK (X > '') COLLATE ES_ES");
    // Computed source is accepted with or without the COMPUTED BY prefix, which is added when
    // absent.
    EXPECT_EQ(FieldTypeDDL(8, 0, 4, 0, 0, none, 0, "", "", "", "COMPUTED BY (A)", "", false), "COMPUTED BY (A)");
    EXPECT_EQ(FieldTypeDDL(8, 0, 4, 0, 0, none, 0, "", "", "", "(A * 2)", "", false), "COMPUTED BY (A * 2)");
    auto message = [](auto f) {
        try {
            f();
        } catch (const EZvoError &e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    EXPECT_EQ(message([&] { FieldTypeDDL(9, 0, 8, 0, 0, none, 0, "", "", "", "", "", false); }), "QUAD_NOT_SUPPORTED");
    // An unknown combination reports all five numeric arguments in its message.
    EXPECT_EQ(message([&] { FieldTypeDDL(8, 3, 4, 9, 0, none, 0, "", "", "", "", "", false); }),
              "UNKNOWN_FIELD_TYPE (8,3,4,9,0)");
    EXPECT_EQ(message([&] { FieldTypeDDL(99, 0, 1, 0, 0, none, 0, "", "", "", "", "", false); }),
              "Tipo de campo desconocido (99,0,1,0,0)");
    // Dimensions come in bound pairs, so a single value is refused.
    EXPECT_EQ(message([&] { FieldTypeDDL(8, 0, 4, 0, 0, {1}, 0, "", "", "", "", "", false); }),
              "Error en la definición de las dimensiones para el campo");

    int16_t size = 0, precision = 0;
    // size and precision are written through the references; here size receives the scale -2 and
    // precision 9.
    EXPECT_EQ(SQLTypeToFieldType(497, 0, 4, -2, size, precision), ftBCD);
    EXPECT_EQ(size, -2);
    EXPECT_EQ(precision, 9);
    EXPECT_EQ(RDBTypeToFieldType(8, 1, 4, 2, size, precision), ftFloat);
    EXPECT_EQ(RDBTypeToFieldType(16, 1, 8, -4, size, precision), ftBCD);
    // size now holds the magnitude of the scale -4.
    EXPECT_EQ(size, 4);
    EXPECT_EQ(SQLTypeToFieldType(580, 0, 8, -5, size, precision), ftFloat);
    EXPECT_EQ(RDBTypeToFieldType(16, 1, 8, 5, size, precision), ftBCD);
    EXPECT_EQ(SQLTypeToFieldType(448, 0, 30, 0, size, precision), ftString);
    EXPECT_EQ(size, 30);
    EXPECT_EQ(SQLTypeToFieldType(520, 1, 8, 0, size, precision), ftMemo);
    EXPECT_EQ(RDBTypeToFieldType(7, 0, 2, 0, size, precision), ftSmallint);
    EXPECT_EQ(RDBTypeToFieldType(12, 0, 4, 0, size, precision), ftDate);
}

TEST_F(TableMetadataTest, LookupStatements)
{
    auto tr = db->Transaction();
    std::string tabla = "ARTICULOS:EMPRESA", datos, excluir;
    // A table given as TABLE:FIELD is split, the field going to datos and excluir, and the first
    // key column not excluded is returned.
    EXPECT_EQ(PrimerCampoSel(tr, "", tabla, datos, excluir), "CODIGO");
    EXPECT_EQ(tabla, "ARTICULOS");
    EXPECT_EQ(datos, "EMPRESA");
    EXPECT_EQ(excluir, "EMPRESA");
    tabla = "ARTICULOS";
    datos.clear();
    excluir = "EMPRESA";
    EXPECT_EQ(PrimerCampoSel(tr, "", tabla, datos, excluir), "CODIGO");
    tabla.clear();
    excluir.clear();
    // With a statement, its first selected column is returned in upper case.
    EXPECT_EQ(PrimerCampoSel(tr, "select codigo, nombre from articulos", tabla, datos, excluir), "CODIGO");
    tabla = "ARTICULOS";
    // A star select names no column, so nothing is returned.
    EXPECT_EQ(PrimerCampoSel(tr, "select * from articulos", tabla, datos, excluir), "");
    tabla = "ARTICULOS:X";
    datos = "Y";
    EXPECT_EQ(PrimerCampoSel(tr, "", tabla, datos, excluir), "");

    // The key column of ARTICULOS is found through the CLIENTES foreign key on ARTICULO, and the
    // given statement's own condition is appended to that key match.
    EXPECT_EQ(BuildLookupDescSQL(tr, "CLIENTES", "ARTICULO", "ARTICULOS",
                                 "select codigo, nombre from articulos where empresa = :EMPRESA", "NOMBRE"),
              "select max(NOMBRE) from ARTICULOS where CODIGO = :ARTICULO and empresa = :EMPRESA");
    // Without a statement, both columns of the composite key are matched from the foreign key.
    EXPECT_EQ(BuildLookupDescSQL(tr, "CLIENTES", "ARTICULO", "", "", "NOMBRE"),
              "select max(NOMBRE) from ARTICULOS where EMPRESA = :EMPRESA and CODIGO = :ARTICULO");
    // NOMBRE is in no foreign key, so no statement results.
    EXPECT_EQ(BuildLookupDescSQL(tr, "CLIENTES", "NOMBRE", "", "", "NOMBRE"), "");
}

}  // namespace
