#pragma once
#include <exception>
#include <string>

// Levels in their significant order: a line is written when its level is not below the threshold.
// The fixed underlying type makes any int a valid value, so the range checks hold for all of them.
enum TTraceLevel : int { tlIgnore, tlAll, tlTrace, tlInfo, tlWarning, tlError, tlNone };

// Writes one line when Level is due; true when it was written. A failure to open or write
// the file raises EInOutError.
bool Trace(TTraceLevel level, const std::string &text);
// The same, for destructors and cleanup paths: never throws.
bool TraceSafe(TTraceLevel level, const std::string &text) noexcept;
// Returns the level as it was; tlIgnore only reads it.
TTraceLevel SetTraceLevel(TTraceLevel level);
void TraceInit(TTraceLevel level, const std::string &fileName, const std::string &backupPattern, int maxBackups,
               bool keepTodaysFile, bool threadIdPrefix);
TTraceLevel TraceLevelFromName(const std::string &name);
std::string TraceLevelName(TTraceLevel level, const std::string &language);
// Writes the exception being handled and its stack as two tlError lines; e may be null.
// Never throws: a failure to write the file is dropped.
void TraceException(const std::exception *e) noexcept;
