// The SQL-text scanners on any bytes: output or EZvoError, never a crash or a hang.
#include "base/text/wordscan.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Five fixed delimiter specifications; the sixth choice of mode reads the specification from the
// input instead.
const char *const kSpecs[] = {
    "\"0: = \t\n\r\"", "\"0: = \t\n\r\";\"1),\"", "\"0: = \t\n\r\";\"1)()=\"", "\"0: =\t\n\r\";\"1:()\"",
    "\"0),() \t\n\r\"",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    int mode = data[0];
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string spec, text = input;
    // mode % 6 picks a fixed specification for 0 to 4, and 5 reads one from the input.
    if (mode % 6 < 5) {
        spec = kSpecs[mode % 6];
    } else {
        // The delimiter list itself comes from the input, up to the first line feed.
        size_t lf = input.find('\n');
        spec = input.substr(0, lf);
        // With no line feed the whole input becomes the specification and the text is empty.
        text = lf == std::string::npos ? std::string() : input.substr(lf + 1);
    }
    // Bits of mode from 8 upward, masked by sfAll, choose which string and comment kinds the
    // tokenizer skips; bits 1, 2, 4 and 64 go to its other arguments, and bit 64 is read for both.
    int flags = (mode >> 3) & sfAll;
    TStringList tokens;
    try {
        TokenizeStr(text, spec, mode & 1, mode & 2, (mode & 4) ? 3 : -1, tokens, flags & (sfString | sfQuotedIdentifier),
                    flags & (sfBlockComment | sfLineComment), "FROM", mode & 64);
    } catch (const EZvoError &) {
    }
    // At most 12 tokens are used, and both indices run to n inclusive, so every pair including one
    // past the last token is tried: at most 169 calls.
    int n = std::min(tokens.Count(), 12);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            try {
                GetOriginalString(tokens, text, i, j, true);
            } catch (const EZvoError &) {
            }
        }
    }
    // Positions run from 1 to 64 or the text's end; p is a copy because SkipStringOrComment may
    // move it, while FindMatchingBracket gets the unchanged pos.
    for (int pos = 1; pos <= static_cast<int>(text.size()) && pos <= 64; ++pos) {
        int p = pos;
        try {
            SkipStringOrComment(text, p, sfAll);
            FindMatchingBracket(text, pos, true, sfAll);
        } catch (const EZvoError &) {
        }
    }
    return 0;
}
