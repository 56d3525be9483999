/*
 * Exercises TIBSQL against a fresh embedded database built for each test from one schema: a
 * CLIENTES table with a column of most types, plus a procedure DOBLE. Every test creates
 * statements on the fixture's shared transaction, binds parameters by name or position, executes
 * them, and reads fields by name or index. Together the tests cover type conversions, NULLs, large
 * blobs, cursor movement, code-page conversion, errors, and how a statement relates to the
 * lifetime of its transaction and database.
 */
#include "platform/firebird/ibcodepage.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

// DOBLE returns R = 2·N and T = S written twice, and S defaults to 'x'; so N = 5 alone gives R =
// 10, T = "xx". The set term lines switch the terminator to ^ so that the semicolons inside the
// body stay part of it.
const char *kSchema = R"(
create table CLIENTES (
  CODIGO varchar(10) not null primary key,
  NOMBRE varchar(60),
  TIPO char(3),
  IMPORTE numeric(15,2),
  CANTIDAD integer,
  GRANDE bigint,
  RATIO double precision,
  ALTA date,
  MOMENTO timestamp,
  HORA time,
  ACTIVO boolean,
  NOTAS blob sub_type text,
  DATOS blob sub_type binary,
  BYTES char(4) character set octets
);
set term ^ ;
create procedure DOBLE (N integer, S varchar(20) = 'x') returns (R integer, T varchar(40)) as
begin
  R = N * 2;
  T = S || S;
end^
set term ; ^
)";

class IBSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so every test starts on an empty CLIENTES.
        db_ = TTestDB::FromSQL({kSchema});
        database_ = db_->Database();
        transaction_ = db_->Transaction();
    }
    std::unique_ptr<TTestDB> db_;
    // database_ and transaction_ are held apart from db_, which lets a test release the helper and
    // check what still keeps them alive.
    std::shared_ptr<TIBDatabase> database_;
    std::shared_ptr<TIBTransaction> transaction_;
};

TEST_F(IBSQLTest, NamedParametersTypedValuesAndNulls)
{
    TIBSQL insert(transaction_);
    insert.SetSQL(
        "insert into CLIENTES (CODIGO, NOMBRE, TIPO, IMPORTE, CANTIDAD, GRANDE, RATIO, ALTA, MOMENTO, HORA, ACTIVO) "
        "values (:codigo, :nombre, :tipo, :importe, :cantidad, :grande, :ratio, :alta, :momento, :hora, :activo)");
    // The statement kind is already known after SetSQL, before anything runs.
    EXPECT_EQ(insert.SQLType(), SQLInsert);
    EXPECT_EQ(insert.Params().Count(), 11);
    insert.ParamByName("codigo").SetAsString("0001");
    // Names match without regard to case: "NOMBRE" finds the :nombre marker.
    insert.ParamByName("NOMBRE").SetAsString("Peña y Compañía");
    insert.ParamByName("tipo").SetAsString("AB");
    insert.ParamByName("importe").SetAsDouble(1234.56);
    insert.ParamByName("cantidad").SetAsInteger(-7);
    insert.ParamByName("grande").SetAsInt64(9000000000000LL);
    insert.ParamByName("ratio").SetAsString("0.125");  // the server converts text to the column's type
    insert.ParamByName("alta").SetAsDate(EncodeDate(2024, 2, 29));
    insert.ParamByName("momento").SetAsDateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 250));
    insert.ParamByName("hora").SetAsTime(EncodeTime(7, 30, 0, 0));
    insert.ParamByName("activo").SetAsBoolean(true);
    insert.ExecQuery();
    EXPECT_EQ(insert.RowsAffected(), 1);

    // Second row: everything but the key left NULL, set through variants.
    insert.ParamByName("codigo").SetAsVariant(TZvoVariant("0002"));
    // Starts at index 1 so that codigo, index 0, keeps "0002" while the other ten parameters
    // become NULL.
    for (int i = 1; i < insert.Params().Count(); ++i)
        insert.Params()[i].SetAsVariant(TZvoVariant::Null());
    insert.ExecQuery();

    TIBSQL select(transaction_);
    select.SetSQL("select * from CLIENTES order by CODIGO");
    select.ExecQuery();
    ASSERT_FALSE(select.Eof());
    EXPECT_EQ(select.FieldByName("nombre").AsString(), "Peña y Compañía");
    EXPECT_EQ(select.FieldByName("TIPO").AsString(), "AB");  // CHAR loses its padding
    EXPECT_EQ(select.FieldByName("IMPORTE").AsString(), "1234.56");
    // numeric(15,2) reads back as a currency variant, not a double.
    EXPECT_EQ(select.FieldByName("IMPORTE").AsVariant().VarType(), varCurrency);
    EXPECT_EQ(select.FieldByName("CANTIDAD").AsInteger(), -7);
    EXPECT_EQ(select.FieldByName("GRANDE").AsInt64(), 9000000000000LL);
    EXPECT_DOUBLE_EQ(select.FieldByName("RATIO").AsDouble(), 0.125);
    EXPECT_EQ(select.FieldByName("ALTA").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", select.FieldByName("MOMENTO").AsDateTime()),
              "1999/12/31 23:59:58.250");
    EXPECT_EQ(select.FieldByName("HORA").AsString(), "07:30:00");
    EXPECT_TRUE(select.FieldByName("ACTIVO").AsBoolean());
    EXPECT_TRUE(select.FieldByName("NOTAS").IsNull());
    EXPECT_EQ(select.FieldByName("ALTA").AsVariant().VarType(), varDate);

    ASSERT_TRUE(select.Next());
    // Starts at 1 because CODIGO is the only non-NULL field of row "0002". NULL fields read as
    // empty text and as zero.
    for (int i = 1; i < select.Current().Count(); ++i) {
        SCOPED_TRACE(select.Fields(i).Name());
        EXPECT_TRUE(select.Fields(i).IsNull());
        EXPECT_TRUE(select.Fields(i).AsVariant().IsNull());
        EXPECT_EQ(select.Fields(i).AsString(), "");
        EXPECT_EQ(select.Fields(i).AsInt64(), 0);
    }
    EXPECT_FALSE(select.Next());
    EXPECT_TRUE(select.Eof());
    // Once the cursor has passed the last row, the count covers both rows.
    EXPECT_EQ(select.RecordCount(), 2);
}

TEST_F(IBSQLTest, RepeatedNameSharesOneValueAndPlanAndNamesAreKnown)
{
    TIBSQL q(transaction_);
    // :v appears three times, but a single ParamByName call sets all three: 21 + 21 gives 42, and
    // the varchar cast gives "21".
    q.SetSQL("select cast(:v as integer) + cast(:v as integer) as SUMA, cast(:v as varchar(5)) as TEXTO from RDB$DATABASE");
    q.ParamByName("v").SetAsInteger(21);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName("suma").AsInteger(), 42);
    EXPECT_EQ(q.FieldByName("TEXTO").AsString(), "21");
    // An unknown name returns -1 from FieldIndex, while FieldByName and ParamByName throw.
    EXPECT_EQ(q.FieldIndex("nada"), -1);
    EXPECT_THROW(q.FieldByName("nada"), EIBError);
    EXPECT_THROW(q.ParamByName("nada"), EIBError);
    EXPECT_NE(q.Plan().find("RDB$DATABASE"), std::string::npos) << q.Plan();
    // Every marker, repeats included, becomes its own "?" in the text sent to the server.
    EXPECT_EQ(q.ProcessedSQL(),
              "select cast(? as integer) + cast(? as integer) as SUMA, cast(? as varchar(5)) as TEXTO from RDB$DATABASE");
}

TEST_F(IBSQLTest, OptionalFilterMarkersShareAConvertedText)
{
    TIBSQL insert(transaction_);
    insert.SetSQL("insert into CLIENTES (CODIGO, NOMBRE) values (:c, :n)");
    insert.ParamByName("c").SetAsString("1");
    insert.ParamByName("n").SetAsString("Muñoz");
    insert.ExecQuery();
    TIBSQL q(transaction_);
    // Both occurrences of :nombre receive the same converted text. "Muñoz" matches the one row,
    // "Munoz" matches none, and after Clear the "is null" branch lets the row through.
    q.SetSQL("select count(*) from CLIENTES where (:nombre is null or NOMBRE = :nombre)");
    q.ParamByName("nombre").SetAsString("Muñoz");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.ParamByName("nombre").SetAsString("Munoz");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    q.ParamByName("nombre").Clear();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

TEST_F(IBSQLTest, CursorPositionAndPositionalMarkers)
{
    TIBSQL insert(transaction_);
    insert.SetSQL("insert into CLIENTES (CODIGO, CANTIDAD) values (?, ?)");
    for (int i = 1; i <= 3; ++i) {
        insert.Params()[0].SetAsString("K" + std::to_string(i));
        insert.Params()[1].SetAsInteger(i * 10);
        insert.ExecQuery();
    }
    TIBSQL q(transaction_);
    // With this flag off, ExecQuery leaves the cursor before the first row. The first Next
    // therefore lands on K1, and the loop reads every row.
    q.GoToFirstRecordOnExecute = false;
    q.SetSQL("select CODIGO from CLIENTES order by CODIGO");
    q.ExecQuery();
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    std::string seen;
    while (q.Next())
        seen += q.Fields(0).AsString() + ";";
    EXPECT_EQ(seen, "K1;K2;K3;");
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_FALSE(q.Next());  // past the end stays at the end
    q.Close();
    EXPECT_FALSE(q.Open());

    TIBSQL update(transaction_);
    // CANTIDAD holds 10, 20 and 30; only 20 and 30 exceed 15, giving 2 rows affected.
    update.SetSQL("update CLIENTES set CANTIDAD = CANTIDAD + 1 where CANTIDAD > :limite");
    update.ParamByName("limite").SetAsInteger(15);
    update.ExecQuery();
    EXPECT_EQ(update.SQLType(), SQLUpdate);
    EXPECT_EQ(update.RowsAffected(), 2);
}

TEST_F(IBSQLTest, BlobsOfAnySizeTextAndBinary)
{
    std::string text;
    // The text grows past 200000 bytes with characters that code page 1252 holds.
    while (text.size() < 200000)
        text += "Línea con acentos: áéíóú ñ € " + std::to_string(text.size()) + "\n";
    std::string binary;
    // Since 7 is odd, (i·7) & 0xFF runs through all 256 byte values, NUL included.
    for (int i = 0; i < 300000; ++i)
        binary += static_cast<char>((i * 7) & 0xFF);
    TIBSQL insert(transaction_);
    insert.SetSQL("insert into CLIENTES (CODIGO, NOTAS, DATOS, BYTES) values ('B', :notas, :datos, :bytes)");
    insert.ParamByName("notas").SetAsString(text);
    insert.ParamByName("datos").SetAsBlob(binary);
    // The explicit length 4 keeps the leading NUL byte in the value.
    insert.ParamByName("bytes").SetAsBlob(std::string("\x00\xFF\x81\x20", 4));
    insert.ExecQuery();

    TIBSQL select(transaction_);
    select.SetSQL("select NOTAS, DATOS, BYTES, char_length(NOTAS) as LEN from CLIENTES where CODIGO = 'B'");
    select.ExecQuery();
    EXPECT_EQ(select.FieldByName("NOTAS").AsString(), text);
    EXPECT_EQ(select.FieldByName("DATOS").AsBlob(), binary);
    EXPECT_EQ(select.FieldByName("DATOS").AsString(), binary);  // binary: no conversion
    EXPECT_EQ(select.FieldByName("BYTES").AsBlob(), std::string("\x00\xFF\x81\x20", 4));
    // The raw blob holds the text in code page 1252, so its byte count equals the converted
    // text's, not that of the UTF-8 source.
    EXPECT_EQ(select.FieldByName("NOTAS").AsBlob().size(), CodePageFromSys(text, 1252).size());
}

TEST_F(IBSQLTest, ExecuteProcedureOutputsAndDefaults)
{
    TIBSQL q(transaction_);
    // Only N is passed, so S takes its default of 'x'.
    q.SetSQL("execute procedure DOBLE :n");
    EXPECT_EQ(q.SQLType(), SQLExecProcedure);
    q.ParamByName("n").SetAsInteger(5);
    q.ExecQuery();
    // Both output parameters, R and T, come back as fields of the current row.
    ASSERT_EQ(q.Current().Count(), 2);
    EXPECT_EQ(q.Fields(0).AsInteger(), 10);
    EXPECT_EQ(q.FieldByName("T").AsString(), "xx");
}

TEST_F(IBSQLTest, StatementKeepsItsDatabaseAndTransactionAlive)
{
    // The statement is held on the heap so it can be destroyed at a chosen point.
    auto q = std::make_unique<TIBSQL>(transaction_);
    std::weak_ptr<TIBDatabase> weakDb = database_;
    std::weak_ptr<TIBTransaction> weakTr = transaction_;
    q->SetSQL("select count(*) from RDB$RELATIONS");
    db_.reset();  // the helper drops its connection and transaction
    database_.reset();
    transaction_.reset();
    // After every other holder is gone, the statement alone still keeps the database alive.
    ASSERT_FALSE(weakDb.expired());
    q->ExecQuery();
    EXPECT_GT(q->Fields(0).AsInteger(), 10);
    q.reset();
    EXPECT_TRUE(weakTr.expired());  // rolled back and freed with the last holder
    EXPECT_TRUE(weakDb.expired());
}

TEST_F(IBSQLTest, TransactionEndClosesCursorsAndStatementsRunAgain)
{
    TIBSQL q(transaction_);
    q.SetSQL("select RDB$RELATION_NAME from RDB$RELATIONS");
    q.ExecQuery();
    EXPECT_TRUE(q.Open());
    // The commit ends the transaction and, with it, the open cursor.
    transaction_->Commit();
    EXPECT_FALSE(q.Open());
    EXPECT_THROW(q.Next(), EIBError);
    EXPECT_THROW(q.ExecQuery(), EIBError);  // no transaction running
    transaction_->StartTransaction();
    q.ExecQuery();  // still prepared, runs in the new transaction
    EXPECT_FALSE(q.Eof());
}

TEST_F(IBSQLTest, WrongSqlRaisesWithCodesAndLeavesNothingOpen)
{
    TIBSQL q(transaction_);
    q.SetSQL("select NADA from NINGUNA_TABLA");
    try {
        q.ExecQuery();
        FAIL() << "no error";
    } catch (const EIBError &e) {
        EXPECT_EQ(e.SQLCode(), -204);
        EXPECT_NE(e.IBErrorCode(), 0);
        EXPECT_NE(std::string(e.what()).find("NINGUNA_TABLA"), std::string::npos) << e.what();
    }
    // A statement that fails to prepare is left unprepared, with no cursor open.
    EXPECT_FALSE(q.Prepared());
    EXPECT_FALSE(q.Open());
    q.SetSQL("selec 1 from RDB$DATABASE");
    EXPECT_THROW(q.Prepare(), EIBError);
    // Text made only of blanks also fails to prepare.
    q.SetSQL("   ");
    EXPECT_THROW(q.Prepare(), EIBError);
    // A violated constraint: the statement stays usable, the transaction can go on.
    q.SetSQL("insert into CLIENTES (CODIGO) values (:c)");
    q.ParamByName("c").SetAsString("X");
    q.ExecQuery();
    try {
        // Running again with the same "X" violates the primary key. Only the statement fails; the
        // transaction stays active.
        q.ExecQuery();
        FAIL() << "duplicate key accepted";
    } catch (const EIBError &e) {
        EXPECT_EQ(e.SQLCode(), -803);
    }
    EXPECT_TRUE(transaction_->InTransaction());
    transaction_->Rollback();
    EXPECT_FALSE(transaction_->InTransaction());
}

TEST_F(IBSQLTest, TextTheCodePageCannotHoldIsRefusedNamingTheParameter)
{
    TIBSQL q(transaction_);
    q.SetSQL("insert into CLIENTES (CODIGO, NOMBRE) values ('R', :nombre)");
    try {
        // Greek letters have no place in the column's code page, so the conversion fails already
        // at SetAsString, before any execution.
        q.ParamByName("nombre").SetAsString("Ωμέγα");
        FAIL() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_NE(std::string(e.what()).find("NOMBRE"), std::string::npos) << e.what();
    }
}

}  // namespace
