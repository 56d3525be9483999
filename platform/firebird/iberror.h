#pragma once
#include "base/core/zvoexception.h"

#include <cstdint>
#include <string>
#include <vector>

// The one error of the database layer: what the server or the client library reported,
// with its SQL code (isc_sqlcode), its engine code (the first code of the status vector)
// and the engine's text. Misuse caught before the client library is called (no connection,
// a field that does not exist...) is raised with both codes 0.
class EIBError : public EZvoError {
public:
    EIBError(int sqlCode, int ibErrorCode, const std::string &message);
    int SQLCode() const { return sqlCode_; }
    int IBErrorCode() const { return ibErrorCode_; }

private:
    int sqlCode_;
    int ibErrorCode_;
};

// What a status vector (ISC_STATUS[], 20 words) says: the codes and one line per message,
// each converted from the given client code page (65535 = as they are).
struct TIBStatusText {
    int sqlCode = 0;
    int errorCode = 0;
    std::vector<std::string> lines;
};
bool StatusHasError(const intptr_t *status);
TIBStatusText ReadStatusVector(const intptr_t *status, uint16_t codePage);

// Raises EIBError from a status vector that holds an error: the message lines joined by
// line breaks, a final full stop removed, after Context and " : " when Context is given.
[[noreturn]] void IBDataBaseError(const intptr_t *status, uint16_t codePage, const std::string &context = "");
// Raises IBDataBaseError when the status vector holds an error; returns otherwise.
inline void CheckStatus(const intptr_t *status, uint16_t codePage, const std::string &context = "")
{
    if (StatusHasError(status))
        IBDataBaseError(status, codePage, context);
}
// A client-side misuse, raised as EIBError with both codes 0.
[[noreturn]] void IBClientError(const std::string &message);
