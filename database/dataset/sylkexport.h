#pragma once
#include <ostream>
#include <vector>

class TDataSet;

// Writes a dataset from its first record as a SYLK spreadsheet to the stream: a labels row,
// then one row per record (numbers as they read, dates as day counts with the file's date
// picture, other values as texts), records ending in CR LF, in code page 1252. Labels and
// texts are escaped so that a spreadsheet reads them back as they were: ";" doubled, a
// double quote doubled, a line break as the format's ESC " :". The exported fields are the
// visible ones (all with allFields), or those at the given positions in that order. Answers
// the number of records written; the dataset is left after its last record.
int ExportDatasetToSylk(TDataSet &dataSet, std::ostream &stream, bool allFields, const std::vector<int> &fieldIndices);
