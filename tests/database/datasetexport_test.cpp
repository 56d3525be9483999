/*
 * Exports one in-memory dataset to CSV, XLSX and SYLK with ExportDatasetToFile, which picks the
 * format from the file extension, and checks the bytes or cells written. The fixture builds six
 * fields, one of them hidden, and three records: one with quotes, a semicolon and accented text,
 * one mostly null, and one whose text holds a line break. Each successful export returns the
 * record count and leaves only the target file in the temporary folder. A failed export, whether
 * from an unknown extension or from an exception while reading records, must leave an earlier file
 * unchanged.
 */
#include "database/dataset/datasetexport.h"
#include "database/dataset/sylkexport.h"
#include "platform/dataset/memorydataset.h"

#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "support/zipreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// Reads the whole file in binary mode, so CRLF line ends are compared exactly as written.
std::string ReadFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the text unchanged; it is used to plant the earlier file that failed exports must keep.
void WriteFile(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

class DatasetExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test if the temporary folder could not be made, since every path points into
        // it.
        ASSERT_TRUE(dir.isValid());
        // Fields are defined before Open; the third value gives the length of the two string
        // fields.
        t.FieldDefs() = {{"NOMBRE", ftString, 40},
                         {"IMPORTE", ftFloat},
                         {"FECHA", ftDate},
                         {"CANTIDAD", ftInteger},
                         {"MOMENTO", ftDateTime},
                         {"OCULTO", ftString, 5}};
        t.Open();
        // Display labels become the header row, and one holds quotes to test their escaping.
        t.FieldByName("NOMBRE").SetDisplayLabel("Nombre");
        t.FieldByName("IMPORTE").SetDisplayLabel("Importe \"neto\"");
        t.FieldByName("FECHA").SetDisplayLabel("Fecha");
        t.FieldByName("CANTIDAD").SetDisplayLabel("Cantidad");
        t.FieldByName("MOMENTO").SetDisplayLabel("Momento");
        // Hidden, so no export should write this column, even though the second record fills it.
        t.FieldByName("OCULTO").Visible = false;
        Add("Peña; \"La Ñ\"", 1234.5, EncodeDate(2025, 12, 31), 7, EncodeDate(2026, 2, 1) + EncodeTime(10, 30, 15, 0));
        t.Append();  // nulls except the amount and the count
        t.FieldByName("IMPORTE").SetAsFloat(-0.25);
        t.FieldByName("CANTIDAD").SetAsInteger(0);
        t.FieldByName("OCULTO").SetAsString("x");
        t.Post();
        // Third record: a text with a newline, and a MOMENTO with no time part.
        Add("línea\ncon salto", 1e6, EncodeDate(2000, 1, 1), -3, EncodeDate(2024, 2, 29));
    }
    void Add(const char *nombre, double importe, TDateTime fecha, int cantidad, TDateTime momento)
    {
        t.Append();
        t.FieldByName("NOMBRE").SetAsString(nombre);
        t.FieldByName("IMPORTE").SetAsFloat(importe);
        t.FieldByName("FECHA").SetAsDateTime(fecha);
        t.FieldByName("CANTIDAD").SetAsInteger(cantidad);
        t.FieldByName("MOMENTO").SetAsDateTime(momento);
        t.Post();
    }
    // Maps a bare file name into the temporary folder.
    std::string Path(const std::string &name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Files in the folder, to see that no temporary file is left behind.
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    TMemoryDataSet t;
};

TEST_F(DatasetExportTest, CsvIsWhatSpanishSpreadsheetsRead)
{
    const std::string file = Path("datos.csv");
    // Starting on the last record shows that the export walks from the first; it leaves the
    // dataset at Eof.
    t.Last();
    EXPECT_EQ(ExportDatasetToFile(t, file), 3);
    EXPECT_TRUE(t.Eof());
    // Expected CSV after a three-byte prefix: quoted texts with inner quotes doubled, semicolons
    // between fields, comma decimals, dd/mm/yyyy dates, empty fields for nulls, CRLF line ends,
    // and a bare newline kept inside a quoted text. Numbers and dates are unquoted, and a
    // date-time with no time part prints as a plain date.
    EXPECT_EQ(ReadFile(file), "\xEF\xBB\xBF"
                              "\"Nombre\";\"Importe \"\"neto\"\"\";\"Fecha\";\"Cantidad\";\"Momento\"\r\n"
                              "\"Peña; \"\"La Ñ\"\"\";1234,5;31/12/2025;7;01/02/2026 10:30:15\r\n"
                              ";-0,25;;0;\r\n"
                              "\"línea\ncon salto\";1000000;01/01/2000;-3;29/02/2024\r\n");
    EXPECT_EQ(Entries(), QStringList{"datos.csv"});
}

TEST_F(DatasetExportTest, XlsxSheetHoldsTheSameValuesTypedAsNumbersDatesAndTexts)
{
    const std::string file = Path("datos.xlsx");
    EXPECT_EQ(ExportDatasetToFile(t, file), 3);
    // ReadZipMember extracts one member of the xlsx archive as text.
    const std::string sheet = ReadZipMember(file, "xl/worksheets/sheet1.xml");
    // Cell reference -> (kind, value): kind "s" for texts, "n" for numbers; style kept for dates.
    std::map<std::string, std::pair<std::string, std::string>> cells;
    // Each match gives a cell's reference, its attributes and its body; the lazy body match stops
    // at the first closing tag.
    const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*)>([\s\S]*?)</c>)re");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell); it != std::sregex_iterator(); ++it) {
        const std::string attrs = (*it)[2], body = (*it)[3];
        std::smatch m;
        // Text cells carry the string under a t element, and its XML entities are undone so the
        // value compares with the field text.
        if (attrs.find("t=\"inlineStr\"") != std::string::npos || attrs.find("t=\"str\"") != std::string::npos) {
            ASSERT_TRUE(std::regex_search(body, m, std::regex("<t[^>]*>([^<]*)</t>"))) << body;
            std::string text = m[1];
            for (auto [from, to] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
                for (size_t p; (p = text.find(from)) != std::string::npos;)
                    text.replace(p, std::string(from).size(), to);
            cells[(*it)[1]] = {"s", text};
        } else {
            ASSERT_TRUE(std::regex_search(body, m, std::regex("<v>([^<]*)</v>"))) << body;
            // A numeric cell with a style attribute is counted as a date here.
            cells[(*it)[1]] = {attrs.find(" s=") != std::string::npos ? "d" : "n", m[1]};
        }
    }
    using C = std::pair<std::string, std::string>;
    // Round-trips a value through std::to_string, which writes six decimals, before comparing it
    // with the cell value.
    const auto num = [](double v) { return std::stod(v == 0 ? "0" : std::to_string(v)); };
    EXPECT_EQ(cells["A1"], (C{"s", "Nombre"}));
    EXPECT_EQ(cells["B1"], (C{"s", "Importe \"neto\""}));
    EXPECT_EQ(cells["E1"], (C{"s", "Momento"}));
    // F is the column the hidden field would take.
    EXPECT_EQ(cells.count("F1"), 0u) << "hidden fields stay out";
    EXPECT_EQ(cells["A2"], (C{"s", "Peña; \"La Ñ\""}));
    EXPECT_EQ(cells["B2"].first, "n");
    EXPECT_DOUBLE_EQ(std::stod(cells["B2"].second), 1234.5);
    EXPECT_EQ(cells["C2"].first, "d");
    EXPECT_DOUBLE_EQ(std::stod(cells["C2"].second), EncodeDate(2025, 12, 31));
    EXPECT_DOUBLE_EQ(std::stod(cells["E2"].second), EncodeDate(2026, 2, 1) + EncodeTime(10, 30, 15, 0));
    // Row 3 is the mostly null record: its null text and date produce no cell element at all.
    EXPECT_EQ(cells.count("A3"), 0u) << "nulls are empty cells";
    EXPECT_EQ(cells.count("C3"), 0u);
    EXPECT_DOUBLE_EQ(std::stod(cells["B3"].second), num(-0.25));
    EXPECT_EQ(cells["D3"], (C{"n", "0"}));
    EXPECT_EQ(cells["A4"], (C{"s", "línea\ncon salto"}));
    EXPECT_DOUBLE_EQ(std::stod(cells["B4"].second), 1e6);
    EXPECT_DOUBLE_EQ(std::stod(cells["D4"].second), -3);
    // The date cells carry a day/month/year format.
    const std::string styles = ReadZipMember(file, "xl/styles.xml");
    // The styles member must define both date formats, one for the date field and one for the
    // date-time field.
    EXPECT_NE(styles.find("formatCode=\"dd/mm/yyyy\""), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"dd/mm/yyyy hh:mm:ss\""), std::string::npos);
    EXPECT_EQ(Entries(), QStringList{"datos.xlsx"});
}

TEST_F(DatasetExportTest, SylkFileIsTheWriterOutput)
{
    const std::string file = Path("datos.slk");
    EXPECT_EQ(ExportDatasetToFile(t, file), 3);
    std::ostringstream expected;
    // The file must equal, byte for byte, what the stream writer produces for the same dataset
    // with the arguments shown.
    ExportDatasetToSylk(t, expected, false, {});
    EXPECT_EQ(ReadFile(file), expected.str());
    // The SYLK number is written with '.', unlike the comma in the CSV.
    EXPECT_NE(ReadFile(file).find(";K1234.5"), std::string::npos);
}

TEST_F(DatasetExportTest, UnwrittenFormatsAndFailuresLeaveTheEarlierFileWhole)
{
    // Unknown extensions, the upper-case SLK and a name without an extension all raise, so
    // matching of the extension is case-sensitive.
    for (const char *name : {"datos.xls", "datos.odf", "datos.SLK", "datos"}) {
        const std::string file = Path(name);
        WriteFile(file, "anterior");
        EXPECT_THROW(ExportDatasetToFile(t, file), EZvoError) << name;
        EXPECT_EQ(ReadFile(file), "anterior") << name;
        QFile::remove(QString::fromStdString(file));
    }
    // A failure half way through the records.
    for (const char *name : {"datos.csv", "datos.xlsx", "datos.slk"}) {
        const std::string file = Path(name);
        WriteFile(file, "anterior");
        int calls = 0;
        // The text hook raises on its second call, so the export fails after part of the data has
        // been read.
        t.FieldByName("NOMBRE").OnGetText = [&calls](const TField &, std::string &, bool) {
            if (++calls == 2)
                throw EZvoError("fallo de lectura");
        };
        // Each format is tried with a fresh earlier file, which must survive the failure whole.
        EXPECT_THROW(ExportDatasetToFile(t, file), EZvoError) << name;
        // The hook is cleared before the checks so the next format starts without it.
        t.FieldByName("NOMBRE").OnGetText = nullptr;
        EXPECT_EQ(ReadFile(file), "anterior") << name;
        EXPECT_EQ(Entries(), QStringList{QString(name)}) << "no temporary file is left";
        QFile::remove(QString::fromStdString(file));
    }
    // A target inside a folder that does not exist raises too.
    EXPECT_THROW(ExportDatasetToFile(t, Path("no/existe/datos.csv")), EZvoError);
}

}  // namespace
