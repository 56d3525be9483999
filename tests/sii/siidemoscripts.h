#pragma once

#include "support/testdb.h"

#include <string>
#include <vector>

// A company database with the SII demo rows and the books the register sheets are made from.
inline std::vector<std::string> ScriptsDemoSii()
{
    auto s = TTestDB::DbScripts();
    for (auto f : {"100_demo_sii.sql", "150_demo_sii_books.sql"})
        s.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/" + f);
    return s;
}
