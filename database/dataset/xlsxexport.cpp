/*
 * Writes a dataset to an .xlsx file through libxlsxwriter: a workbook in constant-memory mode with
 * one sheet, a bold header format and one number format per date kind, the header row, then one
 * row per record. Every library result goes through Check, which raises EZvoError with the
 * library's message. On any exception the workbook is still closed so the library releases it, and
 * the exception goes on.
 */
#include "database/dataset/xlsxexport.h"

#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace {

// The sheet's row count. The header takes row 0, so at most kMaxRows - 1 records fit.
constexpr int kMaxRows = 1048576;
constexpr size_t kMaxTexto = 32767;  // a cell holds no more characters

// A text cut to what a cell holds, never inside a UTF-8 sequence.
std::string CellText(const std::string &text)
{
    if (text.size() <= kMaxTexto)
        return text;
    size_t n = kMaxTexto;
    // Steps back over continuation bytes (10xxxxxx) so the cut falls on the start of a sequence.
    // For example, a three-byte letter beginning at 32766 makes n 32766, and the letter is dropped
    // whole.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

void Check(lxw_error error, const std::string &fileName)
{
    if (error != LXW_NO_ERROR)
        throw EZvoError("No se puede escribir la hoja de cálculo " + fileName + ": " + lxw_strerror(error));
}

}  // namespace

int ExportDatasetToXlsx(TDataSet &dataSet, const std::string &fileName)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as written: large datasets stay small in memory
    lxw_workbook *book = workbook_new_opt(fileName.c_str(), &options);
    if (!book)
        throw EZvoError("No se puede crear la hoja de cálculo " + fileName);
    int written = 0;
    try {
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Datos");
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "dd/mm/yyyy");
        lxw_format *dateTime = workbook_add_format(book);
        format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
        lxw_format *time = workbook_add_format(book);
        format_set_num_format(time, "hh:mm:ss");
        std::vector<TField *> fields;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields(i)->Visible)
                fields.push_back(dataSet.Fields(i));
        // Fields past the sheet's last column are left out.
        if (fields.size() > LXW_COL_MAX)
            fields.resize(LXW_COL_MAX);
        for (size_t k = 0; k < fields.size(); ++k)
            worksheet_set_column(sheet, lxw_col_t(k), lxw_col_t(k), std::min(60, fields[k]->DisplayWidth() + 2), nullptr);
        for (size_t k = 0; k < fields.size(); ++k)
            Check(worksheet_write_string(sheet, 0, lxw_col_t(k), CellText(fields[k]->DisplayLabel()).c_str(), bold),
                  fileName);
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            // The check comes before writing: the record that would land on row kMaxRows raises
            // instead, after the earlier rows were written.
            if (written + 1 >= kMaxRows)
                throw EZvoError("La hoja de cálculo no admite más de " + std::to_string(kMaxRows - 1) + " registros");
            const lxw_row_t row = lxw_row_t(written + 1);
            for (size_t k = 0; k < fields.size(); ++k) {
                const TField &f = *fields[k];
                const lxw_col_t col = lxw_col_t(k);
                // Nulls write nothing, leaving the cell empty.
                if (f.IsNull())
                    continue;
                switch (f.DataType()) {
                case ftSmallint:
                case ftInteger:
                case ftLargeint:
                case ftFloat:
                case ftBCD:
                    Check(worksheet_write_number(sheet, row, col, f.AsFloat(), nullptr), fileName);
                    break;
                case ftDate:
                    Check(worksheet_write_number(sheet, row, col, f.AsDateTime(), date), fileName);
                    break;
                case ftTime:
                    Check(worksheet_write_number(sheet, row, col, TimeOf(f.AsDateTime()), time), fileName);
                    break;
                case ftDateTime: {
                    // The sheet's day numbers are our own (days since 30/12/1899).
                    const TDateTime v = f.AsDateTime();
                    // A date-time with no time of day shows as a date alone.
                    Check(worksheet_write_number(sheet, row, col, v, TimeOf(v) == 0 ? date : dateTime), fileName);
                    break;
                }
                default:
                    Check(worksheet_write_string(sheet, row, col, CellText(f.DisplayText()).c_str(), nullptr),
                          fileName);
                }
            }
            ++written;
        }
    } catch (...) {
        // Closing here releases the workbook; any error from this close gives way to the exception
        // already in flight.
        workbook_close(book);
        throw;
    }
    // In constant-memory mode the file is completed at close, so the result of the close is
    // checked too.
    Check(workbook_close(book), fileName);
    return written;
}
