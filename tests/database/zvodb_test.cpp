// The database session on the embedded engine: pools, scoped queries, closing and
// reopening, a dropped connection, and the server and company facts.
#include "database/access/databasefacts.h"
#include "database/session/zvodb.h"
#include "database/session/zvoquery.h"
#include "database/session/zvoqueryobj.h"

#include "dbtesthelpers.h"
#include "support/tracecapture.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace {

// The message of what Action raises ("" when it raises nothing).
std::string Raised(const std::function<void()> &action)
{
    // Only exceptions derived from std::exception are turned into text; the tests compare the
    // exact message.
    try {
        action();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// The transaction's parameter words in order, compared as a vector.
std::vector<std::string> Words(const std::shared_ptr<TIBTransaction> &transaction)
{
    return transaction->Params().ToVector();
}

std::unique_ptr<TZvoDB> OpenSession(const TTestDB &db, const std::string &appCode = "")
{
    // Every session test opens through here as SYSDBA; a session made this way owns its connection
    // and both transactions.
    return TZvoDB::CreateWithParams(db.Path(), "SYSDBA", "", "", appCode, true);
}

class ZvoDBTest : public ::testing::Test {
protected:
    // One database serves the whole suite, so tests that count rows clear their table first.
    static void SetUpTestSuite() { db_ = new TTestDB(); }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    static TTestDB *db_;
};
TTestDB *ZvoDBTest::db_ = nullptr;

TEST_F(ZvoDBTest, OpensBothSidesWithTheirTransactions)
{
    auto session = OpenSession(*db_);
    EXPECT_EQ(session->DBFullName(), db_->Path());  // embedded: the path as given
    EXPECT_TRUE(session->ProtocolUseLocal());
    EXPECT_TRUE(session->Connected());
    EXPECT_GT(session->ConnectionID(), 0);
    EXPECT_TRUE(session->OwnsConnection() && session->OwnsROTransaction() && session->OwnsRWTransaction());
    // The read-only side differs only by the leading read word; both are nowait, rec_version and
    // read_committed.
    EXPECT_EQ(Words(session->ROTransaction()),
              (std::vector<std::string>{"read", "nowait", "rec_version", "read_committed"}));
    EXPECT_EQ(Words(session->RWTransaction()), (std::vector<std::string>{"nowait", "rec_version", "read_committed"}));
    // Right after opening, each pool holds just its default query at slot 0.
    ASSERT_EQ(session->ROQueryCount(), 1);
    ASSERT_EQ(session->RWQueryList().size(), 1u);
    // The identifier was read and committed; the read-write side waits for its first use.
    EXPECT_FALSE(session->ROTransaction()->InTransaction());
    EXPECT_FALSE(session->RWTransaction()->InTransaction());
    // Pool queries point back to the session that holds them.
    EXPECT_EQ(session->ROQueryList()[0]->ZvoDB, session.get());

    // Asking for the default read-only query starts the read-only transaction.
    TZvoQuery *query = session->DefaultROQuery();
    EXPECT_TRUE(session->ROTransaction()->InTransaction());
    query->SetSQL("select CURRENT_CONNECTION from RDB$DATABASE");
    query->Open();
    // The engine's CURRENT_CONNECTION must match the identifier the session read at opening.
    EXPECT_EQ(query->Fields(0)->AsLargeInt(), session->ConnectionID());
    query->Close();
}

TEST_F(ZvoDBTest, PoolIndicesAndReuse)
{
    auto session = OpenSession(*db_);
    // Valid indices run from 0 to the pool's size, where the size itself appends a new query; with
    // one query, 2 and -1 are out of bounds.
    EXPECT_EQ(Raised([&] { session->GetRWQuery(2); }), "Index out of bounds in TZvoDB.GetRWQuery");
    EXPECT_EQ(Raised([&] { session->GetRWQuery(-1); }), "Index out of bounds in TZvoDB.GetRWQuery");
    EXPECT_EQ(Raised([&] { session->GetROQuery(2); }), "Index out of bounds in TZvoDB.GetROQuery");
    TZvoQuery *rw1 = session->GetRWQuery(1);  // the count appends
    EXPECT_EQ(session->RWQueryList().size(), 2u);
    EXPECT_EQ(rw1->Transaction(), session->RWTransaction());
    // Getting a read-write pool query starts the read-write transaction.
    EXPECT_TRUE(session->RWTransaction()->InTransaction());
    EXPECT_EQ(session->GetRWQuery(1), rw1);

    // With no empty slot each call appends, taking the read-only pool from 1 to 3 queries.
    TZvoQuery *q1 = session->GetFreeROQuery();
    TZvoQuery *q2 = session->GetFreeROQuery();
    EXPECT_EQ(session->ROQueryCount(), 3);
    EXPECT_NE(q1, q2);
    EXPECT_EQ(q1->Transaction(), session->ROTransaction());
    session->FreeROQuery(q1);
    // Freeing empties the slot without shrinking the list, so the count stays 3.
    EXPECT_EQ(session->ROQueryList()[1], nullptr);
    TZvoQuery *again = session->GetFreeROQuery();  // the empty slot first
    EXPECT_EQ(session->ROQueryList()[1], again);
    EXPECT_EQ(session->ROQueryCount(), 3);

    TZvoQuery *defaultRO = session->DefaultROQuery();
    // Slot 0 holds the default query and cannot be replaced; FreeROQuery goes through SetROQuery,
    // which is why it reports the same message.
    EXPECT_EQ(Raised([&] { session->SetROQuery(0, nullptr); }), "Index out of bounds in TZvoDB.SetROQuery");
    EXPECT_EQ(Raised([&] { session->FreeROQuery(defaultRO); }), "Index out of bounds in TZvoDB.SetROQuery");
    // Index 3 equals the count, so it would append, but appending nothing is refused; 4 is past
    // the end.
    EXPECT_EQ(Raised([&] { session->SetROQuery(3, nullptr); }), "Cannot add an empty query");
    EXPECT_EQ(Raised([&] { session->SetROQuery(4, nullptr); }), "Index out of bounds in TZvoDB.SetROQuery");
    // A query never placed in the pool cannot be freed through it.
    TIBQuery stranger;
    EXPECT_EQ(Raised([&] { session->FreeROQuery(&stranger); }),
              "FreeROQuery: The query seems not to belong to the array");

    // A query put into a slot is the session's; the one it replaces is freed.
    auto *mine = new TZvoQuery(nullptr);
    session->SetROQuery(3, mine);
    EXPECT_EQ(mine->ZvoDB, session.get());
    session->SetROQuery(2, nullptr);
    EXPECT_EQ(session->ROQueryList()[2], nullptr);
    // Emptying slot 2 leaves the list at four entries with mine still in slot 3.
    EXPECT_EQ(session->ROQueryList()[3], mine);
}

TEST_F(ZvoDBTest, FreeingAQueryLeavesItsPool)
{
    auto session = OpenSession(*db_);
    TZvoQuery *defaultRO = session->DefaultROQuery();
    TZvoQuery *defaultRW = session->DefaultRWQuery();
    TZvoQuery *held = defaultRO;
    // Free takes the pointer by reference; a refused call leaves both it and the pool unchanged.
    EXPECT_EQ(Raised([&] { TZvoQuery::Free(held); }), "You are not allowed to free the default ro query");
    EXPECT_EQ(held, defaultRO);  // refused: still there and usable
    held = defaultRW;
    EXPECT_EQ(Raised([&] { TZvoQuery::Free(held); }), "You are not allowed to free the default rw query");
    EXPECT_EQ(session->ROQueryList()[0], defaultRO);
    EXPECT_EQ(session->RWQueryList()[0], defaultRW);

    TZvoQuery *rw1 = session->GetRWQuery(1);
    // A successful Free sets the caller's pointer to null and empties the slot.
    TZvoQuery::Free(rw1);
    EXPECT_EQ(rw1, nullptr);
    EXPECT_EQ(session->RWQueryList()[1], nullptr);
    // Deleted by an owner object, a pool query leaves no dangling slot either.
    {
        QObject owner;
        TZvoQuery *ro1 = session->GetROQuery(1);
        // The QObject owner deletes ro1 when it goes out of scope, and the session then empties
        // slot 1.
        ro1->setParent(&owner);
    }
    EXPECT_EQ(session->ROQueryList()[1], nullptr);
    // The default query still works after the other slots were emptied.
    defaultRO->SetSQL("select 1 from RDB$DATABASE");
    defaultRO->Open();
    EXPECT_EQ(defaultRO->Fields(0)->AsInteger(), 1);
}

TEST_F(ZvoDBTest, ScopedQueriesCommitOnlyWhatTheyStarted)
{
    auto session = OpenSession(*db_);
    // The suite shares one database, so earlier rows are cleared first.
    ExecCommitted(session->Connection(), "delete from Z_DEPURACION");
    auto rows = [&] { return CommittedRows(session->Connection(), "select TEXTO from Z_DEPURACION order by ID"); };

    // No transaction given: one is made, started, handed back, and committed on release.
    std::shared_ptr<TIBTransaction> own;
    // own is passed empty and receives the transaction the session made.
    TIBQuery *query = session->GetRWQueryTr(own);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->InTransaction());
    EXPECT_EQ(Words(own), (std::vector<std::string>{"nowait", "rec_version", "read_committed"}));
    EXPECT_EQ(query->Transaction(), own);
    query->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('t', 'propia')");
    query->QSelect().ExecQuery();
    // Nothing is visible yet: the insert is still uncommitted in own.
    EXPECT_TRUE(rows().empty());
    // Releasing commits because the session created own, and empties slot 0.
    session->FreeRWQueryTr(query);
    EXPECT_EQ(rows(), std::vector<std::string>{"propia"});
    EXPECT_FALSE(own->InTransaction());
    EXPECT_EQ(session->RWQueryTrList()[0], nullptr);

    // The caller's running transaction is borrowed: release leaves it running.
    auto callers = std::make_shared<TIBTransaction>(session->Connection());
    callers->StartTransaction();
    query = session->GetRWQueryTr(callers);
    EXPECT_EQ(session->RWQueryTrList().size(), 2u);  // slot 0 is not searched for reuse
    const TZvoQueryObj &scoped = *session->RWQueryTrList()[1];
    // WasActive records that the transaction was already running, and OwnsTransaction false means
    // release must not commit it.
    EXPECT_TRUE(scoped.WasActive);
    EXPECT_FALSE(scoped.OwnsTransaction);
    query->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('t', 'prestada')");
    query->QSelect().ExecQuery();
    session->FreeRWQueryTr(query);
    EXPECT_TRUE(callers->InTransaction());
    // Release left the borrowed transaction open, so prestada only becomes visible once the caller
    // commits.
    EXPECT_EQ(rows(), std::vector<std::string>{"propia"});
    callers->Commit();
    EXPECT_EQ(rows(), (std::vector<std::string>{"propia", "prestada"}));

    // The caller's idle transaction is started and committed by the scoped query.
    query = session->GetRWQueryTr(callers);
    EXPECT_EQ(session->RWQueryTrList().size(), 2u);  // the empty slot 1 again
    query->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('t', 'iniciada')");
    query->QSelect().ExecQuery();
    session->FreeRWQueryTr(query);
    EXPECT_FALSE(callers->InTransaction());
    // propia, prestada and iniciada are all committed.
    EXPECT_EQ(rows().size(), 3u);

    std::shared_ptr<TIBTransaction> readOnly;
    TIBQuery *reader = session->GetROQueryTr(readOnly);
    EXPECT_EQ(Words(readOnly), (std::vector<std::string>{"read", "nowait", "rec_version", "read_committed"}));
    reader->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('t', 'no')");
    // The transaction made for a read-only scoped query refuses writes.
    EXPECT_THROW(reader->QSelect().ExecQuery(), EIBError);
    // Read-only scoped queries live in their own list, so the read-write release does not find
    // this one.
    EXPECT_EQ(Raised([&] { session->FreeRWQueryTr(reader); }),
              "FreeRWQueryTr: The query seems not to belong to the array");
    session->FreeROQueryTr(reader);
    // After a release the slot is empty, so a second release of the same pointer is refused.
    EXPECT_EQ(Raised([&] { session->FreeROQueryTr(reader); }),
              "FreeROQueryTr: The query seems not to belong to the array");

    std::shared_ptr<TIBTransaction> none;
    // A scoped query needs a connection; with a null one construction throws.
    EXPECT_EQ(Raised([&] { TZvoQueryObj orphan(nullptr, none, true); }), "TZvoQueryObj.Create: aCon not assigned");
}

TEST_F(ZvoDBTest, CloseKeepsThePoolsAndRollsBackUncommittedWork)
{
    auto session = OpenSession(*db_);
    ExecCommitted(session->Connection(), "delete from Z_DEPURACION");
    TZvoQuery *extra = session->GetFreeROQuery();
    extra->SetSQL("select 1 from RDB$DATABASE");
    extra->Open();
    TZvoQuery *writer = session->DefaultRWQuery();
    writer->SetSQL("insert into Z_DEPURACION (OBJETO, TEXTO) values ('t', 'sin commit')");
    // An uncommitted insert that closing must undo.
    writer->ExecSQL();

    TTraceCapture trace(tlWarning);
    session->CloseDB();
    // Closing rolls back the read-write transaction and logs a warning about it.
    EXPECT_TRUE(trace.Contains("Rollback of RWTransaction."));
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->ConnectionID(), -1);
    // Open queries are closed but stay in the pool: the count is still the default plus extra.
    EXPECT_FALSE(extra->Active());
    EXPECT_EQ(session->ROQueryCount(), 2);

    session->SetUserPwd("otra");  // a closed connection takes the new password at once
    EXPECT_EQ(session->Connection()->Params().Values("password"), "otra");
    session->SetUserPwd("");
    // The metadata readers open a closed session and close it again.
    EXPECT_GE(session->TableList().IndexOf("Z_DEPURACION"), 0);
    EXPECT_GE(session->UserTableList().IndexOf("EMPRESA"), 0);
    // The user table list leaves system tables out; SysTableList holds them.
    EXPECT_LT(session->UserTableList().IndexOf("RDB$RELATIONS"), 0);
    EXPECT_GE(session->SysTableList().IndexOf("RDB$RELATIONS"), 0);
    EXPECT_GE(session->ProcedureList().IndexOf("Z_SET_CONEXION"), 0);
    EXPECT_GE(session->TriggerList().IndexOf("TPV_DATOS_CONEXION_CONNECT"), 0);
    EXPECT_GE(session->ConstraintList().IndexOf("EMPRESA:PK_EMPRESA"), 0);
    EXPECT_FALSE(session->Connected());

    // EnsureOpen returns whether the session was already open: false when it had to open, true the
    // next time.
    EXPECT_FALSE(session->EnsureOpen());
    EXPECT_TRUE(session->EnsureOpen());
    EXPECT_GT(session->ConnectionID(), 0);
    // The insert made before closing was rolled back.
    EXPECT_TRUE(CommittedRows(session->Connection(), "select TEXTO from Z_DEPURACION").empty());
    // Reopening keeps the pool, so slot 1 still holds the same object.
    EXPECT_EQ(session->GetROQuery(1), extra);  // the pool's queries work again
    extra->Open();
    EXPECT_EQ(extra->Fields(0)->AsInteger(), 1);
}

TEST_F(ZvoDBTest, SessionsOfSeveralThreadsOpenAndClose)
{
    // Each thread its own session; opening, closing and the identifier go one at a time.
    std::vector<std::vector<int>> ids(4);
    std::vector<std::string> errors(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of ids and errors, and both vectors are sized before
    // any thread starts.
    for (size_t t = 0; t < ids.size(); ++t) {
        threads.emplace_back([&ids, &errors, t] {
            try {
                auto session = OpenSession(*db_);
                for (int round = 0; round < 5; ++round) {
                    ids[t].push_back(session->ConnectionID());
                    session->CloseDB();
                    // Problems inside a thread are recorded as text and checked on the main thread
                    // after join.
                    if (session->ConnectionID() != -1)
                        errors[t] = "identifier kept after closing";
                    session->OpenDB();
                }
            } catch (const std::exception &e) {
                errors[t] = e.what();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::set<int> distinct;
    for (size_t t = 0; t < ids.size(); ++t) {
        EXPECT_EQ(errors[t], "") << "thread " << t;
        EXPECT_EQ(ids[t].size(), 5u);
        for (int id : ids[t]) {
            EXPECT_GT(id, 0);
            distinct.insert(id);
        }
    }
    // Four threads of five openings each give 20 identifiers, all different.
    EXPECT_EQ(distinct.size(), 20u);  // every opening a connection of its own
}

// Reads this connection's point-of-sale row: the columns the reconnection carries over.
std::vector<std::string> ConnectionRow(TZvoDB &session, const std::string &columns)
{
    // ID_CONEXION is matched to CURRENT_CONNECTION, so this reads the row of the session's present
    // connection.
    return CommittedRows(session.Connection(), "select " + columns +
                                                   " from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION");
}

TEST_F(ZvoDBTest, ReconnectCarriesTheConnectionRowOver)
{
    auto session = OpenSession(*db_);
    const int before = session->ConnectionID();
    const std::string columns =
        "SIMULACION, COD_EMPLEADO, cast(FECHA_TRABAJO as varchar(10)), TIPO_AGENDA, COD_DEPARTAMENTO, ID_TERMINAL";
    ASSERT_EQ(ConnectionRow(*session, columns).size(), 1u);  // made by the database at connect
    // Committed before reconnecting so the old row holds these values.
    ExecCommitted(session->Connection(),
                  "update TPV_DATOS_CONEXION set SIMULACION = 3, COD_EMPLEADO = 'E7', FECHA_TRABAJO = '2026-12-01', "
                  "TIPO_AGENDA = 'SEMANA', COD_DEPARTAMENTO = 'VENTAS' where ID_CONEXION = CURRENT_CONNECTION");
    session->Reconnect();
    // Reconnecting opens a new connection with its own identifier and row.
    EXPECT_NE(session->ConnectionID(), before);
    // The new connection's row holds the old row's values for these columns.
    EXPECT_EQ(ConnectionRow(*session, columns),
              std::vector<std::string>{"3|E7|2026-12-01|SEMANA|VENTAS|<null>"});
    // Copying the row leaves the read-write transaction idle.
    EXPECT_FALSE(session->RWTransaction()->InTransaction());
}

TEST(ZvoDBReconnect, OptionalColumnsAndNoPointOfSaleTable)
{
    // A database whose row lacks the optional columns, and one without TPV_DATOS_EMPRESA.
    const std::string table = "CREATE TABLE TPV_DATOS_CONEXION (ID_CONEXION BIGINT NOT NULL PRIMARY KEY, "
                              "ID_TERMINAL INTEGER, COD_EMPLEADO VARCHAR(20), ID_FPAGO INTEGER, COD_FPAGO VARCHAR(20), "
                              "NOMBRE_MAQUINA VARCHAR(100), USUARIO VARCHAR(63), ID_TURNO INTEGER, ID_CAJA INTEGER, "
                              "COD_TARIFA VARCHAR(20), SIMULACION SMALLINT, SINC_FECHA TIMESTAMP, TIPO_APLICACION "
                              "VARCHAR(20), COD_DIVISA VARCHAR(3), VISTA_GRANULARIDAD INTEGER, FECHA_TRABAJO DATE, "
                              "FECHA_AGENDA DATE, COD_CENTRO_ACTIVIDAD VARCHAR(20), TIPO_AGENDA VARCHAR(20));\n"
                              "SET TERM ^ ;\nCREATE TRIGGER T_CONNECT ACTIVE ON CONNECT AS BEGIN "
                              "INSERT INTO TPV_DATOS_CONEXION (ID_CONEXION, SIMULACION) VALUES (CURRENT_CONNECTION, 1); "
                              "END^\nSET TERM ; ^\n";
    // The same table and connect trigger, which writes SIMULACION 1, are used with and without
    // TPV_DATOS_EMPRESA.
    for (bool pointOfSale : {true, false}) {
        SCOPED_TRACE(pointOfSale ? "with TPV_DATOS_EMPRESA" : "without TPV_DATOS_EMPRESA");
        auto db = TTestDB::FromSQL({table + (pointOfSale ? "CREATE TABLE TPV_DATOS_EMPRESA (SINC_CLIENTE CHAR(1), "
                                                           "SINC_SERVIDOR CHAR(1), ES_TPV CHAR(1));\n"
                                                         : "")});
        auto session = OpenSession(*db);
        ExecCommitted(session->Connection(), "update TPV_DATOS_CONEXION set SIMULACION = 3, ID_CAJA = 4 where "
                                             "ID_CONEXION = CURRENT_CONNECTION");
        session->Reconnect();
        // With TPV_DATOS_EMPRESA present, 3 and 4 are carried over; without it the new row keeps
        // what the trigger wrote.
        EXPECT_EQ(ConnectionRow(*session, "SIMULACION, ID_CAJA"),
                  std::vector<std::string>{pointOfSale ? "3|4" : "1|<null>"});
    }
}

TEST_F(ZvoDBTest, DroppedConnectionAndReconnect)
{
    auto session = OpenSession(*db_);
    const int dropped = session->ConnectionID();
    // Work in progress on both sides when the server drops the connection.
    TZvoQuery *reader = session->DefaultROQuery();
    reader->SetSQL("select 1 from RDB$DATABASE");
    reader->Open();
    TZvoQuery *writer = session->DefaultRWQuery();
    writer->SetSQL("update TPV_DATOS_CONEXION set SIMULACION = 3 where ID_CONEXION = CURRENT_CONNECTION");
    writer->ExecSQL();
    std::shared_ptr<TIBTransaction> own;
    // own starts empty, so this scoped query runs in a transaction the session makes.
    TIBQuery *scoped = session->GetRWQueryTr(own);
    auto other = db_->Connect();
    // Deleting the session's row from MON$ATTACHMENTS through a second connection ends that
    // attachment on the server.
    ExecCommitted(other, "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + std::to_string(dropped));
    // The next statement on the dropped connection fails.
    EXPECT_THROW(writer->ExecSQL(), EIBError);
    // The scoped query's commit fails: given back, it says so and leaves its slot.
    EXPECT_THROW(session->FreeRWQueryTr(scoped), EIBError);
    EXPECT_EQ(session->RWQueryTrList()[0], nullptr);
    EXPECT_FALSE(own->InTransaction());

    TTraceCapture trace(tlWarning);
    // Reconnecting goes on despite both failures: the old row cannot be read and the rollback
    // fails, each only logged as a warning.
    session->Reconnect();
    EXPECT_TRUE(trace.Contains("TPV_DATOS_CONEXION cannot be read")) << trace.Text();
    EXPECT_TRUE(trace.Contains("CloseDB: rollback of RWTransaction failed")) << trace.Text();
    EXPECT_TRUE(session->Connected());
    EXPECT_NE(session->ConnectionID(), dropped);
    TZvoQuery *query = session->DefaultROQuery();
    query->SetSQL("select 1 from RDB$DATABASE");
    query->Open();
    EXPECT_EQ(query->Fields(0)->AsInteger(), 1);
    query->Close();
    // The default read-write query keeps its update text, so running it again sets SIMULACION 3 in
    // the new row.
    writer = session->DefaultRWQuery();
    writer->ExecSQL();
    session->RWTransaction()->Commit();
    EXPECT_EQ(ConnectionRow(*session, "SIMULACION"), std::vector<std::string>{"3"});

    // Dropped again, the session also closes cleanly.
    ExecCommitted(other, "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " +
                             std::to_string(session->ConnectionID()));
    // Closing after a second drop must not throw.
    session->CloseDB();
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->ConnectionID(), -1);
}

TEST(ZvoDBCreate, RoleFromEitherParameterAndTheConnectionsCredentials)
{
    auto db = TTestDB::FromSQL({"CREATE ROLE ZVO_LECTOR;\nGRANT ZVO_LECTOR TO SYSDBA;\n"});
    // Builds a connection that is not yet open, as SYSDBA plus the given parameters.
    auto connectionWith = [&](const std::vector<std::string> &params) {
        auto connection = std::make_shared<TIBDatabase>();
        connection->SetDatabaseName(db->Path());
        connection->SetLoginPrompt(false);
        connection->Params().Add("user_name=SYSDBA");
        for (const std::string &p : params)
            connection->Params().Add(p);
        return connection;
    };
    struct TCase {
        std::vector<std::string> params;
        std::string role;
    };
    // sql_role_name takes precedence over role_name when both are given; with neither the role is
    // empty.
    const std::vector<TCase> cases = {
        {{"sql_role_name=ZVO_LECTOR"}, "ZVO_LECTOR"},
        {{"role_name=ZVO_LECTOR"}, "ZVO_LECTOR"},
        {{"sql_role_name=ZVO_LECTOR", "role_name=OTRO"}, "ZVO_LECTOR"},
        {{}, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.role);
        std::vector<std::string> params = c.params;
        params.push_back("password=clave");
        auto connection = connectionWith(params);
        connection->Open();
        // Null transactions make the session create its own, while the caller keeps owning the
        // connection.
        TZvoDB session(connection, nullptr, nullptr, "");
        EXPECT_EQ(session.RoleName(), c.role);
        EXPECT_EQ(session.UserName(), "SYSDBA");
        EXPECT_EQ(session.UserPwd(), "clave");
        EXPECT_EQ(session.Connection(), connection);
        EXPECT_FALSE(session.OwnsConnection());
        EXPECT_TRUE(session.OwnsROTransaction() && session.OwnsRWTransaction());
        // Only single-role cases ask the server for CURRENT_ROLE.
        if (c.params.size() == 1) {  // the role the connection took
            EXPECT_EQ(CommittedRows(connection, "select CURRENT_ROLE from RDB$DATABASE"),
                      std::vector<std::string>{c.role});
        }
    }

    // A connection not connected yet gets the character set the server takes, then opens.
    auto connection = connectionWith({"lc_ctype=NONE"});
    // Built over a connection still closed, the session replaces lc_ctype NONE with WIN1252 and
    // opens it.
    TZvoDB session(connection, nullptr, nullptr, "");
    EXPECT_EQ(session.DBType(), DBTYPE_FB);
    EXPECT_EQ(connection->Params().Values("lc_ctype"), "WIN1252");
    EXPECT_TRUE(session.Connected());
}

TEST(ZvoDBCreate, OverTheCallersTransactionsWhichItDoesNotFree)
{
    TTestDB db;
    auto connection = db.Connect();
    auto ro = std::make_shared<TIBTransaction>(connection);
    auto rw = std::make_shared<TIBTransaction>(connection);
    {
        // Both transactions come from the caller, so the session owns none of the components.
        TZvoDB session(connection, ro, rw, "");
        EXPECT_EQ(session.ROTransaction(), ro);
        EXPECT_FALSE(session.OwnsConnection() || session.OwnsROTransaction() || session.OwnsRWTransaction());
        EXPECT_EQ(session.DefaultRWQuery()->Transaction(), rw);
        // Fetching the default read-write query starts the caller's rw transaction.
        EXPECT_TRUE(rw->InTransaction());
    }
    // Freed, the session closed the connection but left its components to the caller.
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(rw->InTransaction());
    connection->Open();
    ro->StartTransaction();
    ro->Commit();
}

// The product is taken in 64 bits: 262144 x 8192 is 2147483648, one past the largest 32-bit int,
// and 2147483647 x 32768 is 70368744144896. A -1 page count gives -1.
TEST(ZvoDBSize, BytesInSixtyFourBits)
{
    struct TCase {
        int pages, pageSize;
        int64_t bytes;
    };
    for (const TCase &c : std::vector<TCase>{{300000, 8192, 2457600000LL},
                                             {2147483647, 32768, 70368744144896LL},
                                             {262144, 8192, 2147483648LL},
                                             {10, 4096, 40960},
                                             {-1, -1, -1},
                                             {-1, 8192, -1}})
        EXPECT_EQ(TZvoDB::SizeInBytes(c.pages, c.pageSize), c.bytes) << c.pages << " x " << c.pageSize;
}

TEST_F(ZvoDBTest, ServerFactsReadOnce)
{
    auto session = OpenSession(*db_);
    EXPECT_EQ(session->DBType(), DBTYPE_FB);
    EXPECT_EQ(session->DBMayorVer(), 3);
    EXPECT_NE(session->DBVersion(), "undefined");
    int pageSize = 0, pages = 0;
    // Reads the page size and count directly so the session's figure can be checked against their
    // product.
    ASSERT_TRUE(GetDatabaseSize(session->Connection(), pageSize, pages));
    EXPECT_EQ(session->DBSize(), static_cast<int64_t>(pageSize) * pages);
    EXPECT_GE(session->DBConnectedUsers().Count(), 1);
    session->CloseDB();
    EXPECT_EQ(session->DBConnectedUsers().Count(), 0);  // cleared, and not read while closed

    // A server that cannot be asked is marked once and not asked again.
    auto unreachable = TZvoDB::CreateWithParams("127.0.0.1/1:/nada/KQV.FDB", "SYSDBA", "", "x", "", false);
    EXPECT_EQ(unreachable->DBFullName(), "127.0.0.1/1:/nada/KQV.FDB");
    // The name counts as local to DBIsLocal even though no connection is made.
    EXPECT_TRUE(unreachable->DBIsLocal());
    EXPECT_FALSE(unreachable->ProtocolPreferLocal());
    EXPECT_EQ(unreachable->DBVersion(), "undefined");
    EXPECT_EQ(unreachable->DBType(), DBTYPE_UNKNOWN);
    EXPECT_EQ(unreachable->DBSize(), -1);
    EXPECT_EQ(unreachable->DBSize(), -1);
    // Without a connection the default query cannot be made.
    EXPECT_EQ(Raised([&] { unreachable->DefaultROQuery(); }), "Internal error");
}

// --- company facts ---

TEST(ZvoDBCompany, FactsFromTheCompanyTables)
{
    // Expected values per case: installation name, group, company name and short name, then grant
    // strategy and revision.
    struct TCase {
        std::string sql;
        std::vector<std::string> texts;
        TGrantStrategy grants;
        int revision;
    };
    const std::string empresa = "INSERT INTO EMPRESA (CODIGO, NOMBRE, NOMBRE_CORTO, CLAVE_INSTALACION, "
                                "CLAVE_INSTALACION_GRUPO) VALUES ('1', 'Ferretería Núñez S.L.', 'Núñez', 'INS', 'GRP');\n";
    // Both grant flags S give gsImmediate, only the final flag gives gsAtEnd, and no Z_DATABASE
    // row gives gsNone. The revision 123 comes from the leading digits of 00123_ABC; with no
    // version rows it is -1.
    const std::vector<TCase> cases = {
        {empresa + "UPDATE Z_DATABASE SET SC_EJEC_PROC_GRANTS_INMEDIATO = 'S', SC_EJEC_PROC_GRANTS_FINAL = 'S';\n"
                   "INSERT INTO Z_CONTROL_VERSION (NOMBRE) VALUES ('00045_X');\n"
                   "INSERT INTO Z_CONTROL_VERSION (NOMBRE) VALUES ('00123_ABC');\n",
         {"INS", "GRP", "Ferretería Núñez S.L.", "Núñez"}, gsImmediate, 123},
        {empresa + "UPDATE Z_DATABASE SET SC_EJEC_PROC_GRANTS_FINAL = 'S';\n", {"INS", "GRP", "Ferretería Núñez S.L.", "Núñez"},
         gsAtEnd, -1},
        {"DELETE FROM Z_DATABASE;\n", {"", "", "", ""}, gsNone, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sql);
        auto db = CompanyDBWith(c.sql);
        auto session = OpenSession(*db);
        EXPECT_EQ(session->InstalationName(), c.texts[0]);
        EXPECT_EQ(session->InstalationGroup(), c.texts[1]);
        EXPECT_EQ(session->EmpNombre(), c.texts[2]);
        EXPECT_EQ(session->EmpNombreCorto(), c.texts[3]);
        EXPECT_EQ(session->GrantStrategy(), c.grants);
        EXPECT_EQ(session->DatabaseRevision(), c.revision);
        // Reading the company facts leaves the read-only transaction idle.
        EXPECT_FALSE(session->ROTransaction()->InTransaction());
        // The database's point-of-sale row: no point of sale, no synchronisation.
        EXPECT_FALSE(session->DBIsTPV());
        EXPECT_FALSE(session->DBIsSyncClient() || session->DBIsSyncServer());
    }
}

TEST(ZvoDBCompany, NamesOfTheCompanyValues)
{
    auto db = CompanyDBWith("INSERT INTO EMPRESA (CODIGO, NOMBRE, NOMBRE_CORTO, CLAVE_INSTALACION, "
                            "CLAVE_INSTALACION_GRUPO) VALUES ('1', 'Empresa', 'Corto', 'CLAVE', 'GRUPO');\n");
    auto session = OpenSession(*db);
    // Several spellings map to each company column; lookup is case-sensitive, so nom_emp finds
    // nothing, and unknown names give an empty variant.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"CLAVE_INST", "CLAVE"},           {"CLAVE_INSTAL", "CLAVE"},          {"CLAVE_INSTALACION", "CLAVE"},
        {"CLAVE_INST_GRUPO", "GRUPO"},     {"CLAVE_INSTAL_GRUPO", "GRUPO"},    {"CLAVE_INSTALACION_GRUPO", "GRUPO"},
        {"CLAVE_GRUPO", "GRUPO"},          {"NOMBRE_EMPRESA", "Empresa"},      {"NOMBRE_EMP", "Empresa"},
        {"NOM_EMPRESA", "Empresa"},        {"NOM_EMP", "Empresa"},             {"NOMBRE_EMPRESA_CORTO", "Corto"},
        {"NOMBRE_EMP_CORTO", "Corto"},     {"NOM_EMPRESA_CORTO", "Corto"},     {"NOM_EMP_CORTO", "Corto"},
    };
    for (const auto &entry : names)
        EXPECT_EQ(session->GetEmpresaValue(entry.first).AsString(), entry.second) << entry.first;
    for (const char *other : {"nom_emp", "EMPRESA", ""})
        EXPECT_TRUE(session->GetEmpresaValue(other).IsEmpty()) << other;
}

TEST(ZvoDBCompany, WithoutTheCompanyTables)
{
    auto db = TTestDB::FromSQL({"CREATE TABLE T (A INTEGER);\n"});
    auto session = OpenSession(*db);
    EXPECT_EQ(session->InstalationName(), "");  // read, not "UNSET"
    // Known names still give a non-empty variant holding an empty string when the tables are
    // absent.
    const TZvoVariant shortName = session->GetEmpresaValue("NOM_EMP_CORTO");
    EXPECT_FALSE(shortName.IsEmpty());
    EXPECT_EQ(shortName.AsString(), "");
    EXPECT_EQ(session->GrantStrategy(), gsNone);
    // -2 marks a database without the company tables, apart from -1 for no version rows.
    EXPECT_EQ(session->DatabaseRevision(), -2);
    // Read twice to show that the failure repeats rather than being kept as a value.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(Raised([&] { session->DBIsTPV(); }), "No se puede averiguar si se trata de una instalación de TPV.");
        EXPECT_EQ(Raised([&] { session->DBIsSyncClient(); }),
                  "No se puede averiguar si se trata de una instalación de cliente de sincronización.");
    }
    session->Reconnect();  // nothing to carry over: it only reconnects
    EXPECT_TRUE(session->Connected());
}

TEST(ZvoDBCompany, PointOfSaleFlags)
{
    struct TCase {
        std::string client, server, pointOfSale;
    };
    // Each flag is true only for S, set independently of the others.
    for (const TCase &c : std::vector<TCase>{{"S", "N", "S"}, {"N", "S", "N"}}) {
        auto db = CompanyDBWith("UPDATE TPV_DATOS_EMPRESA SET SINC_CLIENTE = '" + c.client + "', SINC_SERVIDOR = '" +
                                c.server + "', ES_TPV = '" + c.pointOfSale + "';\n");
        auto session = OpenSession(*db);
        EXPECT_EQ(session->DBIsTPV(), c.pointOfSale == "S");
        EXPECT_EQ(session->DBIsSyncClient(), c.client == "S");
        EXPECT_EQ(session->DBIsSyncServer(), c.server == "S");
    }
    auto empty = CompanyDBWith("DELETE FROM TPV_DATOS_EMPRESA;\n");
    auto session = OpenSession(*empty);
    // An empty TPV_DATOS_EMPRESA makes each read throw again.
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(Raised([&] { session->DBIsSyncServer(); }),
                  "No se puede averiguar si se trata de una instalación de servidor de sincronización.");
}

TEST(ZvoDBCompany, ForeignKeyViolationNamesTheTable)
{
    auto db = CompanyDBWith("CREATE TABLE CLIENTE (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY);\n"
                            "CREATE TABLE ZONA (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY);\n"
                            "CREATE TABLE PEDIDO (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(10), ZONA "
                            "VARCHAR(10), CONSTRAINT FK_PEDIDO_CLIENTE FOREIGN KEY (CLIENTE) REFERENCES CLIENTE, "
                            "CONSTRAINT FK_PEDIDO_ZONA FOREIGN KEY (ZONA) REFERENCES ZONA);\n"
                            "INSERT INTO Z_DIC_TABLAS (NOMBRE, DESCRIPCION) VALUES ('CLIENTE', 'Clientes');\n");
    auto session = OpenSession(*db);
    // Runs one insert, keeps the error text, and rolls back so the next insert starts clean.
    auto violation = [&](const std::string &insert) {
        TZvoQuery *writer = session->DefaultRWQuery();
        writer->SetSQL(insert);
        std::string message = Raised([&] { writer->ExecSQL(); });
        session->RWTransaction()->Rollback();
        return message;
    };
    const std::string client = violation("insert into PEDIDO (ID, CLIENTE) values (1, 'X')");
    ASSERT_NE(client.find("FK_PEDIDO_CLIENTE"), std::string::npos) << client;
    // The constraint named in the message leads to the referenced table, shown by its Z_DIC_TABLAS
    // description.
    EXPECT_EQ(session->TranslateFKViolation(client), "No existe el código en la tabla 'Clientes'");
    // The lookup leaves the read-only transaction idle.
    EXPECT_FALSE(session->ROTransaction()->InTransaction());
    const std::string zone = violation("insert into PEDIDO (ID, ZONA) values (1, 'X')");
    // ZONA has no description entry, so its table name is used.
    EXPECT_EQ(session->TranslateFKViolation(zone), "No existe el código en la tabla 'ZONA'");
    // Unknown constraints, messages without a name and other errors come back unchanged.
    for (const std::string &other : {std::string("violation of FOREIGN KEY constraint \"FK_NO_EXISTE\" on table"),
                                     std::string("violation of FOREIGN KEY constraint without name"),
                                     std::string("attempt to store duplicate value"), std::string("")})
        EXPECT_EQ(session->TranslateFKViolation(other), other);
}

TEST_F(ZvoDBTest, QueryDescription)
{
    auto session = OpenSession(*db_);
    TZvoQuery *query = session->DefaultROQuery();
    const std::string sql = "select RDB$RELATION_NAME as NOMBRE from RDB$RELATIONS where RDB$RELATION_NAME = :TABLA";
    query->SetSQL(sql);
    // Before preparing, the description is just the SQL.
    EXPECT_EQ(query->Description(), sql);
    query->Prepare();
    query->ParamByName("TABLA").SetAsString("EMPRESA");
    // Once a parameter is set, the description starts with the parameter block.
    EXPECT_EQ(query->Description().rfind("Parameters:\r\n  TABLA=", 0), 0u) << query->Description();
    query->Open();
    const std::string text = query->Description();
    EXPECT_NE(text.find("EMPRESA"), std::string::npos);
    // After opening, the field values are listed as well, and the SQL still ends the text.
    EXPECT_NE(text.find("\r\nFields:\r\n  NOMBRE="), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - sql.size()), sql);
}

} // namespace
