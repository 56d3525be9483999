/*
 * Cuts an input string into tokens and searches them. Tokenize tries each token type in order at
 * the current offset; when none matches, the operator type searches on for the next operator or
 * whitespace, and any text skipped before it becomes an UNKNOWN token. The running text position
 * is advanced only after each token is made, so a new token reads its own start. After cutting,
 * LevelAdjust gives every token its level per opener and links each closer to its opener.
 * FindTokens uses those levels and links to find token sequences at a given depth and to jump over
 * groups.
 */
#include "database/sql/zvotokenlist.h"

#include "base/core/trace.h"
#include "base/text/valueconversions.h"
#include "database/sql/zvosqltokentype.h"

#include <algorithm>

namespace {

// Takes the level returned by SetTraceLevel(tlIgnore) and is on only when a level is set and it is
// at most tlTrace.
bool Tracing()
{
    TTraceLevel level = SetTraceLevel(tlIgnore);
    return level != tlNone && level <= tlTrace;
}

}  // namespace

TZvoTokenList::TZvoTokenList() : TokenTypeOps(std::make_unique<TZvoTokenTypeOps>(this))
{
    TokenTypeOps->Name = "TTOPS";
    TokenTypeUnknown = std::make_unique<TZvoTokenType>(this);
    TokenTypeUnknown->Name = "UNKNOWN";
}

// The default constructor supplies the UNKNOWN type; its bare operator type is then replaced by
// one built from these arguments.
TZvoTokenList::TZvoTokenList(const std::string &opsName, const std::string &opsCommaText,
                             const std::string &whitespace, TZvoCharCase charCase)
    : TZvoTokenList()
{
    TokenTypeOps = std::make_unique<TZvoTokenTypeOps>(this, opsName, opsCommaText, whitespace, charCase);
}

TZvoTokenList::~TZvoTokenList()
{
    // Tokens refer to the types; free them first.
    Clear();
}

TZvoToken *TZvoTokenList::NewToken()
{
    return TZvoTokenCollection::NewToken();  // the token takes the running position
}

void TZvoTokenList::SetToken(int index, const TZvoToken &value)
{
    Item(index)->Assign(value);
}

TZvoTokenType *TZvoTokenList::GetTokenType(int index) const
{
    if (index < 0 || index >= static_cast<int>(TokenTypes.size()))
        throw EZvoParser("List index out of bounds (" + std::to_string(index) + ")");
    TZvoTokenType *t = TokenTypes[static_cast<size_t>(index)].get();
    if (!t)
        throw EZvoParser("TokenTypes(" + std::to_string(index) + ") not of TZvoTokenType type");
    return t;
}

// A line feed moves to column 1 of the next row, any other byte moves one column, and Pos counts
// bytes. Example: from row 1, col 1, Pos 1, "a\nb" ends at row 2, col 2, Pos 4.
void TZvoTokenList::Advance(std::string_view consumed)
{
    for (char c : consumed) {
        if (c == '\n') {
            ++pos_.Row;
            pos_.Col = 1;
        } else {
            ++pos_.Col;
        }
        ++pos_.Pos;
    }
}

// An empty input keeps InputString and yields no tokens; any other input replaces it. The position
// restarts at its default, and new tokens are appended after any the list already holds.
void TZvoTokenList::Tokenize(const std::string &input)
{
    if (!input.empty() && input != InputString)
        InputString = input;
    pos_ = TZvoTextPos();
    if (input.empty())
        return;
    const bool tracing = Tracing();
    TZvoMatchSubject subject(InputString);
    const std::string_view s = subject.Text();
    size_t off = 0;
    while (off < s.size()) {
        TZvoToken *tok = nullptr;
        for (auto &type : TokenTypes) {
            if (type && (tok = type->MatchAt(subject, off, false)))
                break;
        }
        if (tok) {
            if (tracing)
                Trace(tlTrace, "Matched token type " + tok->TokenType->Name + ": " + tok->Value);
            // A token of length zero would leave off where it is and the loop would never end, so
            // it is an error.
            if (tok->Value.empty())
                throw EZvoParser("Matched token of length 0", pos_);
            Advance(tok->Value);
            off += tok->Value.size();
            continue;
        }
        TZvoMatch m;
        // No type matched here: the operator type searches on from off, and a group-1 match is
        // whitespace.
        if (TokenTypeOps && TokenTypeOps->Search(subject, off, m)) {
            // Whitespace gives a token only when ReturnWhitespaceTokens is set, and then just the
            // group-1 text; an operator always gives one.
            const bool isWhitespace = m.g1matched && m.g1length > 0;
            std::string_view matched = s.substr(m.start, m.length);
            std::string_view emitted;
            if (!isWhitespace) {
                emitted = matched;
                if (tracing)
                    Trace(tlTrace, "Operator match: " + std::string(matched));
            } else {
                if (ReturnWhitespaceTokens)
                    emitted = s.substr(m.g1start, m.g1length);
                if (tracing)
                    Trace(tlTrace, "Whitespace match: " + StrToHexDump(std::string(s.substr(m.g1start, m.g1length)), 80));
            }
            // Text between off and the match belongs to no type and becomes an UNKNOWN token, made
            // before the position moves so it gets its own start.
            if (m.start > off) {
                TZvoToken *skipped = NewToken();
                skipped->TokenType = TokenTypeUnknown.get();
                skipped->Value.assign(s.substr(off, m.start - off));
                skipped->Token = skipped->Value;
                if (tracing)
                    Trace(tlTrace, "Add skipped string with UNKNOWN type: " + skipped->Value);
                Advance(skipped->Value);
            }
            if (!emitted.empty()) {
                TZvoToken *op = NewToken();
                op->TokenType = TokenTypeOps.get();
                op->Value.assign(emitted);
                op->Token = TokenTypeOps->ConvertValue(op->Value);
                op->IsWhitespace = isWhitespace;
            }
            Advance(matched);
            size_t end = m.start + m.length;
            // A match that ends at off cannot move on, so it falls through to the error as if
            // nothing had matched.
            if (end > off) {
                off = end;
                continue;
            }
        }
        throw EZvoParser("No matching token found for substring \"" + TruncStr(std::string(s.substr(off, 21)), 20, "...") + "\"",
                         pos_);
    }
    LevelAdjust();
}

// A token gets the levels in force after a closer lowers its count but before an opener raises it,
// so a pair shares one level. Example with "(=)": in f(a), F, "(" and ")" are at level 0 and A is
// at 1. A closer with no open opener gets no partner and takes a level below zero.
void TZvoTokenList::LevelAdjust()
{
    if (LevelTokens.Count() == 0)
        return;
    const bool tracing = Tracing();
    if (tracing)
        Trace(tlTrace, "TZvoTokenList.LevelAdjust...");
    const int kinds = LevelTokens.Count();
    // Tokens keep a pointer to this names vector, so each call adds a new one to openerSets_ and
    // leaves earlier ones alive.
    openerSets_.push_back(std::make_unique<std::vector<std::string>>());
    const std::vector<std::string> *openerNames = openerSets_.back().get();
    std::vector<std::string> &openers = *openerSets_.back();
    std::vector<std::string> closers;
    for (int k = 0; k < kinds; ++k) {
        openers.push_back(LevelTokens.Names(k));
        closers.push_back(LevelTokens.ValueFromIndex(k));
    }
    std::vector<int32_t> levels(static_cast<size_t>(kinds), 0);
    // The opener of a closer is the last opener still open at the level the closer returns to;
    // a stack per kind finds the same token a backward search would, without rescanning.
    std::vector<std::vector<TZvoToken *>> open(static_cast<size_t>(kinds));
    for (auto &item : items_) {
        TZvoToken *t = item.get();
        int opener = -1, closer = -1;
        // A text that is both an opener and a closer counts as an opener only.
        for (int k = 0; k < kinds && opener < 0; ++k)
            if (t->Token == openers[static_cast<size_t>(k)])
                opener = k;
        if (opener < 0)
            for (int k = 0; k < kinds && closer < 0; ++k)
                if (t->Token == closers[static_cast<size_t>(k)])
                    closer = k;
        if (closer >= 0) {
            auto &stack = open[static_cast<size_t>(closer)];
            --levels[static_cast<size_t>(closer)];
            TZvoToken *partner = nullptr;
            if (!stack.empty()) {
                partner = stack.back();
                stack.pop_back();
            }
            t->SetOpenToken(partner);
        }
        t->SetLevels(openerNames, levels.data());
        if (opener >= 0) {
            ++levels[static_cast<size_t>(opener)];
            open[static_cast<size_t>(opener)].push_back(t);
        }
    }
    if (tracing)
        Trace(tlTrace, "...TZvoTokenList.LevelAdjust");
}

// Every given opener must have exactly the given level; an empty set lets every token qualify, and
// a token with no level for an opener fails.
bool TZvoTokenList::Qualifies(const TZvoToken &t, const TZvoTokenLevels &levels) const
{
    for (const auto &[opener, level] : levels) {
        int32_t have;
        if (!t.Level(opener, have) || have != level)
            return false;
    }
    return true;
}

TZvoToken *TZvoTokenList::FindToken(const std::string &commaText, const TZvoTokenLevels &levels,
                                    uint32_t attributeMask, int startIndex, int direction)
{
    TZvoTokenSearchList searches;
    searches.Add(commaText, false);
    return FindTokens(searches, levels, attributeMask, startIndex, direction);
}

// Walks from StartIndex in Direction up to LastIndex, or to the list's end when it is negative,
// and stops once no candidates remain. A token counts only if it meets Levels and has every bit of
// AttributeMask. A search's first token selects it; its other tokens must follow directly from
// idx+1 on, compared by exact text at any level. Finds go to TokensFound, and the first find is
// returned, else null.
TZvoToken *TZvoTokenList::FindTokens(TZvoTokenSearchList &searches, const TZvoTokenLevels &levels,
                                     uint32_t attributeMask, int startIndex, int direction, int lastIndex)
{
    struct Candidate {
        std::string first;
        TZvoTokenSearch *search;
    };
    std::vector<Candidate> cands;
    for (int i = 0; i < searches.Count(); ++i) {
        TZvoTokenSearch *search = searches.GetSearch(i);
        if (search->Tokens.Count() > 0)
            cands.push_back({search->Tokens[0], search});
    }
    // Unsorted searches may be found in any order, so their candidates are sorted by first token
    // without regard to case and found by binary search; sorted ones keep their order and are
    // scanned from the front.
    if (!searches.Sorted)
        std::stable_sort(cands.begin(), cands.end(),
                         [](const Candidate &a, const Candidate &b) { return AnsiCompareText(a.first, b.first) < 0; });

    TZvoToken *result = nullptr;
    const int count = Count();
    const int last = lastIndex >= 0 ? std::min(lastIndex, count - 1) : count - 1;
    int idx = startIndex;
    while (idx >= 0 && idx <= last && !cands.empty()) {
        TZvoToken *tok = items_[static_cast<size_t>(idx)].get();
        const bool qualifies = Qualifies(*tok, levels);
        if (qualifies && (tok->Attributes & attributeMask) == attributeMask) {
            size_t c = cands.size();
            if (searches.Sorted) {
                for (size_t i = 0; i < cands.size() && c == cands.size(); ++i)
                    if (SameText(cands[i].first, tok->Token))
                        c = i;
            } else {
                auto it = std::lower_bound(cands.begin(), cands.end(), tok->Token,
                                           [](const Candidate &a, const std::string &t) { return AnsiCompareText(a.first, t) < 0; });
                if (it != cands.end() && SameText(it->first, tok->Token))
                    c = static_cast<size_t>(it - cands.begin());
            }
            size_t j = c;
            while (j < cands.size() && cands[j].first == tok->Token) {
                TZvoTokenSearch *search = cands[j].search;
                bool match = true;
                for (int k = 1; k < search->Tokens.Count() && match; ++k)
                    match = idx + k < count && items_[static_cast<size_t>(idx + k)]->Token == search->Tokens[k];
                if (!match) {
                    ++j;
                    continue;
                }
                search->TokensFound.push_back(tok);
                if (!result)
                    result = tok;
                if (searches.Sorted) {
                    // Earlier searches can no longer be found.
                    cands.erase(cands.begin(), cands.begin() + static_cast<std::ptrdiff_t>(j));
                    j = 0;
                }
                // A search without SearchAll drops out after its first find; SearchAll ones stay
                // and can match again further on.
                if (!search->SearchAll)
                    cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(j));
                else
                    ++j;
            }
        }
        int next = direction == sdBackward ? idx - 1 : idx + 1;
        // Example, forward at level 0: "(" at 2 closing at 7 sends the walk straight to 7, which
        // then moves on to 8. Only partners in this list that lie in the walk's direction are
        // followed.
        if (!levels.empty() && qualifies) {
            // Skip what lies inside a group: it is at another level.
            TZvoToken *partner = direction == sdBackward ? tok->OpenToken() : tok->CloseToken();
            if (partner && partner->Collection() == this) {
                int p = partner->Index();
                if (direction == sdBackward ? p < idx : p > idx)
                    next = p;
            }
        }
        idx = next;
    }
    if (Tracing())
        Trace(tlTrace, "...TZvoTokenList.FindTokens: " + searches.TraceString());
    return result;
}

// Pos is 1-based, so the slice starts at From's Pos - 1 and runs to the end of To's Value.
// Example: SELECT at Pos 1 and A at Pos 8 give length 8 + 1 - 1 = 8, "SELECT A". A To that ends
// before From starts gives an empty string.
std::string TZvoTokenList::SubString(int from, int to) const
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        throw EZvoParser("TZvoTokenList.SubString(" + std::to_string(from) + "," + std::to_string(to) +
                         "): list index out of bounds!");
    const TZvoToken *a = items_[static_cast<size_t>(from)].get();
    const TZvoToken *b = items_[static_cast<size_t>(to)].get();
    int64_t start = a->Pos - 1;
    int64_t len = static_cast<int64_t>(b->Pos) + static_cast<int64_t>(b->Value.size()) - a->Pos;
    if (len <= 0 || start < 0 || start >= static_cast<int64_t>(InputString.size()))
        return std::string();
    return InputString.substr(static_cast<size_t>(start), static_cast<size_t>(len));
}

std::string TZvoTokenList::TraceString() const
{
    std::string s = "TZvoTokenList";
    if (!InputString.empty())
        s += "(" + InputString + ")";
    s += "\n  Tokens:";
    for (const auto &t : items_)
        s += "\n    " + t->TraceString();
    return s;
}

// Copies each type as the same kind (operator, SQL or plain) so its overrides keep working, then
// copies the tokens and points them at the new types through mapType. A type that Source does not
// hold stays the same pointer.
void TZvoTokenList::Assign(const TZvoTokenList &source)
{
    if (&source == this)
        return;
    InputString = source.InputString;
    Clear();
    TokenTypes.clear();
    for (size_t i = 0; i < source.TokenTypes.size(); ++i) {
        const TZvoTokenType *src = source.TokenTypes[i].get();
        if (!src)
            throw EZvoParser("Unassigned tokentype in src.TokenTypes(" + std::to_string(i) + ")");
        std::unique_ptr<TZvoTokenType> copy;
        if (dynamic_cast<const TZvoTokenTypeOps *>(src))
            copy = std::make_unique<TZvoTokenTypeOps>(this);
        else if (dynamic_cast<const TZvoSQLTokenType *>(src))
            copy = std::make_unique<TZvoSQLTokenType>(this);  // keeps marking reserved words
        else
            copy = std::make_unique<TZvoTokenType>(this);
        copy->Name = src->Name;
        copy->Assign(*src);
        TokenTypes.push_back(std::move(copy));
    }
    if (source.TokenTypeOps) {
        if (!TokenTypeOps)
            TokenTypeOps = std::make_unique<TZvoTokenTypeOps>(this);
        TokenTypeOps->Name = source.TokenTypeOps->Name;
        TokenTypeOps->Assign(*source.TokenTypeOps);
    } else {
        TokenTypeOps.reset();
    }
    LevelTokens.Assign(source.LevelTokens);
    pos_ = source.pos_;
    // The tokens, pointing at this list's own types and partners.
    auto mapType = [&](const TZvoTokenType *t) -> TZvoTokenType * {
        if (!t)
            return nullptr;
        if (t == source.TokenTypeOps.get())
            return TokenTypeOps.get();
        if (t == source.TokenTypeUnknown.get())
            return TokenTypeUnknown.get();
        for (size_t i = 0; i < source.TokenTypes.size(); ++i)
            if (source.TokenTypes[i].get() == t)
                return TokenTypes[i].get();
        return const_cast<TZvoTokenType *>(t);
    };
    for (const auto &src : source.items_) {
        TZvoToken *t = TZvoTokenCollection::NewToken();
        t->Assign(*src);
        t->TokenType = mapType(src->TokenType);
    }
    // Token Assign copied partner pointers into Source; nulling them first drops them without
    // touching Source, whose tokens do not link back to these. Each open link is then set by
    // index, and SetOpenToken sets the matching close link.
    for (size_t i = 0; i < source.items_.size(); ++i) {
        const TZvoToken *src = source.items_[i].get();
        TZvoToken *t = items_[i].get();
        t->SetOpenToken(nullptr);
        t->SetCloseToken(nullptr);
        if (src->OpenToken() && src->OpenToken()->Collection() == &source)
            t->SetOpenToken(items_[static_cast<size_t>(src->OpenToken()->Index())].get());
    }
}
