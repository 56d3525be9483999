#pragma once
#include <cstdint>
#include <string>

// One attachment made with a parameter block the caller built byte by byte, for the few
// settings the server applies while attaching (forced writes). Status is the client
// library's status vector (20 words), filled by every call; a failure returns false and
// leaves it for the caller's own error report.
bool IBAttachWithDpb(const std::string &databaseName, const std::string &dpb, unsigned int &handle, intptr_t *status);
bool IBDetach(unsigned int &handle, intptr_t *status);
// The number of words a status vector needs.
constexpr int kIBStatusLength = 20;
