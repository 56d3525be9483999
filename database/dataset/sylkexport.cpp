/*
 * Writes a dataset as SYLK text records: the header and date picture, a labels row, one cell
 * record per exported field per record, then the end record. Each record goes through Write, and
 * only records that carry data are converted to code page 1252. Around each cell the process
 * decimal separator is forced to "." and restored afterwards, even when a read throws, so numbers
 * and day counts come out the same whatever the desktop's settings.
 */
#include "database/dataset/sylkexport.h"

#include "base/core/formatsettings.h"
#include "platform/dataset/dataset.h"
#include "platform/firebird/ibcodepage.h"

#include <string>

namespace {

// A text between double quotes, in the form spreadsheets read back: ";" and '"' doubled,
// line breaks (CR LF, CR or LF) as ESC " :".
std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ';')
            out += ";;";
        else if (c == '"')
            out += "\"\"";
        else if (c == '\r' || c == '\n') {
            out += "\x1B :";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else
            out += c;
    }
    return out + "\"";
}

void Write(std::ostream &stream, const std::string &record, bool convert)
{
    std::string bytes = convert ? CodePageFromSys(record, CP_WIN1252) : record;
    stream << bytes << "\r\n";
}

bool IsNumber(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftLargeint || type == ftFloat || type == ftBCD;
}

bool IsDate(TFieldType type) { return type == ftDate || type == ftTime || type == ftDateTime; }

// The number of a date-time as the file keeps it: days since 30 December 1899 with "." as
// the separator.
std::string DayCount(TDateTime value)
{
    TDateTime days = value - EncodeDate(1900, 1, 1) + 2;
    return FloatToStr(days);
}

}  // namespace

int ExportDatasetToSylk(TDataSet &dataSet, std::ostream &stream, bool allFields, const std::vector<int> &fieldIndices)
{
    int written = 0;
    dataSet.First();
    Write(stream, "ID;PWXL;N;E", false);
    // This picture is the first P record, the one that date cells select with F;P0.
    Write(stream, "P;Pdd/mm/yyyy", false);
    std::vector<TField *> fields;
    if (fieldIndices.empty()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (allFields || dataSet.Fields(i)->Visible)
                fields.push_back(dataSet.Fields(i));
    } else {
        // Positions are used as given, hidden fields included.
        for (int index : fieldIndices)
            fields.push_back(dataSet.Fields(index));
    }
    int row = 1;
    for (size_t k = 0; k < fields.size(); ++k)
        Write(stream, "C;" + std::string(k == 0 ? "Y1;" : "") + "X" + std::to_string(k + 1) + ";K" +
                          Quoted(fields[k]->DisplayLabel()), true);
    while (!dataSet.Eof()) {
        ++written;
        ++row;
        for (size_t k = 0; k < fields.size(); ++k) {
            TField &field = *fields[k];
            std::string position = (k == 0 ? "Y" + std::to_string(row) + ";" : "") + "X" + std::to_string(k + 1);
            char separator = FormatSettings().DecimalSeparator;
            FormatSettings().DecimalSeparator = '.';
            std::string record;
            try {
                // A null still writes a cell with its position, so a row whose first field is null
                // still moves on to its row number.
                if (field.IsNull())
                    record = "C;" + position;
                else if (IsDate(field.DataType())) {
                    // A date cell gets a format record first, and that record also sets the cell's
                    // position, so the C record that follows carries none.
                    Write(stream, "F;P0;" + position, true);
                    record = "C;K" + DayCount(field.AsDateTime());
                } else if (IsNumber(field.DataType()))
                    record = "C;" + position + ";K" + field.AsString();
                else
                    record = "C;" + position + ";K" + Quoted(field.DisplayText());
            } catch (...) {
                FormatSettings().DecimalSeparator = separator;
                throw;
            }
            FormatSettings().DecimalSeparator = separator;
            Write(stream, record, true);
        }
        dataSet.Next();
    }
    Write(stream, "E", false);
    return written;
}
