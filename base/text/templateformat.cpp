/*
 * Formats template values from format strings. FormatStringArg walks "%" specifiers that all refer
 * to the single text argument. FormatNumberPicture splits the picture into sections with
 * SplitSections, picks one by the value's sign, and hands it to FormatSection. FormatSection reads
 * the section through ReadSection, counts the placeholders, rounds the value through Digits, and
 * writes digits, separators, exponent and literals back in picture order. FormatDatePicture copies
 * the picture and passes each run of date letters to FormatDateTime.
 */
#include "base/text/templateformat.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/core/zvovariant.h"
#include "base/text/valueconversions.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The thousands separator is the other of '.' and ',': a '.' decimal separator gives ',', and any
// other decimal separator gives '.'.
char ThousandSeparator()
{
    return FormatSettings().DecimalSeparator == '.' ? ',' : '.';
}

// One section of a number picture, read once.
struct TPictureToken {
    // Comma only switches grouping on and is never written itself. After an Exp token, placeholder
    // characters are read as literals.
    enum Kind { Zero, Hash, Point, Comma, Exp, Literal } kind;
    std::string text;  // literal text; for Exp: "+" or "-" followed by the exponent's "0"s
};

std::vector<std::string> SplitSections(const std::string &picture)
{
    // Starts with one empty section, so a picture without ';' gives one section. A ';' inside
    // quotes does not split. The quotes are kept in the section for ReadSection to strip. Example:
    // "0.00;(0.00);-" gives three sections.
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : picture) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

std::vector<TPictureToken> ReadSection(const std::string &section)
{
    std::vector<TPictureToken> tokens;
    auto literal = [&tokens](const std::string &text) {
        if (!tokens.empty() && tokens.back().kind == TPictureToken::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({TPictureToken::Literal, text});
    };
    bool exponentSeen = false;
    for (size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"' || c == '\'') {
            const size_t end = section.find(c, i + 1);
            // A quote that is never closed takes the rest of the section as literal text.
            literal(section.substr(i + 1, (end == std::string::npos ? section.size() : end) - i - 1));
            i = end == std::string::npos ? section.size() : end;
        } else if (c == '0' && !exponentSeen) {
            tokens.push_back({TPictureToken::Zero, ""});
        } else if (c == '#' && !exponentSeen) {
            tokens.push_back({TPictureToken::Hash, ""});
        } else if (c == '.' && !exponentSeen) {
            tokens.push_back({TPictureToken::Point, ""});
        } else if (c == ',' && !exponentSeen) {
            tokens.push_back({TPictureToken::Comma, ""});
        } else if ((c == 'E' || c == 'e') && !exponentSeen && i + 1 < section.size() &&
                   (section[i + 1] == '+' || section[i + 1] == '-')) {
            // The exponent text keeps the sign followed by at most four "0"s, which become the
            // exponent's minimum digit count. "E+" with no zeros gets one. An 'E' not followed by
            // a sign is literal.
            std::string exp(1, section[i + 1]);
            i += 2;
            while (i < section.size() && section[i] == '0' && exp.size() < 5)
                exp += section[i++];
            // Steps back one so that the loop's own increment lands on the first character after
            // the exponent.
            --i;
            if (exp.size() == 1)
                exp += '0';
            tokens.push_back({TPictureToken::Exp, exp});
            exponentSeen = true;
        } else {
            literal(std::string(1, c));
        }
    }
    return tokens;
}

// The digits of Value (not negative) with Decimals decimals: integer and fraction parts.
void Digits(double value, int decimals, std::string &integer, std::string &fraction)
{
    // Halves round away from zero, as amounts are rounded everywhere else.
    if (decimals <= 15 && value < 1e15)
        value = RoundDecimals(value, decimals);
    // snprintf is run once to measure and once to write, so any magnitude fits the buffer. Beyond
    // 15 decimals or 1e15, rounding is left to snprintf. Example: 1234.5 with 2 decimals prints
    // "1234.50", giving integer "1234" and fraction "50". With 0 decimals there is no point, and
    // the fraction is empty.
    std::vector<char> buf(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)) + 1);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
    const std::string text(buf.data());
    const size_t point = text.find('.');
    integer = text.substr(0, point);
    fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
}

std::string FormatSection(const std::vector<TPictureToken> &tokens, double value)
{
    // Where the integer placeholders end and what the fraction asks for.
    size_t pointAt = tokens.size(), expAt = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Only the first point counts. A later point falls in the fraction range but adds no
        // digits.
        if (tokens[i].kind == TPictureToken::Point && pointAt == tokens.size())
            pointAt = i;
        if (tokens[i].kind == TPictureToken::Exp)
            expAt = i;
    }
    const size_t intEnd = std::min(pointAt, expAt);
    int intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
    bool thousands = false, seenZero = false;
    for (size_t i = 0; i < intEnd; ++i) {
        const auto kind = tokens[i].kind;
        if (kind == TPictureToken::Zero)
            seenZero = true;
        if (kind == TPictureToken::Zero || kind == TPictureToken::Hash) {
            ++intPlaces;
            // Integer placeholders from the first '0' on are required digits. "#,#00" gives 4
            // places, 2 required, and grouping on.
            if (seenZero)
                ++minInt;
        }
        if (kind == TPictureToken::Comma)
            thousands = true;
    }
    for (size_t i = pointAt + 1; i < expAt && pointAt < tokens.size(); ++i) {
        if (tokens[i].kind == TPictureToken::Zero || tokens[i].kind == TPictureToken::Hash)
            ++maxDec;
        if (tokens[i].kind == TPictureToken::Zero)
            minDec = maxDec;
    }

    std::string exponent;
    if (expAt < tokens.size()) {
        int e = 0;
        if (value != 0 && std::isfinite(value)) {
            // The exponent leaves as many integer digits as the picture has, and at least one.
            // Example: 12345 with "0.00E+00" gives e = 4 - 1 + 1 = 4 and a mantissa of 1.2345.
            e = static_cast<int>(std::floor(std::log10(value))) - std::max(intPlaces, 1) + 1;
            value /= std::pow(10.0, e);
        }
        std::string integer, fraction;
        Digits(value, maxDec, integer, fraction);
        // Example: 9.996 with 2 decimals prints "10.00", one digit too many. The mantissa becomes
        // 0.9996 and e goes up by one, so the second Digits call prints "1.00".
        if (static_cast<int>(integer.size()) > std::max(intPlaces, 1)) {  // rounding carried a digit
            value /= 10;
            ++e;
        }
        const std::string &exponentPicture = tokens[expAt].text;
        char num[16];
        // The width is the count of the exponent's "0"s. Continuing the example, "+00" pads 4 to
        // "04", giving "E+04" and "1.23E+04". A negative exponent always shows "-". With "E-", a
        // positive one shows no sign.
        std::snprintf(num, sizeof num, "%0*d", static_cast<int>(exponentPicture.size() - 1), std::abs(e));
        exponent = std::string("E") + (e < 0 ? "-" : (exponentPicture[0] == '+' ? "+" : "")) + num;
    }
    std::string integer, fraction;
    Digits(value, maxDec, integer, fraction);
    // Trailing zeros are dropped down to the required decimals. With "0.##", 2.5 gives fraction
    // "5" and 2.0 gives an empty fraction.
    while (static_cast<int>(fraction.size()) > minDec && fraction.back() == '0')
        fraction.pop_back();
    // A zero integer part with no required digit disappears, so "#.##" formats 0.5 as ".5".
    if (integer == "0" && minInt == 0)
        integer.clear();
    while (static_cast<int>(integer.size()) < minInt)
        integer.insert(integer.begin(), '0');
    // Grouping runs after padding and counts from the right: 1234567 gives "1,234,567" when the
    // decimal separator is '.'.
    if (thousands && integer.size() > 3) {
        std::string grouped;
        for (size_t i = 0; i < integer.size(); ++i) {
            if (i > 0 && (integer.size() - i) % 3 == 0)
                grouped += ThousandSeparator();
            grouped += integer[i];
        }
        integer = grouped;
    }

    std::string out;
    bool integerWritten = false;
    size_t fractionPos = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TPictureToken &t = tokens[i];
        if (t.kind == TPictureToken::Literal) {
            out += t.text;
        } else if (i < intEnd && (t.kind == TPictureToken::Zero || t.kind == TPictureToken::Hash)) {
            if (!integerWritten)
                out += integer;
            integerWritten = true;
        } else if (t.kind == TPictureToken::Point && i == pointAt) {
            if (!integerWritten)
                out += integer;
            integerWritten = true;
            // The separator appears only when some decimal survives, so 2.0 with "0.##" gives "2"
            // with no trailing point.
            if (!fraction.empty())
                out += FormatSettings().DecimalSeparator;
        } else if (i > pointAt && i < expAt && (t.kind == TPictureToken::Zero || t.kind == TPictureToken::Hash)) {
            // Each fraction placeholder takes the next kept decimal. The ones past the trimmed
            // fraction write nothing.
            if (fractionPos < fraction.size())
                out += fraction[fractionPos++];
        } else if (t.kind == TPictureToken::Exp) {
            // With no integer placeholder before it, as in "E+00", the mantissa's integer digits
            // go in front of the exponent.
            if (!integerWritten)
                out += integer;
            integerWritten = true;
            out += exponent;
        }
    }
    return out;
}

} // namespace

std::string FormatStringArg(const std::string &format, const std::string &value)
{
    std::string out;
    // Every specifier must refer to argument 0, so once one "%s" is used, a second one raises.
    int nextArg = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i >= format.size())
            throw EZvoError("Formato incompleto: \"" + format + "\"");
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        // %[index:][-][width][.precision]type
        auto number = [&](int &n) {
            bool any = false;
            n = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                // The check runs before each multiplication, so widths and precisions stay below
                // roughly 1,000,010 and cannot overflow an int.
                if (n > 100000)
                    throw EZvoError("Anchura excesiva en el formato \"" + format + "\"");
                n = n * 10 + (format[i++] - '0');
                any = true;
            }
            return any;
        };
        int n = 0, arg = nextArg, width = 0, precision = -1;
        bool left = false;
        const size_t start = i;
        if (number(n) && i < format.size() && format[i] == ':') {
            arg = n;
            ++i;
        } else {
            // Digits not followed by ':' were not an index, so they are read again below as the
            // width.
            i = start;
        }
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        number(width);
        if (i < format.size() && format[i] == '.') {
            ++i;
            number(precision);
        }
        if (i >= format.size() || Lower(format[i]) != 's')
            throw EZvoError("Formato no válido para un texto: \"" + format + "\"");
        if (arg != 0)
            throw EZvoError("El formato \"" + format + "\" pide más de un argumento");
        nextArg = arg + 1;
        // Precision cuts the text, and width pads it with spaces. For "ab", "%-5s" gives "ab   ",
        // "%5s" gives "   ab", and "%.1s" gives "a".
        std::string text = precision >= 0 ? value.substr(0, static_cast<size_t>(precision)) : value;
        if (static_cast<int>(text.size()) < width)
            text = left ? text + std::string(width - text.size(), ' ') : std::string(width - text.size(), ' ') + text;
        out += text;
    }
    return out;
}

std::string FormatNumberPicture(const std::string &picture, double value)
{
    if (!std::isfinite(value))
        throw EZvoError("Valor numérico no válido");
    // An empty picture formats the value as plain text through FloatToStr.
    if (picture.empty())
        return FloatToStr(value);
    const std::vector<std::string> sections = SplitSections(picture);
    if (sections.size() > 3)
        throw EZvoError("Formato numérico con más de tres secciones: \"" + picture + "\"");
    // A zero uses the third section only when it exists and is not empty. Otherwise it falls
    // through to the first section.
    if (value == 0 && sections.size() == 3 && !sections[2].empty())
        return FormatSection(ReadSection(sections[2]), 0);
    // The negative section gets the value made positive, so any sign must come from the picture's
    // own literals, as in "(0.00)".
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
        return FormatSection(ReadSection(sections[1]), -value);
    std::string text = FormatSection(ReadSection(sections[0]), std::fabs(value));
    // A negative value that rounds to nothing shows no sign.
    if (value < 0 && text.find_first_of("123456789") != std::string::npos)
        text.insert(text.begin(), '-');
    return text;
}

std::string FormatDatePicture(const std::string &picture, TDateTime value)
{
    std::string out;
    bool afterHour = false;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '"' || c == '\'') {
            const size_t end = picture.find(c, i + 1);
            out += picture.substr(i + 1, (end == std::string::npos ? picture.size() : end) - i - 1);
            // The quoted text is copied without its quotes. An unclosed quote copies to the end.
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        const char l = Lower(c);
        if (l == 'a' && i + 5 <= picture.size() && Lower(picture[i + 1]) == 'm' && picture[i + 2] == '/' &&
            Lower(picture[i + 3]) == 'p' && Lower(picture[i + 4]) == 'm') {
            int h, mi, s, ms;
            DecodeTime(value, h, mi, s, ms);
            // "am/pm" matches in any case, but the output is always lower case, from the hour: 11
            // gives "am" and 12 gives "pm".
            out += h < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 'n' || l == 's' || l == 'z') {
            size_t n = 0;
            while (i + n < picture.size() && Lower(picture[i + n]) == l)
                ++n;
            // A run of 'm' right after an 'h' run becomes minutes. Non-letters such as ':' keep
            // the hour flag, so both "hh:mm" and "hh mm" show minutes. The run is passed to
            // FormatDateTime in lower case, with its length kept.
            const char letter = (l == 'm' && afterHour) ? 'n' : l;
            out += FormatDateTime(std::string(n, letter), value);
            afterHour = l == 'h';
            i += n;
            continue;
        }
        // Any other letter clears the flag, so "h" + "x" + "mm" gives months.
        if ((l >= 'a' && l <= 'z'))
            afterHour = false;
        out += c;
        ++i;
    }
    return out;
}
