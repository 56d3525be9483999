#pragma once
#include <string>
#include <vector>

// Lists of values joined with ";" (the lookup's pinned values): a value that holds ";" or
// begins with a double quote is written between double quotes, its own doubled, so that
// every value keeps its place; plain values read as before.
std::string JoinValueList(const std::vector<std::string> &values);
std::vector<std::string> SplitValueList(const std::string &text);
