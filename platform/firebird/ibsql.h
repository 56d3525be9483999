#pragma once
#include "platform/firebird/ibparsedstatement.h"
#include "platform/firebird/ibxsqlvar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;

enum TIBSQLTypes {
    SQLUnknown,
    SQLSelect,
    SQLInsert,
    SQLUpdate,
    SQLDelete,
    SQLDDL,
    SQLGetSegment,
    SQLPutSegment,
    SQLExecProcedure,
    SQLStartTransaction,
    SQLCommit,
    SQLRollback,
    SQLSelectForUpdate,
    SQLSetGenerator,
    SQLSavePoint,
};

// One SQL statement on a database and a transaction, which it keeps alive while it lives.
// Named parameters (":NAME", or :"Name" with its case kept) become positional markers once,
// when the text is prepared; markers of the same name share one value. The text, text
// values, names and plan are converted with the connection's code page.
//
//   TIBSQL q(transaction);
//   q.SetSQL("select NOMBRE from CLIENTES where CODIGO = :codigo");
//   q.ParamByName("codigo").SetAsString("0001");
//   for (q.ExecQuery(); !q.Eof(); q.Next()) use(q.FieldByName("NOMBRE").AsString());
class TIBSQL {
public:
    TIBSQL();
    // The transaction's default database is the statement's database.
    explicit TIBSQL(const std::shared_ptr<TIBTransaction> &transaction);
    TIBSQL(const std::shared_ptr<TIBDatabase> &database, const std::shared_ptr<TIBTransaction> &transaction);
    virtual ~TIBSQL();  // closes and frees the statement; never throws
    TIBSQL(const TIBSQL &) = delete;
    TIBSQL &operator=(const TIBSQL &) = delete;

    const std::shared_ptr<TIBDatabase> &Database() const { return database_; }
    void SetDatabase(const std::shared_ptr<TIBDatabase> &database);
    const std::shared_ptr<TIBTransaction> &Transaction() const { return transaction_; }
    // Also takes the transaction's default database when the statement has none.
    void SetTransaction(const std::shared_ptr<TIBTransaction> &transaction);

    const std::string &SQL() const { return sql_; }
    // A new text closes and unprepares the statement; OnSQLChanging runs first.
    void SetSQL(const std::string &text);
    std::function<void(TIBSQL &)> OnSQLChanging;
    // false: the text goes to the server as it is (":x" inside PSQL bodies stays).
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value);
    // true (the default): ExecQuery of a SELECT moves to the first row at once.
    bool GoToFirstRecordOnExecute = true;

    void Prepare();
    bool Prepared() const { return handle_ != 0 && prepared_; }
    void Unprepare() { FreeHandle(); }
    // Frees the server's statement; the next use prepares again.
    void FreeHandle() noexcept;
    // The parsed form of the text, made on first request with TIBParsedStatement::Factory and
    // kept until the text changes; a text that cannot be parsed raises at every request.
    // Prepare uses its rebuilt text once named items were set in it, and never makes one.
    TIBParsedStatement *GetParsedSQL();
    TIBParsedStatement *ParsedSQL() const { return parsed_.get(); }
    // The text sent to the server, after the named parameters became markers (UTF-8).
    const std::string &ProcessedSQL() const { return processedSql_; }
    TIBSQLTypes SQLType();
    std::string Plan();

    // Prepare when needed.
    TIBXSQLDA &Params();
    TIBXSQLVAR &ParamByName(const std::string &name);  // raises when there is none
    TIBXSQLDA &Current() { return fields_; }            // the current row's columns
    TIBXSQLVAR &Fields(int index);
    TIBXSQLVAR &FieldByName(const std::string &name);  // raises when there is none
    int FieldIndex(const std::string &name);           // -1 when there is none

    // Runs the statement. A SELECT opens its cursor (and fetches the first row unless
    // GoToFirstRecordOnExecute is off); EXECUTE PROCEDURE fills Current with the outputs.
    void ExecQuery();
    // Fetches the next row; false (and Eof) after the last one.
    bool Next();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool Open() const { return open_; }  // a cursor is open
    int RecordCount() const { return recordCount_; }
    // Closes the cursor; never throws (the transaction may have ended under it).
    void Close() noexcept;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int RowsAffected();

    // The client library's statement handle (isc_stmt_handle).
    unsigned int *Handle() { return &handle_; }
    // The database's client code page; 1252 without a database.
    uint16_t CodePage() const;
    // Conversions with the database's code page; without a database they raise.
    std::string ConvertFromSys(const std::string &text) const;
    std::string ConvertToSys(const std::string &text) const;

protected:
    // The text to prepare; a descendant may rewrite it (the statement's own text by default).
    virtual std::string PrepareText();

private:
    friend class TIBDatabase;
    friend class TIBTransaction;
    friend class TIBXSQLVAR;
    void CheckDatabase() const;
    void CheckTransaction() const;
    void LinkTransaction(const std::shared_ptr<TIBTransaction> &transaction);
    std::vector<uint8_t> StatementInfo(uint8_t item, size_t bufferSize);
    // The database or the transaction was closed under the statement.
    void Forget() noexcept;
    [[noreturn]] void Raise(const intptr_t *status) const;

    std::shared_ptr<TIBDatabase> database_;
    std::shared_ptr<TIBTransaction> transaction_;
    std::string sql_;
    std::string processedSql_;
    std::unique_ptr<TIBParsedStatement> parsed_;
    std::string parsedText_;  // the text parsed_ was made from
    std::vector<std::string> paramNames_;
    bool paramCheck_ = true;
    unsigned int handle_ = 0;
    bool prepared_ = false;
    TIBSQLTypes sqlType_ = SQLUnknown;
    TIBXSQLDA params_;
    TIBXSQLDA fields_;
    bool open_ = false;
    bool eof_ = false;
    bool bof_ = false;
    int recordCount_ = 0;
};
