#pragma once
#include <ostream>

class TDataSet;

// Writes a dataset from its first record as a CSV file the way Spanish spreadsheets read it:
// UTF-8 with a byte-order mark, ";" between fields, a header row of the visible fields'
// labels, numbers with a decimal comma, dates as dd/mm/yyyy (with hh:nn:ss when they have a
// time), texts between double quotes with inner quotes doubled, records ending in CR LF, null
// values empty. Answers the number of records written; the dataset is left after its last.
int ExportDatasetToCsv(TDataSet &dataSet, std::ostream &stream);
