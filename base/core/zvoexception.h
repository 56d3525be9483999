#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// The program's general exception: a message, and the call stack where it was made,
// so that the trace log can show where an error came from.
class EZvoError : public std::runtime_error {
public:
    explicit EZvoError(const std::string &message);
    const std::vector<void *> &Stack() const { return stack_; }

private:
    std::vector<void *> stack_;
};

// Input/output failures of the run time (trace file, option files).
class EInOutError : public EZvoError {
public:
    using EZvoError::EZvoError;
};

// Conversion failures of the run time (text to number or date).
class EConvertError : public EZvoError {
public:
    using EZvoError::EZvoError;
};

// The class name of an exception as the trace log shows it ("EZvoError", "std::bad_alloc").
std::string ExceptionClassName(const std::exception &e);
