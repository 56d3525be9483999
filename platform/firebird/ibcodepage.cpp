#include "platform/firebird/ibcodepage.h"
#include "base/text/strutils.h"

#include "base/core/zvoclassesbase.h"
#include "base/core/zvoexception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <utility>

namespace {

bool IsAscii(const char *data, size_t length)
{
    // Eight bytes at a time: most values are plain ASCII and need no converter.
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < length; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const std::string &text)
{
    return IsAscii(text.data(), text.size());
}

std::string IconvName(uint16_t codePage)
{
    switch (codePage) {
    case 28591:
        return "ISO-8859-1";
    case CP_UTF8:
        return "UTF-8";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// One converter per direction and code page, opened once: opening is far dearer than
// converting a short value.
class TConverters {
public:
    ~TConverters()
    {
        for (auto &entry : map_)
            if (entry.second != reinterpret_cast<iconv_t>(-1))
                iconv_close(entry.second);
    }
    iconv_t Get(uint16_t codePage, bool toSys)
    {
        auto key = std::make_pair(codePage, toSys);
        auto it = map_.find(key);
        if (it != map_.end())
            return it->second;
        iconv_t cd = toSys ? iconv_open("UTF-8", IconvName(codePage).c_str())
                           : iconv_open(IconvName(codePage).c_str(), "UTF-8");
        map_.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<uint16_t, bool>, iconv_t> map_;
};

iconv_t Converter(uint16_t codePage, bool toSys)
{
    thread_local TConverters converters;
    iconv_t cd = converters.Get(codePage, toSys);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EConvertError("El código de página " + std::to_string(codePage) + " no se puede convertir (iconv)");
    return cd;
}

void AppendUtf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Runs iconv over the whole text; false when it stopped at an input it cannot take, with
// the offset of that input. ToSys: the output may grow (a byte can become three), else it
// never outgrows the UTF-8 input; a wrong guess only costs a regrowth, while a generous one
// costs zero-filling a buffer several times the size of a request on every conversion.
bool RunIconv(iconv_t cd, const std::string &in, std::string &out, size_t &failedAt, bool toSys = true)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(toSys ? in.size() * 2 + 16 : in.size() + 16);
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            failedAt = static_cast<size_t>(src - in.data());
            out.resize(static_cast<size_t>(dst - out.data()));
            return false;
        }
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return true;
}

}  // namespace

uint16_t CodePageFromLcCtype(const std::string &lcCtype)
{
    std::string name = UpperCase(lcCtype);
    if (name.empty())
        return CP_WIN1252;
    if (name == "NONE")
        return CP_NONE;
    // Firebird's UTF8 is the character set a UTF-8 program connects with today.
    if (name == "UTF8")
        return CP_UTF8;
    return CodePageFromCPIdentifier(name);
}

namespace {

// Single-byte code pages: iconv's answer for each upper byte, asked once, so that reading a
// column is a table lookup and not a converter call per value.
struct TByteTable {
    char utf8[128][4];
    uint8_t length[128];
};

const TByteTable *ByteTable(uint16_t codePage)
{
    if (codePage != CP_WIN1252 && codePage != 28591)
        return nullptr;
    thread_local std::map<uint16_t, TByteTable> tables;
    auto it = tables.find(codePage);
    if (it != tables.end())
        return &it->second;
    TByteTable &table = tables[codePage];
    iconv_t cd = Converter(codePage, true);
    for (int b = 0x80; b <= 0xFF; ++b) {
        std::string in(1, static_cast<char>(b)), out;
        size_t failedAt = 0;
        if (!RunIconv(cd, in, out, failedAt) || out.empty() || out.size() > 4) {
            out.clear();
            AppendUtf8(out, static_cast<unsigned>(b));  // undefined: kept as is
        }
        std::memcpy(table.utf8[b - 0x80], out.data(), out.size());
        table.length[b - 0x80] = static_cast<uint8_t>(out.size());
    }
    return &table;
}

}  // namespace

std::string CodePageToSys(const char *data, size_t length, uint16_t codePage)
{
    if (codePage == CP_NONE || codePage == CP_UTF8 || IsAscii(data, length))
        return std::string(data, length);
    if (const TByteTable *table = ByteTable(codePage)) {
        // The exact length first, so that the text is made once at its size.
        size_t size = 0;
        for (size_t i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(data[i]);
            size += c < 0x80 ? 1 : table->length[c - 0x80];
        }
        std::string result(size, '\0');
        char *out = result.data();
        for (size_t i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(data[i]);
            if (c < 0x80) {
                *out++ = static_cast<char>(c);
            } else {
                uint8_t n = table->length[c - 0x80];
                std::memcpy(out, table->utf8[c - 0x80], n);
                out += n;
            }
        }
        return result;
    }
    return CodePageToSys(std::string(data, length), codePage);
}

std::string CodePageToSys(const std::string &text, uint16_t codePage)
{
    if (codePage == CP_NONE || codePage == CP_UTF8 || IsAscii(text))
        return text;
    if (ByteTable(codePage))
        return CodePageToSys(text.data(), text.size(), codePage);
    iconv_t cd = Converter(codePage, true);
    std::string out;
    size_t failedAt = 0;
    if (RunIconv(cd, text, out, failedAt))
        return out;
    // A byte the code page leaves undefined: keep it as the character of the same number
    // and go on with the rest, a piece at a time.
    std::string result;
    size_t pos = 0;
    while (true) {
        std::string piece;
        bool done = RunIconv(cd, text.substr(pos), piece, failedAt);
        result += piece;
        if (done)
            break;
        AppendUtf8(result, static_cast<unsigned char>(text[pos + failedAt]));
        pos += failedAt + 1;
        if (pos >= text.size())
            break;
    }
    return result;
}

std::string CodePageFromSys(const std::string &text, uint16_t codePage)
{
    if (codePage == CP_NONE || IsAscii(text))
        return text;
    if (codePage == CP_UTF8)
        return text;
    std::string out;
    size_t failedAt = 0;
    if (RunIconv(Converter(codePage, false), text, out, failedAt, false))
        return out;
    // Show the text around the character, cut at whole characters.
    size_t from = failedAt > 12 ? failedAt - 12 : 0;
    while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        --from;
    size_t to = std::min(text.size(), failedAt + 12);
    while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
        ++to;
    throw EConvertError("El texto \"" + text.substr(from, to - from) + "\" tiene caracteres que el código de página " +
                        std::to_string(codePage) + " no puede representar");
}

std::string CodePageFit(const std::string &text, uint16_t codePage, size_t &replaced)
{
    replaced = 0;
    if (codePage == CP_NONE || codePage == CP_UTF8 || IsAscii(text))
        return text;
    iconv_t cd = Converter(codePage, false);
    std::string result, converted;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t failedAt = 0;
        const std::string rest = text.substr(pos);
        if (RunIconv(cd, rest, converted, failedAt, false)) {
            result += rest;
            break;
        }
        // The text up to the character stays as it was (UTF-8); the character becomes "?".
        result.append(rest, 0, failedAt);
        result += '?';
        ++replaced;
        size_t length = 1;
        const unsigned char lead = static_cast<unsigned char>(rest[failedAt]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        pos += failedAt + std::min(length, rest.size() - failedAt);
    }
    return result;
}
