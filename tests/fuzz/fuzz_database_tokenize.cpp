// Any text given to the SQL lexer ends in tokens or in EZvoParser, never a crash or a hang;
// every token is the input's own text at its position.
#include "database/sql/zvosqltokenlist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A first byte of 0xFF repeats the rest up to 64 KiB, so that long statements are tried too
// (the unit tests run a megabyte of the worst cases).
std::string Input(const uint8_t *data, size_t size)
{
    std::string s(reinterpret_cast<const char *>(data), size);
    if (size > 1 && data[0] == 0xFF) {
        std::string unit = s.substr(1);
        s.clear();
        while (s.size() < (1u << 16))
            s += unit;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string sql = Input(data, size);
    auto list = NewSqlTokenList();
    try {
        list->Tokenize(sql);
    } catch (const EZvoParser &) {
    }
    int32_t lastEnd = 1;
    for (int i = 0; i < list->Count(); ++i) {
        const TZvoToken *t = list->GetToken(i);
        if (t->Value.empty() || t->Pos < lastEnd || sql.compare(static_cast<size_t>(t->Pos - 1), t->Value.size(), t->Value) != 0)
            std::abort();
        lastEnd = t->Pos + static_cast<int32_t>(t->Value.size());
    }
    if (list->Count() > 0)
        (void)list->SubString(0, list->Count() - 1);
    return 0;
}
