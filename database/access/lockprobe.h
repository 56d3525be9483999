#pragma once
#include <string>

// Asks the maintenance-lock service beside the database server (port 2500) whether the
// company database of ConnectionString is locked: 1 not asked (or the probe failed), 0 free
// (also for a "localhost" server that does not answer), -1 locked, -2 locked for maintenance.
// Never raises.
int TestDB(const std::string &ConnectionString, const std::string &UserText, const std::string &Password);

// The name the lock service knows a company database by: the file name without its
// extension and without its first three characters (the "KQV" prefix).
std::string LockProbeDatabaseName(const std::string &ConnectionString);

// The request line without its CR LF: "LOCK:" + name, then ";" + service unless it is
// "gds_db", then ";" + UserText and, with a password, ";" + the length of CryptedPassword.
std::string LockProbeRequest(const std::string &DatabaseName, const std::string &Service, const std::string &UserText,
                             const std::string &CryptedPassword);

// What an answer (the text before ";") means: -2 for "MTO", -1 for "MAL", 0 otherwise.
int LockProbeResult(const std::string &Answer);
