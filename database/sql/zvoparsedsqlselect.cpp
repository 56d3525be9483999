/*
 * Splits one SELECT's token range into clause objects and writes the statement back out with the
 * named WHERE and ORDER BY items applied. Analyze finds the top-level clause keywords in one
 * search and gives each clause the tokens from its keyword up to the next keyword found. Each
 * UNION starts a nested select that runs the same analysis on its own range. GetModSql and
 * EndsInLineComment then walk the clauses in the fixed order Parts returns. SetItem adds a WHERE
 * or ORDER BY clause when none was parsed.
 */
#include "database/sql/zvoparsedsqlselect.h"

#include "base/core/trace.h"

namespace {

// Tracing is on when the level returned by SetTraceLevel(tlIgnore) is not tlNone and is at most
// tlTrace.
bool Tracing()
{
    TTraceLevel level = SetTraceLevel(tlIgnore);
    return level != tlNone && level <= tlTrace;
}

// These values must follow the order in which Analyze adds its searches, because a search's index
// is used as its clause.
enum TClause { cWith, cSelect, cFrom, cWhere, cGroupBy, cHaving, cPlan, cUnion, cOrderBy, cRows };

}  // namespace

TZvoParsedSQLSelect::TZvoParsedSQLSelect(TZvoParsedSQLBase *owner, TZvoTokenList *tokenList, int tokenFrom,
                                         int tokenTo)
    : TZvoParsedSQLBase(owner, tokenList, tokenFrom, tokenTo)
{
    Analyze();
}

// Drops all clauses and the union state so that Analyze can run again on the same object;
// FreeChildren runs before the pointers are cleared.
void TZvoParsedSQLSelect::Reset()
{
    FreeChildren();
    cte_ = nullptr;
    select_ = nullptr;
    from_ = nullptr;
    where_ = nullptr;
    groupBy_ = nullptr;
    having_ = nullptr;
    plan_ = nullptr;
    union_.clear();
    orderBy_ = nullptr;
    rows_ = nullptr;
    unionSelect_ = false;
    unionAll_ = false;
    unionKeyword_.clear();
}

void TZvoParsedSQLSelect::Analyze()
{
    const bool tracing = Tracing();
    if (tracing)
        Trace(tlTrace, "TZvoParsedSQLSelect.Analyze...");
    Reset();
    TZvoTokenList *list = TokenList();
    const int last = TokenTo();
    int start = TokenFrom();
    // With no token list or an empty range, every clause stays null, so the checks at the end
    // throw.
    if (list && start >= 0 && start <= last) {
        // A union part's range begins with its own UNION, optionally followed by ALL or DISTINCT.
        // These are stepped over so that the search below does not find this UNION again.
        if (list->GetToken(start)->Token == "UNION") {
            unionSelect_ = true;
            ++start;
            if (start <= last) {
                const std::string &next = list->GetToken(start)->Token;
                if (next == "ALL") {
                    unionAll_ = true;
                    ++start;
                } else if (next == "DISTINCT") {
                    ++start;
                }
            }
        }

        TZvoTokenSearchList searches;
        searches.Sorted = true;  // clauses come in this order
        for (const char *words : {"WITH", "SELECT", "FROM", "WHERE", "GROUP,BY", "HAVING", "PLAN"})
            searches.Add(words, false);
        // UNION is the only search added with true, and each UNION found becomes its own union
        // part.
        searches.Add("UNION", true);
        searches.Add("ORDER,BY", false);
        searches.Add("ROWS", false);
        // Keywords inside parentheses never count, nor quoted names that spell one; a union
        // part looks only at its own range.
        list->FindTokens(searches, {{"(", 0}}, zvoTokenReserved, start, sdForward, last);

        struct Found {
            int clause, index;
        };
        std::vector<Found> found;
        // The list is gathered search by search. The range split below takes it to be in text
        // order, which holds when the clauses come in the searched order.
        for (int s = 0; s < searches.Count(); ++s)
            for (TZvoToken *t : searches.GetSearch(s)->TokensFound)
                found.push_back({s, t->Index()});

        if (unionSelect_) {
            // The keyword as written, with anything up to the part's first clause.
            int end = found.empty() ? last : found.front().index - 1;
            // Example: for "UNION ALL SELECT a FROM t", the first clause found is SELECT at token
            // 2, so the keyword is tokens 0 to 1, "UNION ALL".
            unionKeyword_ = list->SubString(TokenFrom(), std::max(end, TokenFrom()));
        }
        for (size_t i = 0; i < found.size(); ++i) {
            const int from = found[i].index;
            // Each clause runs from its keyword to the token before the next keyword found, and
            // the last clause runs to the end of the range. Example: in "SELECT a FROM t WHERE x =
            // 1" (tokens 0 to 7), SELECT gets 0 to 1, FROM gets 2 to 3 and WHERE gets 4 to 7.
            const int to = i + 1 < found.size() ? found[i + 1].index - 1 : last;
            switch (found[i].clause) {
            case cWith: cte_ = new TZvoParsedSQLCTE(this, list, from, to); break;
            case cSelect: select_ = new TZvoParsedSQLSelectFlds(this, list, from, to); break;
            case cFrom: from_ = new TZvoParsedSQLTabs(this, list, from, to); break;
            case cWhere: where_ = new TZvoParsedSQLWhere(this, list, from, to); break;
            case cGroupBy: groupBy_ = new TZvoParsedSQLGroupBy(this, list, from, to); break;
            case cHaving: having_ = new TZvoParsedSQLHaving(this, list, from, to); break;
            case cPlan: plan_ = new TZvoParsedSQLPlan(this, list, from, to); break;
            // The nested select analyses its range in its constructor, so a union part without its
            // own select list or FROM throws from here. An ORDER BY after the unions ends the last
            // part's range and stays with this select.
            case cUnion: union_.push_back(new TZvoParsedSQLSelect(this, list, from, to)); break;
            case cOrderBy: orderBy_ = new TZvoParsedSQLOrderBy(this, list, from, to); break;
            case cRows: rows_ = new TZvoParsedSQLRows(this, list, from, to); break;
            }
        }
    }
    // Also thrown when the range was empty or there was no token list.
    if (!select_)
        throw EZvoParser("TZvoParsedSQLSelect.Analyze error: No select fields found in \"" + Sql() + "\"");
    if (!from_)
        throw EZvoParser("TZvoParsedSQLSelect.Analyze error: No select tables found in \"" + Sql() + "\"");
    if (tracing)
        Trace(tlTrace, "...TZvoSQLSelect.Analyze");
}

std::string TZvoParsedSQLSelect::SetItem(int kind, const std::string &name, const std::string &value, bool replace)
{
    // Only the WHERE and ORDER BY kinds are handled; any other kind changes nothing and returns an
    // empty string.
    if (kind == zvoItemWhere) {
        if (!where_)
            where_ = new TZvoParsedSQLWhere(this);
        return where_->SetItem(kind, name, value, replace);
    }
    if (kind == zvoItemOrderBy) {
        if (!orderBy_)
            orderBy_ = new TZvoParsedSQLOrderBy(this);
        return orderBy_->SetItem(kind, name, value, replace);
    }
    return std::string();
}

std::vector<const TZvoParsedSQLBase *> TZvoParsedSQLSelect::Parts() const
{
    // Absent clauses stay as null entries. Union parts come after PLAN and before ORDER BY, so an
    // ORDER BY applies to the whole statement.
    std::vector<const TZvoParsedSQLBase *> parts{cte_, select_, from_, where_, groupBy_, having_, plan_};
    parts.insert(parts.end(), union_.begin(), union_.end());
    parts.push_back(orderBy_);
    parts.push_back(rows_);
    return parts;
}

std::string TZvoParsedSQLSelect::GetModSql() const
{
    // Only the outermost select traces, so union parts written inside it add no trace lines.
    const bool top = Owner() == nullptr && Tracing();
    if (top)
        Trace(tlTrace, "TZvoParsedSQLSelect(TZvoParsedSQLBase).GetModSql...");
    std::vector<TPart> parts;
    parts.reserve(16);
    // A union part writes its UNION keyword first and marks it as not ending in a line comment.
    if (unionSelect_)
        parts.push_back({unionKeyword_, false});
    // Fixed order: a WHERE or ORDER BY made by SetItem lands in its place.
    for (const TZvoParsedSQLBase *c : Parts())
        if (c)
            parts.push_back({c->GetModSql(), c->EndsInLineComment()});
    std::string s = JoinParts(parts, Delimiter);
    // When no clause writes anything, the unmodified text of the range is returned.
    if (s.empty())
        s = Sql();
    if (top)
        Trace(tlTrace, "...TZvoParsedSQLSelect(TZvoParsedSQLBase).GetModSql: " + s);
    return s;
}

bool TZvoParsedSQLSelect::EndsInLineComment() const
{
    // The last clause that writes any text decides, and union parts answer through this same
    // method. When no clause writes anything, the base class answers.
    const auto parts = Parts();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (*it && !(*it)->GetModSql().empty())
            return (*it)->EndsInLineComment();
    return TZvoParsedSQLBase::EndsInLineComment();
}
