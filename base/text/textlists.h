#pragma once
#include <bitset>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// A set of byte values, for the delimiter and quote arguments of the text routines.
class TZvoCharSet {
public:
    TZvoCharSet() = default;
    TZvoCharSet(std::initializer_list<char> chars)
    {
        for (char c : chars)
            Include(c);
    }
    // Every byte of Chars is a member.
    static TZvoCharSet Of(std::string_view chars)
    {
        TZvoCharSet s;
        for (char c : chars)
            s.Include(c);
        return s;
    }

    bool Contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
    void Include(char c) { bits_.set(static_cast<unsigned char>(c)); }
    void Exclude(char c) { bits_.reset(static_cast<unsigned char>(c)); }
    bool Empty() const { return bits_.none(); }

    TZvoCharSet operator+(const TZvoCharSet &o) const { return TZvoCharSet(bits_ | o.bits_); }
    TZvoCharSet operator-(const TZvoCharSet &o) const { return TZvoCharSet(bits_ & ~o.bits_); }
    TZvoCharSet operator*(const TZvoCharSet &o) const { return TZvoCharSet(bits_ & o.bits_); }
    bool operator==(const TZvoCharSet &o) const { return bits_ == o.bits_; }

    // The two-digit upper-case hexadecimal code of each member, ascending, as traces show a set.
    std::string ToHex() const;

private:
    explicit TZvoCharSet(const std::bitset<256> &bits) : bits_(bits) {}
    std::bitset<256> bits_;
};

enum TZvoCharCase { ccNone, ccUpper, ccLower };

// Parses a delimited, quoted, name=value text into List (see the routine's notes in textlists.cpp).
// Raises EZvoError on malformed text; what was added before the error stays in List.
void StringToList(const std::string &text, TStringList *list, bool clearFirst, bool addAlways,
                  const TZvoCharSet &delims, const TZvoCharSet &quotes, char nameValueDelim, bool trim);

std::string GetNamePart(const std::string &entry, const TZvoCharSet &quotes);
std::string GetValuePart(const std::string &entry, const TZvoCharSet &quotes);
std::string UnquoteStr(const std::string &s, const TZvoCharSet &quotes);
std::string StripQuotes(const std::string &s);

// Cut the next token off the front of Text; false when Text was empty.
bool GetTokenS(std::string &text, std::string &token, const std::string &delim, char quote);
bool GetTokenS2(std::string &text, std::string &token, const std::vector<std::string> &delims,
                const TZvoCharSet &quotes);

// List with Token appended after Sep, Token quoted with Quote when needed (Quote 0: never).
std::string AddToken(const std::string &list, const std::string &token, const std::string &sep, char quote);
std::string JoinTokens(const std::string &a, const std::string &b, const std::string &sep, char quote);

std::string TruncStr(const std::string &s, int maxLen, const std::string &marker);
std::string StripNumSuffix(const std::string &s, const std::string &delims);
std::string StripNumSuffixUnderscore(const std::string &s);
std::string ApplyCharCase(const std::string &s, TZvoCharCase charCase);
bool IsInteger(const std::string &s);
