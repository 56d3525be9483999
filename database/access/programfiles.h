#pragma once
#include <memory>
#include <string>

class TIBTransaction;

// Brings the file FileName (only its name part counts) in TargetFolder up to date: from its
// row in table EJECUTABLES (EJEC_NOMBRE, the name upper-cased) when there is one and
// IgnoreDatabase is false, otherwise from the file of that name in SourceFolder. Files with a
// version are replaced when the version texts differ, files without one when the dates differ
// by more than 10 seconds; a missing file is always written when there is a source. The new
// file is written beside the old one under a temporary name and takes its place only once
// complete, so a failure leaves the old file as it was. Unless NoDependents, the files whose
// DEPENDE_DE names this one follow (one level). Transaction is started when it is not
// running and left running. Returns 0; every failure raises.
int UpdateFileFromDB(const std::string &FileName, const std::string &SourceFolder, const std::string &TargetFolder,
                     const std::shared_ptr<TIBTransaction> &Transaction, bool IgnoreDatabase, bool NoDependents);
