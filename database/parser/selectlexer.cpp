/*
 * Turns SELECT text into token codes for the parser, one token per Execute call. Input comes a
 * line at a time into a buffer that is read from the top. Read and Back move characters between
 * that buffer and the current token's text, which gives every rule look-ahead and longest-match
 * backtracking. Words, quoted names and parameters hand the parser a node with their name before
 * returning their code. The comment condition is a member, so a block comment can span calls and
 * lines.
 */
#include "database/parser/selectlexer.h"

#include "base/core/zvoexception.h"
#include "database/parser/parservar.h"
#include "database/parser/selectparser.h"
#include "database/parser/selecttoken.h"

#include <algorithm>

// The scanner is written by hand, so it keeps no stack of pending matches: each token tries
// at most two rules per character, and a token's text is bounded, so the 1024 pending
// matches and 256 rules of the table-driven scanner can never be exceeded.
static_assert(2 * TSelectLexer::kMaxTokenText < TSelectLexer::kMatchStackSize);

namespace {

[[noreturn]] void Fatal(const char *fault)
{
    throw EZvoError(std::string("LexLib: ") + fault);
}

bool IsLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(int c)
{
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '$';
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

TSelectLexer::TSelectLexer(TObject *userData) : TLexerParserBase(userData)
{
    Clear();
}

void TSelectLexer::Attach(TSelectParser *parser, std::istream *input)
{
    parser_ = parser;
    input_ = input;
    lineNo_ = 0;
    Clear();
}

void TSelectLexer::Clear()
{
    bufLen_ = 0;
    textLen_ = 0;
    startCondition_ = scNormal;
}

bool TSelectLexer::ReadLine()
{
    if (!input_ || !std::getline(*input_, line_))
        return false;
    // Carriage returns are dropped anywhere in the line, so CRLF text scans like LF text.
    line_.erase(std::remove(line_.begin(), line_.end(), '\r'), line_.end());
    // One slot goes to the line feed, so at most 8191 characters of a line fit the 8192-character
    // buffer.
    if (line_.size() >= static_cast<size_t>(kMaxChars))
        Fatal("input string exceeds max_chars (8192)");
    ++lineNo_;
    colNo_ = 1;
    // The line feed goes in first and the line reversed over it, so they come out in order.
    buffer_[0] = '\n';
    // For the line "AB" the buffer holds line feed, B, A with bufLen_ 3, and GetChar yields A, B,
    // then the line feed.
    std::reverse_copy(line_.begin(), line_.end(), buffer_ + 1);
    bufLen_ = static_cast<int>(line_.size()) + 1;
    return true;
}

int TSelectLexer::GetChar()
{
    if (bufLen_ == 0 && !ReadLine())
        return 0;
    ++colNo_;
    return static_cast<unsigned char>(buffer_[--bufLen_]);
}

void TSelectLexer::UnGetChar(char c)
{
    if (bufLen_ >= kMaxChars)
        Fatal("input buffer overflow");
    buffer_[bufLen_++] = c;
    --colNo_;
}

int TSelectLexer::Read()
{
    // A token may hold at most 255 characters, look-ahead included; a longer literal or name
    // raises instead of being cut.
    if (textLen_ >= kMaxTokenText)
        Fatal("yytext overflow");
    const int c = GetChar();
    text_[textLen_++] = static_cast<char>(c);
    return c;
}

void TSelectLexer::Back(int count)
{
    // Back undoes Read one character at a time, newest first, so the given-back text is read again
    // in its order. Giving back the 0 read at the end makes the next read see the end again.
    while (count-- > 0)
        UnGetChar(text_[--textLen_]);
}

int TSelectLexer::EndOfInput()
{
    Clear();
    return stEnd;
}

int TSelectLexer::Execute()
{
    for (;;) {
        // The text restarts on each pass, so blanks and comment characters skipped before a token
        // are not part of its text.
        textLen_ = 0;
        const int c = Read();
        if (c == 0)
            return EndOfInput();
        if (startCondition_ == scComment) {
            if (c == '*') {
                if (Read() == '/')
                    startCondition_ = scNormal;
                else
                    Back(1);
            }
            continue;
        }
        // ReadLine ends every line with a line feed, even a last line that had none, so a line
        // comment always ends with its line.
        if (startCondition_ == scLineComment) {
            if (c == '\n')
                startCondition_ = scNormal;
            continue;
        }
        if (IsDigit(c))
            return Number();
        if (IsLetter(c))
            return Word();
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            continue;
        case '\'':
            return QuotedString();
        case '"':
            return QuotedName();
        case ':':
            return Parameter();
        case '_':
            return Introducer();
        case '=':
            return stEql;
        case '>':
            if (Read() == '=')
                return stGeq;
            Back(1);
            return stGtr;
        case '<': {
            const int d = Read();
            if (d == '>')
                return stNeq;
            if (d == '=')
                return stLeq;
            Back(1);
            return stLss;
        }
        case '!': {
            const int d = Read();
            if (d == '>')
                return stNotGtr;
            if (d == '<')
                return stNotLss;
            Back(1);
            return '!';
        }
        case '|':
            if (Read() == '|')
                return stConcatenate;
            Back(1);
            return '|';
        case '/':
            if (Read() == '*') {
                startCondition_ = scComment;
                continue;
            }
            Back(1);
            return '/';
        case '-':
            if (Read() == '-') {
                startCondition_ = scLineComment;
                continue;
            }
            Back(1);
            return '-';
        default:
            return c;
        }
    }
}

int TSelectLexer::Number()
{
    // Accepted is the length of the longest text read so far that is a complete number; everything
    // read past it is given back at the end.
    int accepted = textLen_;
    int token = stNumber;
    int c = Read();
    while (IsDigit(c)) {
        accepted = textLen_;
        c = Read();
    }
    bool exponentMayFollow = true;
    if (c == '.') {
        c = Read();
        if (IsDigit(c)) {
            while (IsDigit(c)) {
                accepted = textLen_;
                token = stFloatNumber;
                c = Read();
            }
        } else {
            exponentMayFollow = false;  // "1." followed by no digit ends the automaton
        }
    }
    if (exponentMayFollow && (c == 'E' || c == 'e')) {
        c = Read();
        if (c == '+' || c == '-')
            c = Read();
        while (IsDigit(c)) {
            accepted = textLen_;
            token = stFloatNumber;
            c = Read();
        }
    }
    // For "12.x" the text grows to "12.x" while accepted stays 2, and Back(2) returns ".x", giving
    // NUMBER "12". "1e5" and "1.5" give FLOATNUMBER, while "1e" gives NUMBER "1".
    Back(textLen_ - accepted);
    return token;
}

int TSelectLexer::Word()
{
    while (IsWordChar(Read())) {
    }
    Back(1);
    // Only the copy is upper-cased, so TokenText keeps the case as written while the keyword test
    // and the symbol value use upper case.
    std::string word(text_, static_cast<size_t>(textLen_));
    std::transform(word.begin(), word.end(), word.begin(), Upper);
    const int keyword = parser_ ? parser_->KeywordIndex(word) : -1;
    if (keyword >= 0)
        return stKeywordBase + keyword;
    if (parser_)
        parser_->SetTokenValue(parser_->Nodes().Add<TParserVar>(std::move(word)));
    return stSymbol;
}

int TSelectLexer::QuotedString()
{
    // An unclosed string gives back all but its opening quote and returns that quote alone.
    int accepted = 1;
    int token = '\'';
    for (;;) {
        int c = Read();
        if (c == 0)
            break;
        if (c != '\'')
            continue;
        // A closing quote, unless a second one follows: a doubled quote stays in the string.
        accepted = textLen_;
        token = stString;
        if (Read() != '\'')
            break;
    }
    // For 'it''s' the doubled quote is kept and the scan goes on to the last quote, so the token
    // is the whole 'it''s'.
    Back(textLen_ - accepted);
    return token;
}

int TSelectLexer::QuotedName()
{
    for (;;) {
        const int c = Read();
        if (c == 0) {
            Back(textLen_ - 1);
            return '"';
        }
        if (c == '"')
            break;
    }
    if (parser_)
        parser_->SetTokenValue(parser_->Nodes().Add<TParserVar>(std::string(text_ + 1, static_cast<size_t>(textLen_ - 2))));
    return stSymbol;
}

int TSelectLexer::Parameter()
{
    const int c = Read();
    if (IsLetter(c)) {
        while (IsWordChar(Read())) {
        }
        Back(1);
        std::string name(text_ + 1, static_cast<size_t>(textLen_ - 1));
        std::transform(name.begin(), name.end(), name.begin(), Upper);
        if (parser_)
            parser_->SetTokenValue(parser_->Nodes().Add<TParserVar>(std::move(name)));
        return stVariable;
    }
    if (c == '"') {
        for (;;) {
            const int d = Read();
            if (d == 0) {
                Back(textLen_ - 1);
                return ':';
            }
            if (d == '"')
                break;
        }
        if (parser_)
            parser_->SetTokenValue(
                parser_->Nodes().Add<TParserVar>(std::string(text_ + 2, static_cast<size_t>(textLen_ - 3))));
        return stVariable;
    }
    Back(1);
    return ':';
}

int TSelectLexer::Introducer()
{
    // An introducer such as _UTF8 needs a letter right after the underscore; it sets no token
    // value.
    if (!IsLetter(Read())) {
        Back(1);
        return '_';
    }
    while (IsWordChar(Read())) {
    }
    Back(1);
    return stIntroducer;
}
