#pragma once
#include "database/sql/zvoparsedsqlselect.h"

// A statement's text split into clauses, with named WHERE conditions and ORDER BY items that
// can be set; ModSql is the text rebuilt with them. Only a statement that begins with WITH
// or SELECT is analysed; any other keeps its text and ignores the items.
class TZvoParsedSQL : public TZvoParsedSQLBase {
public:
    explicit TZvoParsedSQL(TZvoParsedSQLBase *owner = nullptr) : TZvoParsedSQLBase(owner) {}
    // Tokenises and analyses Sql; EZvoParser when it cannot.
    explicit TZvoParsedSQL(const std::string &sql, TZvoParsedSQLBase *owner = nullptr);

    const char *ClassName() const override { return "TZvoParsedSQL"; }

    TZvoParsedSQLSelect *SelectSql() const { return selectSql_; }
    virtual TZvoParsedSQLSelect *SqlObject() const { return selectSql_; }

    void Analyze() override;
    // Forwarded to the select; nothing happens (and "" comes back) for a statement not analysed.
    std::string SetItem(int kind, const std::string &name, const std::string &value, bool replace) override;

private:
    TZvoParsedSQLSelect *selectSql_ = nullptr;
};
