#pragma once
#include "base/core/zvoexception.h"

#include <cstdint>
#include <string>

// A place in a text: line and column, and the byte position, all from 1.
struct TZvoTextPos {
    int32_t Row = 1;
    int32_t Col = 1;
    int32_t Pos = 1;
};

// The error of the SQL tokeniser and of the parsed SELECT, with where it happened.
class EZvoParser : public EZvoError {
public:
    explicit EZvoParser(const std::string &message) : EZvoError(message) {}
    EZvoParser(const std::string &message, const TZvoTextPos &pos) : EZvoError(message), pos_(pos) {}

    int32_t Row() const { return pos_.Row; }
    int32_t Col() const { return pos_.Col; }
    int32_t Pos() const { return pos_.Pos; }
    const TZvoTextPos &Position() const { return pos_; }

private:
    TZvoTextPos pos_;
};
