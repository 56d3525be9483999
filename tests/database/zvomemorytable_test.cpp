/*
 * Exercises TZvoMemoryTable without a database server: Filtros evaluated against a record while
 * Filtered is set, numbering of CampoInc on insert, and the field classes and dictionary hooks
 * that run at Open. The fixture opens a five-field table in SetUp. Passes empties it, adds one
 * Row, rebuilds Filtros and reports whether the row survives filtering. The hook test sets static
 * hooks in TZvoDataSetHooks and clears them at the end, so they never reach other tests.
 */
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "platform/firebird/ibtransaction.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace {

// Values for one appended record. A null nombre or fecha leaves that field NULL, and LINEA is
// never set here.
struct Row {
    const char *nombre;  // null: NULL
    double importe;
    const char *fecha;   // dd/mm/yyyy [hh:nn]
    bool activo;
};

class ZvoMemoryTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The field layout shared by every fixture test. LINEA is used only by the numbering test.
        t.FieldDefs() = {{"NOMBRE", ftString, 20}, {"IMPORTE", ftFloat}, {"FECHA", ftDateTime}, {"ACTIVO", ftBoolean},
                         {"LINEA", ftInteger}};
        t.Open();
    }
    void Add(const Row &row)
    {
        t.Append();
        if (row.nombre)
            t.FieldByName("NOMBRE").SetAsString(row.nombre);
        t.FieldByName("IMPORTE").SetAsFloat(row.importe);
        if (row.fecha)
            t.FieldByName("FECHA").SetText(row.fecha);
        t.FieldByName("ACTIVO").SetAsBoolean(row.activo);
        t.Post();
    }
    // Whether the one row in the table passes the entries (an entry starting with "*" is case-insensitive).
    bool Passes(const Row &row, std::initializer_list<const char *> entries)
    {
        // Filtering is switched off first so emptying the table and appending the row are not
        // affected by the previous entries. It is switched back on only after the new entries are
        // in place.
        t.SetFiltered(false);
        t.EmptyTable();
        Add(row);
        t.Filtros.Clear();
        for (const char *e : entries) {
            bool noCase = e[0] == '*';
            // The attached object acts as a flag: non-null marks the entry as case-insensitive,
            // null as case-sensitive.
            t.Filtros.AddObject(noCase ? e + 1 : e, noCase ? reinterpret_cast<TObject *>(1) : nullptr);
        }
        t.SetFiltered(true);
        // The single row passes exactly when it is still visible after filtering.
        return !t.IsEmpty();
    }
    TZvoMemoryTable t;
};

TEST_F(ZvoMemoryTableTest, FiltrosDecideAsTheirEntriesSay)
{
    struct Case {
        Row row;
        std::initializer_list<const char *> entries;
        bool accepted;
    };
    // Each entry reads FIELD=operand. A bare operand tests "starts with", which amounts to
    // equality for numbers and for a date with a time. A "?" tests "contains". A NULL and a string
    // of blanks both count as ''. All entries must pass, but a missing field rejects only when it
    // is the first entry.
    const Case cases[] = {
        {{"x", 100, nullptr, false}, {"IMPORTE=>=100"}, true},
        {{"x", 150, nullptr, false}, {"IMPORTE=>=100"}, true},
        {{"x", 99.5, nullptr, false}, {"IMPORTE=>=100"}, false},
        {{"x", 99.5, nullptr, false}, {"IMPORTE=<=100"}, true},
        {{"x", 150, nullptr, false}, {"IMPORTE=<=100"}, false},
        {{"x", 7, nullptr, false}, {"IMPORTE=7"}, true},  // starts with: equal for numbers
        {{"x", 7, nullptr, false}, {"IMPORTE=?7"}, false},  // contains: no effect, first entry rejects
        {{"MARIANA", 0, nullptr, false}, {"*NOMBRE=?ana"}, true},
        {{"Ana", 0, nullptr, false}, {"*NOMBRE=?ana"}, true},
        {{"Mariana", 0, nullptr, false}, {"NOMBRE=?ana"}, true},
        {{"ANA", 0, nullptr, false}, {"NOMBRE=?ana"}, false},
        {{"Mariana", 0, nullptr, false}, {"NOMBRE=\xC2\xBF" "ana"}, false},
        {{"Pedro", 0, nullptr, false}, {"NOMBRE=\xC2\xBF" "ana"}, true},
        {{"Ana", 0, nullptr, false}, {"NOMBRE=an"}, false},
        {{"Ana", 0, nullptr, false}, {"*NOMBRE=an"}, true},
        {{"anabel", 0, nullptr, false}, {"NOMBRE=an"}, true},
        {{nullptr, 0, nullptr, false}, {"NOMBRE=''"}, true},
        {{"   ", 0, nullptr, false}, {"NOMBRE=''"}, true},
        {{"   ", 0, nullptr, false}, {"NOMBRE=<>''"}, true},
        {{"x", 0, nullptr, false}, {"NOMBRE=<>''"}, true},
        {{nullptr, 0, nullptr, false}, {"NOMBRE=<>''"}, false},
        {{"x", 0, nullptr, false}, {"NOMBRE=>''"}, false},
        {{"b", 0, nullptr, false}, {"NOMBRE=>a"}, true},
        {{"x", 0, nullptr, false}, {"NOSUCH=1", "NOMBRE=x"}, false},  // missing field first: rejects
        {{"x", 0, nullptr, false}, {"NOMBRE=x", "NOSUCH=1"}, true},   // later: no effect
        {{"x", 0, nullptr, true}, {"ACTIVO=S"}, false},
        {{"x", 0, nullptr, false}, {"NOMBRE=x", "IMPORTE=>5"}, false},
        {{"x", 0, "02/01/2024", false}, {"FECHA=>=01/01/2024"}, true},
        {{"x", 0, "31/12/2023", false}, {"FECHA=>=01/01/2024"}, false},
        {{"x", 0, "01/01/2024 12:00", false}, {"FECHA=01/01/2024"}, false},
    };
    for (const Case &c : cases) {
        std::string text = c.entries.begin()[0];
        EXPECT_EQ(Passes(c.row, c.entries), c.accepted) << text << " on " << (c.row.nombre ? c.row.nombre : "NULL");
    }
    // An empty Filtros list rejects the row.
    EXPECT_FALSE(Passes({"x", 0, nullptr, false}, {}));
    // An operand that is not numeric, used on a float field, raises a conversion error instead of
    // rejecting the row.
    EXPECT_THROW(Passes({"x", 1, nullptr, false}, {"IMPORTE=>uno"}), EConvertError);
}

TEST_F(ZvoMemoryTableTest, LineNumbersSitBetweenNeighbours)
{
    t.CampoInc = "LINEA";
    t.InsercionManual = true;
    // With InsercionManual, the number falls halfway between the neighbours, and the empty table
    // starts at 10000. Before 10000 it gives 5000. Between 10000 and 30000 it gives 20000, and
    // between 20000 and 30000 it gives 25000.
    t.Insert();  // empty table
    EXPECT_EQ(t.FieldByName("LINEA").AsInteger(), 10000);
    t.Post();
    t.Insert();  // before the first row
    EXPECT_EQ(t.FieldByName("LINEA").AsInteger(), 5000);
    t.Cancel();
    t.Append();
    t.FieldByName("LINEA").SetAsInteger(30000);
    t.Post();
    t.Last();
    t.Insert();  // before 30000, after 10000
    EXPECT_EQ(t.FieldByName("LINEA").AsInteger(), 20000);
    t.FieldByName("LINEA").SetAsInteger(20000);
    t.Post();
    t.Last();
    t.Insert();  // before 30000, after 20000
    EXPECT_EQ(t.CampoIncValor(), "25000");
    t.Cancel();
    t.InsercionManual = false;
    // Without InsercionManual, the number is the last value plus 10000: 30000 gives 40000.
    t.Insert();
    EXPECT_EQ(t.FieldByName("LINEA").AsInteger(), 40000);
    t.Cancel();
    // A CampoInc naming no field makes Insert fail, and the table stays in browse.
    t.CampoInc = "NOSUCH";
    EXPECT_THROW(t.Insert(), EZvoError);
    EXPECT_EQ(t.State(), dsBrowse);
}

TEST(ZvoMemoryTable, FieldClassesAndDictionaryHooks)
{
    int reads = 0, setups = 0;
    // Dictionary hook: it checks what the table passes in and fills in the dictionary title.
    TZvoDataSetHooks::LeeDicInt = [&reads](TDataSet &ds, TDicInterno &dic, bool flag, TStringList *keys) {
        ++reads;
        EXPECT_EQ(ds.property("TableName").value<std::string>(), "CLIENTES");
        EXPECT_FALSE(flag);
        EXPECT_EQ(keys, nullptr);
        dic.Titulo = "Clientes";
        return 1;
    };
    // Set-up hook: the fields exist by the time it runs, and it marks field 0 as a code field
    // through its property.
    TZvoDataSetHooks::ConfigurarCampos = [&setups](TDataSet &ds) {
        ++setups;
        ASSERT_GT(ds.FieldCount(), 0);  // the fields exist when the set-up runs
        ds.Fields(0)->setProperty("Codigo", true);
    };
    TZvoMemoryTable t;
    t.TableName = "CLIENTES";
    t.SetIBTransaction(std::make_shared<TIBTransaction>());
    t.FieldDefs() = {{"CODIGO", ftString, 10}, {"N", ftSmallint}, {"F", ftDate}, {"M", ftMemo}, {"B", ftBCD}};
    t.Open();
    t.Close();
    t.Open();
    // The dictionary is read once for the table, while the set-up hook runs at every Open.
    EXPECT_EQ(reads, 1);  // once per table
    EXPECT_EQ(setups, 2);  // at every open
    ASSERT_NE(t.DicInterno(), nullptr);
    EXPECT_EQ(t.DicInterno()->Titulo, "Clientes");
    // Each field type gets its own field class: string, smallint, date and memo get the Zvo
    // classes, and BCD keeps TBCDField.
    EXPECT_STREQ(t.Fields(0)->metaObject()->className(), "TZvoIBStringField");
    EXPECT_TRUE(static_cast<TZvoIBStringField *>(t.Fields(0))->Codigo);
    EXPECT_STREQ(t.Fields(1)->metaObject()->className(), "TZvoSmallIntField");
    EXPECT_STREQ(t.Fields(2)->metaObject()->className(), "TZvoDateField");
    EXPECT_STREQ(t.Fields(3)->metaObject()->className(), "TZvoIBMemoField");
    EXPECT_STREQ(t.Fields(4)->metaObject()->className(), "TBCDField");
    // Published properties by name; one a class does not publish is absent, not an error.
    EXPECT_TRUE(t.Fields(0)->setProperty("OjearSQL", QVariant::fromValue(std::string("A\nB"))));
    EXPECT_EQ(static_cast<TZvoIBStringField *>(t.Fields(0))->OjearSQL.Count(), 2);
    EXPECT_FALSE(t.Fields(2)->property("OjearTabla").isValid());
    EXPECT_TRUE(t.Fields(1)->property("OjearDescCampo").isValid());
    // The hooks are static, so clearing them keeps them from reaching later tests.
    TZvoDataSetHooks::LeeDicInt = nullptr;
    TZvoDataSetHooks::ConfigurarCampos = nullptr;
}

}  // namespace
