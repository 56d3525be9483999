/*
 * Tests SetDBRegValue, GetDBRegValue and DeleteDBRegValue. These functions store typed values in
 * Z_REG rows keyed by a root chosen from flags, a key and a value name. Each test connects to a
 * fresh TTestDB and shares one TIBTransaction. When that transaction is idle, the functions must
 * open and end one of their own, even on error. When it is running, they commit with retaining and
 * leave it open. ErrorOf reduces a call to its exception text so that messages can be compared.
 * CommittedRows shows only committed rows.
 */
#include "database/access/dbregistry.h"

#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

class DBRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = db.Connect();
        transaction = std::make_shared<TIBTransaction>(database);
    }
    TTestDB db;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
};

// Returns the message of a std::exception thrown by f, or an empty string if f returns normally;
// exceptions of other types pass through.
std::string ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

TEST_F(DBRegistryTest, ValuesRoundTripByType)
{
    // Each case gives a value to write, the type it must read back as and the one column it must
    // land in; smallint and byte come back as varInteger, and currency comes back as varDouble.
    struct {
        TZvoVariant value;
        TVarType readType;
        const char *column;  // the one Z_REG column that holds it
    } cases[] = {
        {TZvoVariant(42), varInteger, "VAL_INTEGER"},
        {TZvoVariant::FromInteger(7, varSmallint), varInteger, "VAL_INTEGER"},
        {TZvoVariant::FromInteger(200, varByte), varInteger, "VAL_INTEGER"},
        {TZvoVariant(2.5), varDouble, "VAL_DOUBLE"},
        {TZvoVariant::FromCurrency(12.25), varDouble, "VAL_DOUBLE"},
        {TZvoVariant::FromDate(EncodeDate(2024, 5, 31) + EncodeTime(13, 14, 15, 0)), varDate, "VAL_TIMESTAMP"},
        {TZvoVariant("S"), varString, "VAL_STRING"},
        {TZvoVariant("C:\\Programas\\a\xC3\xB1o.exe"), varString, "VAL_STRING"},
    };
    for (auto &c : cases) {
        // Every case uses the same root, key and name, so each write replaces the previous row;
        // the single-row result below depends on that.
        SetDBRegValue(0, "K\\TIPOS", "V", c.value, transaction);
        EXPECT_FALSE(transaction->InTransaction());
        // Only the chosen value column is set; the others stay NULL.
        const auto rows = CommittedRows(database,
                                        "select (case when VAL_INTEGER is null then 0 else 1 end) + "
                                        "(case when VAL_DOUBLE is null then 0 else 2 end) + "
                                        "(case when VAL_TIMESTAMP is null then 0 else 4 end) + "
                                        "(case when VAL_STRING is null then 0 else 8 end) + "
                                        "(case when VAL_BLOB is null then 0 else 16 end) from Z_REG");
        // Each value column adds its own bit (1, 2, 4, 8, 16), so the sum names exactly which
        // columns are set; a double alone gives "2", and a double plus a string would give "10".
        const std::string bits = std::string(c.column) == "VAL_INTEGER" ? "1"
                                 : std::string(c.column) == "VAL_DOUBLE" ? "2"
                                 : std::string(c.column) == "VAL_TIMESTAMP" ? "4" : "8";
        EXPECT_EQ(rows, std::vector<std::string>{bits}) << c.column;
        TZvoVariant read;
        ASSERT_TRUE(GetDBRegValue(0, "K\\TIPOS", "V", read, transaction));
        EXPECT_EQ(read.VarType(), c.readType);
        // The value read back must compare equal to the one written even where the type changed,
        // as for currency read back as a double.
        EXPECT_TRUE(read == c.value) << c.value.AsString() << " read " << read.AsString();
    }
}

TEST_F(DBRegistryTest, RootsKeepSettingsApart)
{
    // Flags 0 to 3 must map to four distinct CLAVE_ROOT values, so the same key and name under
    // different flags are separate rows.
    for (int flags = 0; flags < 4; ++flags)
        SetDBRegValue(flags, "K", "V", TZvoVariant(flags * 10), transaction);
    EXPECT_EQ(CommittedRows(database, "select CLAVE_ROOT from Z_REG order by CLAVE_ROOT"),
              (std::vector<std::string>{"HDBKEY_CUR_USER", "HDBKEY_CUR_USER_Y_HDBKEY_LOCAL_MACH", "HDBKEY_LOCAL_MACH",
                                        "HDBKEY_ROOT"}));
    for (int flags = 0; flags < 4; ++flags) {
        TZvoVariant v;
        ASSERT_TRUE(GetDBRegValue(flags, "K", "V", v, transaction));
        EXPECT_EQ(v.AsInteger(), flags * 10);
    }
    // Deleting under flags 2 removes only that root's row; GetDBRegValue then returns false and
    // leaves its output variant as it was, while flags 3 still finds its own row.
    DeleteDBRegValue(2, "K", "V", transaction);
    TZvoVariant kept("antes");
    EXPECT_FALSE(GetDBRegValue(2, "K", "V", kept, transaction));
    EXPECT_EQ(kept.AsString(), "antes");  // left as it was
    EXPECT_TRUE(GetDBRegValue(3, "K", "V", kept, transaction));
}

TEST_F(DBRegistryTest, LengthLimitsInBytes)
{
    // A key of 254 bytes and a name of 60 bytes are accepted; one byte more on either is refused.
    const std::string key254(254, 'k'), name60(60, 'n');
    EXPECT_NO_THROW(SetDBRegValue(0, key254, name60, TZvoVariant("x"), transaction));
    std::string twoByteKey;
    // 128 two-byte characters make 256 bytes but only 128 characters; refusing them shows that the
    // limit counts bytes.
    for (int i = 0; i < 128; ++i)
        twoByteKey += "\xC3\xB1";  // 256 bytes
    for (const auto &c : {std::pair{key254 + "k", name60}, std::pair{key254, name60 + "n"},
                          std::pair{twoByteKey, std::string("V")}}) {
        // Plain references, not a structured binding: clang refuses to capture those in a lambda.
        const std::string &key = c.first, &name = c.second;
        // Set, Get and Delete all check lengths with the same message.
        EXPECT_EQ(ErrorOf([&] { SetDBRegValue(0, key, name, TZvoVariant("x"), transaction); }),
                  "El parámetro es demasiado largo.");
        TZvoVariant v;
        EXPECT_EQ(ErrorOf([&] { GetDBRegValue(0, key, name, v, transaction); }), "El parámetro es demasiado largo.");
        EXPECT_EQ(ErrorOf([&] { DeleteDBRegValue(0, key, name, transaction); }), "El parámetro es demasiado largo.");
        // A call refused for length must not leave a transaction open.
        EXPECT_FALSE(transaction->InTransaction());
    }
}

TEST_F(DBRegistryTest, UnsupportedTypesRaiseAndEndOwnTransaction)
{
    // The refused kinds are empty, null, a 64-bit value beyond 32 bits (1 << 40), word, OLE string
    // and array; each must raise "Error de conversión.".
    for (const TZvoVariant &bad : {TZvoVariant(), TZvoVariant::Null(), TZvoVariant(int64_t(1) << 40),
                                   TZvoVariant::FromInteger(5, varWord), TZvoVariant::FromString("w", varOleStr),
                                   TZvoVariant::Array(0, 1)}) {
        EXPECT_EQ(ErrorOf([&] { SetDBRegValue(1, "K", "V", bad, transaction); }), "Error de conversión.");
        EXPECT_FALSE(transaction->InTransaction());
    }
    // No refused value may leave a committed row behind.
    EXPECT_TRUE(CommittedRows(database, "select * from Z_REG").empty());
}

TEST_F(DBRegistryTest, TextTheCodePageCannotHoldNamesTheParameter)
{
    // WIN1252 has no CJK letters: the conversion fails before the procedure runs.
    const std::string error = ErrorOf([&] { SetDBRegValue(0, "K", "V", TZvoVariant("\xE4\xB8\xAD"), transaction); });
    // When the text cannot be converted to the database's character set, the error names the
    // procedure parameter that failed: VALSTRING for a value and CLAVE for a key.
    EXPECT_NE(error.find("VALSTRING"), std::string::npos) << "[" << error << "]";
    EXPECT_FALSE(transaction->InTransaction());
    const std::string keyError = ErrorOf([&] { DeleteDBRegValue(0, "K\xE4\xB8\xAD", "V", transaction); });
    EXPECT_NE(keyError.find("CLAVE"), std::string::npos) << keyError;
    EXPECT_FALSE(transaction->InTransaction());
}

TEST_F(DBRegistryTest, ReadsFirstSetColumnAndRefusesBlobs)
{
    // If a row has both an integer and a string, the integer is read; a blob is refused with its
    // own message; a row with no value set returns true and leaves the variant untouched.
    ExecCommitted(database, "insert into Z_REG (CLAVE_ROOT, CLAVE, NOMBRE_VALOR, VAL_INTEGER, VAL_STRING) "
                            "values ('HDBKEY_ROOT', 'K', 'AMBOS', 3, 'tres')");
    ExecCommitted(database, "insert into Z_REG (CLAVE_ROOT, CLAVE, NOMBRE_VALOR, VAL_BLOB) "
                            "values ('HDBKEY_ROOT', 'K', 'BLOB', 'bytes')");
    ExecCommitted(database, "insert into Z_REG (CLAVE_ROOT, CLAVE, NOMBRE_VALOR) values ('HDBKEY_ROOT', 'K', 'VACIO')");
    TZvoVariant v;
    ASSERT_TRUE(GetDBRegValue(0, "K", "AMBOS", v, transaction));
    EXPECT_EQ(v.VarType(), varInteger);
    EXPECT_EQ(v.AsInteger(), 3);
    EXPECT_EQ(ErrorOf([&] { GetDBRegValue(0, "K", "BLOB", v, transaction); }), "Blob de momento no funciona.");
    EXPECT_FALSE(transaction->InTransaction());
    TZvoVariant unchanged("igual");
    EXPECT_TRUE(GetDBRegValue(0, "K", "VACIO", unchanged, transaction));
    EXPECT_EQ(unchanged.AsString(), "igual");
}

TEST_F(DBRegistryTest, CallersRunningTransactionIsCommittedWithRetaining)
{
    // The caller's own insert is made in the running transaction before the registry call.
    transaction->StartTransaction();
    {
        TIBSQL q(transaction);
        q.SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('antes', 'del ajuste')");
        q.ExecQuery();
    }
    SetDBRegValue(1, "K", "MostrarArbolCategorias", TZvoVariant("S"), transaction);
    // The transaction is still in progress, yet both rows show as committed, so the call committed
    // with retaining and carried the caller's pending insert with it.
    EXPECT_TRUE(transaction->InTransaction());
    // The caller's earlier work went with it.
    EXPECT_EQ(CommittedRows(database, "select OBJETO from Z_DEPURACION"), std::vector<std::string>{"antes"});
    EXPECT_EQ(CommittedRows(database, "select VAL_STRING from Z_REG"), std::vector<std::string>{"S"});
    // Ends the retained transaction that the fixture still holds.
    transaction->Commit();
}

} // namespace
