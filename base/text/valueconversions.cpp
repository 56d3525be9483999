/*
 * Converts between text and values: it formats and parses dates and times, including a relative
 * date syntax, turns text into variants of a wanted type and variants back into readable text,
 * compares variants, folds text to ASCII, dumps bytes as hex, checks identity numbers, rewrites
 * quoted dates inside SQL conditions and rounds decimals. The helpers in the unnamed namespace
 * serve the public functions. ParseDateTime picks a format and hands the work to StringToDateTime,
 * and TextToVariant relies on the quiet conversions, which return an empty variant instead of
 * raising. Failures are raised as EZvoError.
 */
#include "base/text/valueconversions.h"
#include "base/text/strutils.h"

#include "base/core/formatsettings.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::string Printf3(const char *format, int a, int b, int c)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Zero-pads to four and two digits, so year 5 gives "0005-…".
std::string IsoDate(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return Printf3("%.4d-%.2d-%.2d", y, m, d);
}

// Changes only ASCII letters, so the bytes of UTF-8 sequences pass through untouched.
std::string Upper(std::string s)
{
    for (auto &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Supplies the century added to years of one or two digits in StringToDateTime.
int CurrentYear()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// A letter's position here is its slot in StringToDateTime's parts array (d=0, h=1, m=2, n=3, s=4,
// y=5, z=6), and these letters also mark where a separator in a format ends.
const std::string kFieldLetters = "dhmnsyz";

// The same fourteen letters in Latin-1/Windows-1252 and as Unicode code points.
char FoldedLetter(unsigned code)
{
    switch (code) {
    case 0xE1: return 'a';
    case 0xC1: return 'A';
    case 0xE9: return 'e';
    case 0xC9: return 'E';
    case 0xED: return 'i';
    case 0xCD: return 'I';
    case 0xF3: return 'o';
    case 0xD3: return 'O';
    case 0xFA:
    case 0xFC: return 'u';
    case 0xDA:
    case 0xDC: return 'U';
    case 0xF1: return 'n';
    case 0xD1: return 'N';
    default: return 0;
    }
}

// Length of the valid UTF-8 sequence at I and its code point; 0 when none starts there.
size_t Utf8Sequence(const std::string &s, size_t i, unsigned &code)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len;
    unsigned min;
    // Lead bytes C0, C1 and F5 or above are refused outright, and min refuses overlong forms: E0
    // 80 80 decodes to 0, which is below 0x800.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        code = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        code = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        code = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not valid.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return len;
}

// Two uppercase hex digits, e.g. 10 gives "0A".
std::string Hex2(unsigned char b)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

[[noreturn]] void ConversionError(const std::string &text, const char *what)
{
    throw EZvoError("Error al convertir \"" + text + "\" en " + what + ".");
}

// Quiet mode returns an empty variant, which TextToVariant takes as "try the next kind".
TZvoVariant IntegerConversion(const std::string &text, bool quiet)
{
    int32_t v;
    if (TryStrToInt(text, v))
        return TZvoVariant(v);
    if (quiet)
        return {};
    ConversionError(text, "un número entero");
}

// Takes either '.' or ',' as the decimal mark. The first occurrence of the other mark becomes the
// locale separator, so with ',' the text "3.5" is read as "3,5". The error message shows the
// altered text.
TZvoVariant FloatConversion(const std::string &text, bool quiet)
{
    std::string t = text;
    const char sep = FormatSettings().DecimalSeparator;
    const char other = sep == '.' ? ',' : (sep == ',' ? '.' : '\0');
    if (other) {
        size_t p = t.find(other);
        if (p != std::string::npos)
            t[p] = sep;
    }
    double v;
    if (TryStrToFloat(t, v))
        return TZvoVariant(v);
    if (quiet)
        return {};
    ConversionError(t, "un número");
}

// A result of 0 counts as failure. Empty text is one such case: ParseDateTime treats it as an
// empty time and returns 0.
TZvoVariant DateConversion(const std::string &text, bool quiet)
{
    TDateTime v;
    try {
        v = ParseDateTime(text);
    } catch (const EZvoError &) {
        if (quiet)
            return {};
        throw;
    }
    if (v == 0) {
        if (quiet)
            return {};
        ConversionError(text, "una fecha/hora");
    }
    return TZvoVariant::FromDate(v);
}

// With plain false the text is prefixed by its type tag. Control bytes are shown as 0xNN and only
// the first 120 bytes are kept, so 200 bytes end in "...(80 more)".
std::string StringText(const TZvoVariant &v, bool plain)
{
    static const size_t kShown = 120;
    std::string r;
    if (!plain)
        r = v.VarType() == varOleStr ? "(OleStr) " : (v.VarType() == varStrArg ? "(StrArg) " : "(String) ");
    const std::string &s = v.AsString();
    const size_t n = std::min(s.size(), kShown);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 32)
            r += "0x" + Hex2(c);
        else
            r += s[i];
    }
    if (s.size() > kShown)
        r += "...(" + std::to_string(s.size() - kShown) + " more)";
    return r;
}

// Adds one to the decimal digits of Digits (a run of '0'..'9'), carrying to the left.
void IncrementDigits(std::string &digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Reached only when every digit was 9: "999" became "000" and now becomes "1000".
    digits.insert(digits.begin(), '1');
}

}  // namespace

// The time is added only when it is not exactly midnight, and milliseconds only when they are
// non-zero, e.g. "yyyy-mm-dd 14:05:00.250".
std::string DateTimeToISOStr(TDateTime value)
{
    int h, n, s, z;
    DecodeTime(value, h, n, s, z);
    std::string r = IsoDate(value);
    if (h || n || s || z)
        r += " " + Printf3("%.2d:%.2d:%.2d", h, n, s);
    if (z) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".%.3d", z);
        r += buf;
    }
    return r;
}

// Reads the text field by field as the format directs. Each run of one letter is a field, and the
// characters that follow it up to the next field letter are its separator. The field's value ends
// at the first occurrence of that separator in the text. Without a separator it takes the run's
// length in characters, or everything left when the format ends there. Day, month and year default
// to today, and the time fields default to zero.
TDateTime StringToDateTime(const std::string &text, const std::string &format)
{
    auto formatError = [&]() -> EZvoError {
        return EZvoError("StringToDateTime: el formato " + format + " y la fecha " + text + " no coinciden.");
    };
    int parts[7] = {0, 0, 0, 0, 0, 0, 0};  // in the order of kFieldLetters: d h m n s y z
    {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        parts[0] = d;
        parts[2] = m;
        parts[5] = y;
    }
    bool given[7] = {};
    std::string t = text, f = format;
    // Text left over after the format is used up is an error; format left over after the text is
    // used up is ignored.
    while (!t.empty()) {
        if (f.empty())
            throw formatError();
        const char letter = f[0];
        size_t run = 1;
        while (run < f.size() && f[run] == letter)
            ++run;
        f.erase(0, run);
        const std::string sep = f.substr(0, f.find_first_of(kFieldLetters));
        size_t len, drop;
        if (!sep.empty()) {
            size_t p = t.find(sep);
            if (p == std::string::npos)
                throw formatError();
            len = p;
            drop = p + sep.size();
        } else {
            // In "yyyymmdd" the 'yyyy' run has no separator, so it takes 4 characters. The last
            // 'dd' takes the whole rest.
            len = f.empty() ? t.size() : std::min(run, t.size());
            drop = len;
        }
        if (len == 0 || len > 4)
            throw formatError();
        int32_t value;
        if (!TryStrToInt(t.substr(0, len), value))
            throw formatError();
        // A letter outside kFieldLetters still consumes a number, but its value is dropped.
        const size_t slot = kFieldLetters.find(letter);
        if (slot != std::string::npos) {
            // The current century is added rather than chosen by a window: "5/3/24" read as d/m/yy
            // gives year 2024 in the 2000s. "5/3/2024" gives a 4-character field, which is kept as
            // it is.
            if (letter == 'y' && len <= 2)
                value += CurrentYear() / 100 * 100;
            parts[slot] = value;
            given[slot] = true;
        }
        t.erase(0, drop);
        f.erase(0, sep.size());
    }
    // At least a year, month, day or hour must have been read.
    if (!given[5] && !given[2] && !given[0] && !given[1])
        throw formatError();
    TDateTime date, time;
    if (!TryEncodeDate(parts[5], parts[2], parts[0], date) || !TryEncodeTime(parts[1], parts[3], parts[4], parts[6], time))
        throw formatError();
    return date + time;
}

// Without a blank, text with '/' or '.' is a date, and text with ':' or of at most six characters
// is a time. Any other text is split into eight date characters and a time, so "20240305143000"
// gives "20240305" and "143000".
TDateTime ParseDateTime(const std::string &text)
{
    std::string datePart, timePart;
    size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        datePart = text.substr(0, blank);
        timePart = text.substr(blank + 1);
    } else if (text.find_first_of("/.") != std::string::npos) {
        datePart = text;
    } else if (text.find(':') != std::string::npos || text.size() <= 6) {
        timePart = text;
    } else {
        datePart = text.substr(0, 8);
        timePart = text.size() > 8 ? text.substr(8) : std::string();
    }

    TDateTime date = 0, time = 0;
    // A date part in none of these shapes leaves date at 0 without an error.
    if (datePart.find('/') != std::string::npos)
        date = StringToDateTime(datePart, "d/m/yy");
    else if (datePart.find('.') != std::string::npos)
        date = StringToDateTime(datePart, "d.m.yy");
    else if (datePart.size() == 8)
        date = StringToDateTime(datePart, "yyyymmdd");

    size_t colon = timePart.find(':');
    if (colon != std::string::npos)
        time = StringToDateTime(timePart, timePart.find(':', colon + 1) != std::string::npos ? "h:n:s" : "h:n");
    else if (!timePart.empty())
        time = StringToDateTime(timePart, "hhnnss");
    // A time-only parse carries today's date from StringToDateTime, so only the time part of time
    // and only the date part of date are kept.
    return DateOf(date) + TimeOf(time);
}

// Text that does not start with prefix is parsed as d/m/y. The check uppercases the text but not
// the prefix. On success workDate is set and the ISO date returned; on failure the text comes back
// unchanged and workDate is left alone. Otherwise the text in parentheses holds day/month/year
// parts, each empty, absolute or a signed offset, applied to baseDate.
std::string ParseFecha(const std::string &text, TDateTime &workDate, const std::string &prefix, TDateTime baseDate)
{
    Trace(tlTrace, "ParseFecha(" + IsoDate(baseDate) + ", " + text + ")...");
    std::string result;
    if (Upper(text).compare(0, prefix.size(), prefix) != 0) {
        try {
            TDateTime d = StringToDateTime(text, "d/m/y");
            workDate = d;
            result = IsoDate(d);
        } catch (const EZvoError &) {
            result = text;
        }
    } else {
        size_t open = text.find('(');
        std::string args = open == std::string::npos ? text : text.substr(open + 1);
        size_t close = args.find(')');
        if (close != std::string::npos)
            args.erase(close);
        // day / month / year, each an absolute value, a +/- offset or nothing.
        int absolute[3] = {0, 0, 0}, offset[3] = {0, 0, 0};
        size_t start = 0;
        // Reads at most three slash-separated parts; missing parts stay 0 and text after a third
        // slash is ignored.
        for (int k = 0; k < 3; ++k) {
            size_t slash = args.find('/', start);
            std::string part = Trim(args.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (!part.empty())
                (part[0] == '+' || part[0] == '-' ? offset[k] : absolute[k]) = StrToInt(part);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        int y, m, d;
        DecodeDate(baseDate, y, m, d);
        // Only absolute values above zero replace the base date's parts.
        if (absolute[0] > 0)
            d = absolute[0];
        if (absolute[1] > 0)
            m = absolute[1];
        if (absolute[2] > 0)
            y = absolute[2];
        else if (static_cast<int64_t>(y) + offset[2] > 9999 || static_cast<int64_t>(y) + offset[2] < 1)
            y = 0;  // out of range: EncodeDate refuses it
        else
            y += offset[2];
        // The day offset is added in days and the month offset is applied afterwards. For example,
        // base 2024-03-15 with "(/+1/)" moves one month on, and "(1/+1/)" first sets day 1 and
        // then moves one month on.
        TDateTime date = EncodeDate(y, m, d) + offset[0];
        date = IncMonth(date, offset[1]);
        workDate = date;
        result = IsoDate(date);
    }
    Trace(tlTrace, "...ParseFecha(workFecha=" + IsoDate(workDate) + ": " + result);
    return result;
}

// ASCII bytes are kept, except control bytes when printableOnly is set. In single-byte mode each
// other byte is folded or replaced. In UTF-8 mode each valid sequence counts as one character and
// is folded or replaced once. An invalid byte is logged and replaced on its own.
std::string StringToASCII(const std::string &s, const std::string &replacement, bool foldAccents, bool inputIsUTF8,
                          bool printableOnly)
{
    std::string r;
    r.reserve(s.size());
    // An empty replacement writes the hex of the byte instead (of the lead byte for a sequence),
    // e.g. 0xE9 gives "E9".
    auto replace = [&](unsigned char first) { r += replacement.empty() ? Hex2(first) : replacement; };
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 128) {
            if (printableOnly && (b < 32 || b == 127))
                replace(b);
            else
                r += static_cast<char>(b);
            ++i;
            continue;
        }
        if (!inputIsUTF8) {
            char folded = foldAccents ? FoldedLetter(b) : 0;
            if (folded)
                r += folded;
            else
                replace(b);
            ++i;
            continue;
        }
        unsigned code = 0;
        size_t len = Utf8Sequence(s, i, code);
        if (len == 0) {
            // Logs the 1-based position and up to 20 bytes starting 11 before the bad byte.
            const size_t from = i >= 11 ? i - 11 : 0;
            Trace(tlWarning, "StringToASCII non UTF-8 found at " + std::to_string(i + 1) + " " + s.substr(from, 20));
            replace(b);
            ++i;
            continue;
        }
        char folded = foldAccents ? FoldedLetter(code) : 0;
        if (folded)
            r += folded;
        else
            replace(b);
        i += len;
    }
    return r;
}

std::string StrToHexDump(const std::string &s, int lineWidth)
{
    if (lineWidth < 2)
        throw EZvoError("StrToHexDump: el ancho de línea debe ser al menos 2 (" + std::to_string(lineWidth) + ")");
    // Odd widths round down: width 5 gives 2 bytes, that is 4 hex characters, per line. A full
    // last line ends in CRLF; a partial one does not.
    const size_t perLine = static_cast<size_t>(lineWidth / 2);
    std::string r;
    r.reserve(s.size() * 2 + s.size() / perLine * 2 + 2);
    for (size_t i = 0; i < s.size(); ++i) {
        r += Hex2(static_cast<unsigned char>(s[i]));
        if ((i + 1) % perLine == 0)
            r += "\r\n";
    }
    return r;
}

// Two empty values are equal, and so are two nulls, but empty against null, or either against a
// value, is unequal. Only one-dimensional arrays are compared, element by element by position, so
// bounds [0..2] and [1..3] holding the same elements are equal.
bool SameVariant(const TZvoVariant &a, const TZvoVariant &b)
{
    if ((a.IsEmpty() && b.IsEmpty()) || (a.IsNull() && b.IsNull()))
        return true;
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull())
        return false;
    if (a.IsArray() && b.IsArray()) {
        if (a.ArrayDimCount() != 1 || b.ArrayDimCount() != 1)
            return false;
        const int la = a.ArrayLowBound(1), lb = b.ArrayLowBound(1);
        // 64-bit arithmetic keeps high minus low from overflowing int.
        const int64_t n = static_cast<int64_t>(a.ArrayHighBound(1)) - la;
        if (n != static_cast<int64_t>(b.ArrayHighBound(1)) - lb)
            return false;
        for (int64_t k = 0; k <= n; ++k)
            if (!SameVariant(a.At(static_cast<int>(la + k)), b.At(static_cast<int>(lb + k))))
                return false;
        return true;
    }
    if (a.IsArray() || b.IsArray())
        return false;
    return a == b;
}

// The sample's type chooses the conversion. All integer types, varInt64 included, go through a
// 32-bit parse. A boolean is true when the first character is 1, S, T or Y in either case, and
// false otherwise, never an error.
TZvoVariant TextToVariant(const std::string &text, const TZvoVariant &sample, bool quiet)
{
    switch (sample.VarType()) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return IntegerConversion(text, quiet);
    case varSingle:
    case varDouble:
    case varCurrency:
        return FloatConversion(text, quiet);
    case varDate:
        return DateConversion(text, quiet);
    case varOleStr:
    case varStrArg:
    case varString:
        return TZvoVariant(text);
    case varBoolean: {
        const char c = text.empty() ? '\0' : Upper(text.substr(0, 1))[0];
        return TZvoVariant(c == '1' || c == 'S' || c == 'T' || c == 'Y');
    }
    default:
        break;
    }
    // The untyped case tries date, integer and float in that order, then falls back to text.
    // Because date comes first, text that ParseDateTime accepts as a time, such as "1430", becomes
    // a date value.
    TZvoVariant v = DateConversion(text, true);
    if (v.IsEmpty())
        v = IntegerConversion(text, true);
    if (v.IsEmpty())
        v = FloatConversion(text, true);
    if (v.IsEmpty())
        v = TZvoVariant(text);
    return v;
}

std::string VariantToText(const TZvoVariant &v, bool plain)
{
    const TVarType type = v.VarType();
    // The header lists the bounds of every dimension. Elements are listed only for one and two
    // dimensions, tab-separated and in non-plain form, with one line per second index.
    if (v.IsArray()) {
        const int dims = v.ArrayDimCount();
        std::string r = "Array: ";
        for (int d = 1; d <= dims; ++d)
            r += "[" + std::to_string(v.ArrayLowBound(d)) + ", " + std::to_string(v.ArrayHighBound(d)) + "]";
        if (dims == 1) {
            r += "\r\n";
            for (int i = v.ArrayLowBound(1); i <= v.ArrayHighBound(1); ++i) {
                if (i > v.ArrayLowBound(1))
                    r += "\t";
                r += "[" + std::to_string(i) + "]: " + VariantToText(v.At(i), false);
            }
        } else if (dims == 2) {
            for (int j = v.ArrayLowBound(2); j <= v.ArrayHighBound(2); ++j) {
                r += "\r\n";
                for (int i = v.ArrayLowBound(1); i <= v.ArrayHighBound(1); ++i) {
                    if (i > v.ArrayLowBound(1))
                        r += "\t";
                    r += "[" + std::to_string(i) + "," + std::to_string(j) + "]: " + VariantToText(v.At(i, j), false);
                }
            }
        }
        return r;
    }
    switch (type) {
    case varEmpty: return "<unassigned>";
    case varNull: return "<null>";
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return v.AsString();
    case varOleStr:
    case varStrArg:
    case varString:
        return StringText(v, plain);
    case varError: return "Error: " + v.AsString();
    case varDispatch:
    case varUnknown: return "<OLE interface>";
    case varVariant: return "<variant type (" + std::to_string(type) + ")>";
    default: return "<unknown type (" + std::to_string(type) + ")>";
    }
}

// Uppercases nif in place. Two leading letters are accepted without any check. Otherwise nif is
// split into a letter prefix, the first run of digits and the letters after it. Other characters,
// and digits after that suffix begins, are dropped. On success nif holds the given parts and
// normalised the expected form.
bool CheckNIF(std::string &nif, std::string &normalised)
{
    nif = Upper(nif);
    auto isLetter = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (nif.size() >= 2 && isLetter(nif[0]) && isLetter(nif[1])) {
        normalised = nif;
        return true;
    }

    // Ñ counts as a letter; the text is UTF-8, so it is two bytes.
    static const std::string kEnye = "\xC3\x91";
    std::string prefix, digits, suffix;
    int phase = 0;  // 0 prefix, 1 digits, 2 suffix
    for (size_t i = 0; i < nif.size(); ++i) {
        std::string letter;
        if (isLetter(nif[i]))
            letter = nif.substr(i, 1);
        else if (nif.compare(i, kEnye.size(), kEnye) == 0)
            letter = kEnye;
        if (!letter.empty()) {
            (phase == 0 ? prefix : suffix) += letter;
            if (phase == 1)
                phase = 2;
            i += letter.size() - 1;
        } else if (IsDigit(nif[i])) {
            if (phase == 0)
                phase = 1;
            if (phase == 1)
                digits += nif[i];
        }
    }
    const std::string given = prefix + digits + suffix;
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // True when the suffix appears in A..Z, which includes any single letter.
    const bool letterControl = !suffix.empty() && kAlphabet.find(suffix) != std::string::npos;
    // Without digits there is nothing to check: not valid, rather than a conversion error.
    if (digits.empty())
        return false;

    std::string control;
    // Uses seven digits, and any further digits are moved into suffix. Digits at positions 0, 2, 4
    // and 6 are doubled, with 9 taken off results of 10 or more, and all are summed; the control
    // is (10 − sum mod 10) mod 10. For 1234567 the sum is 26, so the control is 4 ('D' as a
    // letter), and "B12345674" checks out.
    if (prefix.size() == 1 && std::string("ABCDEFGHPQSNJRUVW").find(prefix[0]) != std::string::npos) {
        if (digits.size() < 7)
            return false;
        if (digits.size() > 7) {
            suffix = digits.substr(7) + suffix;
            digits.erase(7);
        }
        int sum = 0;
        for (int k = 0; k < 7; ++k) {
            int digit = digits[static_cast<size_t>(k)] - '0';
            if (k % 2 == 0) {
                digit *= 2;
                if (digit >= 10)
                    digit -= 9;
            }
            sum += digit;
        }
        int c = 10 - sum % 10;
        if (c == 10)
            c = 0;
        if (std::string("PQSR").find(prefix[0]) != std::string::npos || letterControl)
            control = std::string(1, "JABCDEFGHI"[c]);
        else
            control = std::to_string(c);
    } else {
        // Up to eight digits, with prefix Y or Z read as a leading 1 or 2. The remainder mod 23
        // indexes the table, with 0 mapped to its last entry: 12345678 leaves 14, which gives 'Z'.
        if (digits.size() > 8)
            return false;
        if (!prefix.empty() && !(prefix.size() == 1 && std::string("XMKLYZ").find(prefix[0]) != std::string::npos))
            return false;
        std::string number = digits;
        if (prefix == "Y")
            number = "1" + number;
        else if (prefix == "Z")
            number = "2" + number;
        int r = static_cast<int>(std::stoll(number) % 23);
        if (r == 0)
            r = 23;
        // Normalised pads to seven digits ("123456" becomes "0123456"), but given is not padded,
        // so such a number compares unequal.
        if (digits.size() < 7)
            digits.insert(0, 7 - digits.size(), '0');
        control = std::string(1, "RWAGMYFPDXBNJZSQVHLCKET"[r - 1]);
    }
    const std::string expected = prefix + digits + control;
    nif = given;
    normalised = expected;
    return expected == given;
}

// A candidate date literal is a slash one or two characters after an opening quote, with a closing
// quote later. A trailing '%' is set aside and restored. toISO turns "'5/3/24'" into
// "'2024-03-05'", with two-digit years 70–99 going to 19xx and the others to 20xx. Otherwise day
// and month swap, giving "'3/5/24'".
std::string ConvertSQLDates(const std::string &condition, bool toISO)
{
    std::string r;
    size_t pos = 0;  // start of the text not yet copied
    size_t slash = condition.find('/');
    while (slash != std::string::npos) {
        // The quote may lie in text already copied, so open is checked against pos below.
        size_t open = slash > pos ? condition.rfind('\'', slash - 1) : std::string::npos;
        bool converted = false;
        if (open != std::string::npos && open >= pos && (slash - open == 2 || slash - open == 3)) {
            size_t close = condition.find('\'', slash + 1);
            if (close != std::string::npos) {
                std::string literal = condition.substr(open + 1, close - open - 1);
                std::string percent;
                size_t pct = literal.find('%');
                if (pct != std::string::npos && pct + 1 == literal.size()) {
                    percent = "%";
                    literal.pop_back();
                }
                TDateTime ignored;
                if (TryStrToDate(literal, ignored)) {
                    std::vector<std::string> parts;
                    size_t start = 0;
                    for (;;) {
                        size_t p = literal.find('/', start);
                        parts.push_back(literal.substr(start, p == std::string::npos ? std::string::npos : p - start));
                        if (p == std::string::npos)
                            break;
                        start = p + 1;
                    }
                    while (parts.size() < 3)
                        parts.emplace_back();
                    std::string out;
                    if (toISO) {
                        int32_t d, m, y;
                        if (TryStrToInt(parts[0], d) && TryStrToInt(parts[1], m) && TryStrToInt(parts[2], y)) {
                            if (Trim(parts[2]).size() <= 2 && y >= 0 && y < 100)
                                y += y >= 70 ? 1900 : 2000;
                            out = Printf3("%.4d-%.2d-%.2d", y, m, d);
                        } else {
                            out = "***FECHA ERROR***";
                        }
                    } else {
                        out = parts[1] + "/" + parts[0] + (parts[2].empty() ? "" : "/" + parts[2]);
                    }
                    r += condition.substr(pos, open + 1 - pos) + out + percent + "'";
                    // Scanning goes on after the closing quote, so the literal's other slashes are
                    // not visited again.
                    pos = close + 1;
                    converted = true;
                }
            }
        }
        if (!converted) {
            r += condition.substr(pos, slash + 1 - pos);
            pos = slash + 1;
        }
        slash = condition.find('/', pos);
    }
    r += condition.substr(pos);
    return r;
}

// Values that are not finite come back unchanged, and negative decimals truncate toward zero.
// Rounding is half away from zero, applied to magnitude digits.
double RoundDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals < 0) {
        // Whole units and more: the fraction is gone, the integral part stays.
        return std::trunc(value);
    }
    // Round the decimal number the value stands for (its shortest text), not its binary
    // approximation, so that 1.005 goes to 1.01 as it would on paper.
    char buf[400];
    // Fixed format with no precision gives the shortest round-trip digits; 400 bytes hold the
    // longest such double.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        return value;
    std::string text(buf, end);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const size_t point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 <= static_cast<size_t>(decimals))
        return value;
    std::string digits = text.substr(0, point) + text.substr(point + 1, static_cast<size_t>(decimals));
    // The index exists because the text was checked to have more fraction digits than decimals.
    // For 1.005 with 2 decimals, the digits are "100" and the next one is '5', so "101" gives
    // 1.01.
    if (text[point + 1 + static_cast<size_t>(decimals)] >= '5')
        IncrementDigits(digits);
    const size_t intLen = digits.size() - static_cast<size_t>(decimals);
    // The appended "0" keeps the text valid when decimals is 0: "123." becomes "123.0".
    std::string rounded = (negative ? "-" : "") + digits.substr(0, intLen) + "." + digits.substr(intLen) + "0";
    double r = value;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), r);
    return r == 0 ? 0.0 : r;  // no negative zero
}
