/*
 * Computes the MD4 digest of a buffer held in memory in one pass. MD4Digest feeds each whole
 * 64-byte block to Transform. It then builds one or two final blocks holding the remaining bytes,
 * the 0x80 marker and the bit length. Finally it writes the four state words out little-endian.
 */
#include "base/security/md4.h"

#include <cstring>

namespace {

// S is at most 19 here, so neither shift reaches 32.
inline uint32_t Rotl(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// Mixes one 64-byte block into State. The block is read as sixteen little-endian words and goes
// through three rounds of 16 steps, each with its own function, word order and added constant.
void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    auto f = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
    auto g = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
    auto h = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };

    static const int r1[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = a + f(b, c, d) + x[i];
        // Rotating the roles of a, b, c and d after each step updates a, then d, then c, then b in
        // turn, without writing out each step.
        a = d, d = c, c = b, b = Rotl(t, r1[i % 4]);
    }
    static const int r2[4] = {3, 5, 9, 13};
    static const int k2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = a + g(b, c, d) + x[k2[i]] + 0x5A827999u;
        a = d, d = c, c = b, b = Rotl(t, r2[i % 4]);
    }
    static const int r3[4] = {3, 9, 11, 15};
    static const int k3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = a + h(b, c, d) + x[k3[i]] + 0x6ED9EBA1u;
        a = d, d = c, c = b, b = Rotl(t, r3[i % 4]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

TMD4Digest MD4Digest(std::string_view data)
{
    uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    size_t n = data.size();
    while (n >= 64) {
        Transform(state, p);
        p += 64;
        n -= 64;
    }
    // The tail is zero-filled, so the padding between the 0x80 marker and the length needs no
    // separate step.
    uint8_t tail[128] = {};
    std::memcpy(tail, p, n);
    tail[n] = 0x80;
    // One extra block is needed when the marker and the 8-byte length do not fit after the
    // remaining bytes. For example, 55 leftover bytes need 55+1+8 = 64, so one block; 56 leftover
    // bytes need 65, so two.
    size_t tailLen = n + 1 + 8 <= 64 ? 64 : 128;
    // The length is counted in bits over the whole input, not just the tail, and goes into the
    // last 8 bytes little-endian.
    uint64_t bits = uint64_t(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLen - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    Transform(state, tail);
    if (tailLen == 128)
        Transform(state, tail + 64);
    TMD4Digest out;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            out[static_cast<size_t>(i * 4 + k)] = static_cast<uint8_t>(state[i] >> (8 * k));
    return out;
}
