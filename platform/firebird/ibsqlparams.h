#pragma once
#include <string>
#include <vector>

// Rewrites the named parameters of an SQL text (":NAME", :"Name") into positional markers
// "?", leaving string literals, quoted names and comments alone. Names gets one entry per
// marker, in order: an unquoted name upper-cased, a quoted one as written, "" for a "?"
// that was already in the text.
std::string PreprocessSQL(const std::string &sql, std::vector<std::string> &names);
