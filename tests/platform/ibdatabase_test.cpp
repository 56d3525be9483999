/*
 * Exercises TIBDatabase, TIBTransaction and TIBSQL against embedded databases: create and drop,
 * connection failures, the login prompt, lc_ctype and code page round trips, closing with work
 * still open, transaction parameter words and lock conflicts. Each test gets its own database from
 * TTestDB, connects, starts a transaction, runs TIBSQL statements and then commits or rolls back.
 * The database holds the attachment and the code page, a transaction hangs off a database and a
 * statement off a transaction, so the calls go in the order connect, start, execute.
 */
#include "platform/firebird/ibcodepage.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cctype>

namespace {

// TEXTOS columns take the default character set of each test database, while CRUDO.TEXTO stores
// raw bytes with character set none.
const char *kSchema = R"(
create table TEXTOS (ID integer not null primary key, TEXTO varchar(40), FIJO char(10), NOTA blob sub_type text);
create table CRUDO (ID integer not null primary key, TEXTO varchar(40) character set none);
)";

// Returns a database that is configured but not attached, with the login prompt off so that Open
// relies on Params alone; callers add a password when they need one.
std::shared_ptr<TIBDatabase> Unconnected(const std::string &path)
{
    auto db = std::make_shared<TIBDatabase>();
    db->SetDatabaseName(path);
    db->SetLoginPrompt(false);
    db->Params().Add("user_name=SYSDBA");
    return db;
}

TEST(IBDatabase, CreateConnectInfoAndDrop)
{
    TTestDB::PrepareEmbeddedEngine();
    QTemporaryDir dir;
    std::string path = dir.filePath("nueva.fdb").toStdString();
    auto db = Unconnected(path);
    db->Params().Add("force_write=0");
    // The force_write=0 entry already in Params takes effect at creation, as the ForcedWrites
    // check shows; 8192 is the page size and WIN1252 the default character set.
    db->CreateDatabase("WIN1252", 8192);
    EXPECT_FALSE(db->ForcedWrites());
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(db->PageSize(), 8192);
    EXPECT_GT(db->Allocation(), 0);
    // ODS major version 12 is the on-disk structure used by Firebird 3.
    EXPECT_EQ(db->ODSMajorVersion(), 12);
    EXPECT_EQ(db->UserNames(), std::vector<std::string>{"SYSDBA"});
    db->Close();
    EXPECT_FALSE(db->Connected());
    db->Open();
    // DropDatabase needs an attachment, so the database is reopened first; dropping both deletes
    // the file and disconnects.
    db->DropDatabase();
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

// One failed-connection case, identified by its label.
struct TConnectFailure {
    const char *label;     // names the test case
    // Database path or server:path that is expected to fail.
    const char *name;
    const char *expected;  // a piece of the message
};

// Lets gtest print the label instead of raw bytes when a case fails.
void PrintTo(const TConnectFailure &c, std::ostream *os)
{
    *os << c.label;
}

class ConnectFailures : public ::testing::TestWithParam<TConnectFailure> {};

TEST_P(ConnectFailures, GiveAnErrorNamingWhatFailedAndStayDisconnected)
{
    TTestDB::PrepareEmbeddedEngine();
    auto db = Unconnected(GetParam().name);
    // A password is supplied so that the failure comes from the path or the network, not from the
    // login check.
    db->Params().Add("password=x");
    try {
        db->Open();
        FAIL() << "opened";
    } catch (const EIBError &e) {
        // Errors raised by the engine carry a nonzero status code.
        EXPECT_NE(e.IBErrorCode(), 0);
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db->Connected());
}

// The name generator turns each label into the last part of the test name, for example
// Cases/ConnectFailures.GiveAnErrorNamingWhatFailedAndStayDisconnected/MissingFile.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailures,
    ::testing::Values(TConnectFailure{"MissingFile", "/tmp/zovrasii-no-such-folder/no-such.fdb", "no-such.fdb"},
                      // nothing listens on that port: the server is down
                      TConnectFailure{"ServerDown", "127.0.0.1/3059:/tmp/x.fdb", "network request"}),
    [](const ::testing::TestParamInfo<TConnectFailure> &info) { return std::string(info.param.label); });

TEST(IBDatabase, LoginPromptWithoutHandlerRefusesAndHandlerSetsParams)
{
    auto testDb = TTestDB::FromSQL({kSchema});
    auto db = std::make_shared<TIBDatabase>();
    db->SetDatabaseName(testDb->Path());
    // The login prompt is on by default and OnLogin is unset, so Open refuses before it attaches.
    try {
        db->Open();
        FAIL() << "opened without login";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "El dialogo de login de ibexpress está desactivado.");
    }
    EXPECT_FALSE(db->Connected());
    // The handler fills Params and Open uses them, and the value stays in Params after the
    // connection is made.
    db->OnLogin = [](TIBDatabase &, TStringList &params) { params.SetValues("user_name", "SYSDBA"); };
    db->Open();
    EXPECT_EQ(db->Params().Values("user_name"), "SYSDBA");
}

TEST(IBDatabase, LcCtypeSetsTheCodePageAndUnknownNamesRaise)
{
    TIBDatabase db;
    // With no lc_ctype the code page is 1252; while disconnected it follows each change to Params
    // at once.
    EXPECT_EQ(db.CodePage(), 1252);
    db.Params().Add("lc_ctype=none");
    EXPECT_EQ(db.CodePage(), 65535);
    db.Params().SetValues("lc_ctype", "UTF8");
    EXPECT_EQ(db.CodePage(), 65001);
    // Unknown names are rejected when they are set, not later at connect time.
    EXPECT_THROW(db.Params().SetValues("lc_ctype", "WIN1250"), EZvoError);
    db.Params().Clear();
    EXPECT_EQ(db.CodePage(), 1252);
    // Neither entry raises when it is added, so any complaint about them can only come at Open.
    db.Params().Add("role_name=ADMIN");  // the framework's spelling of sql_role_name is accepted
    db.Params().Add("no_such_parameter=1");
    db.SetDatabaseName("/tmp/x.fdb");
    db.SetLoginPrompt(false);
    EXPECT_THROW(db.Open(), EIBError);
    // A statement with neither a transaction nor a database cannot be prepared.
    EXPECT_THROW(TIBSQL().Prepare(), EIBError);  // a statement without database
    TIBSQL orphan;
    // An orphan statement reports the default code page, but converting text needs a database and
    // raises.
    EXPECT_EQ(orphan.CodePage(), 1252);
    try {
        orphan.ConvertFromSys("x");
        FAIL() << "converted without a database";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "ConvertFromSys: El componente TIBSQL no tiene base de datos asignado.");
    }
}

// Accented text written through one connection reads back the same through WIN1252, UTF8
// and NONE connections; NONE sees the database's own bytes.
TEST(IBDatabase, CodePageRoundTrips)
{
    // The database's default character set is WIN1252, so all stored text is in those bytes.
    auto testDb = TTestDB::FromSQL({kSchema}, "WIN1252");
    const std::string text = "Ibáñez & Müller €";
    {
        auto db = testDb->Connect("WIN1252");
        auto tr = std::make_shared<TIBTransaction>(db);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL("insert into TEXTOS (ID, TEXTO, FIJO, NOTA) values (1, :t, :f, :n)");
        q.ParamByName("t").SetAsString(text);
        q.ParamByName("f").SetAsString("ñandú");
        q.ParamByName("n").SetAsString(text + "\n" + text);
        q.ExecQuery();
        tr->Commit();
    }
    // The empty entry connects without naming an lc_ctype, so it covers the default code page.
    for (const char *lcCtype : {"WIN1252", "UTF8", ""}) {
        SCOPED_TRACE(lcCtype);
        auto db = testDb->Connect(lcCtype);
        auto tr = std::make_shared<TIBTransaction>(db);
        tr->StartTransaction();
        TIBSQL q(tr);
        // The parameter in the WHERE clause shows that input is converted as well, and the literal
        // shows that text inside the SQL string converts too.
        q.SetSQL("select TEXTO, FIJO, NOTA, 'ó' as LITERAL from TEXTOS where TEXTO = :t");
        q.ParamByName("t").SetAsString(text);
        q.ExecQuery();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("TEXTO").AsString(), text);
        EXPECT_EQ(q.FieldByName("FIJO").AsString(), "ñandú");
        EXPECT_EQ(q.FieldByName("NOTA").AsString(), text + "\n" + text);
        EXPECT_EQ(q.FieldByName("LITERAL").AsString(), "ó");
    }
    auto none = testDb->Connect("NONE");
    auto tr = std::make_shared<TIBTransaction>(none);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("select TEXTO from TEXTOS where ID = 1");
    q.ExecQuery();
    // Under NONE nothing is converted, so the result equals the WIN1252 encoding of the text.
    EXPECT_EQ(q.Fields(0).AsString(), CodePageFromSys(text, 1252));  // the stored bytes, unconverted
}

TEST(IBDatabase, LcCtypeChangedWhileConnectedWaitsForTheNextConnect)
{
    auto testDb = TTestDB::FromSQL({kSchema});
    auto db = testDb->Connect("WIN1252");
    // The attachment was made under WIN1252; while connected, changing lc_ctype only edits Params.
    db->Params().SetValues("lc_ctype", "NONE");
    EXPECT_EQ(db->CodePage(), 1252);  // the attachment still speaks WIN1252
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->StartTransaction();
    TIBSQL q(tr);
    // The cast yields a WIN1252 value, which tests conversion on the attachment that is still
    // live.
    q.SetSQL("select cast('año' as varchar(10) character set win1252) from RDB$DATABASE");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsString(), "año");
    // Names are still validated while connected.
    EXPECT_THROW(db->Params().SetValues("lc_ctype", "WIN1250"), EZvoError);
    db->Params().SetValues("lc_ctype", "NONE");
    // Reconnecting applies the lc_ctype stored in Params, so the code page becomes 65535.
    db->Close();
    db->Open();
    EXPECT_EQ(db->CodePage(), 65535);
}

TEST(IBDatabase, ServerMessagesKeepTheirAccentedLetters)
{
    // The exception message has accented letters, stored in the database's character set.
    auto testDb = TTestDB::FromSQL({"create exception E_PRUEBA 'Operación no válida: año';"});
    auto db = testDb->Connect("WIN1252");
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetParamCheck(false);
    q.SetSQL("execute block as begin exception E_PRUEBA; end");
    try {
        q.ExecQuery();
        FAIL() << "no exception";
    } catch (const EIBError &e) {
        // The server message comes back in the client code page and is converted to system text,
        // so its accents survive.
        EXPECT_NE(std::string(e.what()).find("Operación no válida: año"), std::string::npos) << e.what();
    }
}

TEST(IBDatabase, CloseEndsTransactionsAndStatementsThatAreStillOpen)
{
    auto testDb = TTestDB::FromSQL({kSchema});
    auto db = testDb->Connect();
    auto tr = std::make_shared<TIBTransaction>(db);
    // The database keeps the transaction as its default, and getting it back returns the same
    // shared pointer.
    db->SetDefaultTransaction(tr);
    EXPECT_EQ(db->DefaultTransaction(), tr);
    tr->StartTransaction();
    TIBSQL insert(tr);
    insert.SetSQL("insert into TEXTOS (ID) values (7)");
    insert.ExecQuery();
    TIBSQL select(tr);
    select.SetSQL("select ID from TEXTOS");
    select.ExecQuery();
    // Close rolls back the open transaction and closes and unprepares its statements; the rollback
    // is why the select later finds no row.
    db->Close();
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_FALSE(select.Open());
    EXPECT_FALSE(select.Prepared());
    db->Open();
    tr->StartTransaction();
    // A statement that Close unprepared can be executed again without calling Prepare.
    select.ExecQuery();  // prepares again on the new attachment
    EXPECT_TRUE(select.Eof());  // the insert was rolled back
}

// Transaction parameter words, and whether an insert under them must succeed.
struct TTpbCase {
    std::vector<std::string> words;
    bool canWrite;
};

// The words joined by "_" (letters, digits and "_" only), "Default" without any.
std::string TpbCaseName(const TTpbCase &c)
{
    // For example {"isc_tpb_write", "isc_tpb_consistency", "lock_timeout=5"} becomes
    // isc_tpb_write_isc_tpb_consistency_lock_timeout_5, because '=' is not alphanumeric.
    std::string name;
    for (const auto &w : c.words)
        name += (name.empty() ? "" : "_") + w;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name.empty() ? "Default" : name;
}

void PrintTo(const TTpbCase &c, std::ostream *os)
{
    *os << TpbCaseName(c);
}

class TransactionWords : public ::testing::TestWithParam<TTpbCase> {};

TEST_P(TransactionWords, ParameterWordsDecideWhatItMayDo)
{
    auto testDb = TTestDB::FromSQL({kSchema});
    auto db = testDb->Connect();
    auto tr = std::make_shared<TIBTransaction>(db);
    for (const std::string &word : GetParam().words)
        tr->Params().Add(word);
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("insert into TEXTOS (ID) values (1)");
    if (GetParam().canWrite) {
        q.ExecQuery();
        // CommitRetaining keeps the transaction open, so the same statement can run again without
        // restarting.
        tr->CommitRetaining();
        EXPECT_TRUE(tr->InTransaction());
        q.SetSQL("delete from TEXTOS");
        q.ExecQuery();
        EXPECT_EQ(q.RowsAffected(), 1);
        // RollbackRetaining undoes only the delete made after the retained commit, so the count is
        // back to 1.
        tr->RollbackRetaining();
        q.SetSQL("select count(*) from TEXTOS");
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    } else {
        try {
            q.ExecQuery();
            FAIL() << "a read-only transaction wrote";
        } catch (const EIBError &e) {
            // The engine's error text names the read-only transaction.
            EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
        }
    }
    // Commit ends the transaction even after a write was refused.
    tr->Commit();
    EXPECT_FALSE(tr->InTransaction());
}

// An empty word list uses the defaults, which allow writing; in these cases, any list with "read"
// makes the insert fail.
INSTANTIATE_TEST_SUITE_P(
    Words, TransactionWords,
    ::testing::Values(TTpbCase{{}, true}, TTpbCase{{"nowait", "rec_version", "read_committed"}, true},
                      TTpbCase{{"read", "nowait", "rec_version", "read_committed"}, false},
                      TTpbCase{{"write", "wait", "concurrency"}, true},
                      TTpbCase{{"isc_tpb_write", "isc_tpb_consistency", "lock_timeout=5"}, true},
                      TTpbCase{{"read", "no_rec_version", "read_committed"}, false}),
    [](const ::testing::TestParamInfo<TTpbCase> &info) { return TpbCaseName(info.param); });

TEST(IBTransaction, UnknownWordAndMissingDatabaseRaiseWithoutStarting)
{
    auto testDb = TTestDB::FromSQL({kSchema});
    auto tr = std::make_shared<TIBTransaction>();
    // Without a database the transaction cannot start.
    EXPECT_THROW(tr->StartTransaction(), EIBError);
    tr->SetDefaultDatabase(testDb->Connect());
    // "readonly" is not an accepted word, so StartTransaction raises and nothing starts.
    tr->Params().Add("readonly");
    EXPECT_THROW(tr->StartTransaction(), EIBError);
    EXPECT_FALSE(tr->InTransaction());
    // Committing a transaction that never started raises as well.
    EXPECT_THROW(tr->Commit(), EIBError);
}

TEST(IBTransaction, LockConflictWithNowait)
{
    auto testDb = TTestDB::FromSQL({kSchema, "insert into TEXTOS (ID) values (1);"});
    auto db = testDb->Connect();
    auto first = std::make_shared<TIBTransaction>(db);
    auto second = std::make_shared<TIBTransaction>(db);
    for (auto *t : {first.get(), second.get()}) {
        // With nowait, the second update fails at once instead of waiting for the first
        // transaction to end.
        t->Params().SetText("nowait\nrec_version\nread_committed");
        t->StartTransaction();
    }
    TIBSQL a(first), b(second);
    a.SetSQL("update TEXTOS set TEXTO = 'a' where ID = 1");
    b.SetSQL("update TEXTOS set TEXTO = 'b' where ID = 1");
    a.ExecQuery();
    try {
        b.ExecQuery();
        FAIL() << "no conflict";
    } catch (const EIBError &e) {
        // -913 is the SQL code for a deadlock or update conflict.
        EXPECT_EQ(e.SQLCode(), -913);
    }
    // Only the first transaction's update is kept.
    second->Rollback();
    first->Commit();
}

}  // namespace
