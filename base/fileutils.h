#pragma once
#include <string>

// Moves FileName to the first free backup name (Pattern's '%' numbered 0..Count-1), or over
// the oldest backup when all exist. With ReplaceExtension the backups are named FileName
// with its extension replaced by Pattern, else FileName followed by Pattern.
void RotateBackupFiles(const std::string &fileName, const std::string &pattern, int count, bool replaceExtension);
