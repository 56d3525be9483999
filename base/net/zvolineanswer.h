#pragma once
#include <cstddef>
#include <string>

// Collects the bytes an auxiliary service sends back until its terminator. Everything before
// the first terminator is the answer; the terminator and anything after it are not. A peer
// that never sends the terminator cannot make us keep more than MaxLength bytes: past that
// the answer counts as missing.
class TZvoLineAnswer {
public:
    explicit TZvoLineAnswer(char terminator = ';', size_t maxLength = 4096);

    // Feeds the next bytes received; true once the answer is complete (or refused as too long).
    bool Feed(const char *data, size_t size);
    bool Complete() const { return complete_; }
    bool Overflow() const { return overflow_; }
    // The answer when complete; empty otherwise (nothing, a time-out or an overlong answer).
    std::string Answer() const { return complete_ && !overflow_ ? buffer_ : std::string(); }

private:
    char terminator_;
    size_t maxLength_;
    std::string buffer_;
    bool complete_ = false;
    bool overflow_ = false;
};
