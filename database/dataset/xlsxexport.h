#pragma once
#include <string>

class TDataSet;

// Writes a dataset from its first record as an Office Open XML workbook (.xlsx) of one sheet
// to the file: a bold header row of the visible fields' labels, then one row per record;
// numbers as numbers, dates as dates with a day/month/year format, other values as texts,
// nulls as empty cells. Raises EZvoError when the library cannot write the file (the file may
// then be incomplete: callers write to a temporary name). Answers the number of records.
int ExportDatasetToXlsx(TDataSet &dataSet, const std::string &fileName);
