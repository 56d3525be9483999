#include "base/security/passwordcrypt.h"

#include "base/security/md4.h"
#include "base/core/trace.h"

#include <algorithm>
#include <sstream>

namespace {

// Shared with the service on the other side; the bytes are its UTF-8 form.
const char kCryptKey[] = "kT4vq9L\xC3\xA7";

}  // namespace

void BlowFishKeyFromStr(const std::string &text, int &keyLen, TZvoBlowFishKey &key)
{
    key.fill(0);
    Trace(tlTrace, "BlowFishKeyFromStr(key)...");
    Trace(tlTrace, "  MD4 digest size:   16");
    Trace(tlTrace, "  Blowfish key size: " + std::to_string(key.size()));
    TMD4Digest digest = MD4Digest(text);
    std::copy(digest.begin(), digest.end(), key.begin());
    keyLen = static_cast<int>(digest.size());
    Trace(tlTrace, "BlowFishKeyFromStr = xxx");
}

std::string CryptPw(const std::string &password)
{
    Trace(tlTrace, "CryptPw(xxx)...");
    std::ostringstream out;
    TZvoBlowFishKey key;
    int keyLen = 0;
    BlowFishKeyFromStr(kCryptKey, keyLen, key);
    {
        TZvoBlowFishEncryptStream writer(key, static_cast<uint8_t>(keyLen), out);
        writer.Write(password.data(), static_cast<int>(password.size()));
    }
    std::string result = out.str();
    // Cipher bytes are as good as the password to whoever holds the key: only their length.
    Trace(tlTrace, "CryptPw = " + std::to_string(result.size()) + " bytes");
    return result;
}
