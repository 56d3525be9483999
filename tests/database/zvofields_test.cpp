/*
 * Checks how the application's field classes convert what a user types: upper-cased codes, yes/no
 * flags, tax identifiers, hours and minutes, the decimal comma, and short dates filled in from the
 * FECHA_TRABAJO variable. It also checks how settings are copied between fields and which lookup
 * properties each class publishes through Qt. The fixture builds a memory table with one field per
 * data type, opens it and appends a record, so each test writes straight into that record. Tests
 * that read FECHA_TRABAJO set it first and clear it at the end.
 */
#include "database/dataset/fieldtextconversions.h"
#include "database/dataset/zvobcdfield.h"
#include "database/dataset/zvodatetimefield.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvointegerfield.h"
#include "database/dataset/zvomemorytable.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/text/variables.h"

#include <gtest/gtest.h>

#include <QMetaProperty>

#include <algorithm>

namespace {

class ZvoFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.FieldDefs() = {{"COD", ftString, 20}, {"NOTA", ftMemo}, {"MINUTOS", ftInteger}, {"IMPORTE", ftFloat},
                         {"PRECIO", ftBCD},     {"FECHA", ftDate},  {"MOMENTO", ftDateTime}};
        // PRECIO's scale of 2 becomes the field's Size below, so a value typed with three decimals
        // is rounded to two (10,255 becomes 10,26).
        t.FieldDefs()[4].Scale = 2;
        // The memory table keeps the standard decimal class; the application's datasets use this one.
        for (const TFieldDef &def : t.FieldDefs()) {
            // BCD definitions get TZvoBCDField built directly; every other type goes through
            // CreateZvoField.
            std::unique_ptr<TField> field = def.DataType == ftBCD ? std::make_unique<TZvoBCDField>() : nullptr;
            if (!field)
                field = CreateZvoField(def);
            field->SetFieldName(def.Name);
            field->Size = def.DataType == ftBCD ? def.Scale : def.Size;
            t.AddField(std::move(field));
        }
        // Open then Append gives each test a new record to write into.
        t.Open();
        t.Append();
    }
    TField &F(const char *name) { return t.FieldByName(name); }
    // Cast to the string class so tests can reach its conversion flags.
    TZvoIBStringField &Cod() { return static_cast<TZvoIBStringField &>(F("COD")); }
    TZvoMemoryTable t;
};

TEST(ExpandeFecha, ShortDatesFromTheWorkingDate)
{
    // Working date used by T (today), M (month end), A (year end) and by entries that leave out
    // the month or year.
    SetVariable("FECHA_TRABAJO", "15/03/2024");
    struct Case {
        // Traces: "512" is day 5, month 12, with the year taken from the working date; "051285"
        // gives 1985 but "051279" gives 2079; "x" gives empty text; text with slashes and the
        // seven-digit "0512202" come back as typed.
        const char *typed, *expected;
    } cases[] = {
        {"T", "15/03/2024"},     {"t", "15/03/2024"},     {"M", "31/03/2024"},     {"A", "31/12/2024"},
        {"7", "7/03/2024"},      {"x", ""},               {"05", "05/03/2024"},    {"5a", "5/03/2024"},
        {"ab", "15/03/2024"},    {"512", "5/12/2024"},    {"0512", "05/12/2024"},  {"51224", "5/12/2024"},
        {"051285", "05/12/1985"}, {"051279", "05/12/2079"}, {"051224", "05/12/2024"}, {"05122023", "05/12/2023"}, {"5/1/24", "5/1/24"},
        {"0512202", "0512202"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandeFecha(c.typed), c.expected) << c.typed;
    SetVariable("FECHA_TRABAJO", "29/02/2024");
    // M takes the working date's month end, so a leap February gives 29.
    EXPECT_EQ(ExpandeFecha("M"), "29/02/2024");
    // Cleared so later tests do not inherit the working date.
    SetVariable("FECHA_TRABAJO", "");
}

TEST_F(ZvoFieldsTest, CodeYesNoAndTaxIdentifierConversions)
{
    Cod().Codigo = true;
    // With Codigo set, trailing spaces are cut and letters upper-cased, including ñ, while an
    // all-blank entry is kept as typed. The memo field upper-cases but keeps its trailing spaces.
    Cod().SetText("abñ  ");
    EXPECT_EQ(F("COD").AsString(), "ABÑ");
    Cod().SetText("   ");
    EXPECT_EQ(F("COD").AsString(), "   ");
    auto &nota = static_cast<TZvoIBMemoField &>(F("NOTA"));
    nota.Codigo = true;
    nota.SetText("abc  ");
    EXPECT_EQ(F("NOTA").AsString(), "ABC  ");

    Cod().Codigo = false;
    Cod().SiNo = true;
    // With SiNo set, these forms store S; anything else, including English "yes" and an empty
    // entry, stores N.
    for (const char *yes : {"s", "si", "sí", "SÍ", "1"}) {
        Cod().SetText(yes);
        EXPECT_EQ(F("COD").AsString(), "S") << yes;
    }
    for (const char *no : {"no", "x", "yes"}) {
        Cod().SetText(no);
        EXPECT_EQ(F("COD").AsString(), "N") << no;
    }
    Cod().SetText("");
    EXPECT_EQ(F("COD").AsString(), "N");

    Cod().SiNo = false;
    Cod().EsCif = true;
    Cod().SetText("12345678z");
    EXPECT_EQ(F("COD").AsString(), "12345678Z");
    // A wrong check letter throws and leaves the previous value in place. With CorregirCif set,
    // the letter is replaced instead; an empty entry leaves the field null.
    EXPECT_THROW(Cod().SetText("12345678A"), EZvoError);
    EXPECT_EQ(F("COD").AsString(), "12345678Z");  // kept
    Cod().CorregirCif = true;
    Cod().SetText("12345678A");
    EXPECT_EQ(F("COD").AsString(), "12345678Z");
    Cod().SetText("");
    EXPECT_TRUE(F("COD").IsNull());
}

TEST_F(ZvoFieldsTest, IntegerFieldTakesHoursAndMinutes)
{
    struct Case {
        const char *typed;
        int minutes;
    } cases[] = {{"1:30", 90}, {"2h", 120}, {"2H15", 135}, {"0:45", 45}, {"42", 42}};
    for (const Case &c : cases) {
        F("MINUTOS").SetText(c.typed);
        EXPECT_EQ(F("MINUTOS").AsInteger(), c.minutes) << c.typed;
    }
    EXPECT_ANY_THROW(F("MINUTOS").SetText("h15"));
    EXPECT_ANY_THROW(F("MINUTOS").SetText("1:xx"));
}

TEST_F(ZvoFieldsTest, NumbersShowAndTakeTheDecimalCommaForUsersOnly)
{
    // The program's own separator is the point, so SetText is the user path: "1.234,5" drops the
    // thousands point and reads the comma as decimal, giving 1234.5. Text shows a comma, while
    // AsString keeps the point.
    ASSERT_EQ(FormatSettings().DecimalSeparator, '.');
    F("IMPORTE").SetText("1.234,5");
    EXPECT_DOUBLE_EQ(F("IMPORTE").AsFloat(), 1234.5);
    EXPECT_EQ(F("IMPORTE").Text(), "1234,5");
    EXPECT_EQ(F("IMPORTE").AsString(), "1234.5");
    F("IMPORTE").SetText("2.5");  // the keypad's point
    EXPECT_DOUBLE_EQ(F("IMPORTE").AsFloat(), 2.5);
    F("IMPORTE").SetAsString("3.25");
    EXPECT_DOUBLE_EQ(F("IMPORTE").AsFloat(), 3.25);
    // With a display format, points group the thousands and a comma marks the decimals.
    static_cast<TZvoFloatField &>(F("IMPORTE")).DisplayFormat = "#,##0.00";
    F("IMPORTE").SetAsFloat(1234567.5);
    EXPECT_EQ(F("IMPORTE").DisplayText(), "1.234.567,50");

    // Confirms PRECIO is the application's BCD class, so the two-decimal rounding below belongs to
    // it.
    ASSERT_NE(dynamic_cast<TZvoBCDField *>(&F("PRECIO")), nullptr);
    F("PRECIO").SetText("10,255");
    EXPECT_EQ(F("PRECIO").Text(), "10,26");
    EXPECT_EQ(F("PRECIO").AsString(), "10.26");
    EXPECT_ANY_THROW(F("IMPORTE").SetText("abc"));
}

TEST_F(ZvoFieldsTest, DatesAreTypedShortAndShownDayMonthYear)
{
    SetVariable("FECHA_TRABAJO", "15/03/2024");
    F("FECHA").SetText("0512");
    EXPECT_EQ(F("FECHA").Text(), "05/12/2024");
    // A comma separates the short date from the time.
    F("MOMENTO").SetText("T,10:30");
    EXPECT_EQ(F("MOMENTO").Text(), "15/03/2024 10:30:00");
    F("MOMENTO").SetText("051224");
    // A datetime with no time part shows only the date.
    EXPECT_EQ(F("MOMENTO").Text(), "05/12/2024");
    F("FECHA").SetText("");
    EXPECT_TRUE(F("FECHA").IsNull());
    SetVariable("FECHA_TRABAJO", "");
}

TEST_F(ZvoFieldsTest, CopiaPropiedadesTakesTheSettingsAndTheOptionsOfItsClass)
{
    TZvoIBStringField copy;
    Cod().SetDisplayLabel("Código");
    Cod().Codigo = true;
    Cod().SetOjearTabla("PAIS");
    Cod().OjearSQL.SetText("select 1 from rdb$database\nwhere 1 = 1");
    Cod().OjearDescSql.SetText("select x");
    // Copies name, label, flags and lookup table and SQL, but leaves OjearDescSql empty.
    copy.CopiaPropiedades(Cod());
    EXPECT_EQ(copy.FieldName(), "COD");
    EXPECT_EQ(copy.DisplayLabel(), "Código");
    EXPECT_TRUE(copy.Codigo);
    EXPECT_EQ(copy.OjearTabla, "PAIS");
    EXPECT_EQ(copy.OjearSQL.Count(), 2);
    EXPECT_EQ(copy.OjearDescSql.Count(), 0) << "the description query is built again";

    TZvoIntegerField minutes;
    auto &source = static_cast<TZvoIntegerField &>(F("MINUTOS"));
    source.OjearDescSql.SetText("select y");
    source.SetOjearDescCampo("NOMBRE");
    minutes.CopiaPropiedades(source);
    EXPECT_EQ(minutes.OjearDescCampo, "NOMBRE");
    // From a field of another class, only the shared settings such as the name are copied.
    minutes.CopiaPropiedades(Cod());  // another class: the common settings only
    EXPECT_EQ(minutes.FieldName(), "COD");
}

}  // namespace

// Each class publishes the lookup settings it always had, every one reaching the shared
// settings: a value written by name reads back by name and through the member.
TEST(ZvoLookupSettingsTest, EachClassPublishesItsOwnLookupProperties)
{
    const std::vector<std::string> comunes = {"OjearTabla",  "OjearAjuste",  "OjearEditable", "OjearTitulo",
                                              "OjearSQL",    "OjearUpdate",  "OjearInsert",   "OjearExcluir",
                                              "OjearDatos",  "OjearCampo"};
    const std::vector<std::string> descripcion = {"OjearDescSql", "OjearDescCampo", "OjearDescAnchura"};
    const std::vector<std::string> multi = {"OjearMultiSelDelim", "OjearMultiMultiSelDelim"};
    TZvoIBStringField texto;
    TZvoIBMemoField memo;
    TZvoIntegerField entero;
    TZvoFloatField real;
    struct Caso {
        TField *field;
        TZvoLookupSettings *settings;
        bool desc, multiSel;
    } casos[] = {{&texto, &texto, true, true}, {&memo, &memo, true, true}, {&entero, &entero, true, false},
                 {&real, &real, false, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.field->metaObject()->className());
        std::vector<std::string> esperadas = comunes;
        if (c.desc)
            esperadas.insert(esperadas.end(), descripcion.begin(), descripcion.end());
        if (c.multiSel)
            esperadas.insert(esperadas.end(), multi.begin(), multi.end());
        std::vector<std::string> publicadas;
        const QMetaObject *m = c.field->metaObject();
        for (int i = 0; i < m->propertyCount(); ++i)
            if (std::string n = m->property(i).name(); n.rfind("Ojear", 0) == 0)
                publicadas.push_back(n);
        std::sort(esperadas.begin(), esperadas.end());
        std::sort(publicadas.begin(), publicadas.end());
        EXPECT_EQ(publicadas, esperadas);
        // Writes by property name and reads through the settings member, showing both reach the
        // same value; the SQL text is split at the newline into two lines.
        c.field->setProperty("OjearTabla", QVariant::fromValue(std::string("PAIS")));
        c.field->setProperty("OjearSQL", QVariant::fromValue(std::string("select 1\nfrom x")));
        c.field->setProperty("OjearAjuste", true);
        EXPECT_EQ(c.settings->OjearTabla, "PAIS");
        EXPECT_EQ(c.settings->OjearSQL.Count(), 2);
        EXPECT_TRUE(c.field->property("OjearAjuste").toBool());
        if (c.desc) {
            c.field->setProperty("OjearDescAnchura", 40);
            EXPECT_EQ(c.settings->OjearDescAnchura, 40);
        }
    }
}
