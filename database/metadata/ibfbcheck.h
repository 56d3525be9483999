#pragma once
#include <string>

class TIBFBTable;

// One check constraint of a table: its name as the server gives it and its source.
class TIBFBCheck {
public:
    explicit TIBFBCheck(TIBFBTable *table) : Table(table) {}
    TIBFBCheck(TIBFBTable *table, std::string name, std::string source)
        : Table(table), Name(std::move(name)), Source(std::move(source))
    {
    }

    TIBFBTable *Table;
    std::string Name;
    std::string Source;
};
