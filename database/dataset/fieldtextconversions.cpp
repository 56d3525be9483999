/*
 * Turns what users type in date and number fields into the texts the rest of the program reads:
 * shorthand dates completed against a working date, numbers moved between decimal comma and point,
 * and upper case through QString so that accented letters change too.
 */
#include "database/dataset/fieldtextconversions.h"

#include "base/core/formatsettings.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvovariant.h"
#include "base/text/variables.h"

#include <QDate>
#include <QString>

#include <cstdio>

namespace {
std::string Sub(const std::string &s, size_t from, size_t count) { return s.substr(from, count); }
}  // namespace

std::string ExpandeFecha(const std::string &s)
{
    // An unset or unreadable FECHA_TRABAJO falls back to today's date; the working date then fills
    // every missing part.
    TDateTime working = 0;
    std::string variable = GetVariable("FECHA_TRABAJO");
    if (variable.empty() || !TryStrToDate(variable, working))
        working = Date();
    int year = 0, month = 0, day = 0;
    DecodeDate(working, year, month, day);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", day);
    std::string D = buffer;
    std::snprintf(buffer, sizeof buffer, "%02d", month);
    std::string M = buffer;
    std::snprintf(buffer, sizeof buffer, "%04d", year);
    std::string Y = buffer;
    if (s.find('/') != std::string::npos)
        return s;
    // Two-digit years below 80 go to the 2000s: "25" gives 2025, "85" gives 1985.
    auto century = [](const std::string &yy) { return std::string(yy < "80" ? "20" : "19") + yy; };
    switch (s.size()) {
    case 1: {
        char c = s[0];
        if (c == 'T' || c == 't')
            return D + "/" + M + "/" + Y;
        if (c == 'M' || c == 'm') {
            // M gives the working month's last day, for example 29/02/2024 when the working date
            // is in February 2024.
            std::snprintf(buffer, sizeof buffer, "%02d", QDate(year, month, 1).daysInMonth());
            return std::string(buffer) + "/" + M + "/" + Y;
        }
        if (c == 'A' || c == 'a')
            return "31/12/" + Y;
        if (c == 'N' || c == 'n')
            return DateTimeToStr(Now());
        if (c >= '0' && c <= '9')
            return s + "/" + M + "/" + Y;
        return "";
    }
    case 2: {
        std::string digits;
        for (char c : s)
            if (c >= '0' && c <= '9')
                digits += c;
        return (digits.empty() ? D : digits) + "/" + M + "/" + Y;
    }
    // Short forms by length: "312" gives 3/12 and "0312" gives 03/12 of the working year, and
    // "31225" gives 3/12/2025. A length of 7 comes back as typed.
    case 3: return Sub(s, 0, 1) + "/" + Sub(s, 1, 2) + "/" + Y;
    case 4: return Sub(s, 0, 2) + "/" + Sub(s, 2, 2) + "/" + Y;
    case 5: return Sub(s, 0, 1) + "/" + Sub(s, 1, 2) + "/" + century(Sub(s, 3, 2));
    case 6: return Sub(s, 0, 2) + "/" + Sub(s, 2, 2) + "/" + century(Sub(s, 4, 2));
    case 8: return Sub(s, 0, 2) + "/" + Sub(s, 2, 2) + "/" + Sub(s, 4, 4);
    default: return s;
    }
}

std::string ToDecimalComma(const std::string &text)
{
    std::string result = text;
    for (char &c : result) {
        if (c == '.')
            c = ',';
        else if (c == ',')
            c = '.';
    }
    return result;
}

std::string FromDecimalComma(const std::string &text)
{
    // Without a comma the text comes back as typed, so "12.5" stays 12.5; with one, "1.234,5"
    // becomes "1234.5".
    if (text.find(',') == std::string::npos)
        return text;
    std::string result;
    for (char c : text) {
        if (c == '.')
            continue;
        result += c == ',' ? '.' : c;
    }
    return result;
}

std::string UpperCaseText(const std::string &text)
{
    return QString::fromStdString(text).toUpper().toStdString();
}
