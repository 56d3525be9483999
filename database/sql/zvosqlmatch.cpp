/*
 * Matches the tokeniser's patterns against a text, either at an exact byte offset or at the first
 * position from an offset onward. SetPattern sorts each pattern once into a kind: empty, one of
 * the five lexer patterns, a plain literal, or anything else. That last kind is compiled lazily
 * into a QRegularExpression after ToPcre rewrites its dialect. MatchAt answers whether a match
 * starts exactly at an offset, and Search finds the first match from an offset on. Both keep
 * per-matcher memos in the shared TZvoMatchSubject, so repeated searches over one large text do
 * not rescan ground already covered.
 */
#include "database/sql/zvosqlmatch.h"

#include "database/sql/zvoparsererror.h"

#include <algorithm>
#include <cstring>

namespace {

// IsMeta rejects '\0' because strchr also finds the string's terminating null.
const char kMetaChars[] = "^$.[]()|?+*\\{}";

bool IsMeta(char c)
{
    return c != '\0' && std::strchr(kMetaChars, c) != nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Accepts ASCII letters only, whatever the locale, in line with the [a-zA-Z] of the identifier
// pattern.
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The patterns of the SQL lexer, matched by hand.
const char kLineCommentPattern[] = "(?-g)--.*\\n";
// SetPattern strips one leading caret from a pattern and compares the rest with these texts. Only
// an exact match of the text selects the hand-written scanner.
const char kIdentPattern[] = "[a-zA-Z][a-zA-Z0-9_$]*";
const char kHexNumberPattern[] = "0[xX][0-9a-fA-F]+";
const char kNumberPattern[] = "[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)";
const char kHexStringPattern[] = "[xX]'[0-9a-fA-F]+'";

// A pattern made only of plain characters and escaped metacharacters stands for a literal text.
bool Unquote(const std::string &pattern, std::string &literal)
{
    // Example: a\.b gives the literal "a.b". By contrast, "a.b", a trailing backslash, or an
    // escaped non-metacharacter such as \n return false, which leaves the pattern to the regular
    // expression.
    literal.clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\') {
            if (i + 1 >= pattern.size() || !IsMeta(pattern[i + 1]))
                return false;
            literal += pattern[++i];
        } else if (IsMeta(c)) {
            return false;
        } else {
            literal += c;
        }
    }
    return true;
}

// The class library's inline modifier g (greedy) is PCRE's U with the opposite sense.
QString ToPcre(const std::string &pattern)
{
    std::string p = pattern;
    // The leading caret is removed because MatchAt anchors with AnchorAtOffsetMatchOption instead.
    if (!p.empty() && p[0] == '^')
        p.erase(0, 1);  // anchoring is done at the match offset
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        // An escaped pair is copied as is, so an escaped parenthesis is never read as the start of
        // a modifier.
        if (p[i] == '\\' && i + 1 < p.size()) {
            out += p[i];
            out += p[++i];
        } else if (p.compare(i, 5, "(?-g)") == 0) {
            out += "(?U)";
            i += 4;
        } else if (p.compare(i, 4, "(?g)") == 0) {
            out += "(?-U)";
            i += 3;
        } else {
            out += p[i];
        }
    }
    // Latin-1 makes each byte one QChar, so positions in the QString equal the byte offsets of the
    // text.
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace

// Example: "a.b(c)" becomes a\.b\(c\), which Unquote turns back into the same literal, so the
// quoted text takes the literal path.
std::string QuoteRegExprMetaChars(const std::string &s)
{
    std::string out;
    out.reserve(s.size() * 2);
    for (char c : s) {
        if (IsMeta(c))
            out += '\\';
        out += c;
    }
    return out;
}

std::string AnchorPattern(const std::string &pattern)
{
    if (pattern.empty() || pattern[0] == '^')
        return pattern;
    return "^" + pattern;
}

// ---- TZvoMatchSubject ----

const QString &TZvoMatchSubject::Latin1()
{
    // The Latin-1 view is built on first use only, so a text matched only by the native scanners
    // never pays for the conversion.
    if (!haveLatin1_) {
        latin1_ = QString::fromLatin1(text_.data(), static_cast<qsizetype>(text_.size()));
        haveLatin1_ = true;
    }
    return latin1_;
}

// Memos are found by a linear scan over owners. The returned pointer points into memos_ and
// becomes invalid when a later call adds a memo. A from of npos marks a memo that holds nothing
// yet.
TZvoMatchSubject::TSearchMemo *TZvoMatchSubject::Memo(const void *owner)
{
    for (auto &m : memos_)
        if (m.owner == owner)
            return &m;
    memos_.push_back(TSearchMemo{owner, 0, 0, 0, 0, 0, false});
    memos_.back().found = std::string_view::npos;
    memos_.back().from = std::string_view::npos;  // nothing known yet
    return &memos_.back();
}

std::vector<bool> &TZvoMatchSubject::FailedScans(const void *owner)
{
    for (auto &f : failed_)
        if (f.first == owner)
            return f.second;
    // Holds one flag per byte plus one, so offset Size, the end of the text, also has a flag.
    failed_.emplace_back(owner, std::vector<bool>(text_.size() + 1, false));
    return failed_.back().second;
}

// ---- TZvoPatternMatcher ----

void TZvoPatternMatcher::SetPattern(const std::string &pattern)
{
    // An unchanged pattern keeps its kind, literal and compiled expression. Any other pattern
    // drops the compiled expression so that it is rebuilt from the new text.
    if (pattern == pattern_ && kind_ != kEmpty)
        return;
    pattern_ = pattern;
    regex_.reset();
    literal_.clear();
    std::string p = pattern;
    if (!p.empty() && p[0] == '^')
        p.erase(0, 1);
    // The fixed lexer patterns are recognised with or without a leading caret, but a literal only
    // without one. The size check sends "^SELECT" to the regular expression, while "SELECT"
    // becomes a literal.
    if (pattern.empty())
        kind_ = kEmpty;
    else if (p == kLineCommentPattern)
        kind_ = kLineComment;
    else if (p == kIdentPattern)
        kind_ = kIdent;
    else if (p == kHexNumberPattern)
        kind_ = kHexNumber;
    else if (p == kNumberPattern)
        kind_ = kNumber;
    else if (p == kHexStringPattern)
        kind_ = kHexString;
    else if (Unquote(p, literal_) && !literal_.empty() && p.size() == pattern.size())
        kind_ = kLiteral;
    else
        kind_ = kRegex;
}

const QRegularExpression &TZvoPatternMatcher::Regex() const
{
    if (!regex_) {
        // The expression is compiled on first use with DotMatchesEverythingOption, so "." also
        // matches line breaks. An invalid pattern throws EZvoParser and leaves regex_ empty, so
        // every later use throws again.
        auto re = std::make_unique<QRegularExpression>(ToPcre(pattern_), QRegularExpression::DotMatchesEverythingOption);
        if (!re->isValid())
            throw EZvoParser("Invalid regular expression \"" + pattern_ + "\": " + re->errorString().toStdString());
        regex_ = std::move(re);
    }
    return *regex_;
}

bool TZvoPatternMatcher::NativeMatchAt(std::string_view s, size_t offset, TZvoMatch &m) const
{
    const size_t n = s.size();
    size_t i = offset;
    // Each scanner advances i from offset, and the match length is i minus offset.
    m = TZvoMatch();
    m.start = offset;
    switch (kind_) {
    case kLiteral:
        // A literal longer than the text left at offset compares unequal, so a partial literal at
        // the end of the text fails.
        if (s.compare(offset, literal_.size(), literal_) != 0)
            return false;
        m.length = literal_.size();
        return true;
    case kIdent:
        if (i >= n || !IsAlpha(s[i]))
            return false;
        ++i;
        while (i < n && (IsAlpha(s[i]) || IsDigit(s[i]) || s[i] == '_' || s[i] == '$'))
            ++i;
        break;
    case kHexNumber:
        // Needs "0", then "x" or "X", then at least one hex digit. For example, "0x1F" matches
        // with length 4, while a bare "0x" fails.
        if (i + 2 >= n || s[i] != '0' || (s[i + 1] != 'x' && s[i + 1] != 'X') || !IsHex(s[i + 2]))
            return false;
        i += 3;
        while (i < n && IsHex(s[i]))
            ++i;
        break;
    case kNumber: {
        // Example: at "-12.5x" the sign is taken and the body runs from 1 to 5, so the match is 5
        // bytes long. Group 1, the unsigned number, starts at 1 with length 4. "12." matches all
        // three bytes, while a lone "." or sign fails.
        if (i < n && (s[i] == '-' || s[i] == '+'))
            ++i;
        size_t body = i;
        if (i < n && IsDigit(s[i])) {
            while (i < n && IsDigit(s[i]))
                ++i;
            if (i < n && s[i] == '.') {
                ++i;
                while (i < n && IsDigit(s[i]))
                    ++i;
            }
        } else if (i + 1 < n && s[i] == '.' && IsDigit(s[i + 1])) {
            i += 2;
            while (i < n && IsDigit(s[i]))
                ++i;
        } else {
            return false;
        }
        m.g1matched = true;
        m.g1start = body;
        m.g1length = i - body;
        break;
    }
    case kHexString:
        // Needs x or X, a quote, at least one hex digit and a closing quote. For example, "x'0A'"
        // matches 5 bytes, while a missing closing quote fails.
        if (i + 3 >= n || (s[i] != 'x' && s[i] != 'X') || s[i + 1] != '\'' || !IsHex(s[i + 2]))
            return false;
        i += 3;
        while (i < n && IsHex(s[i]))
            ++i;
        if (i >= n || s[i] != '\'')
            return false;
        ++i;
        break;
    default:
        return false;
    }
    m.length = i - offset;
    return true;
}

bool TZvoPatternMatcher::MatchAt(TZvoMatchSubject &subject, size_t offset, TZvoMatch &m) const
{
    switch (kind_) {
    case kEmpty:
        return false;
    case kLineComment: {
        std::string_view s = subject.Text();
        if (s.compare(offset, 2, "--") != 0)
            return false;
        // The first line feed after the hyphens ends it; remembered, since every "--" of a
        // long line without one would otherwise scan to the end again.
        auto *memo = subject.Memo(reinterpret_cast<const char *>(this) + 1);
        size_t from = offset + 2;
        size_t lf;
        if (memo->from != std::string_view::npos && from >= memo->from &&
            (memo->found == std::string_view::npos || from <= memo->found)) {
            lf = memo->found;
        } else {
            lf = s.find('\n', from);
            memo->from = from;
            memo->found = lf;
        }
        if (lf == std::string_view::npos)
            return false;
        m = TZvoMatch();
        m.start = offset;
        // The match includes the line feed, so at "-- a" followed by a line feed and "x" it is 5
        // bytes long. A "--" with no line feed after it does not match.
        m.length = lf + 1 - offset;
        return true;
    }
    case kRegex: {
        const QRegularExpression &re = Regex();
        // AnchorAtOffsetMatchOption makes the match start exactly at offset. Group 1 is reported
        // only when the pattern has a group and that group took part, since a group that took no
        // part has start -1.
        QRegularExpressionMatch r = re.match(subject.Latin1(), static_cast<qsizetype>(offset),
                                             QRegularExpression::NormalMatch,
                                             QRegularExpression::AnchorAtOffsetMatchOption);
        if (!r.hasMatch())
            return false;
        m = TZvoMatch();
        m.start = static_cast<size_t>(r.capturedStart(0));
        m.length = static_cast<size_t>(r.capturedLength(0));
        if (re.captureCount() >= 1 && r.capturedStart(1) >= 0) {
            m.g1matched = true;
            m.g1start = static_cast<size_t>(r.capturedStart(1));
            m.g1length = static_cast<size_t>(r.capturedLength(1));
        }
        return true;
    }
    default:
        return NativeMatchAt(subject.Text(), offset, m);
    }
}

bool TZvoPatternMatcher::Search(TZvoMatchSubject &subject, size_t offset, TZvoMatch &m) const
{
    // An offset past the end fails, but an offset equal to Size is still tried.
    if (kind_ == kEmpty || offset > subject.Size())
        return false;
    // No match starts between the remembered start and the match found from it, so the
    // same answer holds for any offset in between.
    auto *memo = subject.Memo(this);
    // Also answers a remembered failure: no match from From means no match from any later offset.
    if (memo->from != std::string_view::npos && offset >= memo->from &&
        (memo->found == std::string_view::npos || offset <= memo->found)) {
        if (memo->found == std::string_view::npos)
            return false;
        m = TZvoMatch();
        m.start = memo->found;
        m.length = memo->length;
        m.g1matched = memo->g1matched;
        m.g1start = memo->g1start;
        m.g1length = memo->g1length;
        return true;
    }
    bool found = false;
    if (kind_ == kLiteral) {
        size_t p = subject.Text().find(literal_, offset);
        if (p != std::string_view::npos) {
            m = TZvoMatch();
            m.start = p;
            m.length = literal_.size();
            found = true;
        }
    } else if (kind_ == kRegex) {
        // Unlike MatchAt, this search is not anchored, so the match may start anywhere from offset
        // on.
        QRegularExpressionMatch r = Regex().match(subject.Latin1(), static_cast<qsizetype>(offset));
        if (r.hasMatch()) {
            m = TZvoMatch();
            m.start = static_cast<size_t>(r.capturedStart(0));
            m.length = static_cast<size_t>(r.capturedLength(0));
            if (Regex().captureCount() >= 1 && r.capturedStart(1) >= 0) {
                m.g1matched = true;
                m.g1start = static_cast<size_t>(r.capturedStart(1));
                m.g1length = static_cast<size_t>(r.capturedLength(1));
            }
            found = true;
        }
    } else {
        // The native scanners have no search of their own, so each start from offset up to the end
        // of the text is tried in turn.
        for (size_t p = offset; p <= subject.Size() && !found; ++p)
            found = MatchAt(subject, p, m);
    }
    memo = subject.Memo(this);  // MatchAt may have added memos
    // The memo now covers offset, so later searches from offset up to the found start reuse it.
    memo->from = offset;
    memo->found = found ? m.start : std::string_view::npos;
    if (found) {
        memo->length = m.length;
        memo->g1matched = m.g1matched;
        memo->g1start = m.g1start;
        memo->g1length = m.g1length;
    }
    return found;
}
