#pragma once
#include "base/core/zvodatetime.h"

#include <string>

// The three formatting services of the template engine, accepting the format strings that
// templates stored in databases carry. Each raises EZvoError on a format it cannot apply.

// A printf-style format with one string argument: "%s" specifiers with an optional index
// ("%0:s"), left alignment ("-"), width and precision (the most characters taken); "%%"
// writes "%". The type letter may be upper case. Any other specifier, or a second argument
// asked for, raises.
std::string FormatStringArg(const std::string &format, const std::string &value);

// A number picture: up to three sections (positive;negative;zero) of "0" (digit always
// shown), "#" (digit when needed), "." (decimal point), "," (thousands separators), "E+"/"E-"
// (scientific, followed by the exponent's "0"s) and literal text, quoted or not.
std::string FormatNumberPicture(const std::string &picture, double value);

// A date-time picture: d m y h n s z runs in any case ("m" right after an "h" means minutes),
// "am/pm", quoted literal text, anything else copied.
std::string FormatDatePicture(const std::string &picture, TDateTime value);
