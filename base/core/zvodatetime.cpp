/*
 * Implements the class library's date-time arithmetic on a double that counts days from
 * 1899-12-30, with the time of day as the fraction. Dates convert through a Gregorian day count in
 * the anonymous namespace, shifted by kEpoch; times convert through milliseconds of the day.
 * DecodeDate, DecodeTime, DateOf and TimeOf all decode through Split, so the date and time parts
 * of one value agree on rounding. The encoders validate and throw EConvertError, and
 * FormatDateTime and the Qt conversions are built on encoding and decoding.
 */
#include "base/core/zvodatetime.h"

#include "base/core/zvoexception.h"

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Day number of 1899-12-30 counted like the days below.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The count has 1970-01-01 as day zero; March-based years put the leap day last, so January
    // and February belong to the previous year. Trace: 1970-01-01 becomes year 1969, era 4, yoe
    // 369, doy 306, doe 135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int &y, int &m, int &d)
{
    // Inverse of DaysFromCivil: shifts to a March-based era, recovers the year of the era and the
    // day of the year, then maps the month back to 1..12 and moves January and February into the
    // next year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Evaluates to -25569, so subtracting it makes 1899-12-30 day 0 and 1970-01-01 day 25569.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// Splits a date-time into whole days and milliseconds of the day, the way the class
// library does: the fraction of a negative value still counts forward from midnight.
void Split(TDateTime value, int64_t &days, int64_t &msecOfDay)
{
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    // Rounding to whole milliseconds can reach a full day, for example with a fraction of
    // 0.9999999999; the carry below turns that into midnight of the next day, counted away from
    // zero for negative values.
    int64_t ms = static_cast<int64_t>(std::llround(frac * MSecsPerDay));
    days = static_cast<int64_t>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    msecOfDay = ms;
}

}  // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    // Years are limited to 1..9999 and the day to the month's length, so 2023-02-29 is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // Example: 1900-01-01 is day -25567 from 1970, and subtracting kEpoch gives 2.0.
    result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                            std::to_string(day));
    return r;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    int64_t days, ms;
    Split(value, days, ms);
    // Converts the TDateTime day number back to the 1970-based count that CivilFromDays expects.
    CivilFromDays(days + kEpoch, year, month, day);
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // Example: 12:00:00.000 is 43200000 ms, which divided by 86400000 gives 0.5.
    result = ((hour * 60.0 + minute) * 60.0 * 1000.0 + second * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw EConvertError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                            std::to_string(second) + "." + std::to_string(msec));
    return r;
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    int64_t days, ms;
    Split(value, days, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime DateOf(TDateTime value)
{
    int64_t days, ms;
    Split(value, days, ms);
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value)
{
    int64_t days, ms;
    Split(value, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

TDateTime IncMonth(TDateTime value, int months)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // In 64 bits: a large count of months must give an impossible date, not overflow.
    const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    if (total < 12 || total >= 10000 * 12)
        throw EConvertError("Invalid date: " + std::to_string(total / 12) + " after adding " + std::to_string(months) +
                            " months");
    y = static_cast<int>(total / 12);
    m = static_cast<int>(total % 12 + 1);
    if (d > DaysInMonth(y, m))
        d = DaysInMonth(y, m);
    return EncodeDate(y, m, d) + TimeOf(value);
}

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm lt{};
    localtime_r(&t, &lt);
    // std::tm holds only whole seconds, so the milliseconds come from the clock's count since its
    // epoch.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, ms);
}

TDateTime Date()
{
    return DateOf(Now());
}

std::string FormatDateTime(const std::string &format, TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    std::string out;
    char buf[16];
    size_t i = 0;
    auto run = [&](char c) {
        size_t n = 0;
        // OR-ing with 0x20 lowercases ASCII letters, so "YYYY" and "yyyy" count as the same run.
        while (i + n < format.size() && (format[i + n] | 0x20) == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        char c = static_cast<char>(format[i] | 0x20);
        // A run of one letter is consumed as one field: "dd/mm/yyyy" for 2024-03-05 gives
        // "05/03/2024". Letters with no field, such as "x", fall to the default and are copied one
        // at a time.
        size_t n = (c >= 'a' && c <= 'z') ? run(c) : 0;
        switch (n ? c : 0) {
        case 'y':
            // One or two y give the last two digits; three or more give four digits.
            if (n <= 2)
                snprintf(buf, sizeof buf, "%02d", y % 100);
            else
                snprintf(buf, sizeof buf, "%04d", y);
            break;
        // m is always the month; minutes are written with n.
        case 'm':
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", mo);
            break;
        case 'd':
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", d);
            break;
        case 'h':
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", h);
            break;
        case 'n':
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", mi);
            break;
        case 's':
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", s);
            break;
        case 'z':
            snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", ms);
            break;
        default:
            out += format[i++];
            continue;
        }
        out += buf;
        i += n;
    }
    return out;
}

TDateTime DateTimeFromQDateTime(const QDateTime &value)
{
    QDate d = value.date();
    QTime t = value.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    int h, mi, s, ms;
    DecodeTime(value, h, mi, s, ms);
    return QDateTime(DateTimeToQDate(value), QTime(h, mi, s, ms));
}

TDateTime DateTimeFromQDate(const QDate &value)
{
    return EncodeDate(value.year(), value.month(), value.day());
}

QDate DateTimeToQDate(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}
