#pragma once
#include "base/core/zvoobject.h"

// What the SELECT scanner and parser share: the user data handed in at construction (kept,
// never owned) and one step of work, Execute.
class TLexerParserBase {
public:
    explicit TLexerParserBase(TObject *userData) : userData_(userData) {}
    virtual ~TLexerParserBase() = default;
    TLexerParserBase(const TLexerParserBase &) = delete;
    TLexerParserBase &operator=(const TLexerParserBase &) = delete;

    // The scanner: the code of the next token. The parser: 0 when the text was accepted.
    virtual int Execute() = 0;
    TObject *UserData() const { return userData_; }

protected:
    void SetUserData(TObject *userData) { userData_ = userData; }

private:
    TObject *userData_;
};
