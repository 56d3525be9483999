#pragma once
#include "database/sql/zvoparsedsqlclauses.h"

#include <vector>

// One SELECT (plain or beginning with WITH) split into its top-level clauses. A statement
// with UNION holds each further select as a union part, which keeps its own UNION keyword.
class TZvoParsedSQLSelect : public TZvoParsedSQLBase {
public:
    explicit TZvoParsedSQLSelect(TZvoParsedSQLBase *owner) : TZvoParsedSQLBase(owner) {}
    // Analyses the range; EZvoParser when it has no select list or no FROM.
    TZvoParsedSQLSelect(TZvoParsedSQLBase *owner, TZvoTokenList *tokenList, int tokenFrom, int tokenTo);

    const char *ClassName() const override { return "TZvoParsedSQLSelect"; }

    TZvoParsedSQLCTE *CTE() const { return cte_; }
    TZvoParsedSQLSelectFlds *Select() const { return select_; }
    TZvoParsedSQLTabs *From() const { return from_; }
    TZvoParsedSQLWhere *Where() const { return where_; }
    TZvoParsedSQLGroupBy *GroupBy() const { return groupBy_; }
    TZvoParsedSQLHaving *Having() const { return having_; }
    TZvoParsedSQLPlan *Plan() const { return plan_; }
    TZvoParsedSQLSelect *Union(int index) const { return union_.at(static_cast<size_t>(index)); }
    virtual int UnionCount() const { return static_cast<int>(union_.size()); }
    TZvoParsedSQLOrderBy *OrderBy() const { return orderBy_; }
    TZvoParsedSQLRows *Rows() const { return rows_; }
    bool UnionSelect() const { return unionSelect_; }
    bool UnionAll() const { return unionAll_; }

    void Analyze() override;
    // WHERE conditions go to this select's WHERE (the first select of a UNION), ORDER BY
    // items to the ordering of the whole statement; clauses are made when missing.
    std::string SetItem(int kind, const std::string &name, const std::string &value, bool replace) override;
    std::string GetModSql() const override;
    bool EndsInLineComment() const override;

private:
    void Reset();
    std::vector<const TZvoParsedSQLBase *> Parts() const;

    TZvoParsedSQLCTE *cte_ = nullptr;
    TZvoParsedSQLSelectFlds *select_ = nullptr;
    TZvoParsedSQLTabs *from_ = nullptr;
    TZvoParsedSQLWhere *where_ = nullptr;
    TZvoParsedSQLGroupBy *groupBy_ = nullptr;
    TZvoParsedSQLHaving *having_ = nullptr;
    TZvoParsedSQLPlan *plan_ = nullptr;
    std::vector<TZvoParsedSQLSelect *> union_;
    TZvoParsedSQLOrderBy *orderBy_ = nullptr;
    TZvoParsedSQLRows *rows_ = nullptr;
    bool unionSelect_ = false;
    bool unionAll_ = false;
    std::string unionKeyword_;  // "UNION [ALL | DISTINCT]" as written, for a union part
};
