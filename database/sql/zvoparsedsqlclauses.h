#pragma once
#include "database/sql/zvoparsedsqlbase.h"

// The clauses of a SELECT. Each keeps its own text, keyword included; WHERE and ORDER BY
// also write the named items set on them.

#define ZVO_PARSED_SQL_CLAUSE(Class, Base)                                        \
    class Class : public Base {                                                   \
    public:                                                                       \
        using Base::Base;                                                         \
        const char *ClassName() const override { return #Class; }                 \
    };

ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLCTE, TZvoParsedSQLBase)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLFlds, TZvoParsedSQLBase)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLSelectFlds, TZvoParsedSQLFlds)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLGroupBy, TZvoParsedSQLFlds)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLTabs, TZvoParsedSQLBase)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLConds, TZvoParsedSQLBase)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLHaving, TZvoParsedSQLConds)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLPlan, TZvoParsedSQLBase)
ZVO_PARSED_SQL_CLAUSE(TZvoParsedSQLRows, TZvoParsedSQLBase)

#undef ZVO_PARSED_SQL_CLAUSE

// ORDER BY: the named items come after the statement's own ordering, or replace it.
class TZvoParsedSQLOrderBy : public TZvoParsedSQLFlds {
public:
    using TZvoParsedSQLFlds::TZvoParsedSQLFlds;
    const char *ClassName() const override { return "TZvoParsedSQLOrderBy"; }
    std::string GetModSql() const override;
    bool EndsInLineComment() const override;
};

// WHERE: the named conditions are joined with AND to the statement's own, or replace it.
class TZvoParsedSQLWhere : public TZvoParsedSQLConds {
public:
    using TZvoParsedSQLConds::TZvoParsedSQLConds;
    const char *ClassName() const override { return "TZvoParsedSQLWhere"; }
    std::string GetModSql() const override;
    bool EndsInLineComment() const override;
};
