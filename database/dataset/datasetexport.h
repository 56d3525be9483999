#pragma once
#include <string>

class TDataSet;

// Whether ExportDatasetToFile writes files of this extension (".slk", ".xlsx", ".csv",
// compared exactly, as the save dialog gives them).
bool ExportFormatSupported(const std::string &extension);

// Writes the whole dataset to the file in the format its extension names (SYLK, Office Open
// XML workbook or CSV). The file is written under a temporary name in its own folder and
// renamed over the target only when complete, so a failure leaves no partial file and any
// earlier file of that name as it was. Raises EZvoError for an extension it does not write or
// when writing fails. Answers the number of records written; the dataset is left after its
// last record.
int ExportDatasetToFile(TDataSet &dataSet, const std::string &fileName);
