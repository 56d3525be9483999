/*
 * Finds one ZIP member by reading the whole archive into memory, locating the end record, then
 * walking the central directory entries in order. The matching entry's stored or deflated bytes
 * are returned, and every out-of-range field read throws.
 */
#include "support/zipreader.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

uint32_t U16(const std::string &s, size_t i)
{
    if (i + 2 > s.size())
        throw std::runtime_error("zip: truncated");
    return uint8_t(s[i]) | uint32_t(uint8_t(s[i + 1])) << 8;
}

uint32_t U32(const std::string &s, size_t i) { return U16(s, i) | U16(s, i + 2) << 16; }

std::string Inflate(const std::string &data, size_t size)
{
    std::string out(size, '\0');
    z_stream z{};
    // A negative window size reads raw deflate without a zlib header, which is how ZIP stores
    // method 8.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("zip: inflateInit");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // The output holds only the declared size, so data longer than that fails to reach
    // Z_STREAM_END and throws.
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (r != Z_STREAM_END)
        throw std::runtime_error("zip: bad deflate data");
    return out;
}

}  // namespace

std::string ReadZipMember(const std::string &zipFile, const std::string &member)
{
    std::ifstream in(zipFile, std::ios::binary);
    if (!in)
        throw std::runtime_error("zip: cannot open " + zipFile);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string z = all.str();
    // The search runs from the end because the end record sits at the tail of the archive.
    size_t eocd = z.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos)
        throw std::runtime_error("zip: no end of central directory");
    // The entry count sits at offset 10 of the end record, and the central directory start sits at
    // offset 16.
    const uint32_t entries = U16(z, eocd + 10);
    size_t p = U32(z, eocd + 16);
    for (uint32_t e = 0; e < entries; ++e) {
        if (U32(z, p) != 0x02014b50)
            throw std::runtime_error("zip: bad central directory");
        // The fixed central header fields give the method, the packed and unpacked sizes, the
        // three variable-length field lengths, and the local header offset.
        const uint32_t method = U16(z, p + 10), packed = U32(z, p + 20), size = U32(z, p + 24);
        const uint32_t nameLen = U16(z, p + 28), extraLen = U16(z, p + 30), commentLen = U16(z, p + 32);
        const uint32_t local = U32(z, p + 42);
        const std::string name = z.substr(p + 46, nameLen);
        // Advancing past the name, extra and comment fields reaches the next header, even when the
        // name does not match.
        p += 46 + nameLen + extraLen + commentLen;
        if (name != member)
            continue;
        // The local header has its own name and extra lengths, so data starts after them; for
        // example, local 100 with name 8 and extra 4 gives 142.
        const size_t data = local + 30 + U16(z, local + 26) + U16(z, local + 28);
        const std::string bytes = z.substr(data, packed);
        if (method == 0)
            return bytes;
        if (method == 8)
            return Inflate(bytes, size);
        throw std::runtime_error("zip: unknown method");
    }
    throw std::runtime_error("zip: no member " + member);
}
