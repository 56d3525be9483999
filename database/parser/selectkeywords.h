#pragma once
#include <string>
#include <vector>

// The 185 keywords of the SELECT scanner in table order: the one at place P scans as token
// 257 + P. Not alphabetical (USING comes before UPDATE); the codes follow this order.
const std::vector<std::string> &SelectKeywords();
