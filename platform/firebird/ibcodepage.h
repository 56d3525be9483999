#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Code pages of a connection's client character set. Texts inside the program are UTF-8;
// they are converted only where they cross the client library.
constexpr uint16_t CP_NONE = 65535;  // character set NONE: bytes pass unchanged
constexpr uint16_t CP_UTF8 = 65001;
constexpr uint16_t CP_WIN1252 = 1252;

// The client code page of an lc_ctype value (any letter case): "" gives 1252, NONE gives
// 65535, UTF8 65001, the character sets of CPIdentifiers theirs (UNICODE_FSS, WIN1252,
// ISO8859_1); another name raises CodePageFromCPIdentifier's error.
uint16_t CodePageFromLcCtype(const std::string &lcCtype);

// Client code page -> UTF-8. Bytes the code page leaves undefined keep their value as a
// character (as Windows does), so nothing read from the database is lost.
std::string CodePageToSys(const std::string &text, uint16_t codePage);
std::string CodePageToSys(const char *data, size_t length, uint16_t codePage);
// UTF-8 -> client code page. Raises EConvertError when the text is not valid UTF-8 or holds a
// character the code page cannot represent.
std::string CodePageFromSys(const std::string &text, uint16_t codePage);
// The UTF-8 text with every character that the code page cannot represent replaced by "?";
// Replaced gets how many were. NONE and UTF8 hold everything.
std::string CodePageFit(const std::string &text, uint16_t codePage, size_t &replaced);
