/*
 * Writes a dataset's visible fields as semicolon-separated text. Cell turns each value into its
 * cell text by field type, and Quoted wraps texts and labels in double quotes. ExportDatasetToCsv
 * collects the visible fields once, writes the mark and the header, then walks the records from
 * the first.
 */
#include "database/dataset/csvexport.h"

#include "base/core/zvodatetime.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <string>
#include <vector>

namespace {

std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    // Each inner quote is written twice: a"b becomes "a""b".
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string Cell(const TField &field)
{
    // Null cells stay empty and unquoted, whatever their type.
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD: {
        std::string text = field.AsString();  // "." is the program's own separator
        for (char &c : text)
            if (c == '.')
                c = ',';
        return text;
    }
    case ftDate:
        return FormatDateTime("dd/mm/yyyy", field.AsDateTime());
    case ftTime:
        return FormatDateTime("hh:nn:ss", field.AsDateTime());
    case ftDateTime: {
        const TDateTime value = field.AsDateTime();
        // A date-time whose time part is 0 is written as a date only.
        return FormatDateTime(TimeOf(value) == 0 ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", value);
    }
    default:
        return Quoted(field.DisplayText());
    }
}

}  // namespace

int ExportDatasetToCsv(TDataSet &dataSet, std::ostream &stream)
{
    std::vector<TField *> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->Visible)
            fields.push_back(dataSet.Fields(i));
    stream << "\xEF\xBB\xBF";
    for (size_t k = 0; k < fields.size(); ++k)
        stream << (k ? ";" : "") << Quoted(fields[k]->DisplayLabel());
    stream << "\r\n";
    int written = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (size_t k = 0; k < fields.size(); ++k)
            stream << (k ? ";" : "") << Cell(*fields[k]);
        stream << "\r\n";
        ++written;
    }
    return written;
}
