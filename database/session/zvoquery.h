#pragma once
#include "platform/dataset/ibquery.h"

#include <string>

class TZvoDB;

// A query of a session's pools (TZvoDB). The session owns the queries in its pools; a
// query must not outlive its session.
class TZvoQuery : public TIBQuery {
    Q_OBJECT
    Q_PROPERTY(std::string Description READ Description)

public:
    explicit TZvoQuery(TZvoDB *session, QObject *owner = nullptr);
    // Leaves any pool slot of its session, so that no slot points at a freed query.
    ~TZvoQuery() override;

    // The session whose pools hold the query.
    TZvoDB *ZvoDB = nullptr;

    // Its parameters (when prepared), its fields (when open), one "  name=value" line each,
    // then its SQL text: what a trace or an error report shows of the query.
    std::string Description();

    // Runs a statement that gives no rows (update, insert, delete, execute procedure).
    void ExecSQL();

    // Frees a query the way the session allows: it leaves its pool first, and the default
    // query of either side is refused (the query stays) while the session is alive.
    static void Free(TZvoQuery *&query);
};
