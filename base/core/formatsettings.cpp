/*
 * Converts text to integers, floats and dates under the process-wide FormatSettings(), never the
 * machine locale. Both integer forms share one parser that checks the range digit by digit. The
 * float form rewrites the text as a plain "."-separated number for std::from_chars. The date form
 * splits at the date separator and orders the fields by ShortDateFormat. Each Str* form calls its
 * Try* form and raises EConvertError when that answers false.
 */
#include "base/core/formatsettings.h"
#include "base/text/strutils.h"

#include "base/core/zvoexception.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Leading blanks, a sign, then decimal digits or a "$"/"0x" hexadecimal number, nothing after.
bool ParseInteger(const std::string &s, int64_t lowest, int64_t highest, int64_t &value)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // The sign comes before the prefix, so "-$FF" reads as -255 and "-0x10" as -16.
    int base = 10;
    if (i < n && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text that ends after its sign or prefix, such as "-" or "0x", is refused.
    if (i >= n)
        return false;
    // The magnitude is gathered as unsigned so that the lowest value itself fits.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(lowest + 1)) + 1 : static_cast<uint64_t>(highest);
    // For 32 bits the limit is 2147483648 when negative and 2147483647 otherwise; writing -(lowest
    // + 1) + 1 avoids negating the lowest value itself.
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned digit;
        if (std::isdigit(c))
            digit = c - '0';
        else if (base == 16 && std::isxdigit(c))
            digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
        else
            return false;
        // Refuses before multiplying: with limit 2147483647, magnitude 214748364 and digit 8,
        // (2147483647 - 8) / 10 is 214748363, so "2147483648" fails while "2147483647" passes.
        if (magnitude > (limit - digit) / static_cast<unsigned>(base))
            return false;
        magnitude = magnitude * static_cast<unsigned>(base) + digit;
    }
    // Subtracting in unsigned gives the two's complement pattern, so a magnitude of 2147483648
    // becomes -2147483648.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

int CurrentYear()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

}  // namespace

TFormatSettings &FormatSettings()
{
    // Built on first use and shared by the whole process, so a change made by any caller applies
    // to every later conversion.
    static TFormatSettings settings;
    return settings;
}

bool TryStrToInt(const std::string &s, int32_t &value)
{
    int64_t v;
    if (!ParseInteger(s, INT32_MIN, INT32_MAX, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const std::string &s)
{
    int32_t v;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

bool TryStrToInt64(const std::string &s, int64_t &value)
{
    return ParseInteger(s, INT64_MIN, INT64_MAX, value);
}

bool TryStrToFloat(const std::string &s, double &value)
{
    const char sep = FormatSettings().DecimalSeparator;
    std::string t = Trim(s);
    // Only sign, digits, one separator and an exponent: no hexadecimal floats, "inf" or "nan",
    // and never the machine locale's idea of a separator.
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::string plain = !t.empty() && t[0] == '-' ? "-" : "";
    size_t mantissaDigits = 0;
    bool seenSep = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++mantissaDigits;
            plain += c;
        } else if (c == sep && !seenSep) {
            seenSep = true;
            plain += '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E')
            return false;
        plain += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            plain += t[i++];
        size_t expDigits = 0;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++expDigits)
            plain += t[i];
        // An exponent needs at least one digit and must end the text, so "1e" and "1e5x" are
        // refused.
        if (expDigits == 0 || i < t.size())
            return false;
    }
    double v = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    // An overflow such as "1e999" makes from_chars report out of range, and it is refused.
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const std::string &s)
{
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError("\"" + s + "\" is an invalid float");
    return v;
}

// Up to three numbers apart at the date separator, in the order of the short date format; a
// missing year is the current one.
bool TryStrToDate(const std::string &s, TDateTime &value)
{
    const TFormatSettings &fs = FormatSettings();
    std::string order;
    // The first d, m and y letters give the field order: "dd/mm/yyyy" yields "dmy". A format
    // missing any of them falls back to "dmy".
    for (char c : fs.ShortDateFormat) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos)
            order += l;
    }
    if (order.size() != 3)
        order = "dmy";

    std::string t = Trim(s);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = t.find(fs.DateSeparator, start);
        parts.push_back(t.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos)
            break;
        start = p + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    size_t yearLen = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string &p = parts[k];
        // One to four digits per field, which also keeps std::stoi within range.
        if (p.empty() || p.size() > 4)
            return false;
        for (char c : p)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        values[k] = std::stoi(p);
    }
    int y = 0, m = 0, d = 0;
    if (parts.size() == 3) {
        for (size_t k = 0; k < 3; ++k) {
            if (order[k] == 'y') {
                y = values[k];
                yearLen = parts[k].size();
            } else if (order[k] == 'm') {
                m = values[k];
            } else {
                d = values[k];
            }
        }
    } else {
        // Without a year the other two keep their order.
        std::string dm = order;
        // With "dmy" this leaves "dm", so "5/3" is the fifth of March of the current year.
        dm.erase(dm.find('y'), 1);
        (dm[0] == 'd' ? d : m) = values[0];
        (dm[1] == 'd' ? d : m) = values[1];
        y = CurrentYear();
        // A year taken from the clock is complete, so the two-digit window below is skipped.
        yearLen = 4;
    }
    // One- and two-digit years land in the window. With a window of 50 and a current year of 2030,
    // base is 1980, so "30" becomes 1930 and then 2030, while "85" stays 1985. A window of 0 skips
    // the step that adds 100.
    if (yearLen <= 2) {
        const int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
        y += base / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < base)
            y += 100;
    }
    // Whether the day exists in that month and year is left to TryEncodeDate.
    return TryEncodeDate(y, m, d, value);
}

TDateTime StrToDate(const std::string &s)
{
    TDateTime v;
    if (!TryStrToDate(s, v))
        throw EConvertError("'" + s + "' is not a valid date");
    return v;
}
