/*
 * Parses and builds delimited text with quoting. In every quoted part, a doubled quote stands for
 * one quote character. StringToList reads a whole text into a TStringList, item by item, with
 * optional name/value pairs. GetNamePart, GetValuePart and UnquoteStr take stored entries apart
 * again. GetTokenS and GetTokenS2 consume one token at a time from the front of a text. AddToken
 * and JoinTokens build such texts back, quoting only the parts that need it.
 */
#include "base/text/textlists.h"

#include "base/core/formatsettings.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <cctype>

namespace {

// Building the detail lines costs more than the parse itself; only do it when they are kept.
bool DetailDue()
{
    // The level that SetTraceLevel returns for tlIgnore is taken as the current one. Detail is due
    // when that level is not tlNone and tlAll is at or above it.
    TTraceLevel current = SetTraceLevel(tlIgnore);
    return current != tlNone && tlAll >= current;
}

// Keeps an update bracket closed whatever way the parse ends.
struct UpdateGuard {
    explicit UpdateGuard(TStringList *l) : list(l) { list->BeginUpdate(); }
    ~UpdateGuard() { list->EndUpdate(); }
    TStringList *list;
};

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string TrimBlanks(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b]))
        ++b;
    while (e > b && IsBlankOrControl(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool AlreadyQuoted(const std::string &part, char quote)
{
    // Example with quote ': "'a''b'" is already quoted, but "'a'b'" is not, because its inner
    // quote is single. "''" counts as an empty quoted part.
    if (part.size() < 2 || part.front() != quote || part.back() != quote)
        return false;
    for (size_t i = 1; i + 1 < part.size(); ++i) {
        if (part[i] != quote)
            continue;
        if (i + 2 < part.size() && part[i + 1] == quote)
            ++i;
        else
            return false;
    }
    return true;
}

std::string QuoteIfNeeded(const std::string &part, char quote, const std::string &sep)
{
    if (AlreadyQuoted(part, quote))
        return part;
    // A part is quoted only when it holds the quote character or the separator. With ';' and '"',
    // "a;b" becomes "\"a;b\"". An already quoted part is returned unchanged, so it is never quoted
    // twice.
    bool needs = part.find(quote) != std::string::npos || (!sep.empty() && part.find(sep) != std::string::npos);
    if (!needs)
        return part;
    std::string r(1, quote);
    for (char c : part) {
        r += c;
        if (c == quote)
            r += quote;
    }
    r += quote;
    return r;
}

// Position after the closing quote of a quoted name, or npos.
size_t QuotedNameEnd(const std::string &entry, const TZvoCharSet &quotes)
{
    if (quotes.Empty() || entry.empty() || !quotes.Contains(entry[0]))
        return std::string::npos;
    char q = entry[0];
    for (size_t i = 1; i < entry.size(); ++i) {
        if (entry[i] != q)
            continue;
        if (i + 1 < entry.size() && entry[i + 1] == q)
            ++i;
        else
            return i + 1;
    }
    // An unclosed quote gives npos, and NameValueSeparator then falls back to the first '='.
    return std::string::npos;
}

size_t NameValueSeparator(const std::string &entry, const TZvoCharSet &quotes)
{
    size_t nameEnd = QuotedNameEnd(entry, quotes);
    if (nameEnd == std::string::npos)
        return entry.find('=');
    // After a quoted name, the '=' must follow the closing quote at once. Otherwise the entry has
    // no value.
    return nameEnd < entry.size() && entry[nameEnd] == '=' ? nameEnd : std::string::npos;
}

std::string DelimiterList(const std::vector<std::string> &delims)
{
    std::string joined;
    // Each delimiter is quoted with '"' when it holds ';' or '"', then joined with ';', for error
    // messages only.
    for (const auto &d : delims)
        joined = AddToken(joined, d, ";", '"');
    return "[" + joined + "]";
}

}  // namespace

std::string TZvoCharSet::ToHex() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    // Each member byte gives two upper-case hex digits, in ascending order: the set of tab and
    // space gives "0920".
    for (int i = 0; i < 256; ++i) {
        if (bits_.test(i)) {
            r += digits[i >> 4];
            r += digits[i & 15];
        }
    }
    return r;
}

// Delims end items, Quotes enclose parts that keep delimiters and blanks, NameValueDelim splits a
// name from its value. Without AddAlways a repeated name replaces its value in place and a repeated
// plain item is not added again; empty items are never added.
void StringToList(const std::string &text, TStringList *list, bool clearFirst, bool addAlways,
                  const TZvoCharSet &delims, const TZvoCharSet &quotes, char nameValueDelim, bool trim)
{
    // An empty text returns before clearFirst is applied, so the list keeps its items.
    if (!list || text.empty())
        return;
    const bool detail = DetailDue();
    if (detail)
        Trace(tlAll, "StringToList(delims: " + delims.ToHex() + ", nombreValorDelim: " + nameValueDelim + ", >" +
                         text + "<");
    if (quotes.Contains('\0') || delims.Contains('\0'))
        throw EZvoError("StringToList: no se puede usar #0 como delimitador o marcador de strings");
    // The blanks that trimming skips are tab, LF, CR and space, minus any of them used as a
    // delimiter or quote, so such a delimiter is never swallowed as a blank.
    const TZvoCharSet whitespace = TZvoCharSet{'\t', '\n', '\r', ' '} - delims - quotes;
    if (detail)
        Trace(tlAll, "Whitespaces: " + whitespace.ToHex());

    UpdateGuard update(list);
    if (clearFirst)
        list->Clear();
    // The list's separator can change only while the list is empty, which includes right after
    // clearing. Otherwise entries already stored would be split differently.
    if (list->NameValueSeparator() != nameValueDelim) {
        if (list->Count() > 0)
            throw EZvoError(std::string("StringToList: no se puede cambiar el delimitador nombre/valor a ") +
                            nameValueDelim + " porque ya está en " + list->NameValueSeparator());
        list->SetNameValueSeparator(nameValueDelim);
    }

    const size_t n = text.size();
    const bool lfDelim = delims.Contains('\n');
    const bool crDelim = delims.Contains('\r');
    size_t pos = 0;
    bool inValue = false;
    std::string name, value;

    auto append = [&](char c) { (inValue ? value : name) += c; };
    auto skipBlanks = [&] {
        if (trim)
            while (pos < n && whitespace.Contains(text[pos]))
                ++pos;
    };
    auto crBeforeLf = [&](size_t at) { return text[at] == '\r' && at + 1 < n && text[at + 1] == '\n'; };
    auto addItem = [&] {
        // With addAlways or a plain item, an empty value gives the bare name. In the
        // replace-by-name branch below, the separator is kept even when the value is empty.
        std::string item = inValue && !value.empty() ? name + nameValueDelim + value : name;
        if (item.empty())
            return;
        if (addAlways) {
            if (detail)
                Trace(tlAll, "Add(" + item + ")");
            list->Add(item);
        } else if (inValue) {
            if (detail)
                Trace(tlAll, "Values[" + name + "] := " + value);
            // An empty value still leaves the entry, unlike the list's own value setter.
            std::string entry = name + nameValueDelim + value;
            int i = list->IndexOfName(name);
            if (i >= 0)
                list->Put(i, entry);
            else
                list->Add(entry);
        } else if (list->IndexOf(item) < 0) {
            if (detail)
                Trace(tlAll, "Add(" + item + ")");
            list->Add(item);
        }
    };

    skipBlanks();
    while (pos < n) {
        // A quote opens a quoted part only at the start of a name or value. A quote character in
        // the middle of unquoted text stays an ordinary character.
        if (quotes.Contains(text[pos])) {
            const char q = text[pos++];
            for (;;) {
                if (pos >= n)
                    throw EZvoError(std::string("StringToList: Cadena citada sin ") + q + " de cierre (" + text + ").");
                if (text[pos] == q) {
                    if (pos + 1 < n && text[pos + 1] == q)
                        ++pos;
                    else
                        break;
                }
                append(text[pos++]);
            }
            ++pos;
            skipBlanks();
            // When LF delimits and CR does not, a CR right before the LF is skipped, so CRLF line
            // ends act as one delimiter.
            if (pos < n && lfDelim && !crDelim && crBeforeLf(pos))
                ++pos;
            if (pos < n && !delims.Contains(text[pos]) && text[pos] != nameValueDelim)
                throw EZvoError("StringToList: Cadena citada sin separador detrás (" + text + ").");
        } else {
            // Inside a value, the name/value delimiter is an ordinary character: a=b=c gives the
            // value "b=c". A CR right before a delimiting LF is dropped.
            while (pos < n && !delims.Contains(text[pos]) && (inValue || text[pos] != nameValueDelim)) {
                if (!(lfDelim && crBeforeLf(pos)))
                    append(text[pos]);
                ++pos;
            }
            if (trim) {
                std::string &acc = inValue ? value : name;
                while (!acc.empty() && whitespace.Contains(acc.back()))
                    acc.pop_back();
            }
        }
        if (pos < n) {
            const char c = text[pos];
            if (c == nameValueDelim) {
                // Reached only after a quoted value followed by another delimiter, as in a="b"=c.
                if (inValue)
                    throw EZvoError(std::string("StringToList: Cadena errónea nombre") + nameValueDelim + "valor¿" +
                                    nameValueDelim + "valor? (" + text + ").");
                inValue = true;
                ++pos;
                skipBlanks();
            } else if (delims.Contains(c)) {
                addItem();
                inValue = false;
                name.clear();
                // name, value and inValue are reset for each item. A trailing delimiter therefore
                // leaves an empty final item, which addItem skips.
                value.clear();
                ++pos;
                skipBlanks();
            } else {
                throw EZvoError("StringToList: Cadena citada sin separador detrás (" + text + ").");
            }
        }
    }
    addItem();
}

std::string GetNamePart(const std::string &entry, const TZvoCharSet &quotes)
{
    size_t sep = NameValueSeparator(entry, quotes);
    // An entry with no separator is all name, and its value part is empty.
    return UnquoteStr(sep == std::string::npos ? entry : entry.substr(0, sep), quotes);
}

std::string GetValuePart(const std::string &entry, const TZvoCharSet &quotes)
{
    size_t sep = NameValueSeparator(entry, quotes);
    return sep == std::string::npos ? std::string() : UnquoteStr(entry.substr(sep + 1), quotes);
}

std::string UnquoteStr(const std::string &s, const TZvoCharSet &quotes)
{
    // Only a text that starts with one of the quotes and ends with the same character is unquoted.
    // Reading stops at the first single quote: 'it''s' gives it's.
    if (s.size() <= 1 || !quotes.Contains(s[0]) || s.back() != s[0])
        return s;
    const char q = s[0];
    std::string r;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q)
                ++i;
            else
                break;
        }
        r += s[i];
    }
    return r;
}

std::string StripQuotes(const std::string &s)
{
    // Removes one matching pair of ' or " and does not undo doubled quotes.
    if (s.size() >= 2 && ((s.front() == '\'' && s.back() == '\'') || (s.front() == '"' && s.back() == '"')))
        return s.substr(1, s.size() - 2);
    return s;
}

bool GetTokenS(std::string &text, std::string &token, const std::string &delim, char quote)
{
    token.clear();
    if (text.empty())
        return false;
    // An empty delimiter would hand back the whole text forever to a caller's loop.
    if (delim.empty())
        throw EZvoError("GetTokenS(" + TruncStr(text, 20, "...") + ",): delimitador vacío");
    const size_t n = text.size();
    size_t pos;
    if (text[0] == quote) {
        pos = 1;
        bool closed = false;
        while (pos < n) {
            if (text[pos] == quote) {
                if (pos + 1 < n && text[pos + 1] == quote) {
                    token += quote;
                    pos += 2;
                    continue;
                }
                closed = true;
                ++pos;
                break;
            }
            token += text[pos++];
        }
        // A quoted token must be followed by the end of the text or by the delimiter.
        if (!closed || (pos < n && text.compare(pos, delim.size(), delim) != 0))
            throw EZvoError("GetTokenS(" + TruncStr(text, 20, "...") + "," + delim + "): token sin terminar(" + token +
                            ")");
    } else {
        pos = text.find(delim);
        if (pos == std::string::npos)
            pos = n;
        token = text.substr(0, pos);
    }
    // The delimiter is consumed with the token: "a,b" with "," leaves token "a" and text "b". "a,"
    // leaves an empty text, so the next call returns false.
    if (pos < n)
        pos += delim.size();
    text.erase(0, pos);
    return true;
}

bool GetTokenS2(std::string &text, std::string &token, const std::vector<std::string> &delims,
                const TZvoCharSet &quotes)
{
    static const std::vector<std::string> kDefault{";"};
    // An empty delimiter list means ";".
    const std::vector<std::string> &ds = delims.empty() ? kDefault : delims;
    token.clear();
    if (text.empty())
        return false;
    const std::string original = text;
    auto where = [&] { return "GetTokenS2(" + TruncStr(original, 20, "...") + "," + DelimiterList(ds) + "," + quotes.ToHex(); };
    // Length of the first delimiter in list order that matches at Pos, 0 when none does.
    auto delimAt = [&](size_t pos) -> size_t {
        // The first match in list order wins, so a longer delimiter must be listed before any
        // shorter one that is its prefix. An empty delimiter raises only when a position is tested
        // against it, so it goes unnoticed when a quoted token ends the text.
        for (const auto &d : ds) {
            if (d.empty())
                throw EZvoError(where() + "): delimitador vacío");
            if (original.compare(pos, d.size(), d) == 0)
                return d.size();
        }
        return 0;
    };
    const size_t n = original.size();
    size_t pos = 0, delimLen = 0;
    if (quotes.Contains(original[0])) {
        const char q = original[0];
        pos = 1;
        bool closed = false;
        while (pos < n) {
            if (original[pos] == q) {
                if (pos + 1 < n && original[pos + 1] == q) {
                    token += q;
                    pos += 2;
                    continue;
                }
                closed = true;
                ++pos;
                break;
            }
            token += original[pos++];
        }
        if (closed && pos < n)
            delimLen = delimAt(pos);
        if (!closed || (pos < n && delimLen == 0))
            throw EZvoError(where() + "): token sin terminar(" + token + ")");
    } else {
        while (pos < n && (delimLen = delimAt(pos)) == 0)
            ++pos;
        token = original.substr(0, pos);
    }
    // pos never passes the text's end, and delimLen is zero at the end, so the text is emptied
    // rather than cut out of range.
    text = original.substr(pos + delimLen);
    return true;
}

std::string AddToken(const std::string &list, const std::string &token, const std::string &sep, char quote)
{
    // Only the new token is quoted, so a list already built is not quoted again. An empty token
    // adds nothing, and no separator is added either.
    std::string t = quote != '\0' ? QuoteIfNeeded(token, quote, sep) : token;
    return JoinTokens(list, t, sep, '\0');
}

std::string JoinTokens(const std::string &a, const std::string &b, const std::string &sep, char quote)
{
    std::string qa = a, qb = b;
    if (quote != '\0') {
        qa = QuoteIfNeeded(a, quote, sep);
        qb = QuoteIfNeeded(b, quote, sep);
    }
    // Either part empty gives the other without a separator: AddToken("a", "b;c", ";", '"') gives
    // a;"b;c".
    if (qb.empty())
        return qa;
    if (qa.empty())
        return qb;
    return qa + sep + qb;
}

std::string TruncStr(const std::string &s, int maxLen, const std::string &marker)
{
    const size_t max = maxLen > 0 ? static_cast<size_t>(maxLen) : 0;
    if (s.size() <= max)
        return s;
    // The marker counts toward maxLen: "abcdefghij" with 6 and "..." gives "abc...". A marker as
    // long as maxLen or longer is cut to maxLen, and a maxLen of zero or less gives "".
    if (marker.size() < max)
        return s.substr(0, max - marker.size()) + marker;
    return marker.substr(0, max);
}

std::string StripNumSuffix(const std::string &s, const std::string &delims)
{
    if (delims.empty())
        return s;
    size_t p = s.find_last_of(delims);
    // The suffix after the last delimiter character must pass IsInteger. The rest is then trimmed:
    // "Name 12" with " " gives "Name".
    if (p != std::string::npos && IsInteger(s.substr(p + 1)))
        return TrimBlanks(s.substr(0, p));
    return s;
}

std::string StripNumSuffixUnderscore(const std::string &s)
{
    size_t p = s.rfind('_');
    // Unlike StripNumSuffix, the rest is not trimmed: "CAMPO_2" gives "CAMPO".
    if (p != std::string::npos && IsInteger(s.substr(p + 1)))
        return s.substr(0, p);
    return s;
}

std::string ApplyCharCase(const std::string &s, TZvoCharCase charCase)
{
    if (charCase == ccNone)
        return s;
    std::string r = s;
    // Only ASCII letters change, so UTF-8 sequences pass unchanged.
    for (auto &c : r) {
        if (charCase == ccUpper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (charCase == ccLower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

bool IsInteger(const std::string &s)
{
    int32_t v;
    // Integer means what TryStrToInt accepts into an int32_t, so digits beyond its range do not
    // count.
    return TryStrToInt(s, v);
}
