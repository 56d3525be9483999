#pragma once
#include <cstdint>
#include <string>

class QDate;
class QDateTime;

// Days since 1899-12-30; the time of day is the fraction.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime &result);
TDateTime EncodeDate(int year, int month, int day);  // EConvertError on an impossible date
void DecodeDate(TDateTime value, int &year, int &month, int &day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // EConvertError on an impossible time
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);
TDateTime DateOf(TDateTime value);   // the whole days
TDateTime TimeOf(TDateTime value);   // the time of day
TDateTime IncMonth(TDateTime value, int months);  // day clamped to the month's length

TDateTime Now();
TDateTime Date();

// Formats with the class library's letters: yyyy yy mm m dd d hh h nn n ss s zzz z,
// "/" and ":" as the date and time separators, anything else copied.
std::string FormatDateTime(const std::string &format, TDateTime value);

TDateTime DateTimeFromQDateTime(const QDateTime &value);
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime DateTimeFromQDate(const QDate &value);
QDate DateTimeToQDate(TDateTime value);
