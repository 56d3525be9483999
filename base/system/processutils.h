#pragma once
#include "base/core/zvovariant.h"

#include <string>

// Raises EZvoError with Msg + " (" + errno + "): " + the system's text of errno. Call it right
// after the failing system call, before anything else can change errno.
[[noreturn]] void RaiseLastError(const std::string &msg);
// The same for a library that reports its own code and text (curl, OpenSSL, the client library):
// Msg + " (" + code + ")", followed by ": " + text when there is one.
[[noreturn]] void RaiseLastError(const std::string &msg, long code, const std::string &text);

// Folder (the system's temporary folder when empty) + Prefix ("TMP" when empty) + a five-digit
// number + Ext: the first such name that is free. The file is created, empty, in the same step,
// so two callers never get the same name; the caller owns it. Raises when the folder refuses it.
std::string UniqueTempFileName(const std::string &folder, const std::string &prefix, const std::string &ext);

// Starts Program with the items of Params (a one-dimensional array; anything else gives none) as
// its arguments, one argument per item and no shell in between, in Folder (when not empty).
// With PrependFolder a Program without a folder part is looked for in Folder. Hidden has no
// meaning for the programs started here. Does not wait; false when the program cannot start.
bool ExecProgram(const std::string &program, const std::string &folder, const TZvoVariant &params, bool prependFolder,
                 bool hidden);

constexpr int ipProtoTCP = 6;
constexpr int ipProtoUDP = 17;
// True when a socket of Protocol (6 TCP, 17 UDP) can bind Port on all addresses now.
bool IsFreePort(int port, int protocol);
// True when Host names or is an address of this computer.
bool IsLocalIP(const std::string &host);
