/*
 * Scans text word by word and, for SQL-like input, steps over quoted strings, quoted identifiers
 * and comments while it matches brackets and splits text into tokens. SkipStringOrComment is the
 * shared step: FindMatchingBracket and TokenizeStr call it before they look at each character, so
 * nothing inside a skipped region counts as a bracket or a delimiter. TokenizeStr parses its
 * delimiter list into TDelimiter entries once and uses Lookup to grow delimiter runs one character
 * at a time. It tags each token with a TTokenPos holding its 1-based start, which TokenStart and
 * GetOriginalString read back to recover the source text.
 */
#include "base/text/wordscan.h"
#include "base/text/strutils.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <bitset>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool GetNextWord(std::string &text, std::string &word, const TZvoCharSet &delims)
{
    word.clear();
    if (text.empty())
        return false;
    size_t i = 0;
    while (i < text.size() && !delims.Contains(text[i]))
        ++i;
    word = text.substr(0, i);
    // The delimiter that ended the word is dropped with it. "a,b" leaves word "a" and text "b";
    // ",b" gives an empty word and text "b".
    text = i < text.size() ? text.substr(i + 1) : std::string();
    return true;
}

std::string ExtractWord(const std::string &text, int n, const TZvoCharSet &delims, bool countEmpty)
{
    if (n < 1)
        return {};
    int count = 0;
    size_t i = 0;
    // Example with "," on "a,,b": n 2 gives "" and n 3 gives "b". Without CountEmpty, n 2 gives
    // "b".
    if (countEmpty) {
        size_t start = 0;
        for (;;) {
            size_t end = start;
            while (end < text.size() && !delims.Contains(text[end]))
                ++end;
            if (++count == n)
                return text.substr(start, end - start);
            if (end >= text.size())
                return {};
            start = end + 1;
        }
    }
    while (i < text.size()) {
        while (i < text.size() && delims.Contains(text[i]))
            ++i;
        if (i >= text.size())
            break;
        size_t start = i;
        while (i < text.size() && !delims.Contains(text[i]))
            ++i;
        if (++count == n)
            return text.substr(start, i - start);
    }
    return {};
}

int WordCount(const std::string &text, const TZvoCharSet &delims, bool countEmpty)
{
    int count = 0;
    if (countEmpty) {
        for (char c : text)
            count += delims.Contains(c) ? 1 : 0;
        // There is one more word than delimiters, so empty text counts 1 here but 0 in the other
        // mode.
        return count + 1;
    }
    bool inWord = false;
    for (char c : text) {
        bool d = delims.Contains(c);
        if (!d && !inWord)
            ++count;
        inWord = !d;
    }
    return count;
}

int WordIndex(const std::string &text, const std::string &word, const TZvoCharSet &delims)
{
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delims.Contains(text[i]))
            ++i;
        if (i >= text.size())
            break;
        size_t start = i;
        while (i < text.size() && !delims.Contains(text[i]))
            ++i;
        ++count;
        // The whole word is compared exactly and case-sensitively.
        if (text.compare(start, i - start, word) == 0)
            return count;
    }
    return 0;
}

int SkipStringOrComment(const std::string &text, int &pos, int flags)
{
    const int len = static_cast<int>(text.size());
    if (pos < 1 || pos > len)
        return skNone;
    // at() maps the 1-based positions used throughout to string indices.
    auto at = [&](int p) { return text[p - 1]; };
    char c = at(pos);
    if ((flags & sfString) && c == '\'') {
        int p = pos + 1;
        for (;;) {
            if (p > len)
                throw EZvoError("String abierto en '" + text + "'");
            if (at(p) == '\'') {
                // A doubled quote stands for one quote and does not close the string. Example: on
                // "'a''b'x" from 1, the scan jumps over "''" and stops after the last quote, which
                // leaves Pos at 7 on x.
                if (p + 1 <= len && at(p + 1) == '\'') {
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            ++p;
        }
        pos = p;
        return skString;
    }
    if ((flags & sfQuotedIdentifier) && c == '"') {
        // Searching from index Pos starts at the character after the opening quote, and close+2
        // turns the index of the closing quote into the 1-based position just past it. A doubled
        // quote gets no special handling here.
        size_t close = text.find('"', static_cast<size_t>(pos));
        if (close == std::string::npos)
            throw EZvoError("Quoted string abierto en '" + text + "'");
        pos = static_cast<int>(close) + 2;
        return skQuotedIdentifier;
    }
    if ((flags & sfBlockComment) && c == '/' && pos < len && at(pos + 1) == '*') {
        int p = pos + 1;
        for (;;) {
            ++p;
            // Quotes inside a comment are skipped as strings, so they must be balanced.
            while (p <= len && SkipStringOrComment(text, p, sfString | sfQuotedIdentifier) != skNone) {
            }
            if (p > len)
                throw EZvoError("Bloque de comentario abierto en '" + text + "'");
            if (at(p) == '/' && at(p - 1) == '*')
                break;
        }
        // Pos moves past the closing '/'.
        pos = p + 1;
        return skBlockComment;
    }
    if ((flags & sfLineComment) && c == '-' && pos < len && at(pos + 1) == '-') {
        // The search starts after the second '-'. An unterminated line comment runs to the end,
        // setting Pos to len+1, without raising.
        size_t lf = text.find('\n', static_cast<size_t>(pos) + 1);
        pos = lf == std::string::npos ? len + 1 : static_cast<int>(lf) + 2;
        return skLineComment;
    }
    return skNone;
}

int FindMatchingBracket(const std::string &text, int pos, bool skipBlanks, int flags)
{
    const int len = static_cast<int>(text.size());
    if (pos < 1)
        pos = 1;
    if (skipBlanks) {
        while (pos <= len && IsBlank(text[pos - 1]))
            ++pos;
    }
    if (pos > len || text[pos - 1] != '(')
        return 0;
    // Example: on "(a(b)c)" from 1, depth goes 1, 2, 1, 0, and the result is 7.
    int depth = 0;
    int result = 0;
    int p = pos;
    while (p <= len) {
        // Strings and comments may follow one another, so skipping repeats until an ordinary
        // character is reached.
        while (p <= len && SkipStringOrComment(text, p, flags) != skNone) {
        }
        if (p > len)
            break;
        char c = text[p - 1];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (depth == 0) {
            result = p;
            break;
        }
        ++p;
    }
    // Reaching the end with depth still above 0 raises.
    if (result == 0)
        throw EZvoError("Paréntesis sin cerrar en '" + text + "'");
    Trace(tlTrace, "FindMatchingBracket returns " + std::to_string(result) + " for '" + text + "'");
    return result;
}

int TokenStart(const TStringList &tokens, int index)
{
    auto *p = dynamic_cast<const TTokenPos *>(tokens.Objects(index));
    // Entries added without a TTokenPos, or with another object, give 0.
    return p ? p->Pos : 0;
}

namespace {

using TCharBits = std::bitset<256>;

// One delimiter of the parsed list. chars holds every character it may absorb in a run, and name
// is the character a type 1 delimiter adds as a token. plain is true for a single-character
// delimiter, or for a named one whose name was not among its listed characters.
struct TDelimiter {
    TCharBits chars;
    char name = 0;
    bool plain = true;
    int type = 0;
};

std::vector<TDelimiter> ParseDelimiterSpec(const std::string &spec)
{
    std::vector<TDelimiter> result;
    size_t i = 0;
    while (i < spec.size()) {
        size_t entryStart = i;
        std::string entry;
        char q = spec[i];
        if (q == '"' || q == '\'') {
            size_t close = spec.find(q, i + 1);
            if (close == std::string::npos)
                throw EZvoError("TokenizeStr: syntax error for parameter '" + spec.substr(i) +
                                "', missing closing quote (" + spec.substr(entryStart) + ")");
            entry = spec.substr(i + 1, close - i - 1);
            i = close + 1;
            if (i < spec.size() && spec[i] != ';')
                throw EZvoError("TokenizeStr: syntax error for parameter '" + entry + "', missing ';' after it (" +
                                spec.substr(entryStart) + ")");
        } else {
            size_t semi = spec.find(';', i);
            entry = spec.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
            i = semi == std::string::npos ? spec.size() : semi;
        }
        if (i < spec.size())
            ++i;  // the ';'
        // Each entry is a type digit, then ':' or ')', then its characters; quotes around an entry
        // let it contain ';'. Any digit passes, and TokenizeStr treats types other than 1 and 2
        // like type 0.
        if (entry.size() < 2 || (entry[1] != ':' && entry[1] != ')'))
            throw EZvoError("TokenizeStr: syntax error for parameter '" + entry +
                            "', missing ':' or ')' at position 2 (" + spec.substr(entryStart) + ")");
        if (entry[0] < '0' || entry[0] > '9')
            throw EZvoError("TokenizeStr: wrong delimiter type for delimiter '" + entry + "'");
        int type = entry[0] - '0';
        bool absorbBlanks = entry[1] == ')';
        TCharBits blanks;
        if (absorbBlanks) {
            for (char b : {' ', '\t', '\n', '\r'})
                blanks.set(static_cast<unsigned char>(b));
        }
        std::string chars = entry.substr(2);
        // Any character list whose second character is '=' is read as the named form, so "1:(="
        // yields one delimiter named '(' with no other characters.
        if (chars.size() >= 2 && chars[1] == '=') {
            TDelimiter d;
            d.name = chars[0];
            d.type = type;
            for (char c : chars.substr(2))
                d.chars.set(static_cast<unsigned char>(c));
            // plain is computed before the name joins its own set.
            d.plain = !d.chars.test(static_cast<unsigned char>(d.name));
            d.chars.set(static_cast<unsigned char>(d.name));
            d.chars |= blanks;
            result.push_back(d);
        } else {
            // Otherwise each character becomes its own delimiter, named by itself and plain by
            // default.
            for (char c : chars) {
                TDelimiter d;
                d.name = c;
                d.type = type;
                d.chars.set(static_cast<unsigned char>(c));
                d.chars |= blanks;
                result.push_back(d);
            }
        }
    }
    return result;
}

// The first delimiter whose characters hold the whole set; with an offered character, that
// character joins the set, and a plain delimiter of another name cannot take it twice.
const TDelimiter *Lookup(const std::vector<TDelimiter> &delims, TCharBits &set, int offered)
{
    // Lookup works on a copy, so the caller's set grows only when a delimiter accepts the extended
    // run. Example with "0),": the run "," may take a ' '. A second ' ' is refused because ' ' is
    // already in the set and the delimiter is plain and named ','. A second ',' is accepted
    // because it is the name.
    TCharBits s = set;
    bool already = false;
    if (offered >= 0) {
        already = s.test(static_cast<unsigned char>(offered));
        s.set(static_cast<unsigned char>(offered));
    }
    for (const auto &d : delims) {
        if ((s & ~d.chars).none()) {
            if (offered >= 0 && already && d.plain && d.name != static_cast<char>(offered))
                return nullptr;
            set = s;
            return &d;
        }
    }
    return nullptr;
}

}  // namespace

std::string TokenizeStr(const std::string &text, const std::string &delimSpec, bool upperCase, bool trim, int maxCount,
                        TStringList &tokens, int keepKinds, int dropKinds, const std::string &stopText, bool keepEmpty)
{
    std::string rest = text;
    tokens.Clear();
    // The list frees the TTokenPos objects that emit adds.
    tokens.SetOwnsObjects(true);
    std::string token;
    int tokenStart = 0;  // 0: the current token has no start yet
    bool reading = true;

    // emit trims the token and stores it with its start. Reading ends once MaxCount tokens are
    // held or the trimmed token equals StopText; the check follows every emit, even one whose
    // empty token was not stored.
    auto emit = [&](std::string tok, int start) {
        if (trim)
            tok = Trim(tok);
        if (!tok.empty() || keepEmpty)
            tokens.AddObject(tok, new TTokenPos(start));
        if ((maxCount >= 0 && tokens.Count() >= maxCount) || (!stopText.empty() && tok == stopText))
            reading = false;
    };

    try {
        std::vector<TDelimiter> delims = ParseDelimiterSpec(delimSpec);
        const int len = static_cast<int>(text.size());
        const int skipFlags = keepKinds | dropKinds;
        int pos = 1;
        while (reading && pos <= len) {
            for (;;) {
                int from = pos;
                int kind = SkipStringOrComment(text, pos, skipFlags);
                if (kind == skNone)
                    break;
                // Kinds in KeepKinds are copied verbatim, without upper-casing. Kinds only in
                // DropKinds are stepped over and lost.
                if (keepKinds & (1 << kind)) {
                    if (tokenStart == 0)
                        tokenStart = from;
                    token.append(text, static_cast<size_t>(from - 1), static_cast<size_t>(pos - from));
                }
            }
            if (pos > len) {
                rest.clear();
                break;
            }
            TCharBits set;
            set.set(static_cast<unsigned char>(text[pos - 1]));
            // A lone character is a delimiter when some delimiter's set holds it.
            if (Lookup(delims, set, -1)) {
                int delimStart = pos;
                // An empty token before a delimiter takes the delimiter's position as its start.
                emit(token, tokenStart ? tokenStart : pos);
                token.clear();
                tokenStart = 0;
                if (reading) {
                    // text[pos] is the character after the 1-based Pos, so the run grows one
                    // character at a time while Lookup accepts it.
                    while (pos < len && Lookup(delims, set, static_cast<unsigned char>(text[pos])))
                        ++pos;
                    // The run grew only with Lookup's approval, so some delimiter always matches
                    // the whole run and d is never null. Its type decides whether reading stops,
                    // the name is emitted or the run only separates.
                    const TDelimiter *d = Lookup(delims, set, -1);
                    if (d->type == 2) {
                        reading = false;
                    } else {
                        if (d->type == 1)
                            emit(std::string(1, d->name), delimStart);
                        // After a stop the list is complete: no further (empty) token.
                        if (reading)
                            tokenStart = pos + 1;
                    }
                }
            } else {
                if (tokenStart == 0)
                    tokenStart = pos;
                token += upperCase ? Upper(text[pos - 1]) : text[pos - 1];
            }
            ++pos;
            // rest is recomputed after each character, so when reading stops it is the text after
            // the last character consumed.
            rest = pos <= len ? text.substr(static_cast<size_t>(pos - 1)) : std::string();
        }
        if (reading && tokenStart != 0)
            emit(token, tokenStart);
    } catch (const std::exception &e) {
        rest.clear();
        // Any exception, including those from the parser and the skipper, is raised again with
        // this prefix; Tokens keeps what was added before it.
        throw EZvoError(std::string("TokenizeStr exception: ") + e.what());
    }
    return rest;
}

std::string GetOriginalString(const TStringList &tokens, const std::string &text, int fromIdx, int toIdx, bool trim)
{
    // Equal indices give empty text before any bounds check.
    if (fromIdx == toIdx)
        return {};
    int count = tokens.Count();
    if (fromIdx < 0 || fromIdx >= count || toIdx < 0 || toIdx > count)
        throw EZvoError("GetOriginalString list index out of bounds (fromIdx:" + std::to_string(fromIdx) +
                        "/toIdx:" + std::to_string(toIdx) + ") for '" + text + "'");
    const int len = static_cast<int>(text.size());
    // Positions of 0 are clamped to 1, so entries without a TTokenPos read from the start of the
    // text. Example: with the tokens of "a, b" at 1 and 3, fromIdx 0 and toIdx 1 give "a,".
    int start = std::max(TokenStart(tokens, fromIdx), 1);
    int end = toIdx == count ? len + 1 : std::max(TokenStart(tokens, toIdx), 1);
    std::string result;
    if (start <= len && end > start)
        result = text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::min(end, len + 1) - start));
    return trim ? Trim(result) : result;
}

int IndexOfFrom(const TStringList &list, const std::string &text, int start)
{
    // A negative Start counts as 0, and the comparison is exact and case-sensitive.
    for (int i = std::max(start, 0); i < list.Count(); ++i) {
        if (list.Strings(i) == text)
            return i;
    }
    return -1;
}
