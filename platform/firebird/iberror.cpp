/*
 * Turns status vectors of the client library into EIBError. The codes come from the vector, and
 * each message line is fetched by fb_interpret and converted from the connection's code page to
 * UTF-8 before the lines are joined into one message.
 */
#include "platform/firebird/iberror.h"

#include "platform/firebird/ibcodepage.h"

#include <ibase.h>

EIBError::EIBError(int sqlCode, int ibErrorCode, const std::string &message)
    : EZvoError(message), sqlCode_(sqlCode), ibErrorCode_(ibErrorCode)
{
}

bool StatusHasError(const intptr_t *status)
{
    // An error vector starts with 1 and holds a nonzero code in its second word; a second word of
    // 0 means success.
    return status[0] == 1 && status[1] != 0;
}

TIBStatusText ReadStatusVector(const intptr_t *status, uint16_t codePage)
{
    TIBStatusText result;
    if (!StatusHasError(status))
        return result;
    result.errorCode = static_cast<int>(status[1]);
    result.sqlCode = static_cast<int>(isc_sqlcode(status));
    const ISC_STATUS *cursor = status;
    char buffer[1024];
    while (true) {
        // fb_interpret writes one message and moves cursor on to the next; a result of 0 or less
        // ends the list.
        ISC_LONG length = fb_interpret(buffer, sizeof buffer, &cursor);
        if (length <= 0)
            break;
        result.lines.push_back(CodePageToSys(std::string(buffer, static_cast<size_t>(length)), codePage));
    }
    return result;
}

void IBDataBaseError(const intptr_t *status, uint16_t codePage, const std::string &context)
{
    TIBStatusText text = ReadStatusVector(status, codePage);
    std::string message;
    for (const std::string &line : text.lines) {
        if (!message.empty())
            message += "\n";
        message += line;
    }
    if (!message.empty() && message.back() == '.')
        message.pop_back();
    if (!context.empty())
        message = context + " : " + message;
    throw EIBError(text.sqlCode, text.errorCode, message);
}

void IBClientError(const std::string &message)
{
    throw EIBError(0, 0, message);
}
