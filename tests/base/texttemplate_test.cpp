// Text templates: conditional blocks, variables, widths, formats and continuation lines.
#include "base/text/texttemplate.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "base/text/templateformat.h"
#include "support/ifdefreference.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The current record of a dataset, in memory, with the other datasets of its owner.
class TTestRecord : public ITemplateRecord {
public:
    // Record names are matched without regard to case by FindSibling.
    explicit TTestRecord(std::string name) : name_(std::move(name)) {}
    // Add returns the record itself so calls can chain. An empty label makes the display label
    // equal to the field name.
    TTestRecord &Add(const std::string &field, TZvoVariant value, TTemplateFieldType type, std::string label = "")
    {
        fields_.push_back({field, label.empty() ? field : label, {std::move(value), type}});
        return *this;
    }
    void AddSibling(const TTestRecord *sibling) { siblings_.push_back(sibling); }

    std::string Name() const override { return name_; }
    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    std::string FieldName(int i) const override { return fields_[i].name; }
    std::string DisplayLabel(int i) const override { return fields_[i].label; }
    TTemplateValue FieldValue(int i) const override { return fields_[i].value; }
    // Both names are upper-cased on copies before comparing, so {dslineas.NOMBRE} finds the
    // sibling named DSLineas.
    const ITemplateRecord *FindSibling(const std::string &name) const override
    {
        for (const TTestRecord *s : siblings_) {
            std::string a = s->Name(), b = name;
            for (auto *t : {&a, &b})
                for (char &c : *t)
                    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (a == b)
                return s;
        }
        return nullptr;
    }

private:
    struct TField {
        std::string name, label;
        TTemplateValue value;
    };
    std::string name_;
    std::vector<TField> fields_;
    std::vector<const TTestRecord *> siblings_;
};

// The record and the parameters default to null, because most cases need only one of them.
std::string Fill(const std::string &text, const ITemplateRecord *record = nullptr, const TStringList *params = nullptr)
{
    std::string result;
    ProcessTemplate(text, record, params, result);
    return result;
}

// Returns the exception message. "(no error)" makes a template that unexpectedly succeeds show up
// in the comparison.
std::string ErrorOf(const std::string &text, const ITemplateRecord *record = nullptr,
                    const TStringList *params = nullptr)
{
    try {
        Fill(text, record, params);
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "(no error)";
}

// Builds a parameter list from name=value lines. The unique_ptr keeps it alive while the test uses
// the raw pointer.
std::unique_ptr<TStringList> Lines(std::initializer_list<const char *> lines)
{
    auto list = std::make_unique<TStringList>();
    for (const char *line : lines)
        list->Add(line);
    return list;
}

// A fixed date and time for the format cases. Its parts reappear in the expected outputs, such as
// 14/03/2026 09:26 and 09:26:53.
TDateTime Fecha()
{
    return EncodeDate(2026, 3, 14) + EncodeTime(9, 26, 53, 0);
}

TEST(TextTemplate, PlainTextAndEscapes)
{
    // Backslashes before other characters are copied as they are.
    EXPECT_EQ(Fill("sin variables: a\\b\\c \\n"), "sin variables: a\\b\\c \\n");
    // A backslash escapes '{' and '#' but not '}', which keeps its backslash.
    EXPECT_EQ(Fill("\\{llave\\} y \\#almohadilla"), "{llave\\} y #almohadilla");
    // {$...} writes the bytes of a hex string, two digits per byte, in either letter case. An odd
    // digit count or a non-hex digit raises.
    EXPECT_EQ(Fill("{$4142}{$0d0A}"), "AB\r\n");
    EXPECT_EQ(ErrorOf("{$41424}"), "La cadena HEX \"41424\" está mal formada.");
    EXPECT_EQ(ErrorOf("{$41G2}"), "La cadena HEX \"41G2\" está mal formada.");
    EXPECT_EQ(ErrorOf("abc {NOMBRE"), "Falta '}' en la definición de una variable de la plantilla.");
}

TEST(TextTemplate, ConditionalBlocks)
{
    TTestRecord cab("Cab");
    // IMPORTE holds 150 for the comparison cases, and COD holds B7 for the string comparisons.
    cab.Add("NOMBRE", TZvoVariant::Null(), tftString).Add("IMPORTE", 150, tftInteger).Add("COD", "B7", tftString);
    // A and B are defined. VACIO is empty and CITA is an empty quoted value, and both count as
    // undefined.
    const auto params = Lines({"A=1", "B='x'", "VACIO=", "CITA=''"});
    struct {
        const char *text, *expected;
    } cases[] = {
        {"[{IFDEF NOMBRE}si{ELSE}no{ENDIF}]", "[no]"},  // NULL field
        {"[{IFDEF FALTA}si{ENDIF}]", "[]"},              // no parameter, no Else
        {"[{IFDEF VACIO}si{ELSE}no{ENDIF}]", "[no]"},
        {"[{IFDEF CITA}si{ELSE}no{ENDIF}]", "[no]"},     // '' strips to nothing
        {"[{ifdef  a }si{else}no{endif}]", "[si]"},      // markers in any case
        {"{IFDEF A}x{IFDEF B}y{ENDIF}z{ELSE}w{ENDIF}", "xyz"},
        {"{IFDEF A}x{IFDEF FALTA}y{ELSE}v{ENDIF}z{ELSE}w{ENDIF}", "xvz"},
        {"{IFDEF FALTA}x{IFDEF B}y{ENDIF}z{ELSE}w{ENDIF}!", "w!"},
        {"a{IFDEF A}hasta el final", "ahasta el final"},  // no {ENDIF}
        {"a{IFDEF FALTA}x{ELSE}uno{ELSE}dos{ENDIF}b", "aunodosb"},  // a second Else at depth 0 is dropped
        {"{IFDEF IMPORTE>100}mayor{ELSE}no{ENDIF}", "no"},  // 100 > IMPORTE chooses Then
        {"{IFDEF IMPORTE<200}menor{ELSE}no{ENDIF}", "no"},
        {"{IFDEF IMPORTE<100}si{ENDIF}", "si"},
        {"{IFDEF IMPORTE>=150}si{ENDIF}{IFDEF IMPORTE<=150}si{ENDIF}", "sisi"},
        {"{IFDEF IMPORTE=150}igual{ENDIF}{IFDEF IMPORTE<>150}distinto{ENDIF}", "igual"},
        {"{IFDEF cod = B7 }igual{ENDIF}{IFDEF COD=b7}no{ENDIF}", "igual"},
        {"{IFDEF COD=}presente{ENDIF}", "presente"},  // an empty value is a presence test
        {"{IFDEF B='x'}no{ELSE}quoted{ENDIF}", "quoted"},  // the parameter's quotes are stripped, the value's not
    };
    // The record is searched as well as the parameters, so both field names and parameter names
    // serve as conditions.
    for (auto &c : cases)
        EXPECT_EQ(Fill(c.text, &cab, params.get()), c.expected) << c.text;
    EXPECT_EQ(ErrorOf("{IFDEF A sin cerrar"), "Falta '}' en un IFDEF de la plantilla");
    // Comparing with an integer field converts the right side to an integer, so a non-number
    // raises.
    EXPECT_EQ(ErrorOf("{IFDEF IMPORTE>abc}x{ENDIF}", &cab), "'abc' is not a valid integer value");
}

TEST(TextTemplate, AnyDepthWithoutRecursionOrRescanning)
{
    const auto params = Lines({"A=1"});
    // With A defined every level is chosen, so the result is depth '<', then the middle, then
    // depth '>'.
    auto nested = [](int depth, const std::string &middle) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "{IFDEF A}<";
        text += middle;
        for (int i = 0; i < depth; ++i)
            text += ">{ENDIF}";
        return text;
    };
    const int depth = 200000;
    EXPECT_EQ(Fill(nested(depth, "centro"), nullptr, params.get()),
              std::string(depth, '<') + "centro" + std::string(depth, '>'));
    // Unclosed blocks run to the end, however many.
    std::string open;
    // Each piece opens A and a nested B whose Else writes '.'. Nothing is ever closed, so every
    // '.' is kept and no n is.
    for (int i = 0; i < depth; ++i)
        open += "{IFDEF A}{IFDEF B}n{ELSE}.";
    EXPECT_EQ(ProcessIfdefBlocks(open, nullptr, params.get()), std::string(depth, '.'));
    // Long runs of blocks, and blocks not chosen however deep they nest.
    std::string flat;
    // Each pair writes x for A and nothing for the undefined B, which gives 100000 x.
    for (int i = 0; i < 100000; ++i)
        flat += "{IFDEF A}x{ENDIF}{IFDEF B}y{ENDIF}";
    EXPECT_EQ(ProcessIfdefBlocks(flat, nullptr, params.get()), std::string(100000, 'x'));
    // An unchosen block skips every block nested inside it and resolves to its own Else.
    EXPECT_EQ(ProcessIfdefBlocks("{IFDEF B}" + nested(depth, "") + "{ELSE}no{ENDIF}", nullptr, params.get()), "no");

    // Only a chosen Else of several pieces is joined into a new text, and those joins are limited.
    auto doubleElse = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "{IFDEF B}n{ELSE}[{ELSE}";
        text += "fin";
        for (int i = 0; i < depth; ++i)
            text += "]{ENDIF}";
        return text;
    };
    // B is undefined, so each level takes its Else, which the extra {ELSE} splits into two pieces.
    // kMaxTemplateJoins levels still resolve, and one level more raises the limit message.
    EXPECT_EQ(ProcessIfdefBlocks(doubleElse(kMaxTemplateJoins), nullptr, params.get()),
              std::string(kMaxTemplateJoins, '[') + "fin" + std::string(kMaxTemplateJoins, ']'));
    EXPECT_EQ(ErrorOf(doubleElse(kMaxTemplateJoins + 1), nullptr, params.get()),
              "La plantilla anida más de 100 bloques IFDEF con más de un {ELSE}.");
    // Many variables on one long line: every column is found without rescanning the line.
    TTestRecord cab("Cab");
    // V is "ab cd". At width 3 each occurrence writes "ab " in place, and its remainder "cd " goes
    // to a continuation line under its own column. That is why the output ends with those
    // remainders.
    cab.Add("V", "ab cd", tftString);
    std::string line;
    for (int i = 0; i < 100000; ++i)
        line += "x{V|<3}";
    const std::string out = Fill(line, &cab);
    EXPECT_EQ(out.substr(0, 10), "xab xab xa");
    EXPECT_EQ(out.substr(out.size() - 6), "cd cd ");
}

// The one-pass resolution against the word-for-word reading, on many small templates made of
// markers, conditions and the pieces of broken markers.
TEST(TextTemplate, BlocksResolveAsTheyAlwaysHaveBeenRead)
{
    // N=5 makes N>3 true and N=7 false. C is reached through the lowercase, padded condition.
    const auto params = Lines({"A=1", "C=x", "N=5"});
    // Some pieces are broken markers, such as an unclosed {IFDEF A or a marker split in two, so
    // joining pieces forms markers that no single piece contains.
    const char *const pieces[] = {"{IFDEF A}", "{IFDEF B}", "{ifdef  c }", "{IFDEF N>3}", "{IFDEF N=7}", "{ELSE}",
                                  "{else}", "{ENDIF}", "{endif}", "x", "y", "}", "{IFDEF A", "{", "{ELSE",
                                  "ENDIF}", "{IFDEF A{IFDEF B}", "{IFDEF", " ", "{IFD", "EF A}", "{EL", "SE}"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    // choose evaluates one condition through ProcessIfdefBlocks, so both readings share the
    // condition logic and differ only in how blocks are resolved.
    auto choose = [&params](const std::string &condition) {
        return ProcessIfdefBlocks("{IFDEF " + condition + "}T{ELSE}F{ENDIF}", nullptr, params.get()) == "T";
    };
    // A fixed-seed linear congruential generator makes the 20000 templates the same on every run.
    // Each call returns bits 16 to 30 of the state.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Each template has between 0 and 23 pieces.
        const unsigned length = next() % 24;
        for (unsigned i = 0; i < length; ++i)
            text += pieces[next() % count];
        std::string expected, actual;
        // Errors are turned into text, so an error in one reading must be matched by the same
        // message in the other.
        try {
            expected = ReferenceIfdefBlocks(text, choose);
        } catch (const EZvoError &e) {
            expected = std::string("error: ") + e.what();
        }
        try {
            actual = ProcessIfdefBlocks(text, nullptr, params.get());
        } catch (const EZvoError &e) {
            actual = std::string("error: ") + e.what();
        }
        ASSERT_EQ(actual, expected) << text;
    }
}

TEST(TextTemplate, WidthsAlignmentAndFormats)
{
    TTestRecord cab("Cab");
    // NUM is also reachable by its display label Número, and NULO is a NULL string field.
    cab.Add("NOMBRE", "Maria Cristina", tftString)
        .Add("IMPORTE", 1234.5, tftFloat)
        .Add("FECHA", TZvoVariant::FromDate(Fecha()), tftDateTime)
        .Add("NUM", 7, tftInteger, "Número")
        .Add("NULO", TZvoVariant::Null(), tftString);
    // L cuts or pads on the right, R and > pad on the left, and a bare number acts like L. A
    // picture after a second '|' formats numbers, dates or printf-style strings. In the # form,
    // T's width chooses the output: 10 gives the date, 5 the time and 19 both.
    struct {
        const char *text, *expected;
    } cases[] = {
        {"[{NOMBRE|L10}]", "[Maria Cris]"},
        {"[{NOMBRE|R16}]", "[  Maria Cristina]"},
        {"[{NOMBRE|10}]", "[Maria Cris]"},
        {"[{nombre}]", "[Maria Cristina]"},
        {"[{Número|>4}]", "[   7]"},  // by display label
        {"[{IMPORTE|R12|#,##0.00}]", "[    1,234.50]"},
        {"[{IMPORTE|L3|0}]", "[1235]"},  // numbers are not cut
        {"[{FECHA||dd/mm/yyyy}]", "[14/03/2026]"},
        {"[{FECHA||DD/MM/YYYY HH:MM}]", "[14/03/2026 09:26]"},
        {"[{NOMBRE||<%-16s>}]", "[<Maria Cristina  >]"},
        {"[{NADA|8}]", "[        ]"},
        {"[{NADA}]", "[]"},
        {"[{NULO|L4}]", "[    ]"},
        {"[#IMPORTE|D10]", "[   1234.50]"},
        {"[#IMPORTE|E9]", "[ 1234.500]"},
        {"[#NUM|I3]", "[  7]"},
        {"[#fecha|T10]", "[14/03/2026]"},
        {"[#FECHA|T5]", "[09:26]"},
        {"[#FECHA|T19]", "[14/03/2026 09:26:53]"},
        {"[#NOMBRE|6]", "[Maria ]"},
        {"a#b", "a"},  // a hash variable that names nothing writes nothing
    };
    for (auto &c : cases)
        EXPECT_EQ(Fill(c.text, &cab), c.expected) << c.text;
    // A non-numeric width raises in both the brace form and the # form, and the message names the
    // variable with its spec.
    EXPECT_EQ(ErrorOf("{NOMBRE|Lx}", &cab), "La longitud no es numérica en la variable NOMBRE|Lx.");
    EXPECT_EQ(ErrorOf("#NOMBRE|Ix", &cab), "La longitud no es numérica en la variable NOMBRE|Ix.");
    // A picture that does not suit a string raises, and the message shows the picture upper-cased.
    EXPECT_EQ(ErrorOf("{NOMBRE||%d}", &cab), "Error al aplicar el formato '%D'.");
}

TEST(TextTemplate, PrefixesAndParameters)
{
    // cab answers unprefixed and "cab." names, and DSLineas is reached through its
    // case-insensitive sibling prefix. An unknown prefix falls back to the parameter of the same
    // name, whose quotes are stripped.
    TTestRecord cab("Cab"), lin("DSLineas");
    cab.Add("NOMBRE", "cabecera", tftString);
    lin.Add("NOMBRE", "linea", tftString);
    cab.AddSibling(&lin);
    const auto params = Lines({"NOMBRE='param'", "TOTAL=1,5", "NUM=42", "TXT=", "MAL=abc"});
    EXPECT_EQ(Fill("{NOMBRE} {cab.NOMBRE} {dslineas.NOMBRE} {OTRO.NOMBRE}", &cab, params.get()),
              "cabecera cabecera linea param");
    // Parameter values get a type from their text: TOTAL=1,5 reads as the float 1.5, NUM as an
    // integer, and TXT pads to its width.
    EXPECT_EQ(Fill("{TOTAL|R6|0.00}|{NUM|R4}|{TXT|L2}|", nullptr, params.get()), "  1.50|  42|  |");
    EXPECT_EQ(ErrorOf("{MAL}", nullptr, params.get()), "'abc' is not a valid integer value");

    // The name lookup ignores case. A missing name or a null list gives tftUnknown.
    TTemplateValue v = GetTemplateParamValue("total", params.get());
    EXPECT_EQ(v.type, tftFloat);
    EXPECT_DOUBLE_EQ(v.value.AsDouble(), 1.5);
    EXPECT_EQ(GetTemplateParamValue("falta", params.get()).type, tftUnknown);
    EXPECT_EQ(GetTemplateParamValue("x", nullptr).type, tftUnknown);
    EXPECT_EQ(TextToVariantOfType("2.5", tftCurrency).AsDouble(), 2.5);
    EXPECT_EQ(TextToVariantOfType("14/03/2026", tftDate).AsDateTime(), EncodeDate(2026, 3, 14));
    // These three types have no text conversion, so each raises with its type name.
    for (TTemplateFieldType type : {tftUnknown, tftAutoInc, tftLargeint}) {
        try {
            TextToVariantOfType("1", type);
            FAIL();
        } catch (const EZvoError &e) {
            EXPECT_EQ(std::string(e.what()), "No se puede convertir el tipo " + TemplateFieldTypeName(type));
        }
    }
}

TEST(TextTemplate, ContinuationLines)
{
    // Width 10 wraps "Maria Cristina" at its blank. "Maria" is padded in place, and "Cristina"
    // goes on a continuation line after the current line's break, indented to the variable's
    // column.
    TTestRecord cab("Cab");
    cab.Add("NOMBRE", "Maria Cristina", tftString)
        .Add("OTRO", "uno dos tres cuatro", tftString)
        .Add("MEMO", "linea 1\r\nlinea 2\r\nlinea 3", tftMemo)
        .Add("LARGO", "abcdefghijklmnop", tftString);
    // The remainder goes under the same column, on a line after the current one.
    EXPECT_EQ(Fill("Nombre: {NOMBRE|<10}|fin\r\nsiguiente", &cab),
              "Nombre: Maria     |fin\r\n        Cristina  \r\nsiguiente");
    // Two lines that overflow each get their own continuation line.
    EXPECT_EQ(Fill("A {NOMBRE|<10}\r\nB {OTRO|<8}\r\n", &cab),
              "A Maria     \r\n  Cristina  \r\nB uno dos \r\n  tres    \r\n  cuatro  \r\n");
    // Without a blank in reach the value is cut at the width; at the end of the text the
    // continuation follows after a line break.
    EXPECT_EQ(Fill("x{LARGO|<6}", &cab), "xabcdef\r\n ghijkl\r\n mnop  ");
    // A memo's lines, one per continuation line.
    EXPECT_EQ(Fill("  {MEMO}.", &cab), "  linea 1.\r\n  linea 2\r\n  linea 3");
    // A continuation template of our own after "\" and a line break.
    EXPECT_EQ(Fill("{NOMBRE|<10}\\\r\n>>{NOMBRE|L12}<<\r\nfin", &cab), "Maria     \r\n>>Cristina    <<\r\nfin");

    // Values are taken in order from the list, starting at index, and index is left just past the
    // last one used. Starting at 1 leaves no value for Y, so the call raises.
    const auto values = Lines({"a", "b"});
    int index = 0;
    EXPECT_EQ(ExpandTemplateVariables("{X}-{Y}", nullptr, nullptr, index, values.get()), "a-b");
    EXPECT_EQ(index, 2);
    index = 1;
    try {
        ExpandTemplateVariables("{X}-{Y}", nullptr, nullptr, index, values.get());
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "No existe ningún valor para el parámetro Y de la línea de continuación \"{X}-{Y}\".");
    }
}

// A long value wrapped one column at a time makes many continuation lines: they are produced
// in a loop, and a layout that would multiply the text beyond the limit is refused.
TEST(TextTemplate, LongWrapsNeitherRecurseNorExplode)
{
    TTestRecord cab("Cab");
    cab.Add("LARGO", std::string(300000, 'x'), tftString).Add("NEG", "a b c", tftString);
    // Width 1 puts each character on its own line. 300000 characters plus a CRLF between each pair
    // gives 300000*3-2 bytes.
    const std::string out = Fill("{LARGO|<1}", &cab);
    EXPECT_EQ(out.size(), 300000u * 3 - 2);
    EXPECT_EQ(out.substr(0, 7), "x\r\nx\r\nx");
    // 200 columns of indentation on each of the 300000 continuation lines would make about 61
    // million bytes, so this raises instead.
    EXPECT_EQ(ErrorOf(std::string(200, ' ') + "{LARGO|<1}", &cab), "La plantilla produce un texto de más de 16 MB.");
    // A width is never larger than the limit either.
    EXPECT_EQ(ErrorOf("#|2000000000"), "La plantilla produce un texto de más de 16 MB.");
    EXPECT_EQ(ErrorOf("{LARGO|L2000000000}", &cab), "La plantilla produce un texto de más de 16 MB.");
    // A negative width never wraps (it would never shorten the text).
    EXPECT_EQ(Fill("{NEG|<-1}", &cab), "a b c");
}

TEST(TemplateFormat, NumberAndStringPictures)
{
    // '0' is a required digit, '#' an optional one and ',' groups thousands. ';' separates the
    // positive, negative and zero sections, quoted text is literal and E+00 adds an exponent. -0.2
    // rounds to "0" with no sign, and an empty picture writes the plain value.
    struct {
        const char *picture;
        double value;
        const char *expected;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"}, {"0.00", -2.5, "-2.50"},    {"#.##", 0.5, ".5"},
        {"000", 7, "007"},                          {"0.0#", 3.14159, "3.14"},  {"0.00;(0.00);cero", -3, "(3.00)"},
        {"0.00;(0.00);cero", 0, "cero"},            {"0.00 'EUR'", 5, "5.00 EUR"}, {"0.00E+00", 12345, "1.23E+04"},
        {"0", -0.2, "0"},                           {"", 2.5, "2.5"},
    };
    for (auto &c : cases)
        EXPECT_EQ(FormatNumberPicture(c.picture, c.value), c.expected) << c.picture;
    // A string format takes one %s with a width, '-' for left alignment, a precision, or a %0:
    // index that may repeat. %% writes a percent sign.
    struct {
        const char *format, *expected;
    } strings[] = {{"<%s>", "<abc>"}, {"<%5s>", "<  abc>"}, {"<%-5S>", "<abc  >"}, {"<%.2s>", "<ab>"},
                   {"%0:s=%0:s %%", "abc=abc %"}};
    for (auto &c : strings)
        EXPECT_EQ(FormatStringArg(c.format, "abc"), c.expected) << c.format;
    // Each of these raises: two separate arguments, an index other than 0, a non-string
    // conversion, a lone '%' and a '*' width.
    for (const char *bad : {"%s %s", "%1:s", "%d", "%", "%*s"})
        EXPECT_THROW(FormatStringArg(bad, "x"), EZvoError) << bad;
    // In a date picture, mm after hh reads as minutes and mm after dd as the month. Quoted text is
    // literal.
    EXPECT_EQ(FormatDatePicture("hh:mm 'de' dd/mm", Fecha()), "09:26 de 14/03");
}

} // namespace
