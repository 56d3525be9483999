/*
 * Keeps one attachment to a database through the client library. A parameter list becomes a
 * database parameter block, the handle that attach or create returns marks the connection, and
 * info requests read facts about it. The code page comes from lc_ctype in CheckCodePage, which
 * runs on every change of the list and again at each attach. It converts the login texts, the
 * error messages and the user names. Transactions and statements register their raw pointers here,
 * so that closing can roll back and free them before the handle is detached and set back to 0.
 */
#include "platform/firebird/ibdatabase.h"

#include "base/core/trace.h"
#include "platform/firebird/ibcodepage.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <algorithm>
#include <ibase.h>

namespace {

// Folds only A to Z and leaves every other byte, UTF-8 included, as it is, so parameter names
// compare without regard to case.
std::string LowerAscii(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void AddDpbString(std::vector<uint8_t> &dpb, uint8_t item, const std::string &value)
{
    // The length goes out in a single byte, so 255 is the most a value can hold.
    if (value.size() > 255)
        IBClientError("Connection parameter too long (more than 255 bytes)");
    // Layout is tag, length byte, then the bytes: user_name=SYSDBA gives isc_dpb_user_name, 6,
    // "SYSDBA".
    dpb.push_back(item);
    dpb.push_back(static_cast<uint8_t>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

void AddDpbInt(std::vector<uint8_t> &dpb, uint8_t item, uint32_t value)
{
    // Always four bytes, least significant first: 75 gives tag, 4, 75, 0, 0, 0.
    dpb.push_back(item);
    dpb.push_back(4);
    for (int i = 0; i < 4; ++i)
        dpb.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The character set the server is told, so that it converts exactly as we do.
std::string CharSetOfCodePage(uint16_t codePage, const std::string &lcCtype)
{
    // Maps the code page back to a name for the server; an empty lc_ctype gives 1252 and so is
    // sent as WIN1252.
    switch (codePage) {
    case CP_NONE:
        return "NONE";
    case CP_WIN1252:
        return "WIN1252";
    case 28591:
        return "ISO8859_1";
    default:
        return lcCtype;  // UTF8 or UNICODE_FSS, as given
    }
}

}  // namespace

TIBDatabase::TIBDatabase()
{
    // Every change to the parameter list re-reads lc_ctype, so an unknown value raises at the
    // moment it is set.
    params_.OnChange = [this] { CheckCodePage(); };
}

TIBDatabase::~TIBDatabase()
{
    // Cleared first so that nothing done to the list during destruction calls back into this
    // object.
    params_.OnChange = nullptr;
    if (Connected()) {
        // A destructor must not throw: a failed detach is traced, and the rest is dropped through
        // ForceClose.
        try {
            Close();
        } catch (const std::exception &e) {
            TraceSafe(tlWarning, "TIBDatabase: closing " + databaseName_ + " failed: " + e.what());
            ForceClose();
        } catch (...) {
            ForceClose();
        }
    }
}

void TIBDatabase::SetDatabaseName(const std::string &name)
{
    // Setting the same name again while connected is allowed.
    if (Connected() && name != databaseName_)
        IBClientError("Cannot change the database name of a connected database");
    databaseName_ = name;
}

void TIBDatabase::SetConnected(bool value)
{
    // Only a change of state acts; connecting when connected, or disconnecting when not, does
    // nothing.
    if (value && !Connected())
        Open();
    else if (!value && Connected())
        Close();
}

void TIBDatabase::CheckCodePage()
{
    std::string lcCtype = params_.Values("lc_ctype");
    // Raises for an unknown name before anything is changed, so codePage_ keeps its value.
    uint16_t codePage = CodePageFromLcCtype(lcCtype);
    std::string upper = lcCtype;
    // The upper-case copy is used only for the trace text.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    // The attachment keeps the character set it was opened with: converting with another
    // one before reconnecting would garble every text.
    if (Connected()) {
        TraceSafe(tlAll, "TIBDatabase.CheckCodePage(" + databaseName_ + ", lc_ctype=\"" + upper +
                             "\"): client codepage " + std::to_string(codePage) + " from the next connect");
        return;
    }
    TraceSafe(tlAll, "TIBDatabase.CheckCodePage(" + databaseName_ + ", lc_ctype=\"" + upper +
                         "\"): Change client codepage to " + std::to_string(codePage));
    codePage_ = codePage;
}

std::string TIBDatabase::ConvertToSys(const std::string &text) const
{
    return CodePageToSys(text, codePage_);
}

std::string TIBDatabase::ConvertFromSys(const std::string &text) const
{
    return CodePageFromSys(text, codePage_);
}

std::vector<uint8_t> TIBDatabase::BuildDpb(const TStringList &params, bool create, const std::string &defaultCharSet,
                                           int pageSize) const
{
    // The block starts with its version byte, and each item is appended after it in the order
    // below.
    std::vector<uint8_t> dpb{isc_dpb_version1};
    std::string lcCtype;
    bool config = false;
    for (int i = 0; i < params.Count(); ++i) {
        // Names compare in lower case with an optional isc_dpb_ prefix dropped, so
        // ISC_DPB_USER_NAME and user both reach the user name item.
        std::string name = LowerAscii(params.Names(i));
        std::string value = params.ValueFromIndex(i);
        // A line with neither a name nor any non-blank character is skipped, while any other
        // unknown name raises below.
        if (name.empty() && params.Strings(i).find_first_not_of(" \t") == std::string::npos)
            continue;
        if (name.rfind("isc_dpb_", 0) == 0)
            name = name.substr(8);
        // Login texts are sent in the client code page, converted from UTF-8 with codePage_, which
        // Attach sets before building the block.
        if (name == "user_name" || name == "user")
            AddDpbString(dpb, isc_dpb_user_name, ConvertFromSys(value));
        else if (name == "password")
            AddDpbString(dpb, isc_dpb_password, ConvertFromSys(value));
        else if (name == "sql_role_name" || name == "role_name")
            AddDpbString(dpb, isc_dpb_sql_role_name, ConvertFromSys(value));
        else if (name == "lc_ctype")
            lcCtype = value;
        else if (name == "force_write")
            AddDpbInt(dpb, isc_dpb_force_write, value == "0" ? 0u : 1u);
        else if (name == "num_buffers")
            AddDpbInt(dpb, isc_dpb_num_buffers, static_cast<uint32_t>(std::stoul(value)));
        else if (name == "connect_timeout")
            AddDpbInt(dpb, isc_dpb_connect_timeout, static_cast<uint32_t>(std::stoul(value)));
        else if (name == "config") {
            AddDpbString(dpb, isc_dpb_config, value);
            config = true;
        }
        else
            IBClientError("Unknown connection parameter \"" + params.Strings(i) + "\"");
    }
    // The embedded engine runs inside this program, whose one thread does the database work:
    // old versions are collected by whoever meets them, not by a thread of the engine that
    // competes with that work (a background collector made each import that replaced the
    // rows of the one before several times slower). A server follows its own configuration.
    if (!config && !databaseName_.empty() && databaseName_[0] == '/')
        AddDpbString(dpb, isc_dpb_config, "GCPolicy = cooperative");
    // lc_ctype is written once, here: lc_ctype=utf8 gives code page 65001, so the default branch
    // sends "utf8" as written.
    AddDpbString(dpb, isc_dpb_lc_ctype, CharSetOfCodePage(codePage_, lcCtype));
    // An item of length 0 whose presence marks the file name as UTF-8, which is how the program
    // holds it, so the name is passed without conversion.
    dpb.push_back(isc_dpb_utf8_filename);
    dpb.push_back(0);
    // Only creation needs the page size, the default character set and the dialect; dialect 3 is
    // also the only one the script runner accepts.
    if (create) {
        AddDpbInt(dpb, isc_dpb_page_size, static_cast<uint32_t>(pageSize));
        AddDpbString(dpb, isc_dpb_set_db_charset, defaultCharSet);
        AddDpbInt(dpb, isc_dpb_sql_dialect, 3);
    }
    return dpb;
}

void TIBDatabase::Attach(bool create, const std::string &defaultCharSet, int pageSize)
{
    if (Connected())
        return;
    if (databaseName_.empty())
        IBClientError("Database name is missing");
    // Re-read so that this attachment uses lc_ctype as it is now, even when it changed while
    // connected.
    CheckCodePage();
    TStringList *params = &params_;
    TStringList loginParams;
    if (loginPrompt_) {
        // A handler that connects this database again from inside OnLogin ends here instead of
        // recursing.
        if (inLogin_)
            IBClientError("Operation cancelled");
        if (!OnLogin)
            throw EZvoError("El dialogo de login de ibexpress está desactivado.");
        inLogin_ = true;
        try {
            // The handler edits a copy, and params_ is replaced only when it returns without
            // raising; inLogin_ is reset on both paths.
            loginParams.Assign(params_);
            OnLogin(*this, loginParams);
            inLogin_ = false;
        } catch (...) {
            inLogin_ = false;
            throw;
        }
        params_.Assign(loginParams);
    }
    // params points at params_, so the block is built from what the handler left.
    std::vector<uint8_t> dpb = BuildDpb(*params, create, defaultCharSet, pageSize);
    ISC_STATUS_ARRAY status;
    FB_API_HANDLE handle = 0;
    // A name length of 0 makes the library read the name up to its terminating zero.
    if (create)
        isc_create_database(status, 0, databaseName_.c_str(), &handle, static_cast<short>(dpb.size()),
                            reinterpret_cast<const char *>(dpb.data()), 0);
    else
        isc_attach_database(status, 0, databaseName_.c_str(), &handle, static_cast<short>(dpb.size()),
                            reinterpret_cast<const char *>(dpb.data()));
    // handle_ is set only after a successful call, so a failure leaves the object disconnected.
    CheckStatus(status, codePage_);
    handle_ = handle;
}

void TIBDatabase::Open()
{
    Attach(false, "", 0);
}

void TIBDatabase::CreateDatabase(const std::string &defaultCharSet, int pageSize)
{
    if (Connected())
        IBClientError("Database is already connected");
    Attach(true, defaultCharSet, pageSize);
}

void TIBDatabase::ReleaseAll() noexcept
{
    // Walks a copy of each list, so the loop is unaffected if a call changes the registered list.
    for (TIBSQL *statement : std::vector<TIBSQL *>(statements_))
        statement->FreeHandle();
    for (TIBTransaction *transaction : std::vector<TIBTransaction *>(transactions_)) {
        // Only running transactions are rolled back. A failed rollback is traced and the
        // transaction forgets its handle, because this method cannot throw.
        if (!transaction->InTransaction())
            continue;
        try {
            transaction->Rollback();
        } catch (const std::exception &e) {
            TraceSafe(tlWarning, std::string("TIBDatabase: rollback on close failed: ") + e.what());
            transaction->Forget();
        }
    }
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    // Statements and transactions are released first, so none is left pointing at an attachment
    // that is gone.
    ReleaseAll();
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &handle_);
    // handle_ is cleared before raising, so Connected() is false whether or not the detach
    // reported an error.
    if (StatusHasError(status)) {
        // Whatever the server says, this attachment cannot be used any more.
        handle_ = 0;
        IBDataBaseError(status, codePage_);
    }
    handle_ = 0;
}

void TIBDatabase::ForceClose() noexcept
{
    // Forget drops each handle without calling the server, and the detach status is ignored.
    for (TIBSQL *statement : std::vector<TIBSQL *>(statements_))
        statement->Forget();
    for (TIBTransaction *transaction : std::vector<TIBTransaction *>(transactions_))
        transaction->Forget();
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &handle_);
        handle_ = 0;
    }
}

void TIBDatabase::DropDatabase()
{
    // Raises when not connected, then releases statements and transactions as Close does; handle_
    // is cleared only after the drop succeeded.
    CheckActive();
    ReleaseAll();
    ISC_STATUS_ARRAY status;
    isc_drop_database(status, &handle_);
    CheckStatus(status, codePage_);
    handle_ = 0;
}

void TIBDatabase::SetDefaultTransaction(const std::shared_ptr<TIBTransaction> &transaction)
{
    // Held weakly. The transaction is given this database only when it has none, and
    // shared_from_this requires this object to be owned by a std::shared_ptr.
    defaultTransaction_ = transaction;
    if (transaction && !transaction->DefaultDatabase())
        transaction->SetDefaultDatabase(shared_from_this());
}

void TIBDatabase::CheckActive() const
{
    if (!Connected())
        IBClientError("Database not connected");
}

std::vector<uint8_t> TIBDatabase::Info(uint8_t item)
{
    CheckActive();
    // Starts at 1024 bytes and grows fourfold while the library reports truncation, capped at
    // 32767 because the size is passed as a short: 1024, 4096, 16384, 32767.
    std::vector<uint8_t> buffer(1024);
    while (true) {
        ISC_STATUS_ARRAY status;
        // Asks for one item; isc_info_end closes the list.
        char items[] = {static_cast<char>(item), isc_info_end};
        isc_database_info(status, &handle_, sizeof items, items, static_cast<short>(buffer.size()),
                          reinterpret_cast<char *>(buffer.data()));
        CheckStatus(status, codePage_);
        // At the cap the buffer is returned even when it is still truncated.
        if (buffer[0] != isc_info_truncated || buffer.size() >= 32767)
            return buffer;
        buffer.assign(std::min<size_t>(buffer.size() * 4, 32767), 0);
    }
}

int TIBDatabase::IntInfo(uint8_t item)
{
    std::vector<uint8_t> buffer = Info(item);
    // Reply layout is item byte, two-byte length, then the value, both read least significant byte
    // first by isc_vax_integer: item, 4, 0, 0, 32, 0, 0 gives length 4 and value 8192.
    if (buffer[0] != item)
        IBClientError("Database information item " + std::to_string(item) + " is not available");
    short length = static_cast<short>(isc_vax_integer(reinterpret_cast<const char *>(&buffer[1]), 2));
    return static_cast<int>(isc_vax_integer(reinterpret_cast<const char *>(&buffer[3]), length));
}

int TIBDatabase::PageSize()
{
    return IntInfo(isc_info_page_size);
}

int TIBDatabase::Allocation()
{
    return IntInfo(isc_info_allocation);
}

int TIBDatabase::ODSMajorVersion()
{
    return IntInfo(isc_info_ods_version);
}

bool TIBDatabase::ForcedWrites()
{
    return IntInfo(isc_info_forced_writes) != 0;
}

std::vector<std::string> TIBDatabase::UserNames()
{
    // Each entry is item byte, two-byte length, then a byte with the name's length and the name
    // itself: length 7 holding 6 and "SYSDBA" yields SYSDBA and moves pos by 10.
    std::vector<uint8_t> buffer = Info(isc_info_user_names);
    std::vector<std::string> names;
    size_t pos = 0;
    // Stops at the first byte that is not a user name item, such as the end marker.
    while (pos + 3 <= buffer.size() && buffer[pos] == isc_info_user_names) {
        size_t length = static_cast<size_t>(isc_vax_integer(reinterpret_cast<const char *>(&buffer[pos + 1]), 2));
        // The name length is clamped to the entry so that a name never reads past it; an entry of
        // length 0 is skipped.
        if (length > 0 && pos + 3 + length <= buffer.size()) {
            size_t nameLength = buffer[pos + 3];
            names.push_back(ConvertToSys(std::string(reinterpret_cast<const char *>(&buffer[pos + 4]),
                                                     std::min(nameLength, length - 1))));
        }
        pos += 3 + length;
    }
    return names;
}

void TIBDatabase::AddTransaction(TIBTransaction *transaction)
{
    // Raw pointers, not owned; the same pointer added twice is kept twice.
    transactions_.push_back(transaction);
}

void TIBDatabase::RemoveTransaction(TIBTransaction *transaction)
{
    // Removes every copy of the pointer; a pointer not in the list leaves it unchanged.
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), transaction), transactions_.end());
}

void TIBDatabase::AddStatement(TIBSQL *statement)
{
    statements_.push_back(statement);
}

void TIBDatabase::RemoveStatement(TIBSQL *statement)
{
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}
