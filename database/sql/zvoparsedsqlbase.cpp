/*
 * Pieces of a parsed statement form a tree: each piece registers with its owner, and an owner
 * frees its children when it is destroyed or analysed again. The root tokenises the text, and
 * children cover ranges of that shared list. WHERE and ORDER BY items are kept per piece and found
 * by walking up the owners. The rebuilt text joins the children's rebuilt texts and falls back to
 * the piece's own text.
 */
#include "database/sql/zvoparsedsqlbase.h"

#include "base/core/trace.h"
#include "database/sql/zvosqltokenlist.h"

#include <algorithm>

namespace {

// Tracing is on when the reported level is not tlNone and is at or below tlTrace; GetModSql builds
// its trace text only then.
bool Tracing()
{
    TTraceLevel level = SetTraceLevel(tlIgnore);
    return level != tlNone && level <= tlTrace;
}

}  // namespace

TZvoParsedSQLBase::TZvoParsedSQLBase(TZvoParsedSQLBase *owner) : owner_(owner)
{
    if (owner_) {
        // A child copies the owner's delimiter once, when it is created; changing the owner's
        // delimiter later does not reach it.
        Delimiter = owner_->Delimiter;
        owner_->children_.push_back(this);
    }
}

TZvoParsedSQLBase::TZvoParsedSQLBase(TZvoParsedSQLBase *owner, const std::string &sql) : TZvoParsedSQLBase(owner)
{
    sql_ = sql;
    ownedList_ = NewSqlTokenList();
    tokenList_ = ownedList_.get();
    tokenList_->Tokenize(sql);
    if (tokenList_->Count() > 0) {
        tokenFrom_ = 0;
        tokenTo_ = tokenList_->Count() - 1;
    }
}

TZvoParsedSQLBase::TZvoParsedSQLBase(TZvoParsedSQLBase *owner, TZvoTokenList *tokenList, int tokenFrom,
                                     int tokenTo)
    : TZvoParsedSQLBase(owner)
{
    if (!tokenList)
        throw EZvoParser("TZvoParsedSQLBase.Create critical error: aTokenList unassigned.");
    // Only the lower bound of From and the upper bound of To are checked, and To below From gives
    // empty text: with 5 tokens, 2..1 is accepted and 0..5 raises.
    if (tokenFrom < 0 || tokenTo >= tokenList->Count())
        throw EZvoParser("TZvoParsedSQLBase.Create critical error: aTokenFrom(" + std::to_string(tokenFrom) +
                         ") or aTokenTo(" + std::to_string(tokenTo) + ") out of range.");
    tokenList_ = tokenList;
    tokenFrom_ = tokenFrom;
    tokenTo_ = tokenTo;
    sql_ = tokenTo >= tokenFrom ? tokenList->SubString(tokenFrom, tokenTo) : std::string();
}

TZvoParsedSQLBase::~TZvoParsedSQLBase()
{
    FreeChildren();
    if (owner_) {
        auto &siblings = owner_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TZvoParsedSQLBase::FreeChildren()
{
    // Each child's destructor erases itself from this list, which is what lets the loop end.
    while (!children_.empty())
        delete children_.back();  // the child takes itself off the list
}

TObject *TZvoParsedSQLBase::ReplaceFlag()
{
    // One static flag object serves every piece; an entry that carries this pointer marks a
    // replacing item.
    static TObject flag;
    return &flag;
}

TZvoStringList *TZvoParsedSQLBase::GetItems(int kind)
{
    if (kind != zvoItemWhere && kind != zvoItemOrderBy)
        return nullptr;
    // The list is made on first request and is case-insensitive, so Id and ID name the same item.
    auto &list = items_[kind];
    if (!list) {
        list = std::make_unique<TZvoStringList>();
        list->SetCaseSensitive(false);
    }
    return list.get();
}

TZvoStringList *TZvoParsedSQLBase::FindItems(int kind)
{
    if (kind != zvoItemWhere && kind != zvoItemOrderBy)
        return nullptr;
    for (TZvoParsedSQLBase *p = this; p; p = p->owner_)
        if (p->items_[kind])
            return p->items_[kind].get();
    return nullptr;
}

std::string TZvoParsedSQLBase::SetItem(int kind, const std::string &name, const std::string &value, bool replace)
{
    TZvoStringList *list = GetItems(kind);
    if (!list)
        return std::string();
    std::string old = list->Values(name);
    std::string entry = name + list->NameValueSeparator() + value;
    // Replacing empties the kind's list first: after "a=x", replacing with "b=y" leaves only
    // "b=y", flagged.
    if (replace) {
        list->Clear();
        list->AddObject(entry, ReplaceFlag());
        return old;
    }
    // An empty value stays as an entry (the rebuilt text skips it), unlike Values[] := ''.
    int i = list->IndexOfName(name);
    if (i >= 0)
        list->Put(i, entry);
    else
        list->Add(entry);
    return old;
}

bool TZvoParsedSQLBase::GetModified() const
{
    // Any item list with entries, in this piece or in any descendant, counts as modified, even
    // when an entry's value is empty.
    for (const auto &list : items_)
        if (list && list->Count() > 0)
            return true;
    for (const TZvoParsedSQLBase *c : children_)
        if (c->GetModified())
            return true;
    return false;
}

std::string TZvoParsedSQLBase::JoinParts(const std::vector<TPart> &parts, const std::string &delimiter)
{
    std::string s;
    bool openComment = false;
    for (const TPart &p : parts) {
        if (p.text.empty())
            continue;
        // A part whose line comment already ends in a line break needs no delimiter: adding one
        // would make the rebuilt text differ from itself when it is analysed again.
        if (!s.empty() && s.back() != '\n')
            s += openComment && delimiter.find('\n') == std::string::npos ? std::string("\n") : delimiter;
        s += p.text;
        // The next join depends on this part: after an open comment, a delimiter with no line feed
        // becomes "\n", so "a --x" then "b" joined with " " give "a --x\nb".
        openComment = p.openComment;
    }
    return s;
}

std::string TZvoParsedSQLBase::JoinChildren() const
{
    std::vector<TPart> parts;
    parts.reserve(children_.size());
    for (const TZvoParsedSQLBase *c : children_)
        parts.push_back({c->GetModSql(), c->EndsInLineComment()});
    return JoinParts(parts, Delimiter);
}

bool TZvoParsedSQLBase::HasOpenLineComment(const TZvoTokenList *list, int from, int to)
{
    if (!list || from < 0 || to >= list->Count())
        return false;
    const TZvoTokenType *ops = list->TokenTypeOps.get();
    // The loop stops before To so that i + 1 stays in range; a minus sign at To has nothing after
    // it to pair with.
    for (int i = from; i < to; ++i) {
        const TZvoToken *t = list->GetToken(i);
        if (t->TokenType != ops || t->Value != "-")
            continue;
        const TZvoToken *n = list->GetToken(i + 1);
        // The two minus signs must sit next to each other in the text (positions p and p+1); "- -"
        // is not a comment.
        if (n->Pos == t->Pos + 1 && !n->Value.empty() && n->Value[0] == '-')
            return true;
    }
    return false;
}

bool TZvoParsedSQLBase::EndsInLineComment() const
{
    // The last child whose rebuilt text is not empty ends the joined text, so it decides; when
    // there is no such child, the piece's own range decides.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (!(*it)->GetModSql().empty())
            return (*it)->EndsInLineComment();
    return HasOpenLineComment(tokenList_, tokenFrom_, tokenTo_);
}

std::string TZvoParsedSQLBase::GetModSql() const
{
    const bool top = owner_ == nullptr && Tracing();
    if (top)
        Trace(tlTrace, std::string(ClassName()) + "(TZvoParsedSQLBase).GetModSql...");
    std::string s = JoinChildren();
    // A piece with no children, or whose children all rebuild to nothing, gives its original text.
    if (s.empty())
        s = sql_;
    if (top)
        Trace(tlTrace, std::string("...") + ClassName() + "(TZvoParsedSQLBase).GetModSql: " + s);
    return s;
}

std::string TZvoParsedSQLBase::TraceString() const
{
    std::string s = Name.empty() ? std::string(ClassName()) + ": " + sql_
                                 : Name + " [" + ClassName() + "]: " + sql_;
    if (OwnsTokenList())
        s += "\nTokenList: " + ownedList_->TraceString();
    return s;
}

void TZvoParsedSQLBase::Assign(const TZvoParsedSQLBase &source)
{
    if (&source == this)
        return;
    sql_ = source.sql_;
    // A list this piece made stays alive: its children still point into it.
    tokenList_ = source.tokenList_;
    tokenFrom_ = source.tokenFrom_;
    tokenTo_ = source.tokenTo_;
    // Each source list is copied into a list of this piece; where the source has none, the list
    // here is emptied rather than freed.
    for (int k = 0; k < 2; ++k) {
        if (source.items_[k])
            GetItems(k)->Assign(*source.items_[k]);
        else if (items_[k])
            items_[k]->Clear();
    }
}
