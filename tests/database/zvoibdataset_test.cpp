/*
 * Exercises the dataset layer against a test company database built once per suite from kExtra. It
 * covers TZvoIBDataSet commit timing, key counters, generators and key procedures, and dictionary
 * defaults, relations and conditional protection. It also covers TZvoIBQuery, pinned fields of
 * TZvoIBTable, filters, orderings and posting in TZvoDataSource, the CrearDatasetDeSQL and
 * memory-table builders, and PrepararOjear lookups. Every fixture test shares the static database
 * and its one transaction. Make rebuilds the single dataset under test, and TearDown drops it and
 * rolls back whatever is still pending. Commits are checked through CommittedRows on
 * db->Database(), which sees a NOTAS mark only after the dataset's transaction commits.
 */
#include "dbtesthelpers.h"

#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibquery.h"
#include "database/dataset/zvoibtable.h"
#include "database/dataset/valuelist.h"
#include "database/dataset/zvolookup.h"
#include "database/dataset/datasetfromsql.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "base/text/variables.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvointegerfield.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/dictionaryreader.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

const char *kExtra = R"SQL(
CREATE TABLE LINEAS (
    DOC     INTEGER NOT NULL,
    LINEA   INTEGER NOT NULL,
    TEXTO   VARCHAR(40),
    CODIGO  VARCHAR(10),
    IMPORTE NUMERIC(15,2),
    CONSTRAINT PK_LINEAS PRIMARY KEY (DOC, LINEA));
INSERT INTO LINEAS (DOC, LINEA, TEXTO) VALUES (1, 10, 'a');
INSERT INTO LINEAS (DOC, LINEA, TEXTO) VALUES (1, 20, 'b');
INSERT INTO LINEAS (DOC, LINEA, TEXTO) VALUES (1, 30, 'c');
CREATE TABLE CONTADOR (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));
CREATE SEQUENCE GEN_CONTADOR_ID;
CREATE VIEW VW_CONTADOR AS SELECT ID, NOMBRE FROM CONTADOR;
CREATE TABLE SIN_GEN (ID INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE NOTAS (N INTEGER);
CREATE TABLE PARTES (ID INTEGER NOT NULL PRIMARY KEY, FECHA_TXT VARCHAR(10), NOTA VARCHAR(40), CANT NUMERIC(9,2), DIA DATE);
INSERT INTO PARTES VALUES (1, '01/02/2024', 'a', 1.5, '2024-02-01');
INSERT INTO PARTES VALUES (2, NULL, 'b', 2, NULL);
INSERT INTO Z_CAMPOS_PROTEGIDOS (NOMBRE_TABLA, NOMBRE_CAMPO, USUARIO, LECTURA, ESCRITURA, CONDICION) VALUES ('PARTES', 'NOTA', 'PUBLIC', 'S', 'N', 'ID = 2');
INSERT INTO Z_CAMPOS_PROTEGIDOS (NOMBRE_TABLA, NOMBRE_CAMPO, USUARIO, LECTURA, ESCRITURA, CONDICION) VALUES ('PARTES', 'CANT', 'PUBLIC', 'S', 'N', 'ID = (');
CREATE TABLE PIEZA (A INTEGER NOT NULL, B INTEGER NOT NULL, X INTEGER NOT NULL, CONSTRAINT PK_PIEZA PRIMARY KEY (A, B, X));
CREATE TABLE PIEZA_USO (ID INTEGER NOT NULL PRIMARY KEY, PA INTEGER, PB INTEGER, PX INTEGER,
    CONSTRAINT FK_PIEZA_USO FOREIGN KEY (PA, PB, PX) REFERENCES PIEZA (A, B, X));
SET TERM ^ ;
CREATE PROCEDURE GEN_PIEZA_X (A INTEGER, B INTEGER, X INTEGER) RETURNS (NUEVO INTEGER)
AS BEGIN NUEVO = A * 1000 + B * 10 + COALESCE(X, 7); END^
SET TERM ; ^
INSERT INTO PIEZA VALUES (1, 2, 3);
CREATE TABLE FIJOS (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(20), B VARCHAR(20), N INTEGER, NOTA VARCHAR(40));
INSERT INTO FIJOS VALUES (1, 'x', 'y', 5, 'uno');
INSERT INTO FIJOS VALUES (2, 'x', 'z', 5, 'dos');
INSERT INTO FIJOS VALUES (3, 'O''Neil; s', 'y', 5, 'tres');
INSERT INTO FIJOS VALUES (4, 'x', 'y', 6, 'cuatro');
INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA, VALOR_DEFECTO) VALUES ('LINEAS', 'TEXTO', 'Texto', 'O''Brien; x');
INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, VALOR_DEFECTO) VALUES ('LINEAS', 'CODIGO', 'K1');
INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, FILTRO_POR_DEFECTO) VALUES ('CONTADOR', 'NOMBRE', '=dos');
INSERT INTO CONTADOR VALUES (1, 'uno');
CREATE TABLE AJUSTES (ID INTEGER NOT NULL PRIMARY KEY, OPCIONES_F6 VARCHAR(200), CLAVE VARCHAR(20));
INSERT INTO AJUSTES VALUES (1, 'l''eau;b', 'secreta');
INSERT INTO CONTADOR VALUES (2, 'dos');
INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ANCHURA, POSICION) VALUES ('LINEAS', 'IMPORTE', 12, 0);
)SQL";

// Shares one database across the suite and keeps at most one TZvoIBDataSet alive at a time, in ds.
class ZvoIBDataSetTest : public ::testing::Test {
protected:
    // The database is built once for the whole suite. release() hands ownership to the static raw
    // pointer, which TearDownTestSuite deletes.
    static void SetUpTestSuite() { db = CompanyDBWith(kExtra).release(); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    // Each test starts from the same dictionary application code, whatever an earlier test did.
    void SetUp() override { SetDicAppCode("SII"); }
    void TearDown() override
    {
        // The test's dataset is destroyed before the rollback. The rollback then discards pending
        // work such as uncommitted NOTAS marks, so the next test starts from rows that were
        // committed.
        ds.reset();
        if (db->Transaction()->InTransaction())
            db->Transaction()->Rollback();
    }
    // Each call destroys the previous dataset, so a reference returned earlier is dangling after
    // the next Make. Delete and modify statements always target LINEAS by its OLD_ key columns,
    // whatever the select reads.
    TZvoIBDataSet &Make(const std::string &select, const std::string &insert = "")
    {
        ds = std::make_unique<TZvoIBDataSet>();
        ds->setObjectName("qLineas");
        ds->SetTransaction(db->Transaction());
        ds->SetSelectSQL(select);
        ds->SetInsertSQL(insert);
        ds->SetDeleteSQL("delete from LINEAS where DOC = :OLD_DOC and LINEA = :OLD_LINEA");
        ds->SetModifySQL("update LINEAS set TEXTO = :TEXTO where DOC = :OLD_DOC and LINEA = :OLD_LINEA");
        return *ds;
    }
    // Work the dataset's transaction does aside; visible to others only once committed.
    void Mark(int n)
    {
        TIBSQL q(db->Transaction());
        // n is an int turned into digits, so the statement needs no quoting.
        q.SetSQL("insert into NOTAS (N) values (" + std::to_string(n) + ")");
        q.ExecQuery();
    }
    bool Committed(int n)
    {
        // True when the row with N is visible to CommittedRows, i.e. after a commit of the
        // dataset's transaction.
        return !CommittedRows(db->Database(), "select N from NOTAS where N = " + std::to_string(n)).empty();
    }

    static TTestDB *db;
    std::unique_ptr<TZvoIBDataSet> ds;
};
// Set by SetUpTestSuite and cleared again in TearDownTestSuite.
TTestDB *ZvoIBDataSetTest::db = nullptr;

TEST_F(ZvoIBDataSetTest, CommitsAfterChangesAndScrollsUnlessDelayed)
{
    TZvoIBDataSet &d = Make("select * from LINEAS order by LINEA");
    // The call is made for its side effect of starting the transaction, so Mark(1) stays pending
    // inside it.
    db->Transaction();  // started
    Mark(1);
    d.Open();
    EXPECT_FALSE(Committed(1)) << "opening never commits";
    d.Next();
    EXPECT_TRUE(Committed(1)) << "a scroll commits";

    // From here, scrolling and refreshing leave pending work alone. Posting is governed by
    // CommitOnPost alone.
    d.DelayCommit = true;
    Mark(2);
    d.Next();
    d.Refresh();
    EXPECT_FALSE(Committed(2)) << "DelayCommit: scrolls and refreshes wait";
    d.Edit();
    d.FieldByName("TEXTO").SetText("cambiado");
    d.Post();
    EXPECT_TRUE(Committed(2)) << "a post commits as CommitOnPost says, whatever DelayCommit says";

    // With both settings holding back, mark 3 waits until DelayCommit is cleared and a refresh
    // commits.
    d.CommitOnPost = false;
    Mark(3);
    d.Edit();
    d.FieldByName("TEXTO").SetText("otra vez");
    d.Post();
    EXPECT_FALSE(Committed(3));
    d.DelayCommit = false;
    d.Refresh();
    EXPECT_TRUE(Committed(3)) << "a refresh commits";

    // Mark 4 is never committed. TearDown's rollback removes it.
    Mark(4);
    d.Close();
    EXPECT_FALSE(Committed(4)) << "closing never commits";
}

TEST_F(ZvoIBDataSetTest, CounterOfTheKey)
{
    TZvoIBDataSet &d = Make("select * from LINEAS where DOC = 1 order by LINEA",
                            "insert into LINEAS (DOC, LINEA, TEXTO) values (:DOC, :LINEA, :TEXTO)");
    // CampoInc names the key column the dataset numbers when a record is inserted.
    d.CampoInc = "LINEA";
    // Without this, the scrolls below would commit.
    d.DelayCommit = true;
    d.Open();
    // The last record has LINEA 30, so a plain insert proposes 30 + 10000 = 10030.
    d.Last();
    d.Insert();
    EXPECT_EQ(d.CampoIncValor(), "10030") << "current record + 10000";
    EXPECT_EQ(d.FieldByName("LINEA").AsInteger(), 10030);
    d.Cancel();

    // With InsercionManual the number falls between the current record and the one before it. On
    // record 3 (30, after 20) that gives 25. On record 1 (10, with nothing before) it gives 5.
    struct Case {
        int at;  // record number to stand on
        const char *expected;
    } cases[] = {{3, "25"}, {1, "5"}};
    for (const Case &c : cases) {
        d.SetRecNo(c.at);
        d.InsercionManual = true;
        d.Insert();
        EXPECT_EQ(d.CampoIncValor(), c.expected) << c.at;
        d.Cancel();
        // Cancel clears InsercionManual, so each case must set it again before inserting.
        EXPECT_FALSE(d.InsercionManual) << "reset by cancel";
    }

    // A user ordering: the number is chosen at posting by UT_GEN_NRO_LINEA, after the last line
    // of the same document.
    d.OrdenUsuario() = true;
    // A user ordering defers the number to posting, and UT_GEN_NRO_LINEA needs the table name.
    d.SetTableName("LINEAS");
    d.First();
    d.Insert();
    // CampoIncValor reports this text instead of a number, and LINEA stays null until the post.
    EXPECT_EQ(d.CampoIncValor(), "lastVal:10");
    EXPECT_TRUE(d.FieldByName("LINEA").IsNull());
    d.FieldByName("DOC").SetAsInteger(1);
    d.FieldByName("TEXTO").SetText("nueva");
    d.Post();
    // The last line of document 1 is 30, so the posted line gets 30 + 10000 = 10030. The earlier
    // inserts were all cancelled.
    EXPECT_EQ(CommittedRows(db->Database(), "select LINEA from LINEAS where TEXTO = 'nueva'"),
              std::vector<std::string>{"10030"});
    d.Insert();
    // With DOC null, the document whose last line would be looked up is unknown. The post is
    // refused, and the message names the key column that is missing.
    d.FieldByName("DOC").Clear();
    try {
        d.Post();
        FAIL() << "a null key column is refused";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "No se puede averiguar ningún valor para LINEA: No se ha inicializado la clave DOC");
    }
    // The refused post leaves the record still being inserted, so it has to be cancelled.
    d.Cancel();
}

TEST_F(ZvoIBDataSetTest, GeneratorsAndKeyProcedures)
{
    // "VW_" + table (in any case) looks for the table's generators.
    for (const char *view : {"VW_CONTADOR", "vw_CONTADOR"}) {
        // Both spellings of the view prefix lead to CONTADOR and its sequence GEN_CONTADOR_ID. The
        // insert goes to the table, not to the view.
        TZvoIBDataSet &d = Make(std::string("select * from ") + view, "insert into CONTADOR (ID) values (:ID)");
        d.CampoInc = "ID";
        d.SetIncGenerador(true);
        d.SetTableName(view);
        d.DelayCommit = true;
        d.Open();
        d.Insert();
        // The generator's value is positive and is also written into the ID field of the new
        // record.
        EXPECT_GT(std::stoi(d.CampoIncValor()), 0) << view;
        EXPECT_EQ(d.FieldByName("ID").AsString(), d.CampoIncValor());
        d.Cancel();
    }
    // SIN_GEN has no sequence. The insert is refused with that message, and the dataset goes back
    // to browsing instead of staying in insert.
    TZvoIBDataSet &none = Make("select * from SIN_GEN");
    none.CampoInc = "ID";
    none.SetIncGenerador(true);
    none.Open();
    try {
        none.Insert();
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "No se ha encontrado ningún generador para la tabla SIN_GEN.");
    }
    EXPECT_EQ(none.State(), dsBrowse);

    // A key procedure gets the current record's key, the last column as null.
    TZvoIBDataSet &pieza = Make("select * from PIEZA");
    // With no generator, X is numbered by the key procedure. The current record (1, 2, 3) passes
    // A=1 and B=2 and X as null, giving 1*1000 + 2*10 + 7 = 1027.
    pieza.CampoInc = "X";
    pieza.Open();
    pieza.Insert();
    EXPECT_EQ(pieza.CampoIncValor(), "1027");
    pieza.Cancel();
}

TEST_F(ZvoIBDataSetTest, DictionaryDefaultsGoIntoTheInsertStatementAsData)
{
    // TEXTO is missing from this insert statement, but CODIGO is a parameter of it. Opening
    // handles the two dictionary defaults differently, as the next checks show.
    TZvoIBDataSet &d = Make("select * from LINEAS", "insert into LINEAS (DOC, LINEA, CODIGO) values (:DOC, :LINEA, :CODIGO)");
    d.Open();
    // TEXTO was not in the statement: it goes in as a literal, quotes doubled, ";" kept.
    EXPECT_NE(d.InsertSQL().find("'O''Brien; x'"), std::string::npos) << d.InsertSQL();
    // Once TEXTO's default has been written into the statement, the field's own default is empty,
    // so it is not applied twice.
    EXPECT_EQ(static_cast<TZvoIBStringField &>(d.FieldByName("TEXTO")).ValorPorDefecto, "");
    // CODIGO is a parameter of the statement: the field keeps the default.
    EXPECT_EQ(static_cast<TZvoIBStringField &>(d.FieldByName("CODIGO")).ValorPorDefecto, "K1");
    EXPECT_EQ(d.FieldByName("TEXTO").DisplayLabel(), "Texto");
    // The dictionary's POSICION 0 moves IMPORTE ahead of the table's own column order.
    EXPECT_EQ(d.Fields(0)->FieldName(), "IMPORTE") << "dictionary position 0";
    d.Insert();
    EXPECT_EQ(d.FieldByName("CODIGO").AsString(), "K1");
    d.FieldByName("DOC").SetAsInteger(2);
    d.FieldByName("LINEA").SetAsInteger(1);
    // The committed row takes TEXTO from the literal in the statement and CODIGO from the field's
    // default. CommittedRows joins the columns with "|".
    d.Post();
    EXPECT_EQ(CommittedRows(db->Database(), "select TEXTO, CODIGO from LINEAS where DOC = 2"),
              std::vector<std::string>{"O'Brien; x|K1"});
}

TEST_F(ZvoIBDataSetTest, CompositeForeignKeyGivesTheLookupToItsLastColumn)
{
    // PIEZA_USO's three columns reference PIEZA's composite key. Opening this first dataset reads
    // the relations, and the test expects three of them.
    Make("select * from PIEZA_USO").Open();
    ASSERT_EQ(ds->Rels().Count(), 3);
    // A second dataset takes the relations kept with the dictionary.
    TZvoIBDataSet &again = Make("select * from PIEZA_USO");
    again.Open();
    ASSERT_EQ(again.Rels().Count(), 3);
    // Only the last foreign-key column carries the lookup. The other key columns are excluded on
    // the lookup side (B;A) and filled from this record's columns (PB;PA), both in reverse column
    // order.
    auto &px = static_cast<TZvoIntegerField &>(again.FieldByName("PX"));
    EXPECT_EQ(px.OjearTabla, "PIEZA");
    EXPECT_EQ(px.OjearCampo, "X");
    EXPECT_EQ(px.OjearExcluir, "B;A");
    EXPECT_EQ(px.OjearDatos, "PB;PA");
    EXPECT_EQ(static_cast<TZvoIntegerField &>(again.FieldByName("PA")).OjearTabla, "");
}

TEST_F(ZvoIBDataSetTest, ClaveAutoPostsANewRecordAtOnceAndCancelsWhenThatFails)
{
    TZvoIBDataSet &d = Make("select * from LINEAS", "insert into LINEAS (DOC, LINEA) values (:DOC, :LINEA)");
    d.ClaveAuto = true;
    d.Open();
    // ClaveAuto makes Insert post immediately. With DOC and LINEA still null the engine refuses,
    // and the new record is cancelled, not left half-inserted.
    EXPECT_ANY_THROW(d.Insert());  // DOC and LINEA are null: the engine refuses
    EXPECT_EQ(d.State(), dsBrowse);
}

TEST_F(ZvoIBDataSetTest, ASecondDatasetOfTheSameStatementReusesTheDictionary)
{
    // Counts how many times dictionary reads have been executed, so the test can tell cached opens
    // from real reads.
    auto reads = [] { return DicReadCounters().Executions; };
    // Starts from an empty cache, so the first Open reads the dictionary.
    ClearDicCache();
    Make("select * from LINEAS").Open();
    int64_t before = reads();
    TZvoIBDataSet &second = Make("select * from LINEAS");
    // The same select text finds the cached dictionary. The label, the key fields taken from
    // PK_LINEAS and the relation count still come through unchanged.
    second.Open();
    EXPECT_EQ(reads(), before) << "nothing read again";
    EXPECT_EQ(second.FieldByName("TEXTO").DisplayLabel(), "Texto");
    EXPECT_EQ(second.KeyFields.CommaText(), "DOC,LINEA");
    EXPECT_EQ(second.Rels().Count(), 0);
    TZvoIBDataSet &third = Make("select * from LINEAS");
    // RecargaDic forces a fresh read even when the statement is cached.
    third.RecargaDic = true;
    third.Open();
    EXPECT_GT(reads(), before) << "RecargaDic reads";
    // After the cache is cleared, opening the same select reads again.
    ClearDicCache();
    before = reads();
    Make("select * from LINEAS").Open();
    EXPECT_GT(reads(), before);
}

TEST_F(ZvoIBDataSetTest, FieldsProtectedByConditionsFollowTheRecord)
{
    TZvoIBDataSet &d = Make("select * from PARTES where ID < 3 order by ID");
    // Keeps the scrolls below from committing.
    d.DelayCommit = true;
    d.Open();
    EXPECT_FALSE(d.FieldByName("NOTA").ReadOnly);
    // Protection is evaluated again on every move: NOTA is read-only only on the record with ID 2.
    d.Next();
    EXPECT_TRUE(d.FieldByName("NOTA").ReadOnly) << "ID = 2";
    d.Prior();
    EXPECT_FALSE(d.FieldByName("NOTA").ReadOnly);
    // A condition that cannot be evaluated is traced and leaves the field as it was.
    EXPECT_FALSE(d.FieldByName("CANT").ReadOnly);
    d.Next();
    // NOTA is made writable by hand while standing on ID 2. Setting CondicionCampo evaluates the
    // conditions against that record again.
    d.FieldByName("NOTA").ReadOnly = false;
    d.SetCondicionCampo("otra");
    EXPECT_TRUE(d.FieldByName("NOTA").ReadOnly) << "setting CondicionCampo evaluates again";
}

using ZvoIBQueryTest = ZvoIBDataSetTest;

TEST_F(ZvoIBQueryTest, ReadsTheDictionaryOfEachNewSelectAndCommitsOnOpening)
{
    // A standalone query on the shared transaction. It is destroyed at the end of the test, before
    // TearDown.
    TZvoIBQuery q;
    q.SetTransaction(db->Transaction());
    q.SetSQL("select * from LINEAS");
    Mark(11);
    // CommitAlAbrir makes opening commit the pending mark 11.
    q.Open();
    EXPECT_TRUE(Committed(11)) << "CommitAlAbrir";
    // With no table name set, the name is taken from the select.
    EXPECT_EQ(q.TableName(), "LINEAS");
    EXPECT_EQ(q.FieldByName("TEXTO").DisplayLabel(), "Texto");
    // A query has no insert statement: every dictionary default is dropped.
    EXPECT_EQ(static_cast<TZvoIBStringField &>(q.FieldByName("CODIGO")).ValorPorDefecto, "");
    // No default filter is stored for TEXTO.
    EXPECT_EQ(q.GetFiltroPorDefecto("TEXTO"), "");

    // Changing the select means the query reads CONTADOR's dictionary, so LINEAS' TEXTO entry is
    // gone.
    q.SetSQL("select * from CONTADOR");
    q.Open();
    EXPECT_EQ(q.TableName(), "CONTADOR");
    EXPECT_EQ(q.DicInterno()->FindCampo("TEXTO"), nullptr);

    // A table name set by hand survives a later SetSQL, even one that names another table.
    q.SetTableName("LINEAS");
    q.SetSQL("select ID from CONTADOR");
    EXPECT_EQ(q.TableName(), "LINEAS") << "a name set by hand stays";

    // Once CommitAlAbrir is off, reopening leaves mark 12 pending.
    q.CommitAlAbrir = false;
    q.Close();
    Mark(12);
    q.Open();
    EXPECT_FALSE(Committed(12));
}

using ZvoIBTableTest = ZvoIBDataSetTest;

// Joining and then splitting gives back the same list, including values with quotes, apostrophes,
// ";" and empty strings, and a single value.
TEST(ValueList, ValuesKeepTheirPlaceWhateverTheyHold)
{
    std::vector<std::vector<std::string>> cases = {
        {"a", "b"}, {"O'Neil; s", "y"}, {"\"q\"", ""}, {"", ";", "\"\""}, {"plain"}};
    for (const auto &values : cases)
        EXPECT_EQ(SplitValueList(JoinValueList(values)), values) << JoinValueList(values);
    // Plain text without quoting splits on ";".
    EXPECT_EQ(SplitValueList("x;y"), (std::vector<std::string>{"x", "y"}));
}

TEST_F(ZvoIBTableTest, PinnedFieldsDescendingIndexAndInsertStatement)
{
    TZvoIBTable t;
    t.SetTransaction(db->Transaction());
    t.SetTableName("FIJOS");
    // Nothing is pinned before ExcluirCampos is set and the table is opened.
    EXPECT_EQ(t.GetNroExcluir(), 0);
    t.ExcluirCampos = "A;B;N";
    // Pinned values are kept as one joined list, in the same order as ExcluirCampos.
    t.ExcluirValores = JoinValueList({"x", "y", "5"});
    t.SetFilter("ID < 10");
    t.SetFiltered(true);
    // ID is sorted descending, and the query orders by A before it.
    t.SetIndexFieldNames("A;ID");
    t.SetDescFieldNames("ID");
    t.Open();
    const std::string &sql = t.QSelect().SQL();
    // The pinned conditions follow the user filter. A and B are quoted strings, N is a bare
    // number, and the index fields become the ORDER BY.
    EXPECT_NE(sql.find(" and \"A\"='x' AND \"B\"='y' AND \"N\"=5 order by \"A\", \"ID\" DESC"), std::string::npos) << sql;
    ASSERT_EQ(t.RecordCount() > 0, true);
    // Only FIJOS row 1 has A='x', B='y' and N=5. Row 2 differs in B, row 3 in A and row 4 in N.
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(t.GetNroExcluir(), 3);
    // Each pinned field is hidden and read-only, and its pinned value is its default.
    for (const char *name : {"A", "B", "N"}) {
        EXPECT_FALSE(t.FieldByName(name).Visible) << name;
        EXPECT_TRUE(t.FieldByName(name).ReadOnly) << name;
    }
    EXPECT_EQ(static_cast<TZvoIBStringField &>(t.FieldByName("B")).ValorPorDefecto, "y");
    // The generated insert names ID and the pinned columns. Other typed columns reach the row
    // through a later step, as the next test shows.
    EXPECT_EQ(t.AppInsertSQL(), "insert into \"FIJOS\" (\"ID\",\"A\",\"B\",\"N\") values (:ID,:A,:B,:N)");
    t.Close();

    // A pinned value with an apostrophe and a ";" is data, not SQL, and keeps its place.
    TZvoIBTable u;
    u.SetTransaction(db->Transaction());
    u.SetTableName("FIJOS");
    u.ExcluirCampos = "A;B";
    // The apostrophe and the ";" stay inside one pinned value. That matches only row 3, with
    // B='y'.
    u.ExcluirValores = JoinValueList({"O'Neil; s", "y"});
    u.Open();
    EXPECT_EQ(u.FieldByName("NOTA").AsString(), "tres");
    u.Next();
    // Row 3 is the only match, so the next move reaches the end.
    EXPECT_TRUE(u.Eof());
}

TEST_F(ZvoIBTableTest, WhatWasTypedBeforeTheFirstPostReachesTheRow)
{
    TZvoIBTable t;
    t.SetTransaction(db->Transaction());
    t.SetTableName("FIJOS");
    t.ExcluirCampos = "A";
    t.ExcluirValores = "x";
    t.Open();
    t.Insert();
    // A pinned field starts every new record with its pinned value.
    EXPECT_EQ(t.FieldByName("A").AsString(), "x") << "the pinned value is the default";
    t.FieldByName("ID").SetAsInteger(20);
    // NOTA and N are not in the generated insert, but what was typed before this first post still
    // reaches the committed row. B is never set, so it stays NULL.
    t.FieldByName("NOTA").SetText("escrita antes");
    t.FieldByName("N").SetText("7");
    t.Post();
    EXPECT_EQ(CommittedRows(db->Database(), "select A, B, N, NOTA from FIJOS where ID = 20"),
              std::vector<std::string>{"x|<null>|7|escrita antes"});

    // With ClaveAuto the record is posted as soon as it is made; what is typed then is an edit.
    t.ClaveAuto = true;
    t.CampoInc = "ID";
    t.Last();
    t.Insert();
    EXPECT_EQ(t.State(), dsBrowse);
    int id = t.FieldByName("ID").AsInteger();
    t.Edit();
    t.FieldByName("NOTA").SetText("después");
    t.Post();
    // The record inserted through ClaveAuto still carries the pinned A.
    EXPECT_EQ(CommittedRows(db->Database(), "select A, NOTA from FIJOS where ID = " + std::to_string(id)),
              std::vector<std::string>{"x|después"});
}

using ZvoDataSourceTest = ZvoIBDataSetTest;

TEST_F(ZvoDataSourceTest, FiltersBecomeTheSelectsItemAndSimpleOnesTheDefault)
{
    TZvoIBDataSet &d = Make("select * from LINEAS order by LINEA");
    TZvoDataSource s;
    s.SetDataSet(&d);
    s.AddFiltro("TEXTO", "=b", false);
    EXPECT_TRUE(d.Active()) << "applying filters opens the dataset";
    EXPECT_EQ(d.FieldByName("LINEA").AsInteger(), 20);
    d.Next();
    EXPECT_TRUE(d.Eof());
    // Applying reopens the dataset, whose fields are made again.
    auto texto = [&d]() -> TZvoIBStringField & { return static_cast<TZvoIBStringField &>(d.FieldByName("TEXTO")); };
    EXPECT_EQ(texto().ValorPorDefecto, "b");
    struct Case {
        const char *filter, *defaultValue;
    } cases[] = {{"=b", "b"}, {"b", "b"}, {"=b.c", ""}, {"<c", ""}, {"=a|=b", ""}, {"''", ""}, {"x=y", ""}};
    for (const Case &c : cases) {
        s.AddFiltro("TEXTO", c.filter, false);
        EXPECT_EQ(texto().ValorPorDefecto, c.defaultValue) << c.filter;
    }
    // On a code field the default is upper-cased (a memory table keeps its fields).
    TZvoMemoryTable m;
    // A memory table keeps its field objects when filtered, so the field can be cast once and
    // marked as a code field.
    m.FieldDefs() = {{"COD", ftString, 10}};
    m.Open();
    static_cast<TZvoIBStringField &>(m.FieldByName("COD")).Codigo = true;
    TZvoDataSource ms;
    ms.SetDataSet(&m);
    ms.AddFiltro("COD", "=b", true);
    EXPECT_EQ(static_cast<TZvoIBStringField &>(m.FieldByName("COD")).ValorPorDefecto, "B");

    // An empty variable turns "=@EMPRESA" into no filter at all for CODIGO.
    SetVariable("EMPRESA", "");
    s.AddFiltro("CODIGO", "=@EMPRESA", false);
    EXPECT_EQ(s.GetFiltro("CODIGO"), "");

    // A filter the server refuses takes every filter away.
    try {
        // The IMPORTE filter is valid on its own. It is dropped with the rest when the next filter
        // is rejected.
        s.AddFiltro("IMPORTE", "=1", false);
        s.AddFiltro("NO_EXISTE", "=1", false);
        FAIL() << "a filter on no column is refused";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Filtro incorrecto.");
    }
    // After the refusal no filter remains, the default taken from TEXTO's filter is cleared, and
    // all three lines are visible again.
    EXPECT_EQ(s.Filtros.Count(), 0);
    EXPECT_EQ(texto().ValorPorDefecto, "");
    d.Last();
    EXPECT_EQ(d.RecordCount(), 3);
}

TEST_F(ZvoDataSourceTest, OrderingsAndDefaultFiltersOnFirstBrowse)
{
    TZvoIBDataSet &d = Make("select * from LINEAS where DOC = 1");
    TZvoDataSource s;
    s.SetDataSet(&d);
    s.AddOrden("LINEA", false);
    EXPECT_EQ(d.FieldByName("LINEA").AsInteger(), 30);
    EXPECT_TRUE(d.OrdenUsuario());
    // Adding the same field again removes it from the ordering, which ends the user ordering.
    s.AddOrden("LINEA", true);
    EXPECT_EQ(s.Orden.Count(), 0) << "a second AddOrden takes the field out";
    EXPECT_FALSE(d.OrdenUsuario());

    // Once LINEA is numbered on insert and an insert statement exists, ordering by another field
    // is refused.
    d.CampoInc = "LINEA";
    d.SetInsertSQL("insert into LINEAS (DOC, LINEA) values (:DOC, :LINEA)");
    EXPECT_THROW(s.AddOrden("TEXTO", true), EZvoError);

    TZvoIBQuery q;
    q.SetTransaction(db->Transaction());
    q.SetSQL("select * from CONTADOR");
    TZvoDataSource qs;
    qs.SetDataSet(&q);
    // On the first open, the dictionary's default filter "=dos" is applied, so only CONTADOR row 2
    // is shown.
    q.Open();
    EXPECT_EQ(qs.GetFiltro("NOMBRE"), "=dos");
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
}

TEST_F(ZvoDataSourceTest, LeavingAFieldPostsAndAKeyViolationSaysSo)
{
    TZvoIBDataSet &d = Make("select * from LINEAS where DOC = 1 order by LINEA",
                            "insert into LINEAS (DOC, LINEA, TEXTO) values (:DOC, :LINEA, :TEXTO)");
    d.Open();
    d.Insert();
    TField &doc = d.FieldByName("DOC"), &linea = d.FieldByName("LINEA"), &texto = d.FieldByName("TEXTO");
    // The arguments are the field being left and the field being entered. While DOC is still null
    // nothing is posted, and the record stays in insert.
    TZvoDataSource::PostAlSalirCampo(&d.FieldByName("IMPORTE"), &doc);  // still null: not posted
    EXPECT_EQ(d.State(), dsInsert);
    doc.SetAsInteger(1);
    linea.SetText("10");
    try {
        TZvoDataSource::PostAlSalirCampo(&linea, &texto);
        FAIL() << "line 10 exists";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Clave no válida\rProbablemente LINEA: 10 ya exista");
    }
    EXPECT_EQ(d.State(), dsInsert) << "what was typed stays";
    linea.SetText("15");
    // With DelayPost, moving to another field of the same dataset does not post.
    d.DelayPost = true;
    TZvoDataSource::PostAlSalirCampo(&linea, &texto);
    EXPECT_EQ(d.State(), dsInsert) << "DelayPost within the same dataset";
    // With no field being entered, leaving counts as leaving the dataset, so the record is posted
    // and committed.
    TZvoDataSource::PostAlSalirCampo(&linea, nullptr);
    EXPECT_EQ(d.State(), dsBrowse);
    EXPECT_EQ(CommittedRows(db->Database(), "select LINEA from LINEAS where DOC = 1 and LINEA = 15"),
              std::vector<std::string>{"15"});
}

using DatasetFromSQLTest = ZvoIBDataSetTest;

TEST_F(DatasetFromSQLTest, TablesGiveEditableDatasetsAndTheRestQueries)
{
    QObject form;
    // Text that is only blanks is refused.
    EXPECT_THROW(CrearDatasetDeSQL(&form, db->Transaction(), "  ", 7, ""), EZvoError);
    // A bare table name gives an editable TZvoIBDataSet. Its name combines "DSet", the table and a
    // running count within the form, and it reads the whole table.
    TDataSet *a = CrearDatasetDeSQL(&form, db->Transaction(), "PARTES", ukInsert | ukModify | ukDelete, "");
    auto *za = qobject_cast<TZvoIBDataSet *>(a);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(za->objectName().toStdString(), "DSetPARTES1");
    EXPECT_EQ(za->SelectSQL(), "select * from PARTES");
    EXPECT_FALSE(za->ModifySQL().empty());
    EXPECT_FALSE(za->RefreshSQL().empty());
    // A select on one table also gives an editable dataset. The second creation gets count 2, and
    // with only modify requested there is no insert statement.
    TDataSet *b = CrearDatasetDeSQL(&form, db->Transaction(), "select * from PARTES", ukModify, "");
    EXPECT_EQ(b->objectName().toStdString(), "DSetPARTES2");
    EXPECT_TRUE(qobject_cast<TZvoIBDataSet *>(b)->InsertSQL().empty());

    TDataSet *join = CrearDatasetDeSQL(&form, db->Transaction(),
                                       "select l.*, c.NOMBRE from LINEAS l join CONTADOR c on c.ID = l.DOC", 7, "J");
    EXPECT_NE(qobject_cast<TZvoIBQuery *>(join), nullptr);
    EXPECT_NE(qobject_cast<TZvoIBQuery *>(CrearDatasetDeSQL(&form, db->Transaction(), "GEN_PIEZA_X", 7, "P")), nullptr);
    EXPECT_EQ(join->parent(), &form);

    // The key goes by the insert, what was typed with it by the modify statement.
    za->Open();
    // The key goes in through the insert, and the other typed values through the modify statement.
    // "3,25" is read with a decimal comma and stored as 3.25.
    za->Insert();
    za->FieldByName("ID").SetAsInteger(50);
    za->FieldByName("NOTA").SetText("tecleada");
    za->FieldByName("CANT").SetText("3,25");
    za->Post();
    EXPECT_EQ(CommittedRows(db->Database(), "select NOTA, CANT from PARTES where ID = 50"),
              std::vector<std::string>{"tecleada|3.25"});
    // Without a modify statement the post is refused before anything is written.
    auto *zb = qobject_cast<TZvoIBDataSet *>(b);
    // An insert that names only ID, with no modify statement, cannot store the typed NOTA.
    zb->SetInsertSQL("insert into PARTES (ID) values (:ID)");
    zb->SetModifySQL("");
    zb->Open();
    zb->Insert();
    zb->FieldByName("ID").SetAsInteger(51);
    zb->FieldByName("NOTA").SetText("x");
    // The post is refused before writing, so the record remains in insert and no row 51 exists.
    EXPECT_THROW(zb->Post(), EZvoError);
    EXPECT_EQ(zb->State(), dsInsert);
    EXPECT_TRUE(CommittedRows(db->Database(), "select ID from PARTES where ID = 51").empty());
    zb->Cancel();
}

TEST_F(DatasetFromSQLTest, MemoryTableFromADatasetOrItsParameters)
{
    TZvoMemoryTable m;
    TZvoIBQuery q;
    q.SetTransaction(db->Transaction());
    q.SetSQL("select ID, FECHA_TXT, NOTA, CANT, DIA from PARTES where ID < :HASTA order by ID");
    // A parameter with no value and a query not yet opened are refused.
    EXPECT_THROW(CrearMemTabFromDataset(m, &q, false, true, nullptr), EZvoError);
    q.ParamByName("HASTA").SetAsInteger(10);
    q.Open();
    // extra adds an EXTRA column to the memory table, filled with its default value "def".
    TDicInterno extra;
    TCampo *e = extra.Add();
    e->SetCampo("EXTRA");
    e->ValorDefecto = TZvoVariant(std::string("def"));
    CrearMemTabFromDataset(m, &q, false, true, &extra);
    // The query's five columns plus EXTRA give six fields. FECHA_TXT is a VARCHAR but is typed as
    // a date.
    ASSERT_EQ(m.FieldCount(), 6);
    EXPECT_EQ(m.Fields(0)->DataType(), ftInteger);
    EXPECT_EQ(m.Fields(1)->DataType(), ftDateTime) << "named like a date";
    EXPECT_EQ(m.Fields(3)->DataType(), ftFloat);
    EXPECT_EQ(m.Fields(4)->DataType(), ftDateTime);
    EXPECT_EQ(m.Fields(5)->DataType(), ftString);
    m.First();
    EXPECT_EQ(m.FieldByName("NOTA").AsString(), "a");
    EXPECT_EQ(m.FieldByName("EXTRA").AsString(), "def");
    m.Next();
    EXPECT_EQ(m.FieldByName("ID").AsInteger(), 2);

    TZvoMemoryTable p;
    // With the parameter flag set, the table instead gets one field per parameter, holding its
    // value: HASTA = 10.
    CrearMemTabFromDataset(p, &q, true, true, nullptr);
    ASSERT_EQ(p.FieldCount(), 1);
    EXPECT_EQ(p.Fields(0)->FieldName(), "HASTA");
    EXPECT_EQ(p.Fields(0)->AsInteger(), 10);

    // From a statement: its open cursor's rows, read again from the start.
    TIBSQL st(db->Transaction());
    st.SetSQL("select ID, NOTA from PARTES where ID < 3 order by ID");
    TZvoMemoryTable r;
    // A statement that has not been executed is refused.
    EXPECT_THROW(CrearMemTabFromStatement(r, st, false, true, nullptr), EZvoError);
    st.ExecQuery();
    // One row is already consumed before the copy, yet both rows arrive, because the cursor is
    // read again from the start.
    st.Next();
    CrearMemTabFromStatement(r, st, false, true, nullptr);
    std::vector<std::string> notes;
    for (r.First(); !r.Eof(); r.Next())
        notes.push_back(r.FieldByName("NOTA").AsString());
    EXPECT_EQ(notes, (std::vector<std::string>{"a", "b"}));
}

using ZvoLookupTest = ZvoIBDataSetTest;

TEST_F(ZvoLookupTest, OptionsListsRoundTripThroughTheLookupTable)
{
    TZvoIBDataSet &d = Make("select * from LINEAS order by LINEA");
    d.Open();
    auto &texto = static_cast<TZvoIBStringField &>(d.FieldByName("TEXTO"));
    // Each line of OjearSQL is an option of the form code=description. A quoted line is a whole
    // code with no description, and a line with no "=" is a bare code.
    texto.OjearSQL.SetText("A=Uno\n\"B=C\"\nZ");
    TDataSet *lookup = nullptr;
    TZvoDataSource *source = nullptr;
    // The options become a lookup table with CODIGO and DESCRIPCION, plus a data source attached
    // to it.
    ASSERT_TRUE(PrepararOjear(texto, lookup, source, nullptr, false));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(source->DataSet(), lookup);
    std::vector<std::string> rows;
    for (lookup->First(); !lookup->Eof(); lookup->Next())
        rows.push_back(lookup->FieldByName("CODIGO").AsString() + "|" + lookup->FieldByName("DESCRIPCION").AsString());
    EXPECT_EQ(rows, (std::vector<std::string>{"A|Uno", "B=C|", "Z|"}));
    lookup->First();
    // Editing the lookup table writes every row back into OjearSQL, one "code=description" line
    // each. A bare code is written alone, and the quotes are not written back.
    lookup->Edit();
    lookup->FieldByName("DESCRIPCION").SetText("Una");
    lookup->Post();
    EXPECT_EQ(texto.OjearSQL.Text(), "A=Una\nB=C\nZ\n");
}

TEST_F(ZvoLookupTest, OptionsOfAQueryAndPinnedValuesAreData)
{
    TZvoIBDataSet &d = Make("select * from AJUSTES");
    d.Open();
    auto &clave = static_cast<TZvoIBStringField &>(d.FieldByName("CLAVE"));
    // The select reads OPCIONES_F6 from the current record, which holds 'l''eau;b'.
    clave.OjearSQL.SetText("select OPCIONES_F6 from AJUSTES where ID = :ID");
    TDataSet *lookup = nullptr;
    TZvoDataSource *source = nullptr;
    // Without OjearTabla or Filtrar the text is not run. Its lines are options, so the lookup is a
    // memory table.
    ASSERT_TRUE(PrepararOjear(clave, lookup, source, nullptr, false));
    EXPECT_NE(qobject_cast<TZvoMemoryTable *>(lookup), nullptr);
    // Neither OjearTabla nor Filtrar: the lines are options; with a table the select runs.
    clave.SetOjearTabla("AJUSTES");
    ASSERT_TRUE(PrepararOjear(clave, lookup, source, nullptr, false));
    std::vector<std::string> options;
    for (lookup->First(); !lookup->Eof(); lookup->Next())
        options.push_back(lookup->Fields(0)->AsString());
    EXPECT_EQ(options, (std::vector<std::string>{"l'eau", "b"}));

    // Table mode: the current record's values pin the lookup table, a ";" inside one included.
    TZvoIBDataSet &l = Make("select * from FIJOS where ID = 3");
    l.Open();
    auto &nota = static_cast<TZvoIBStringField &>(l.FieldByName("NOTA"));
    // In table mode the lookup is a TZvoIBTable. This record's A and B become its pinned values,
    // and A keeps its apostrophe and ";" as one value.
    nota.SetOjearTabla("FIJOS");
    nota.OjearExcluir = "A;B";
    nota.OjearDatos = "A;B";
    ASSERT_TRUE(PrepararOjear(nota, lookup, source, nullptr, false));
    auto *table = qobject_cast<TZvoIBTable *>(lookup);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ValorExcluido("A"), "O'Neil; s");
    EXPECT_EQ(table->FieldByName("ID").AsInteger(), 3);
}

TEST_F(ZvoLookupTest, DescriptionOfACodeAndPasswordMask)
{
    TZvoIBDataSet &d = Make("select * from PIEZA_USO");
    d.Open();
    // A record being inserted still carries the lookup taken from the composite foreign key.
    d.Insert();
    auto &px = static_cast<TZvoIntegerField &>(d.FieldByName("PX"));
    EXPECT_EQ(px.OjearTabla, "PIEZA");

    TZvoIBDataSet &a = Make("select * from AJUSTES");
    a.Open();
    auto &clave = static_cast<TZvoIBStringField &>(a.FieldByName("CLAVE"));
    clave.EsContrasena = true;
    // Whether the connection's user is SYSDBA decides the first expectation.
    bool sysdba = db->Database()->Params().Values("user_name") == "SYSDBA";
    EXPECT_EQ(clave.Text(), sysdba ? "secreta" : "*******");
    // The user name is swapped in the connection's parameters and restored afterwards. Only SYSDBA
    // sees the password in clear, anyone else sees asterisks.
    auto saved = db->Database()->Params().Values("user_name");
    db->Database()->Params().SetValues("user_name", "PEPE");
    EXPECT_EQ(clave.Text(), "*******");
    db->Database()->Params().SetValues("user_name", "SYSDBA");
    EXPECT_EQ(clave.Text(), "secreta");
    db->Database()->Params().SetValues("user_name", saved);

    // A code field described from its lookup table.
    auto &opc = static_cast<TZvoIBStringField &>(a.FieldByName("OPCIONES_F6"));
    // The field is described from CONTADOR: the code typed is matched against a row, and NOMBRE is
    // its description. Code 2 gives "dos", and code 9 matches no row, so the description is empty.
    opc.SetOjearTabla("CONTADOR");
    opc.SetOjearDescCampo("NOMBRE");
    a.Edit();
    opc.SetText("2");
    EXPECT_EQ(opc.GetDescripcion(), "dos");
    EXPECT_NE(opc.GetOjearDescSql().Text().find("CONTADOR"), std::string::npos);
    opc.SetText("9");
    EXPECT_EQ(opc.GetDescripcion(), "") << "no row";
    // The record is cancelled, so AJUSTES is left unchanged.
    a.Cancel();
}

}  // namespace
