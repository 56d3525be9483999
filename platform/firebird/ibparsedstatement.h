#pragma once
#include <functional>
#include <memory>
#include <string>

// A statement's text parsed into clauses with named WHERE conditions and ORDER BY items
// (kind 0 and 1). The SQL analysis of the database layer implements it; a statement here
// only asks it for the rebuilt text, and a dataset sets items through it.
class TIBParsedStatement {
public:
    virtual ~TIBParsedStatement() = default;
    virtual bool GetModified() const = 0;
    virtual std::string GetModSql() const = 0;
    // Sets (or with an empty value removes) a named item; answers its old value.
    virtual std::string SetItem(int kind, const std::string &name, const std::string &value, bool replace) = 0;

    // Makes the parsed statement of a text; raises when the text cannot be parsed. Installed
    // by the database layer at start (no parser: TIBSQL::GetParsedSQL raises).
    using TFactory = std::function<std::unique_ptr<TIBParsedStatement>(const std::string &sql)>;
    static TFactory &Factory();
};
