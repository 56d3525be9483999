#pragma once
#include "base/security/blowfish.h"

#include <string>

// The 16-byte MD4 digest of Text as a Blowfish key: KeyLen 16, the other 40 bytes zero.
void BlowFishKeyFromStr(const std::string &text, int &keyLen, TZvoBlowFishKey &key);
// Password encrypted for the lock-probe service of the database host: raw cipher bytes
// (Blowfish, ECB, zero-padded to whole blocks), a whole number of 8-byte blocks.
std::string CryptPw(const std::string &password);
