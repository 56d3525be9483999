#pragma once
#include <memory>
#include <string>

class TIBDatabase;
class TIBTransaction;
class TStringList;

// One "user=address" entry per attachment of Database (MON$ATTACHMENTS, TMP$ATTACHMENTS on
// InterBase, else the database information's user names with empty addresses); the count,
// or -1 (traced) when they cannot be read. A null list raises.
int GetConnectedUsers(const std::shared_ptr<TIBDatabase> &Database, TStringList *UserList);

// Page size and allocated pages of Database (MON$DATABASE, else the database information);
// false (traced) when they cannot be read.
bool GetDatabaseSize(const std::shared_ptr<TIBDatabase> &Database, int &PageSize, int &Pages);

// The database's forced-writes mode, read from MON$DATABASE in Transaction, which is
// started here and committed again when it was not running. Raises when it cannot be read.
bool GetForcedWrites(const std::shared_ptr<TIBTransaction> &Transaction);

// Switches forced writes of DatabaseName on or off: the server applies the mode while
// attaching with the block below. SYSDBA only; raises on any failure.
void SetForcedWrites(const std::string &DatabaseName, const std::string &UserName, const std::string &Password,
                     bool SwitchOn);

// The attach parameter block of SetForcedWrites: version 1, user name (28) and password (29)
// when given, force write (24) with 1 or 0. Raises for a user or password above 255 bytes,
// which a length byte cannot carry.
std::string ForcedWritesDpb(const std::string &UserName, const std::string &Password, bool SwitchOn);
