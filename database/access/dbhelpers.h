#pragma once
#include <cstdint>
#include <memory>
#include <string>

class TIBTransaction;

// Raises EIBError from a client library status vector that holds an error, with the message
// Context + " : " and one CR LF " -" line per message; returns when it reports success.
void RaiseStatusError(const std::string &Context, const intptr_t *StatusVector);

// Writes an entry into the database's debug log (Z_REGISTRA_DEPURACION) with the first 60
// characters of Objeto and the first 255 of Texto. A transaction that was not running is
// started and committed here (rolled back on failure); a running one keeps the entry as part
// of its work. Without a transaction nothing happens.
void LogDebugToDB(const std::string &Objeto, const std::string &Texto, const std::shared_ptr<TIBTransaction> &Transaction);

// The stored path of the spreadsheet program (this station's setting EXCEL_PATH of
// "ZORIVUZIRUZ\OPCIONES\EXPORT"); a stored path whose file is gone is deleted, giving "".
void GetExportSpreadsheetPath(const std::shared_ptr<TIBTransaction> &Transaction, std::string &Path);
// The same, as the company data module reads it.
std::string GetExportSpreadsheetPath(const std::shared_ptr<TIBTransaction> &Transaction);
