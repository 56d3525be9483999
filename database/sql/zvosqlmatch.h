#pragma once
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The regular expressions of the tokeniser. Patterns are written in the class library's
// dialect ("(?-g)" turns greedy quantifiers off, "." also matches line breaks); a byte is a
// character, so positions are byte positions of the UTF-8 text. The patterns the SQL lexer
// registers are matched by hand-written scanners that behave exactly like their regular
// expressions; any other pattern goes through QRegularExpression over a Latin-1 view of the
// bytes, which keeps one character per byte.

// The text being matched, with what earlier searches found, so that a scan that cannot
// succeed is not repeated from every later position of a large text.
class TZvoMatchSubject {
public:
    explicit TZvoMatchSubject(std::string_view text) : text_(text) {}
    TZvoMatchSubject(const TZvoMatchSubject &) = delete;
    TZvoMatchSubject &operator=(const TZvoMatchSubject &) = delete;

    std::string_view Text() const { return text_; }
    size_t Size() const { return text_.size(); }
    const QString &Latin1();

    // A search remembered per searcher: from From on, the first match starts at Found
    // (npos: none) and is Length bytes long.
    struct TSearchMemo {
        const void *owner = nullptr;
        size_t from = 0, found = 0, length = 0, g1start = 0, g1length = 0;
        bool g1matched = false;
    };
    TSearchMemo *Memo(const void *owner);
    // Scan starts (byte offsets) known to fail for a delimited type, one flag per byte.
    std::vector<bool> &FailedScans(const void *owner);

private:
    std::string_view text_;
    QString latin1_;
    bool haveLatin1_ = false;
    std::vector<TSearchMemo> memos_;
    std::vector<std::pair<const void *, std::vector<bool>>> failed_;
};

struct TZvoMatch {
    size_t start = 0;
    size_t length = 0;
    // Group 1, when the pattern has one and it took part.
    bool g1matched = false;
    size_t g1start = 0;
    size_t g1length = 0;
};

class TZvoPatternMatcher {
public:
    TZvoPatternMatcher() = default;
    explicit TZvoPatternMatcher(const std::string &pattern) { SetPattern(pattern); }

    const std::string &Pattern() const { return pattern_; }
    void SetPattern(const std::string &pattern);
    bool Empty() const { return pattern_.empty(); }

    // A match that starts exactly at Offset.
    bool MatchAt(TZvoMatchSubject &subject, size_t offset, TZvoMatch &m) const;
    // The first match that starts at Offset or after.
    bool Search(TZvoMatchSubject &subject, size_t offset, TZvoMatch &m) const;

    // The literal text the pattern stands for, when it has no operators.
    bool IsLiteral() const { return kind_ == kLiteral; }
    const std::string &Literal() const { return literal_; }

private:
    enum TKind { kEmpty, kLiteral, kLineComment, kIdent, kHexNumber, kNumber, kHexString, kRegex };
    bool NativeMatchAt(std::string_view s, size_t offset, TZvoMatch &m) const;
    const QRegularExpression &Regex() const;

    std::string pattern_;
    TKind kind_ = kEmpty;
    std::string literal_;
    mutable std::unique_ptr<QRegularExpression> regex_;
};

// Every character that has a meaning in a pattern, escaped so that it matches itself.
std::string QuoteRegExprMetaChars(const std::string &s);
// The pattern unchanged when empty or already anchored, else "^" + pattern.
std::string AnchorPattern(const std::string &pattern);
