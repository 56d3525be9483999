/*
 * Checks the password encryption against OpenSSL's legacy MD4 and Blowfish. MD4 is checked with
 * known digests and with random inputs of every length up to 199. Blowfish is checked with known
 * blocks and with key schedules of 1 to 56 bytes. Encrypt writes through TZvoBlowFishEncryptStream
 * and closes it. Reference rebuilds what CryptPw should produce, so its output can be compared
 * block by block and size by size.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // the reference implementations below are the legacy ones
#include "base/security/blowfish.h"
#include "base/security/md4.h"
#include "base/security/passwordcrypt.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <openssl/blowfish.h>
#include <openssl/md4.h>

#include <random>
#include <sstream>

namespace {

// Upper-case hex pairs joined by spaces, matching the expected strings.
std::string Hex(const uint8_t *p, size_t n)
{
    static const char *digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string Hex(const std::string &s)
{
    return Hex(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

// The inner scope ends the writer before out.str() is read, because its destructor writes any last
// partial block.
std::string Encrypt(const TZvoBlowFishKey &key, int keyLen, const std::string &plain)
{
    std::ostringstream out;
    {
        TZvoBlowFishEncryptStream w(key, static_cast<uint8_t>(keyLen), out);
        w.Write(plain.data(), static_cast<int>(plain.size()));
    }
    return out.str();
}

// What the service on the other side computes, from OpenSSL's own MD4 and Blowfish: the words
// of each block are little-endian on the wire, OpenSSL's byte order is big-endian.
std::string Reference(const std::string &keyText, const std::string &plain)
{
    // The 16-byte MD4 digest of the key text becomes a 16-byte Blowfish key. The text is padded
    // with zeros to a multiple of 8, so 9 bytes become 16.
    unsigned char digest[16];
    MD4(reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size(), digest);
    BF_KEY bf;
    BF_set_key(&bf, 16, digest);
    std::string padded = plain;
    padded.resize((plain.size() + 7) / 8 * 8, '\0');
    std::string out;
    for (size_t i = 0; i < padded.size(); i += 8) {
        auto *b = reinterpret_cast<const uint8_t *>(padded.data() + i);
        // Packs the bytes little-endian into OpenSSL's 32-bit words. The loop below writes them
        // back out in the same order.
        BF_LONG d[2] = {b[0] | static_cast<BF_LONG>(b[1]) << 8 | static_cast<BF_LONG>(b[2]) << 16 | static_cast<BF_LONG>(b[3]) << 24,
                        b[4] | static_cast<BF_LONG>(b[5]) << 8 | static_cast<BF_LONG>(b[6]) << 16 | static_cast<BF_LONG>(b[7]) << 24};
        BF_encrypt(d, &bf);
        for (BF_LONG w : d)
            for (int k = 0; k < 4; ++k)
                out += static_cast<char>(w >> (8 * k));
    }
    return out;
}

}  // namespace

TEST(PasswordCrypt, MD4KnownAnswers)
{
    struct Case {
        std::string text, digest;
    } cases[] = {
        {"", "31 D6 CF E0 D1 6A E9 31 B7 3C 59 D7 E0 C0 89 C0"},
        {"a", "BD E5 2C B3 1D E3 3E 46 24 5E 05 FB DB D6 FB 24"},
        {"abc", "A4 48 01 7A AF 21 D8 52 5F C1 0A E8 7A A6 72 9D"},
        {"message digest", "D9 13 0A 81 64 54 9F E8 18 87 48 06 E1 C7 01 4B"},
        {"abcdefghijklmnopqrstuvwxyz", "D7 9E 1C 30 8A A5 BB CD EE A8 ED 63 DF 41 2D A9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "04 3F 85 82 F2 41 DB 35 1C E6 27 E1 53 E7 F0 E4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "E3 3B 4D DC 9C 38 F2 19 9C 3E 7B 16 4F CC 05 36"},
    };
    for (const auto &c : cases) {
        TMD4Digest d = MD4Digest(c.text);
        EXPECT_EQ(Hex(d.data(), d.size()), c.digest) << c.text;
    }
    // Every length around the padding boundaries, against OpenSSL.
    std::mt19937 rng(3);
    // Lengths 0 to 199 pass each point where MD4 padding needs one more 64-byte block.
    for (size_t len = 0; len < 200; ++len) {
        std::string s(len, '\0');
        for (auto &ch : s)
            ch = static_cast<char>(rng());
        unsigned char ref[16];
        MD4(reinterpret_cast<const unsigned char *>(s.data()), s.size(), ref);
        TMD4Digest d = MD4Digest(s);
        ASSERT_EQ(Hex(d.data(), 16), Hex(ref, 16)) << len;
    }
}

TEST(PasswordCrypt, BlowfishKnownAnswersInTheWritersByteOrder)
{
    struct Case {
        std::string key, plain, cipher;
    } cases[] = {
        {std::string(8, '\0'), std::string(8, '\0'), "45 97 F9 4E 78 DD 98 61"},
        {std::string(8, '\xFF'), std::string(8, '\xFF'), "D5 6F 86 51 8A CB 5E B8"},
        {std::string("\x30\0\0\0\0\0\0\0", 8), std::string("\0\0\0\x10\x01\0\0\0", 8), "9A 6F 85 7D F2 63 30 61"},
    };
    for (const auto &c : cases) {
        TZvoBlowFishKey key{};
        std::copy(c.key.begin(), c.key.end(), key.begin());
        // The known answers pass through the writer, so they also check the order in which it lays
        // out bytes.
        EXPECT_EQ(Hex(Encrypt(key, 8, c.plain)), c.cipher);
    }

    // The key schedule against OpenSSL for keys of every length.
    std::mt19937 rng(5);
    // For each key length from 1 to 56, one random block must encrypt the same as with OpenSSL's
    // key schedule.
    for (int len = 1; len <= 56; ++len) {
        TZvoBlowFishKey key{};
        for (int i = 0; i < len; ++i)
            key[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
        BF_KEY bf;
        BF_set_key(&bf, len, key.data());
        TZvoBlowFish ours(key, len);
        uint32_t l = rng(), r = rng();
        BF_LONG d[2] = {l, r};
        BF_encrypt(d, &bf);
        ours.EncryptBlock(l, r);
        ASSERT_EQ(l, d[0]) << len;
        ASSERT_EQ(r, d[1]) << len;
    }

    TZvoBlowFishKey key{};
    // Key lengths outside 1 to 56 throw.
    EXPECT_THROW(TZvoBlowFish(key, 0), EZvoError);
    EXPECT_THROW(TZvoBlowFish(key, 57), EZvoError);
}

TEST(PasswordCrypt, WriterBlocks)
{
    TZvoBlowFishKey key{};
    key[0] = 1;
    std::ostringstream out;
    {
        TZvoBlowFishEncryptStream w(key, 8, out);
        // Bytes are held until eight have arrived. A count of zero or less writes nothing and
        // returns 0.
        EXPECT_EQ(w.Write("abc", 3), 3);
        EXPECT_EQ(out.str().size(), 0u);
        EXPECT_EQ(w.Write("defgh", 5), 5);
        EXPECT_EQ(out.str().size(), 8u);
        EXPECT_EQ(w.Write("x", 0), 0);
        EXPECT_EQ(w.Write("x", -1), 0);
        EXPECT_EQ(w.TotalBytes(), 8);
    }
    EXPECT_EQ(out.str().size(), 8u);  // nothing more when freed on a block boundary
    EXPECT_EQ(out.str(), Encrypt(key, 8, "abcdefgh"));

    // Flush pads with zeros; writing after it starts a new block.
    std::ostringstream out2;
    {
        TZvoBlowFishEncryptStream w(key, 8, out2);
        w.Write("a", 1);
        w.Flush();
        w.Write("b", 1);
    }
    EXPECT_EQ(out2.str(), Encrypt(key, 8, std::string("a\0\0\0\0\0\0\0b", 9)));

    // A destination that refuses a whole block.
    std::ostringstream broken;
    // badbit makes the destination refuse the block, which the writer turns into EInOutError.
    broken.setstate(std::ios::badbit);
    TZvoBlowFishEncryptStream w(key, 8, broken);
    EXPECT_THROW(w.Write("12345678", 8), EInOutError);
}

TEST(PasswordCrypt, KeyFromText)
{
    TZvoBlowFishKey a, b;
    // Filling with 0xAA shows that every byte after the digest is set to zero.
    a.fill(0xAA);
    int lenA = 0, lenB = 0;
    BlowFishKeyFromStr("kT4vq9L\xC3\xA7", lenA, a);
    BlowFishKeyFromStr(std::string("kT4vq9L\xC3\xA7"), lenB, b);
    // Both overloads give length 16 and the same key, whose first 16 bytes are the MD4 digest of
    // the text.
    EXPECT_EQ(lenA, 16);
    EXPECT_EQ(a, b);
    for (size_t i = 16; i < 56; ++i)
        EXPECT_EQ(a[i], 0) << i;
    TMD4Digest d = MD4Digest("kT4vq9L\xC3\xA7");
    EXPECT_TRUE(std::equal(d.begin(), d.end(), a.begin()));
}

TEST(PasswordCrypt, CryptPw)
{
    // An empty password gives "". Otherwise the size is rounded up to a multiple of 8, so 9 bytes
    // give 16.
    EXPECT_EQ(CryptPw(""), "");
    for (const std::string pw : {"a", "12345678", "123456789", "contraseña larga de prueba"}) {
        std::string c = CryptPw(pw);
        EXPECT_EQ(c.size(), (pw.size() + 7) / 8 * 8) << pw;
        EXPECT_EQ(c, Reference("kT4vq9L\xC3\xA7", pw)) << pw;
    }
    // Nine bytes: the second block is the ninth byte and seven zeros.
    std::string nine = CryptPw("123456789");
    EXPECT_EQ(nine.substr(8), Reference("kT4vq9L\xC3\xA7", std::string("9\0\0\0\0\0\0\0", 8)));

    TTraceCapture trace;
    std::string c = CryptPw("secreto");
    std::string log = trace.Text();
    EXPECT_NE(log.find("CryptPw(xxx)..."), std::string::npos);
    EXPECT_NE(log.find("  MD4 digest size:   16\r\n"), std::string::npos);
    EXPECT_NE(log.find("  Blowfish key size: 56\r\n"), std::string::npos);
    EXPECT_NE(log.find("BlowFishKeyFromStr = xxx"), std::string::npos);
    EXPECT_NE(log.find("CryptPw = 8 bytes\r\n"), std::string::npos);
    // The trace shows sizes and placeholders, but neither the ciphertext nor the password.
    EXPECT_EQ(log.find(c), std::string::npos);
    EXPECT_EQ(log.find("secreto"), std::string::npos);
}
