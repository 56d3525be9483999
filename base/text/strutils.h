#pragma once
#include <string>

// The run time's small text helpers every unit needs: blanks and control characters trimmed
// at both ends, and ASCII case (other bytes, UTF-8 sequences included, stay as they are).
std::string Trim(const std::string &s);
std::string UpperCase(std::string s);
std::string LowerCase(std::string s);
