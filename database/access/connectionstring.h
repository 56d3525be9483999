#pragma once
#include <string>

// Splits the connection text of a company database: "server[/service]:path" for a database
// on a server, or a bare path for a local one. Server defaults to "localhost" and Service to
// "gds_db". Folder and DatabaseFile split the path at its last "/" (else its last "\").
// True when the text names no server. A colon in the first or second position is a drive
// letter, not a server.
bool ParseConnectionString(const std::string &ConnectionString, std::string &Server, std::string &Service,
                           std::string &Folder, std::string &DatabaseFile, std::string &DatabasePath);

// The SQL form of a metadata name: a plain identifier comes back upper-cased, anything else
// between double quotes with its inner double quotes doubled. A name already between double
// quotes is taken as it stands. With UpperOnly, lower-case letters make a name need quotes.
std::string QuoteIdentifier(const std::string &Name, bool UpperOnly);

// The metadata form of an SQL identifier: the inner text of a quoted name (doubled quotes
// made single again), else the name upper-cased.
std::string UnquoteIdentifier(const std::string &Name);
