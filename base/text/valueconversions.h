#pragma once
#include "base/core/zvodatetime.h"
#include "base/core/zvovariant.h"

#include <string>

// "yyyy-mm-dd", with " hh:nn:ss" when there is a time and ".zzz" when there are milliseconds.
std::string DateTimeToISOStr(TDateTime value);
// Reads Text by a format of runs of y m d h n s z with separators between them; EZvoError
// "StringToDateTime: el formato ..." when they do not match.
TDateTime StringToDateTime(const std::string &text, const std::string &format);
// A date "d/m/yy", "d.m.yy" or "yyyymmdd" and/or a time "h:n[:s]" or "hhnnss".
TDateTime ParseDateTime(const std::string &text);
// An absolute date "d/m/y", or Prefix "(" day/month/year ")" relative to BaseDate with +/- offsets;
// the date as "yyyy-mm-dd", also stored in WorkDate. A text that is not a date comes back unchanged.
std::string ParseFecha(const std::string &text, TDateTime &workDate, const std::string &prefix, TDateTime baseDate);
// Plain ASCII: accented Spanish letters folded when asked, anything else Replacement (or its hex code).
std::string StringToASCII(const std::string &s, const std::string &replacement, bool foldAccents, bool inputIsUTF8,
                          bool printableOnly);
// Two hexadecimal digits a byte, CR LF after every LineWidth digits.
std::string StrToHexDump(const std::string &s, int lineWidth);
// Equality that tells unassigned from null and compares one-dimensional arrays element by element.
bool SameVariant(const TZvoVariant &a, const TZvoVariant &b);
// Text converted to the type of Sample (guessed for an untyped Sample); Quiet turns failures into unassigned.
TZvoVariant TextToVariant(const std::string &text, const TZvoVariant &sample, bool quiet);
// Any variant as text for traces and messages; Plain leaves out the type prefix of strings.
std::string VariantToText(const TZvoVariant &v, bool plain);
// Checks a Spanish tax identifier (NIF, NIE, CIF). NIF comes back as given (upper case, without
// blanks and signs), Normalised with the right control character.
bool CheckNIF(std::string &nif, std::string &normalised);
// Rewrites 'd/m/y' date literals of an SQL condition as 'yyyy-mm-dd' (ToISO) or 'm/d/y'.
std::string ConvertSQLDates(const std::string &condition, bool toISO);
// Value rounded to Decimals decimals, halves away from zero, as amounts of money need.
double RoundDecimals(double value, int decimals);
