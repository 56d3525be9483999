#pragma once
#include "base/core/zvoclassesbase.h"
#include "platform/firebird/ibparsedstatement.h"
#include "database/sql/zvotokenlist.h"

#include <memory>
#include <string>
#include <vector>

// Kinds of named items.
constexpr int zvoItemWhere = 0;
constexpr int zvoItemOrderBy = 1;

// A piece of a parsed statement: a token range of the statement's text and the named items
// set on it. Pieces form an ownership tree (freeing one frees what it owns) and share the
// token list that the root made from the text.
class TZvoParsedSQLBase : public TIBParsedStatement {
public:
    // An empty piece; registered with Owner, which frees it.
    explicit TZvoParsedSQLBase(TZvoParsedSQLBase *owner);
    // Tokenises Sql into a token list of its own. EZvoParser when the text has no tokens to give.
    TZvoParsedSQLBase(TZvoParsedSQLBase *owner, const std::string &sql);
    // The range From..To of a shared token list.
    TZvoParsedSQLBase(TZvoParsedSQLBase *owner, TZvoTokenList *tokenList, int tokenFrom, int tokenTo);
    virtual ~TZvoParsedSQLBase();
    TZvoParsedSQLBase(const TZvoParsedSQLBase &) = delete;
    TZvoParsedSQLBase &operator=(const TZvoParsedSQLBase &) = delete;

    std::string Name;
    std::string Delimiter = " ";

    TZvoParsedSQLBase *Owner() const { return owner_; }
    const std::vector<TZvoParsedSQLBase *> &Children() const { return children_; }
    const std::string &Sql() const { return sql_; }
    TZvoTokenList *TokenList() const { return tokenList_; }
    bool OwnsTokenList() const { return ownedList_ && tokenList_ == ownedList_.get(); }
    int TokenFrom() const { return tokenFrom_; }
    int TokenTo() const { return tokenTo_; }

    virtual const char *ClassName() const { return "TZvoParsedSQLBase"; }
    virtual void Analyze() {}
    // The item list of a kind (0 WHERE conditions, 1 ORDER BY items), made when first asked for.
    virtual TZvoStringList *GetItems(int kind);
    // The item list of a kind when it was made, else null.
    const TZvoStringList *ItemsOf(int kind) const
    {
        return kind == zvoItemWhere || kind == zvoItemOrderBy ? items_[kind].get() : nullptr;
    }
    // Stores Name=Value; Replace empties the list first and marks the item as replacing the
    // statement's own clause. Returns the value the name had.
    virtual std::string SetItem(int kind, const std::string &name, const std::string &value, bool replace);
    // This piece's list of the kind, else the nearest owner's; null when none has one.
    virtual TZvoStringList *FindItems(int kind);
    virtual bool GetModified() const;
    bool Modified() const { return GetModified(); }
    virtual std::string GetModSql() const;
    std::string ModSql() const { return GetModSql(); }
    virtual std::string TraceString() const;
    // Text, range and items; the token list is shared, not owned.
    virtual void Assign(const TZvoParsedSQLBase &source);

    // True when the rebuilt text ends inside a "--" comment that runs to the end of the
    // statement: whatever is written after it must start on a new line.
    virtual bool EndsInLineComment() const;

protected:
    struct TPart {
        std::string text;
        bool openComment;
    };
    void FreeChildren();
    // The rebuilt text of the children, in creation order.
    std::string JoinChildren() const;
    // Non-empty parts joined by the delimiter, or by a line break after an open line comment.
    static std::string JoinParts(const std::vector<TPart> &parts, const std::string &delimiter);
    // The lexer leaves "--" without a line feed after it as two minus signs; the server reads
    // a comment up to the end of the text from there.
    static bool HasOpenLineComment(const TZvoTokenList *list, int from, int to);
    // The flag object that marks a replacing item.
    static TObject *ReplaceFlag();

private:
    TZvoParsedSQLBase *owner_ = nullptr;
    std::vector<TZvoParsedSQLBase *> children_;  // owned, in creation order
    std::unique_ptr<TZvoTokenList> ownedList_;
    TZvoTokenList *tokenList_ = nullptr;
    int tokenFrom_ = -1;
    int tokenTo_ = -1;
    std::string sql_;
    std::unique_ptr<TZvoStringList> items_[2];
};
