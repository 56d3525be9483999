#pragma once
#include "database/sql/zvotokentype.h"

#include <memory>

class QObject;

// The identifier type of the SQL lexer: marks reserved words and keywords in a token's
// Attributes (not quoted names). The two word lists start as Firebird's and are shared between types until
// one of them is changed.
class TZvoSQLTokenType : public TZvoTokenType {
public:
    explicit TZvoSQLTokenType(TZvoTokenList *tokenList = nullptr);
    TZvoSQLTokenType(TZvoTokenList *tokenList, const std::string &name, const std::string &startPattern,
                     const std::string &endPattern, const std::string &escapesCommaText, const std::string &pattern,
                     TZvoCharCase charCase);

    // Sorted, duplicates ignored, case-insensitive.
    const TZvoStringList &ReservedWords() const { return *reservedWords_; }
    const TZvoStringList &Keywords() const { return *keywords_; }
    TZvoStringList &ChangeReservedWords();
    TZvoStringList &ChangeKeywords();

    QObject *Transaction = nullptr;  // kept for the statement's owner; the lexer does not use it

    TZvoToken *MatchAt(TZvoMatchSubject &subject, size_t offset, bool whole) override;
    void Assign(const TZvoTokenType &source) override;

    static const char *const ReservedWordsText;
    static const char *const KeywordsText;

private:
    std::shared_ptr<TZvoStringList> reservedWords_;
    std::shared_ptr<TZvoStringList> keywords_;
};
