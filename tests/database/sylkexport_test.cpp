/*
 * Checks the SYLK export of an in-memory dataset in two ways: by comparing its exact records, and
 * by reading the written cells back as a spreadsheet would. Records splits the output on CR LF.
 * ReadCells turns the C and F records into a map keyed by row and column, so one test can check
 * the format and another what a reader sees. The fixture defines fields and opens the dataset, and
 * Export keeps the returned row count in count for later checks.
 */
#include "database/dataset/sylkexport.h"
#include "platform/dataset/memorydataset.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// A record is the text before each CR LF, without the terminator; text after the last CR LF is no
// record and fails the check below.
std::vector<std::string> Records(const std::string &file)
{
    std::vector<std::string> records;
    size_t start = 0;
    for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
        records.push_back(file.substr(start, end - start));
    EXPECT_EQ(start, file.size()) << "every record ends with CR LF";
    return records;
}

// Cells as a spreadsheet reads them: ";;" is a semicolon, a doubled quote a quote, ESC " :"
// a line break; a text runs to its closing quote.
std::map<std::pair<int, int>, std::string> ReadCells(const std::string &file)
{
    std::map<std::pair<int, int>, std::string> cells;
    // The row carries over from earlier records because only the first cell of a row names Y,
    // while the column starts again at 0 in each record.
    int row = 0;
    for (const std::string &record : Records(file)) {
        // Only C and F records carry coordinates and values; the ID, P and E records are skipped.
        if (record.rfind("C;", 0) != 0 && record.rfind("F;", 0) != 0)
            continue;
        int col = 0;
        std::string value;
        bool hasValue = false;
        size_t i = 2;
        while (i < record.size()) {
            char kind = record[i++];
            std::string field;
            // A K field that opens with a quote is text, read up to the unpaired closing quote
            // while undoing doubled quotes, doubled semicolons and the line-break escape.
            if (kind == 'K' && i < record.size() && record[i] == '"') {
                ++i;
                for (; i < record.size(); ++i) {
                    if (record[i] == '"' && i + 1 < record.size() && record[i + 1] == '"')
                        field += '"', ++i;
                    else if (record[i] == '"')
                        break;
                    else if (record[i] == ';' && i + 1 < record.size() && record[i + 1] == ';')
                        field += ';', ++i;
                    else if (record.compare(i, 3, "\x1B :") == 0)
                        field += '\n', i += 2;
                    else
                        field += record[i];
                }
                ++i;  // the closing quote
            } else {
                // Other fields, including unquoted numbers after K, run to the next semicolon.
                while (i < record.size() && record[i] != ';')
                    field += record[i++];
            }
            if (i < record.size() && record[i] == ';')
                ++i;
            if (kind == 'Y')
                row = std::stoi(field);
            else if (kind == 'X')
                col = std::stoi(field);
            else if (kind == 'K')
                value = field, hasValue = true;
        }
        // A record without K is an empty (NULL) cell and adds no entry.
        if (hasValue)
            cells[{row, col}] = value;
    }
    return cells;
}

class SylkTest : public ::testing::Test {
protected:
    void Define(std::vector<TFieldDef> defs)
    {
        // Field definitions must be in place before Open.
        ds.FieldDefs() = std::move(defs);
        ds.Open();
    }
    std::string Export(bool allFields = false, std::vector<int> indices = {})
    {
        std::ostringstream out;
        // count stays -1 until the first export and then holds how many data rows were written.
        count = ExportDatasetToSylk(ds, out, allFields, indices);
        return out.str();
    }
    TMemoryDataSet ds;
    int count = -1;
};

TEST_F(SylkTest, RecordsOfTheFormat)
{
    Define({{"CODIGO", ftInteger}, {"NOMBRE", ftString, 20}});
    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(1);
    ds.FieldByName("NOMBRE").SetAsString("Ana");
    ds.Post();
    ds.FieldByName("NOMBRE").SetDisplayLabel("Nombre");
    // The header row takes the display label when one is set, columns count from 1, and only the
    // first cell of each row names Y.
    EXPECT_EQ(Records(Export()), (std::vector<std::string>{"ID;PWXL;N;E", "P;Pdd/mm/yyyy", "C;Y1;X1;K\"CODIGO\"",
                                                           "C;X2;K\"Nombre\"", "C;Y2;X1;K1", "C;X2;K\"Ana\"", "E"}));
    EXPECT_EQ(count, 1);
    // Exporting walks the dataset and leaves it at its end.
    EXPECT_TRUE(ds.Eof());
}

TEST_F(SylkTest, NumbersDatesNullsAndChosenFields)
{
    Define({{"FECHA", ftDate}, {"IMPORTE", ftFloat}, {"MOMENTO", ftDateTime}, {"OCULTO", ftString, 5}});
    // A hidden field is left out unless all fields are asked for.
    ds.FieldByName("OCULTO").Visible = false;
    ds.Append();
    ds.FieldByName("FECHA").SetAsDateTime(EncodeDate(2000, 1, 1));
    ds.FieldByName("IMPORTE").SetAsFloat(2.5);
    ds.FieldByName("OCULTO").SetAsString("x");
    ds.Post();
    ds.Append();
    ds.Post();  // all NULL
    // The separator is set to a comma, yet 2.5 must come out with a dot and the setting must be
    // left as it was.
    FormatSettings().DecimalSeparator = ',';
    std::string file = Export();
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    FormatSettings().DecimalSeparator = '.';
    std::vector<std::string> records = Records(file);
    // An F record choosing format P0, the dd/mm/yyyy picture, comes before the first date cell; 1
    // January 2000 goes out as its day number 36526, and NULL cells keep only their coordinates.
    std::vector<std::string> expected = {"ID;PWXL;N;E", "P;Pdd/mm/yyyy", "C;Y1;X1;K\"FECHA\"", "C;X2;K\"IMPORTE\"",
                                         "C;X3;K\"MOMENTO\"", "F;P0;Y2;X1", "C;K36526", "C;X2;K2.5", "C;X3",
                                         "C;Y3;X1", "C;X2", "C;X3", "E"};
    EXPECT_EQ(records, expected);
    EXPECT_EQ(count, 2);
    EXPECT_NE(Export(true).find("C;X4;K\"x\""), std::string::npos);
    // Indices pick fields by position and in the given order, hidden or not, so field 3 becomes
    // column 1.
    EXPECT_EQ(Records(Export(false, {3, 1}))[2], "C;Y1;X1;K\"OCULTO\"");
    ds.EmptyTable();
    // With no rows only ID, P, the three header cells and E remain.
    EXPECT_EQ(Records(Export()).size(), 6u);
    EXPECT_EQ(count, 0);
}

TEST_F(SylkTest, TextsWithSeparatorsQuotesAndLineBreaksReadBackTheSame)
{
    Define({{"TEXTO", ftString, 60}});
    // The label holds a separator and quotes so that header escaping is read back too.
    ds.FieldByName("TEXTO").SetDisplayLabel("Nota; \"importante\"");
    const std::string texts[] = {"a;b", "dice \"hola\"", "línea 1\r\nlínea 2\nfin", ";;\"\";", "€ 5"};
    for (const std::string &t : texts) {
        ds.Append();
        ds.FieldByName("TEXTO").SetAsString(t);
        ds.Post();
    }
    std::string file = Export();
    auto cells = ReadCells(file);
    EXPECT_EQ((cells[{1, 1}]), "Nota; \"importante\"");
    EXPECT_EQ((cells[{2, 1}]), "a;b");
    EXPECT_EQ((cells[{3, 1}]), "dice \"hola\"");
    EXPECT_EQ((cells[{4, 1}]), "l\xEDnea 1\nl\xEDnea 2\nfin");  // code page 1252, one line break each
    EXPECT_EQ((cells[{5, 1}]), ";;\"\";");
    EXPECT_EQ((cells[{6, 1}]), "\x80 5");
    // A character code page 1252 cannot hold is refused, not written wrongly.
    ds.Append();
    ds.FieldByName("TEXTO").SetAsString("\xE2\x9C\x93");
    ds.Post();
    std::ostringstream out;
    EXPECT_THROW(ExportDatasetToSylk(ds, out, false, {}), EConvertError);
}

}  // namespace
