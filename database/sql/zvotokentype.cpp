/*
 * Implements the token types that a lexer tries at each position, and the type that finds
 * operators and whitespace. A type first tries its delimited form (start pattern, content with
 * escapes, end pattern) and, only when that fails, its plain pattern. Each match makes a new token
 * whose Value is the text as written and whose Token is the unescaped, case-converted content.
 * Tokens come from the owning token list when there is one, else from the type's own collection.
 * The operator type keeps its combined pattern in step with Ops through change hooks, and searches
 * by hand while whitespace is a set of characters.
 */
#include "database/sql/zvotokentype.h"

#include "base/core/trace.h"
#include "database/sql/zvoparsererror.h"
#include "database/sql/zvotokenlist.h"

namespace {

// A value of more than one character between parentheses is a regular expression.
bool IsParenthesised(const std::string &value)
{
    // Example: "(" alone is a literal parenthesis, while "(\d+)" is stored as the expression
    // "\d+".
    return value.size() > 1 && value.front() == '(' && value.back() == ')';
}

std::string StoredPattern(const std::string &value)
{
    if (IsParenthesised(value))
        return value.substr(1, value.size() - 2);
    // Literal text is quoted so that each metacharacter in it matches only itself.
    return QuoteRegExprMetaChars(value);
}

// A UTF-8 sequence is taken whole when its first byte says it is one.
size_t CharLength(std::string_view s, size_t pos)
{
    unsigned char c = static_cast<unsigned char>(s[pos]);
    // Example: lead byte 0xE2 starts a three-byte sequence; a continuation byte 0x80..0xBF on its
    // own counts as one.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Clamped so that a sequence cut short at the end of the text is never read past.
    return std::min(len, s.size() - pos);
}

}  // namespace

// ---- TZvoTokenType ----

TZvoTokenType::TZvoTokenType(TZvoTokenList *tokenList) : TokenList(tokenList)
{
    // Any change to Escapes marks the parsed escape table stale; EscapeTable rebuilds it on its
    // next use.
    Escapes.OnChange = [this] { escapesDirty_ = true; };
}

TZvoTokenType::TZvoTokenType(TZvoTokenList *tokenList, const std::string &name, const std::string &startPattern,
                             const std::string &endPattern, const std::string &escapesCommaText,
                             const std::string &pattern, TZvoCharCase charCase)
    : TZvoTokenType(tokenList)
{
    Name = name;
    SetStartPattern(startPattern);
    SetEndPattern(endPattern);
    // The hook set by the delegated constructor is already in place, so loading the escapes here
    // marks the table stale.
    Escapes.SetCommaText(escapesCommaText);
    SetPattern(pattern);
    CharCase = charCase;
}

TZvoTokenType::~TZvoTokenType()
{
    Escapes.OnChange = nullptr;
}

void TZvoTokenType::SetStartPattern(const std::string &value)
{
    // An empty value clears the delimiter, and with either delimiter empty the delimited form
    // never matches.
    std::string p = value.empty() ? std::string() : StoredPattern(value);
    if (p != start_.Pattern())
        start_.SetPattern(p);
}

void TZvoTokenType::SetEndPattern(const std::string &value)
{
    std::string p = value.empty() ? std::string() : StoredPattern(value);
    if (p != end_.Pattern())
        end_.SetPattern(p);
}

const std::vector<std::pair<std::string, std::string>> &TZvoTokenType::EscapeTable() const
{
    if (escapesDirty_) {
        escapes_.clear();
        for (int i = 0; i < Escapes.Count(); ++i) {
            const std::string &e = Escapes[i];
            // Example: entry "''='" maps two quotes to one quote; an entry without "=" has an
            // empty replacement, meaning the byte after the escape is taken as it is.
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                escapes_.emplace_back(e, std::string());
            else
                escapes_.emplace_back(e.substr(0, eq), e.substr(eq + 1));
        }
        escapesDirty_ = false;
    }
    return escapes_;
}

int TZvoTokenType::FindEscape(std::string_view text, size_t pos) const
{
    const auto &table = EscapeTable();
    // Escapes are tried in list order and the first one that matches wins, so a longer escape
    // sharing a start with a shorter one must be listed first.
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string &esc = table[i].first;
        if (!esc.empty() && text.compare(pos, esc.size(), esc) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TZvoTokenType::Unescape(std::string_view text, std::string &out) const
{
    const auto &table = EscapeTable();
    size_t i = 0;
    while (i < text.size()) {
        int e = table.empty() ? -1 : FindEscape(text, i);
        if (e >= 0) {
            const auto &entry = table[static_cast<size_t>(e)];
            i += entry.first.size();
            // Example: with escape "''='", "it''s" gives "it's"; with escape "\" and no
            // replacement, "a\'b" gives "a'b". An escape without replacement at the very end of
            // the text adds nothing.
            if (!entry.second.empty()) {
                out += entry.second;
            } else if (i < text.size()) {
                out += text[i];
                ++i;
            }
        } else {
            // Whole UTF-8 sequences are copied, so no escape is looked for inside a multi-byte
            // character.
            size_t len = CharLength(text, i);
            out.append(text.substr(i, len));
            i += len;
        }
    }
}

std::string TZvoTokenType::ConvertValue(const std::string &text) const
{
    std::string out;
    out.reserve(text.size());
    Unescape(text, out);
    // Case is applied after unescaping, so replacement text is converted too.
    return ApplyCharCase(out, CharCase);
}

TZvoToken *TZvoTokenType::NewToken()
{
    // With a token list the token joins that list's collection; otherwise the type's own
    // collection holds it.
    TZvoToken *t = TokenList ? TokenList->NewToken() : ownTokens_.NewToken();
    t->TokenType = this;
    return t;
}

TZvoToken *TZvoTokenType::MatchDelimited(const std::string &text, bool whole)
{
    TZvoMatchSubject subject(text);
    return MatchDelimitedAt(subject, 0, whole);
}

TZvoToken *TZvoTokenType::Match(const std::string &text, bool whole)
{
    TZvoMatchSubject subject(text);
    return MatchAt(subject, 0, whole);
}

TZvoToken *TZvoTokenType::MatchDelimitedAt(TZvoMatchSubject &subject, size_t offset, bool whole)
{
    const std::string_view s = subject.Text();
    // Both delimiters are needed; a type with only a start or only an end never matches in
    // delimited form.
    if (offset >= s.size() || start_.Empty() || end_.Empty())
        return nullptr;
    TZvoMatch m;
    if (!start_.MatchAt(subject, offset, m))
        return nullptr;
    size_t p = offset + m.length;
    // Without an end anywhere after the start the scan cannot succeed.
    TZvoMatch next;
    if (!end_.Search(subject, p, next))
        return nullptr;
    // A scan that failed from some boundary fails from it again: each byte is scanned once.
    std::vector<bool> *failed = whole ? nullptr : &subject.FailedScans(this);
    // Whole scans keep no shared record, since they reject ends that other scans accept and so
    // their failures say nothing about those scans.
    std::vector<size_t> visited;
    const auto &table = EscapeTable();
    std::string content;
    size_t postfixStart = 0, postfixLen = 0;
    bool done = false;
    while (p < s.size() && !done) {
        if (failed) {
            if ((*failed)[p])
                break;
            visited.push_back(p);
        }
        // Escapes are tested before the end delimiter, so with escape "''" and end "'" a doubled
        // quote stays in the content instead of closing the token.
        int e = table.empty() ? -1 : FindEscape(s, p);
        if (e >= 0) {
            const auto &entry = table[static_cast<size_t>(e)];
            p += entry.first.size();
            if (!entry.second.empty()) {
                content += entry.second;
            } else if (p < s.size()) {
                content += s[p];
                ++p;
            }
            continue;
        }
        TZvoMatch em;
        // Empty end matches are ignored so a regex end cannot close the token at once. Example,
        // whole with "'" delimiters on "'a'b'": the quote at byte 2 ends 2 bytes early, so it
        // joins the content, and the quote at byte 4 closes the token as "a'b".
        if (end_.MatchAt(subject, p, em) && em.length > 0 && !(whole && p + em.length < s.size())) {
            postfixStart = p;
            postfixLen = em.length;
            p += em.length;
            done = true;
            break;
        }
        size_t len = CharLength(s, p);
        content.append(s.substr(p, len));
        p += len;
    }
    // Reaching the end of the text without an end delimiter, or a position known to fail, marks
    // every position of this scan as failed.
    if (!done) {
        if (failed)
            for (size_t v : visited)
                (*failed)[v] = true;
        return nullptr;
    }
    TZvoToken *t = NewToken();
    // Example: "'it''s'" with escape "''='" gives Value "'it''s'", Prefix "'", Postfix "'" and
    // Token "it's".
    t->Value.assign(s.substr(offset, p - offset));
    t->Prefix.assign(s.substr(offset, m.length));
    t->Postfix.assign(s.substr(postfixStart, postfixLen));
    // A quoted identifier keeps its case; only types without a plain pattern convert it.
    t->Token = pattern_.Empty() ? ApplyCharCase(content, CharCase) : std::move(content);
    return t;
}

TZvoToken *TZvoTokenType::MatchAt(TZvoMatchSubject &subject, size_t offset, bool whole)
{
    // The plain pattern is tried only when the delimited form does not match here.
    if (TZvoToken *t = MatchDelimitedAt(subject, offset, whole))
        return t;
    if (pattern_.Empty() || offset >= subject.Size())
        return nullptr;
    TZvoMatch m;
    if (!pattern_.MatchAt(subject, offset, m))
        return nullptr;
    if (whole && offset + m.length != subject.Size())
        return nullptr;
    TZvoToken *t = NewToken();
    t->Value.assign(subject.Text().substr(offset, m.length));
    // Unlike the delimited form, whose content was unescaped while scanning, the plain match is
    // unescaped and case-converted from its whole text.
    t->Token = ConvertValue(t->Value);
    return t;
}

void TZvoTokenType::Clear()
{
    Escapes.Clear();
    start_.SetPattern(std::string());
    end_.SetPattern(std::string());
    pattern_.SetPattern(std::string());
    // TokenList, Name and tokens already made are kept.
    CharCase = ccNone;
}

bool TZvoTokenType::IsEmpty() const
{
    // A type counts as usable with both delimiters or a plain pattern; a single delimiter alone
    // leaves it empty.
    return !((!start_.Empty() && !end_.Empty()) || !pattern_.Empty());
}

void TZvoTokenType::Assign(const TZvoTokenType &source)
{
    if (&source == this)
        return;
    // Patterns are copied in stored form through the matchers, since the setters would quote
    // literal text a second time.
    start_.SetPattern(source.start_.Pattern());
    end_.SetPattern(source.end_.Pattern());
    Escapes.Assign(source.Escapes);
    pattern_.SetPattern(source.pattern_.Pattern());
    CharCase = source.CharCase;
}

std::string TZvoTokenType::TraceString() const
{
    std::string s = Name.empty() ? std::string("TZvoTokenType") : Name;
    if (!start_.Empty() && !end_.Empty())
        s += " de \"" + start_.Pattern() + "\" a \"" + end_.Pattern() + "\"";
    if (!pattern_.Empty())
        s += " for \"" + pattern_.Pattern() + "\"";
    return s;
}

// ---- TZvoTokenTypeOps ----

TZvoTokenTypeOps::TZvoTokenTypeOps(TZvoTokenList *tokenList) : TZvoTokenType(tokenList)
{
    // Descending order puts a longer operator before its prefix ("<>" before "<"), and a repeated
    // operator is dropped.
    Ops.SetSortDesc(true);
    Ops.SetSorted(true);
    Ops.SetDuplicates(dupIgnore);
    // From here every change to Ops rebuilds OpsPattern and the combined pattern.
    Hook();
}

TZvoTokenTypeOps::TZvoTokenTypeOps(TZvoTokenList *tokenList, const std::string &name,
                                   const std::string &opsCommaText, const std::string &whitespace,
                                   TZvoCharCase charCase)
    : TZvoTokenTypeOps(tokenList)
{
    Name = name;
    CharCase = charCase;
    // Unhooked while the comma text loads, so the patterns are built once by the OpsChanged call
    // below after the whitespace is set.
    Ops.OnChange = nullptr;
    Ops.SetCommaText(opsCommaText);
    Hook();
    whitespacePattern_.clear();
    SetWhitespacePattern(whitespace);
    OpsChanged(&Ops);
    if (SetTraceLevel(tlIgnore) <= tlTrace) {
        std::string ops, pats;
        for (int i = 0; i < Ops.Count(); ++i) {
            ops += (i ? " " : "") + Ops[i];
            pats += (i ? " " : "") + OpsPattern[i];
        }
        Trace(tlTrace, Name + " operators: " + ops + "; patterns: " + pats);
    }
}

TZvoTokenTypeOps::~TZvoTokenTypeOps()
{
    Ops.OnChange = nullptr;
}

void TZvoTokenTypeOps::Hook()
{
    Ops.OnChange = [this] { OpsChanged(&Ops); };
}

void TZvoTokenTypeOps::SetWhitespacePattern(const std::string &value)
{
    std::string p;
    bool isSet = true;
    // Example: "(\s+)" is kept as the expression "\s+", which turns off hand matching; " ;"
    // becomes a bracket class of those characters with "+", each marked in the table.
    if (IsParenthesised(value)) {
        p = value.substr(1, value.size() - 2);
        isSet = false;
    } else if (!value.empty()) {
        p = "[" + QuoteRegExprMetaChars(value) + "]+";
    }
    if (p == whitespacePattern_ && isSet == whitespaceIsSet_)
        return;
    whitespacePattern_ = p;
    whitespaceIsSet_ = isSet;
    // Reset so that characters of an earlier set do not stay marked.
    whitespace_.fill(false);
    if (isSet)
        for (char c : value)
            whitespace_[static_cast<unsigned char>(c)] = true;
    BuildPattern();
}

void TZvoTokenTypeOps::BuildPattern()
{
    std::string p;
    // Whitespace comes first and in a group, making it group 1, which Search copies into the g1
    // fields. Example: whitespace " " and Ops "<>,<" give "([ ]+)|<>|<".
    if (!whitespacePattern_.empty())
        p = IsParenthesised(whitespacePattern_) ? whitespacePattern_ : "(" + whitespacePattern_ + ")";
    for (int i = 0; i < OpsPattern.Count(); ++i) {
        if (!p.empty())
            p += "|";
        p += OpsPattern[i];
    }
    pattern_.SetPattern(p);
    for (auto &bucket : opsByFirst_)
        bucket.clear();
    // Same order as the alternatives of the pattern: the first that matches wins.
    for (int i = 0; i < Ops.Count(); ++i)
        if (!Ops[i].empty())
            opsByFirst_[static_cast<unsigned char>(Ops[i][0])].push_back(Ops[i]);
}

void TZvoTokenTypeOps::OpsChanged(TStringList *sender)
{
    if (sender != &Ops)
        return;
    // OpsPattern's own handler is set aside during the refill so that it does not run for each
    // item, then restored.
    auto saved = std::move(OpsPattern.OnChange);
    OpsPattern.OnChange = nullptr;
    OpsPattern.BeginUpdate();
    OpsPattern.Clear();
    for (int i = 0; i < Ops.Count(); ++i)
        OpsPattern.Add(QuoteRegExprMetaChars(Ops[i]));
    OpsPattern.EndUpdate();
    OpsPattern.OnChange = std::move(saved);
    BuildPattern();
}

bool TZvoTokenTypeOps::Search(TZvoMatchSubject &subject, size_t offset, TZvoMatch &m)
{
    const bool wsRegex = !whitespaceIsSet_ && !whitespacePattern_.empty();
    // The regex is used when whitespace is an expression or OpsPattern no longer lines up with
    // Ops, because the hand tables then do not describe the pattern.
    if (wsRegex || OpsPattern.Count() != Ops.Count())
        return pattern_.Search(subject, offset, m);
    const std::string_view s = subject.Text();
    // Whitespace is tested before operators at each byte, as in the pattern's order. Example: with
    // whitespace " " and Ops "<>,<", "a <>b" from 0 finds the space at 1; from 2 it finds "<>",
    // length 2, not "<".
    for (size_t p = offset; p < s.size(); ++p) {
        unsigned char c = static_cast<unsigned char>(s[p]);
        if (whitespace_[c]) {
            size_t e = p + 1;
            while (e < s.size() && whitespace_[static_cast<unsigned char>(s[e])])
                ++e;
            m = TZvoMatch();
            m.start = p;
            m.length = e - p;
            // The group-1 fields mark the match as whitespace, as group 1 of the pattern would.
            m.g1matched = true;
            m.g1start = p;
            m.g1length = e - p;
            return true;
        }
        // Only operators starting with this byte, in Ops order, so a longer one sharing a start
        // wins.
        for (const std::string &op : opsByFirst_[c]) {
            if (s.compare(p, op.size(), op) == 0) {
                m = TZvoMatch();
                m.start = p;
                m.length = op.size();
                return true;
            }
        }
    }
    return false;
}

void TZvoTokenTypeOps::Clear()
{
    TZvoTokenType::Clear();
    // Clearing Ops runs OpsChanged through its hook, which empties OpsPattern as well.
    Ops.Clear();
    whitespacePattern_.clear();
    whitespace_.fill(false);
    // With no whitespace and no operators the hand search finds nothing, as the empty pattern
    // would.
    whitespaceIsSet_ = true;
    BuildPattern();
}

void TZvoTokenTypeOps::Assign(const TZvoTokenType &source)
{
    if (&source == this)
        return;
    TZvoTokenType::Assign(source);
    // A plain type as source carries no operators or whitespace, so only the base fields are
    // copied.
    if (auto *ops = dynamic_cast<const TZvoTokenTypeOps *>(&source)) {
        // Unhooked so that assigning Ops does not rebuild OpsPattern from Ops; the source's
        // OpsPattern is copied as it is instead.
        Ops.OnChange = nullptr;
        Ops.Assign(ops->Ops);
        Hook();
        OpsPattern.Assign(ops->OpsPattern);
        whitespacePattern_ = ops->whitespacePattern_;
        whitespaceIsSet_ = ops->whitespaceIsSet_;
        whitespace_ = ops->whitespace_;
        std::string built = pattern_.Pattern();
        // Run for the first-byte operator buckets it fills from the copied Ops.
        BuildPattern();
        pattern_.SetPattern(built);  // the copy keeps the source's built pattern
    }
}
