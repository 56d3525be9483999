#pragma once
#include <memory>
#include <string>
#include <vector>

class TIBDatabase;

// One statement of a script with the line it starts on (from 1).
struct TIBScriptStatement {
    std::string text;
    int line = 0;
};

// Splits an SQL script as isql does: a statement ends at the terminator (";" until
// "SET TERM x ;" changes it) outside string literals, quoted names and comments. The
// SET TERM commands themselves are consumed; empty statements are dropped.
std::vector<TIBScriptStatement> SplitSQLScript(const std::string &script);

// Runs SQL scripts on a connected database in a transaction of its own, as isql does with
// AUTODDL on: each DDL statement is committed at once; other work until the script's
// COMMIT (or the end of the script, which commits). SET NAMES, SET SQL DIALECT 3, SET
// AUTODDL, SET ECHO, SET BAIL and SET LIST are understood. A failing statement rolls back
// the uncommitted work and raises EIBError naming the script and the line.
class TIBScript {
public:
    explicit TIBScript(const std::shared_ptr<TIBDatabase> &database);
    void ExecuteScript(const std::string &script, const std::string &scriptName = "script");
    void ExecuteFile(const std::string &fileName);

private:
    std::shared_ptr<TIBDatabase> database_;
};
