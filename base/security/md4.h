#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// The MD4 message digest (RFC 1320). Only the password cipher's key derivation uses it: MD4 is
// long broken as a hash and must not be used for anything that needs one.
using TMD4Digest = std::array<uint8_t, 16>;
TMD4Digest MD4Digest(std::string_view data);
