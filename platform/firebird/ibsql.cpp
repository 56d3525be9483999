/*
 * Carries one DSQL statement from text to rows. The statement registers itself with its database
 * and its transaction (AddStatement and RemoveStatement), which can call Forget when they close
 * under it. Prepare turns named parameters into markers, converts the text, allocates a server
 * handle, prepares, describes the outputs and inputs and reads the statement type. ExecQuery
 * dispatches on that type to open a cursor, fill procedure outputs or just execute, and Next
 * fetches rows into fields_. Changing the text, the database or ParamCheck calls FreeHandle, so
 * the next use prepares again.
 */
#include "platform/firebird/ibsql.h"

#include "base/core/trace.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsqlparams.h"
#include "platform/firebird/ibtransaction.h"

#include <ibase.h>

TIBSQL::TIBSQL() = default;

TIBSQL::TIBSQL(const std::shared_ptr<TIBTransaction> &transaction)
{
    SetTransaction(transaction);
}

TIBSQL::TIBSQL(const std::shared_ptr<TIBDatabase> &database, const std::shared_ptr<TIBTransaction> &transaction)
{
    SetDatabase(database);
    SetTransaction(transaction);
}

TIBSQL::~TIBSQL()
{
    // The handle is freed while the database is still linked, and only then is the statement
    // unregistered.
    FreeHandle();
    LinkTransaction(nullptr);
    if (database_)
        database_->RemoveStatement(this);
}

void TIBSQL::SetDatabase(const std::shared_ptr<TIBDatabase> &database)
{
    // Setting the same database keeps the prepared handle.
    if (database == database_)
        return;
    // The handle was allocated on the old database's attachment, so it is dropped before
    // switching.
    FreeHandle();
    if (database_)
        database_->RemoveStatement(this);
    database_ = database;
    if (database_)
        database_->AddStatement(this);
}

// Only moves the registration; unlike SetTransaction it closes nothing, which lets the destructor
// call it with nullptr after FreeHandle.
void TIBSQL::LinkTransaction(const std::shared_ptr<TIBTransaction> &transaction)
{
    if (transaction_)
        transaction_->RemoveStatement(this);
    transaction_ = transaction;
    if (transaction_)
        transaction_->AddStatement(this);
}

void TIBSQL::SetTransaction(const std::shared_ptr<TIBTransaction> &transaction)
{
    if (transaction == transaction_)
        return;
    // Only the cursor, which ran in the old transaction, is closed; the prepared handle stays.
    Close();
    LinkTransaction(transaction);
    if (!database_ && transaction && transaction->DefaultDatabase())
        SetDatabase(transaction->DefaultDatabase());
}

void TIBSQL::SetSQL(const std::string &text)
{
    if (text == sql_)
        return;
    if (OnSQLChanging)
        OnSQLChanging(*this);
    FreeHandle();
    sql_ = text;
    // A parse is kept only when it was made from the new text.
    if (parsed_ && parsedText_ != sql_)
        parsed_.reset();
}

TIBParsedStatement::TFactory &TIBParsedStatement::Factory()
{
    // A function-local static: one factory shared by every statement, empty until one is
    // installed.
    static TFactory factory;
    return factory;
}

TIBParsedStatement *TIBSQL::GetParsedSQL()
{
    if (parsed_)
        return parsed_.get();
    if (!TIBParsedStatement::Factory())
        IBClientError("GetParsedSQL: no SQL parser installed");
    // parsedText_ is set only after the factory returns, so a failing parse leaves parsed_ empty
    // and is tried again on the next request.
    parsed_ = TIBParsedStatement::Factory()(sql_);
    parsedText_ = sql_;
    return parsed_.get();
}

std::string TIBSQL::PrepareText()
{
    // Without a parse, or with one nobody changed, the statement's own text is prepared.
    if (!parsed_ || !parsed_->GetModified())
        return sql_;
    std::string text = parsed_->GetModSql();
    if (text.empty())
        IBClientError("ZvoSQLParser error for sql: \"" + sql_ + "\"");
    return text;
}

void TIBSQL::SetParamCheck(bool value)
{
    if (value != paramCheck_) {
        FreeHandle();
        paramCheck_ = value;
    }
}

uint16_t TIBSQL::CodePage() const
{
    return database_ ? database_->CodePage() : 1252;
}

std::string TIBSQL::ConvertFromSys(const std::string &text) const
{
    if (!database_)
        throw EZvoError("ConvertFromSys: El componente TIBSQL no tiene base de datos asignado.");
    return database_->ConvertFromSys(text);
}

std::string TIBSQL::ConvertToSys(const std::string &text) const
{
    if (!database_)
        throw EZvoError("ConvertToSys: El componente TIBSQL no tiene base de datos asignado.");
    return database_->ConvertToSys(text);
}

void TIBSQL::Raise(const intptr_t *status) const
{
    IBDataBaseError(status, database_ ? database_->CodePage() : 65535);
}

void TIBSQL::CheckDatabase() const
{
    if (!database_)
        IBClientError("Statement has no database");
    database_->CheckActive();
}

void TIBSQL::CheckTransaction() const
{
    if (!transaction_)
        IBClientError("Statement has no transaction");
    transaction_->CheckInTransaction();
}

void TIBSQL::Prepare()
{
    if (Prepared())
        return;
    CheckDatabase();
    CheckTransaction();
    std::string text = PrepareText();
    // A text of only spaces, tabs and line breaks raises before any server handle is allocated.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        IBClientError("Empty query");
    paramNames_.clear();
    // paramNames_ gets one entry per "?" marker, in order, and is handed to params_.Bind below.
    processedSql_ = paramCheck_ ? PreprocessSQL(text, paramNames_) : text;
    std::string sent = ConvertFromSys(processedSql_);

    ISC_STATUS_ARRAY status;
    // An existing handle is reused; a new one is stored only after allocation succeeded.
    if (handle_ == 0) {
        FB_API_HANDLE handle = 0;
        isc_dsql_allocate_statement(status, database_->Handle(), &handle);
        if (StatusHasError(status))
            Raise(status);
        handle_ = handle;
    }
    try {
        // The output descriptor starts with one slot; when the server reports more columns it is
        // reallocated and described again, so a three-column select goes from Allocate(1) to
        // Allocate(3).
        XSQLDA *out = static_cast<XSQLDA *>(fields_.Allocate(1));
        // The length, when it fits the call's 16 bits; longer texts go NUL-terminated.
        unsigned short length = sent.size() < 65536 ? static_cast<unsigned short>(sent.size()) : 0;
        isc_dsql_prepare(status, transaction_->Handle(), &handle_, length, sent.c_str(), SQL_DIALECT_V6, out);
        if (StatusHasError(status))
            Raise(status);
        if (out->sqld > out->sqln) {
            int count = out->sqld;
            out = static_cast<XSQLDA *>(fields_.Allocate(count));
            isc_dsql_describe(status, &handle_, 1, out);
            if (StatusHasError(status))
                Raise(status);
        }
        // The reply is the item, a two-byte length, then the type number; a number outside
        // SQLSelect to SQLSavePoint leaves SQLUnknown.
        std::vector<uint8_t> info = StatementInfo(isc_info_sql_stmt_type, 16);
        sqlType_ = SQLUnknown;
        if (!info.empty() && info[0] == isc_info_sql_stmt_type) {
            short length = static_cast<short>(isc_vax_integer(reinterpret_cast<const char *>(&info[1]), 2));
            int type = static_cast<int>(isc_vax_integer(reinterpret_cast<const char *>(&info[3]), length));
            if (type >= SQLSelect && type <= SQLSavePoint)
                sqlType_ = static_cast<TIBSQLTypes>(type);
        }
        XSQLDA *in = static_cast<XSQLDA *>(params_.Allocate(1));
        isc_dsql_describe_bind(status, &handle_, 1, in);
        if (StatusHasError(status))
            Raise(status);
        if (in->sqld > in->sqln) {
            int count = in->sqld;
            in = static_cast<XSQLDA *>(params_.Allocate(count));
            isc_dsql_describe_bind(status, &handle_, 1, in);
            if (StatusHasError(status))
                Raise(status);
        }
        // Only the parameters are bound with names, so ParamByName finds markers by the names
        // PreprocessSQL collected.
        fields_.Bind(this, false, {});
        params_.Bind(this, true, paramNames_);
        prepared_ = true;
    } catch (...) {
        // Any failure drops the handle, so a half-prepared statement is never left behind.
        FreeHandle();
        throw;
    }
}

// Clears every piece of prepared state; the drop status is ignored so this cannot throw.
void TIBSQL::FreeHandle() noexcept
{
    Close();
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
        handle_ = 0;
    }
    prepared_ = false;
    sqlType_ = SQLUnknown;
    params_.Clear();
    fields_.Clear();
    eof_ = bof_ = false;
}

void TIBSQL::Forget() noexcept
{
    // The handle and the open flag are cleared before FreeHandle, so nothing is sent to a server
    // whose attachment or transaction is gone.
    handle_ = 0;
    open_ = false;
    FreeHandle();
}

std::vector<uint8_t> TIBSQL::StatementInfo(uint8_t item, size_t bufferSize)
{
    std::vector<uint8_t> buffer(bufferSize);
    while (true) {
        ISC_STATUS_ARRAY status;
        char items[] = {static_cast<char>(item), isc_info_end};
        isc_dsql_sql_info(status, &handle_, sizeof items, items, static_cast<short>(buffer.size()),
                          reinterpret_cast<char *>(buffer.data()));
        if (StatusHasError(status))
            Raise(status);
        if (buffer[0] != isc_info_truncated || buffer.size() >= 65535)
            return buffer;
        // A truncated reply grows the buffer fourfold up to 65535 and asks again, e.g. 4096,
        // 16384, then 65535.
        buffer.assign(std::min<size_t>(buffer.size() * 4, 65535), 0);
    }
}

TIBSQLTypes TIBSQL::SQLType()
{
    Prepare();
    return sqlType_;
}

std::string TIBSQL::Plan()
{
    Prepare();
    std::vector<uint8_t> info = StatementInfo(isc_info_sql_get_plan, 4096);
    if (info.empty() || info[0] != isc_info_sql_get_plan)
        return {};
    size_t length = static_cast<size_t>(isc_vax_integer(reinterpret_cast<const char *>(&info[1]), 2));
    length = std::min(length, info.size() - 3);
    std::string plan(reinterpret_cast<const char *>(&info[3]), length);
    // Leading line breaks and spaces of the server's plan are removed before conversion.
    size_t begin = plan.find_first_not_of("\r\n ");
    plan = begin == std::string::npos ? std::string() : plan.substr(begin);
    return database_->ConvertToSys(plan);
}

TIBXSQLDA &TIBSQL::Params()
{
    Prepare();
    return params_;
}

TIBXSQLVAR &TIBSQL::ParamByName(const std::string &name)
{
    TIBXSQLVAR *var = Params().ByName(name);
    if (!var)
        IBClientError("Parameter \"" + name + "\" not found");
    return *var;
}

TIBXSQLVAR &TIBSQL::Fields(int index)
{
    // Unlike Params, this does not prepare.
    return fields_.Vars(index);
}

TIBXSQLVAR &TIBSQL::FieldByName(const std::string &name)
{
    TIBXSQLVAR *var = fields_.ByName(name);
    if (!var)
        IBClientError("Field \"" + name + "\" not found");
    return *var;
}

int TIBSQL::FieldIndex(const std::string &name)
{
    TIBXSQLVAR *var = fields_.ByName(name);
    return var ? var->Index() : -1;
}

void TIBSQL::ExecQuery()
{
    // A running cursor is closed first, so executing again restarts the select.
    Close();
    Prepare();
    CheckDatabase();
    CheckTransaction();
    ISC_STATUS_ARRAY status;
    XSQLDA *in = static_cast<XSQLDA *>(params_.Data());
    switch (sqlType_) {
    case SQLSelect:
    case SQLSelectForUpdate:
        isc_dsql_execute2(status, transaction_->Handle(), &handle_, 1, in, nullptr);
        if (StatusHasError(status))
            Raise(status);
        open_ = true;
        // Bof stays true through the first Next, since recordCount_ is still 0 when it runs.
        bof_ = true;
        eof_ = false;
        recordCount_ = 0;
        if (GoToFirstRecordOnExecute)
            Next();
        break;
    case SQLExecProcedure:
        isc_dsql_execute2(status, transaction_->Handle(), &handle_, 1, in,
                          static_cast<XSQLDA *>(fields_.Data()));
        if (StatusHasError(status))
            Raise(status);
        bof_ = false;
        eof_ = false;
        // The procedure's outputs count as one row when it has any.
        recordCount_ = fields_.Count() > 0 ? 1 : 0;
        break;
    default:
        isc_dsql_execute(status, transaction_->Handle(), &handle_, 1, in);
        if (StatusHasError(status))
            Raise(status);
        bof_ = eof_ = false;
        recordCount_ = 0;
        break;
    }
}

bool TIBSQL::Next()
{
    if (!open_)
        IBClientError("Cursor is not open");
    if (eof_)
        return false;
    ISC_STATUS_ARRAY status;
    ISC_STATUS rc = isc_dsql_fetch(status, &handle_, 1, static_cast<XSQLDA *>(fields_.Data()));
    // 100 is the fetch's end-of-rows code; the cursor stays open with Eof set.
    if (rc == 100) {
        eof_ = true;
        return false;
    }
    if (StatusHasError(status)) {
        // The cursor is closed before raising, so a failed fetch leaves none open.
        Close();
        Raise(status);
    }
    if (recordCount_ > 0)
        bof_ = false;
    ++recordCount_;
    return true;
}

void TIBSQL::Close() noexcept
{
    if (!open_)
        return;
    open_ = false;
    // After Close, Eof is true and Next raises because no cursor is open.
    eof_ = true;
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        // DSQL_close ends the cursor but keeps the statement prepared.
        isc_dsql_free_statement(status, &handle_, DSQL_close);
        if (StatusHasError(status))
            TraceSafe(tlAll, "TIBSQL.Close: the cursor was already closed by the server");
    }
}

int TIBSQL::RowsAffected()
{
    if (!Prepared())
        return -1;
    // The reply holds sub-items, each an item byte, a two-byte length and a count, until
    // isc_info_end; only counts that fit the statement type are summed. An UPDATE of 4 rows sums
    // just its update count, giving 4; a procedure sums every count except selects.
    std::vector<uint8_t> info = StatementInfo(isc_info_sql_records, 128);
    if (info.empty() || info[0] != isc_info_sql_records)
        return -1;
    int result = 0;
    // 3 skips the outer item byte and its two-byte length.
    size_t pos = 3;
    while (pos < info.size() && info[pos] != isc_info_end) {
        uint8_t item = info[pos];
        int length = static_cast<int>(isc_vax_integer(reinterpret_cast<const char *>(&info[pos + 1]), 2));
        int count = static_cast<int>(isc_vax_integer(reinterpret_cast<const char *>(&info[pos + 3]), static_cast<short>(length)));
        if ((item == isc_info_req_insert_count && sqlType_ == SQLInsert) ||
            (item == isc_info_req_update_count && sqlType_ == SQLUpdate) ||
            (item == isc_info_req_delete_count && sqlType_ == SQLDelete) ||
            (sqlType_ == SQLExecProcedure && item != isc_info_req_select_count))
            result += count;
        // Advances past the item byte, its two-byte length and its value.
        pos += 3 + static_cast<size_t>(length);
    }
    return result;
}
