#pragma once
#include "base/text/textlists.h"
#include "base/core/zvoobject.h"

#include <string>

class TStringList;

// Kinds of quoted text and comments in SQL, as SkipStringOrComment reports them; the flag
// that enables a kind is 2 to the power of the kind.
enum TSqlSkipKind { skNone = 0, skString = 1, skQuotedIdentifier = 2, skBlockComment = 3, skLineComment = 4 };
constexpr int sfString = 1 << skString;                // 'text', '' inside stands for '
constexpr int sfQuotedIdentifier = 1 << skQuotedIdentifier;  // "NAME"
constexpr int sfBlockComment = 1 << skBlockComment;    // /* ... */
constexpr int sfLineComment = 1 << skLineComment;      // -- ... end of line
constexpr int sfAll = sfString | sfQuotedIdentifier | sfBlockComment | sfLineComment;

// Positions below are 1-based character (byte) positions, as in the SQL texts' own errors.

// Cuts the first word (up to the first delimiter) off Text; false when Text was empty.
bool GetNextWord(std::string &text, std::string &word, const TZvoCharSet &delims);
// The N-th word (from 1), empty when there are fewer. Without CountEmpty a run of delimiters
// separates like one; with it every delimiter ends a word, empty words included.
std::string ExtractWord(const std::string &text, int n, const TZvoCharSet &delims, bool countEmpty = false);
int WordCount(const std::string &text, const TZvoCharSet &delims, bool countEmpty = false);
// Number (from 1) of the first word equal to Word, words counted as WordCount does without
// CountEmpty; 0 when there is none.
int WordIndex(const std::string &text, const std::string &word, const TZvoCharSet &delims);

// Steps Pos over the string or comment of an enabled kind that starts there and returns its
// kind; 0 and Pos unchanged when none starts there. An unclosed one raises EZvoError.
int SkipStringOrComment(const std::string &text, int &pos, int flags);
// Position of the ")" that closes the "(" at Pos (after blanks with SkipBlanks); 0 when there
// is no "(" there. Strings and comments of the Flags kinds are skipped; unclosed raises.
int FindMatchingBracket(const std::string &text, int pos, bool skipBlanks, int flags);

// The start position of each token of TokenizeStr rides in the token list as this object.
class TTokenPos : public TObject {
public:
    explicit TTokenPos(int pos) : Pos(pos) {}
    int Pos;
};
// Start position of token Index, 0 when the entry carries none.
int TokenStart(const TStringList &tokens, int index);

// Splits Text into Tokens after the delimiter list (entries like "0: = \t\n\r" joined
// by ";": type 0 separates, 1 separates and is a token itself, 2 stops; marker ":" takes the
// characters as written, ")" lets each delimiter absorb white space; "c=xyz" makes one
// delimiter named c of the characters xyz). Strings and comments of the KeepKinds flags stay
// inside tokens, those of DropKinds vanish. MaxCount -1 means no limit; StopText "" none.
// Returns the part of Text not read. Tokens owns the position objects it gets.
std::string TokenizeStr(const std::string &text, const std::string &delimSpec, bool upperCase, bool trim, int maxCount,
                        TStringList &tokens, int keepKinds, int dropKinds, const std::string &stopText, bool keepEmpty);

// Text from the start of token FromIdx up to the start of token ToIdx (to the end when ToIdx
// is the token count), as it stands in the source.
std::string GetOriginalString(const TStringList &tokens, const std::string &text, int fromIdx, int toIdx, bool trim);

// First index from Start on whose entry equals Text exactly; -1 when none.
int IndexOfFrom(const TStringList &list, const std::string &text, int start);
