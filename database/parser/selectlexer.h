#pragma once
#include "database/parser/lexerparserbase.h"

#include <istream>
#include <string>
#include <string_view>

class TSelectParser;

// The scanner of the SELECT parser: longest match, and among rules matching the same
// longest text the first listed. It reads its input a line at a time into a push-back
// buffer and keeps the characters of the token being scanned, look-ahead included. Besides
// block comments, "--" starts a comment that runs to the end of the line, as in Firebird.
// Its fatal errors are EZvoError "LexLib: " + the fault.
class TSelectLexer : public TLexerParserBase {
public:
    static constexpr int kMaxChars = 8192;     // push-back buffer; a line may hold one less
    static constexpr int kMaxTokenText = 255;  // characters read for one token
    static constexpr int kMatchStackSize = 1024;
    static constexpr int kMaxRules = 256;

    explicit TSelectLexer(TObject *userData = nullptr);

    // Starts a new input: line number 0, empty buffers, normal condition. Parser receives
    // the values of the SYMBOL and parameter tokens (in its node list).
    void Attach(TSelectParser *parser, std::istream *input);
    // The next token's code; 0 at the end of the input (which also clears the buffers).
    int Execute() override;

    int LineNo() const { return lineNo_; }
    int ColNo() const { return colNo_; }
    // The text of the token returned last.
    std::string_view TokenText() const { return std::string_view(text_, static_cast<size_t>(textLen_)); }

private:
    enum TStartCondition { scNormal = 2, scComment = 4, scLineComment = 6 };

    void Clear();
    bool ReadLine();
    int GetChar();
    void UnGetChar(char c);
    // The next character, added to the token text.
    int Read();
    // Gives back the last Count characters of the token text.
    void Back(int count);
    int EndOfInput();
    int Word();
    int Number();
    int QuotedString();
    int QuotedName();
    int Parameter();
    int Introducer();

    TSelectParser *parser_ = nullptr;
    std::istream *input_ = nullptr;
    int lineNo_ = 0;
    int colNo_ = 0;
    int startCondition_ = scNormal;
    char text_[kMaxTokenText + 1] = {};
    int textLen_ = 0;
    char buffer_[kMaxChars] = {};  // characters are taken from the top
    int bufLen_ = 0;
    std::string line_;
};
