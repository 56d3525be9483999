#pragma once
#include "base/core/zvodatetime.h"

#include <cstdint>
#include <string>

// The process's format settings, the one place that says how numbers and dates are written
// and read as text. They are fixed at start, not taken from the machine's locale, so that
// texts stored and exchanged read the same everywhere; a routine that needs another decimal
// separator for a while sets it and puts it back.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    // Day, month and year order of typed dates (the letters d, m and y in this order).
    std::string ShortDateFormat = "dd/mm/yyyy";
    // A two-digit year lands within this many years before the current year and the rest after it.
    int TwoDigitYearCenturyWindow = 50;
};

TFormatSettings &FormatSettings();

// The run time's conversions of text, under the settings above. The Str* forms raise
// EConvertError with the run time's messages; the Try* forms answer false.
bool TryStrToInt(const std::string &s, int32_t &value);
int32_t StrToInt(const std::string &s);
bool TryStrToInt64(const std::string &s, int64_t &value);
bool TryStrToFloat(const std::string &s, double &value);
double StrToFloat(const std::string &s);
bool TryStrToDate(const std::string &s, TDateTime &value);
TDateTime StrToDate(const std::string &s);
