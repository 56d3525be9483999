#pragma once
#include <string>

// Typed input of the application's fields.

// A short date as typed (T, M, A, N, a day, ddmm, dmmyy, ddmmyyyy...) written out in full
// as day/month/year, from the working date FECHA_TRABAJO (today when unset). A text with a
// "/" comes back as typed, and so does a length it does not know.
std::string ExpandeFecha(const std::string &s);

// What users see and type in number fields uses the decimal comma of Spanish desktops; the
// process's own texts keep ".". These two move a number's text between the two.
// Plain text (decimal ".", thousands ",") -> shown text (decimal ",", thousands ".").
std::string ToDecimalComma(const std::string &text);
// Typed text -> plain text: with a comma, "." are thousands and "," the decimals; without
// one, a "." is the decimals (the numeric keypad's point).
std::string FromDecimalComma(const std::string &text);

// Upper case of UTF-8 text, accented letters included.
std::string UpperCaseText(const std::string &text);
