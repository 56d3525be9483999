/*
 * Stores tokens by index in an owning collection and lets each token carry its position, its
 * nesting level per opener, lazily made annotations and a two-way link to a partner token. A token
 * reads its Row, Col and Pos from the token list when it is created, so the list must stand at the
 * token's start at that moment. SetOpenToken and SetCloseToken keep the open and close links in
 * step, and the collection unlinks all of them before freeing any token.
 */
#include "database/sql/zvotoken.h"

#include "database/sql/zvoparsererror.h"
#include "database/sql/zvotokenlist.h"
#include "database/sql/zvotokentype.h"

TZvoTokenCollection::~TZvoTokenCollection()
{
    Clear();
}

TZvoToken *TZvoTokenCollection::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EZvoParser("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)].get();
}

// Index is the token's place in items_ at the time it is appended.
TZvoToken *TZvoTokenCollection::NewToken()
{
    items_.push_back(std::make_unique<TZvoToken>(this));
    TZvoToken *t = items_.back().get();
    t->index_ = Count() - 1;
    return t;
}

// Without this, each destructor's SetOpenToken(nullptr) could write into a partner that clear()
// has already destroyed.
void TZvoTokenCollection::Clear()
{
    // Partners point across the collection; unlink them before anything is freed.
    for (auto &t : items_) {
        t->openToken_ = nullptr;
        t->closeToken_ = nullptr;
    }
    items_.clear();
}

TZvoToken::TZvoToken(TZvoTokenCollection *collection) : collection_(collection)
{
    tokenList_ = dynamic_cast<TZvoTokenList *>(collection);
    if (tokenList_) {
        const TZvoTextPos &p = tokenList_->Position();
        Row = p.Row;
        Col = p.Col;
        Pos = p.Pos;
    }
}

// Levels must hold one value per name; the first two go in the fixed array and the rest in
// levelsMore_, so one or two openers need no allocation. A cached Vars list is dropped because it
// would show the old values.
void TZvoToken::SetLevels(const std::vector<std::string> *names, const int32_t *levels)
{
    levelNames_ = names;
    vars_.reset();
    const size_t n = names ? names->size() : 0;
    levelsMore_.clear();
    for (size_t k = 0; k < n; ++k) {
        if (k < 2)
            levelsInline_[k] = levels[k];
        else
            levelsMore_.push_back(levels[k]);
    }
}

// With names set, a linear search over them answers; after Assign, which drops the names, the
// answer comes from vars_, and a value that is not integral counts as missing.
bool TZvoToken::Level(const std::string &opener, int32_t &level) const
{
    if (levelNames_) {
        const auto &names = *levelNames_;
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k] == opener) {
                level = LevelAt(k);
                return true;
            }
        }
        return false;
    }
    int i;
    if (!vars_ || !vars_->Find(opener, i))
        return false;
    const TZvoVariant v = vars_->GetValor(i);
    if (!v.IsIntegral())
        return false;
    level = v.AsInteger();
    return true;
}

// Built on the first call and then returned as is; Level keeps reading the compact arrays while
// names are set.
const TZvoVarSL &TZvoToken::Vars() const
{
    if (!vars_) {
        vars_ = std::make_unique<TZvoVarSL>();
        if (levelNames_)
            for (size_t k = 0; k < levelNames_->size(); ++k)
                vars_->SetValorName((*levelNames_)[k], TZvoVariant(LevelAt(k)));
    }
    return *vars_;
}

TZvoStringList &TZvoToken::Info()
{
    if (!info_) {
        info_ = std::make_unique<TZvoStringList>();
        info_->SetSorted(true);
        info_->SetDuplicates(dupIgnore);
        info_->SetOwnsObjects(true);
    }
    return *info_;
}

TZvoToken::~TZvoToken()
{
    SetOpenToken(nullptr);
    SetCloseToken(nullptr);
}

// Keeps the links one to one. Example: A closes with B; C->SetOpenToken(A) clears the close link
// of C's old opener if it pointed at C, clears B's open link, and makes C A's close token.
void TZvoToken::SetOpenToken(TZvoToken *value)
{
    if (value == openToken_)
        return;
    if (openToken_ && openToken_->closeToken_ == this)
        openToken_->closeToken_ = nullptr;
    openToken_ = value;
    if (value) {
        if (value->closeToken_ && value->closeToken_ != this)
            value->closeToken_->openToken_ = nullptr;
        value->closeToken_ = this;
    }
}

void TZvoToken::SetCloseToken(TZvoToken *value)
{
    if (value == closeToken_)
        return;
    if (closeToken_ && closeToken_->openToken_ == this)
        closeToken_->openToken_ = nullptr;
    closeToken_ = value;
    if (value) {
        if (value->openToken_ && value->openToken_ != this)
            value->openToken_->closeToken_ = nullptr;
        value->openToken_ = this;
    }
}

// Calls Vars, so tracing a token builds its level list.
std::string TZvoToken::TraceString() const
{
    std::string s = Token + "[idx:" + std::to_string(index_) + ",pos:" + std::to_string(Pos) +
                    ",row:" + std::to_string(Row) + ",col:" + std::to_string(Col) + "]";
    if (Value != Token)
        s += "[" + Value + "]";
    s += "(" + (TokenType ? TokenType->Name : std::string()) + ")";
    if (Vars().Count() > 0)
        s += "(" + Vars().ValuesText() + ")";
    if (openToken_)
        s += " (OpenToken: " + openToken_->Token + "[" + std::to_string(openToken_->index_) + "])";
    if (closeToken_)
        s += " (CloseToken: " + closeToken_->Token + "[" + std::to_string(closeToken_->index_) + "])";
    return s;
}

void TZvoToken::Assign(const TZvoToken &source)
{
    if (&source == this)
        return;
    TokenType = source.TokenType;
    Value = source.Value;
    Token = source.Token;
    Prefix = source.Prefix;
    Postfix = source.Postfix;
    Row = source.Row;
    Col = source.Col;
    Pos = source.Pos;
    IsWhitespace = source.IsWhitespace;
    Attributes = source.Attributes;
    // The copy holds its levels as a list of its own: the source's list may go first.
    levelNames_ = nullptr;
    vars_ = std::make_unique<TZvoVarSL>();
    vars_->Assign(source.Vars());
    if (source.info_)
        Info().Assign(*source.info_);
    else if (info_)
        info_->Clear();
    openToken_ = source.openToken_;
    closeToken_ = source.closeToken_;
}
