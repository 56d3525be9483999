// Parameter texts and token lists: any bytes end in entries or in EZvoError, never a crash or
// a loop that stops consuming text.
#include "base/text/textlists.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A cut that does not shorten the text would loop for ever in every caller.
void CheckProgress(const std::string &before, const std::string &after)
{
    if (after.size() >= before.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Five bytes are needed: four control bytes (flags, name-value delimiter, first delimiter,
    // quote) and at least one byte of text.
    if (size < 5)
        return 0;
    // Flag bits: 1, 2 and 4 go to StringToList's three switches, 16 picks a line feed instead of a
    // semicolon as the second delimiter, 32 uses data[3] as the only quote instead of the two
    // usual quote marks, and 64 starts from a list that already holds an entry.
    const uint8_t flags = data[0];
    const char nameValueDelim = static_cast<char>(data[1]);
    const TZvoCharSet delims{static_cast<char>(data[2]), (flags & 16) ? '\n' : ';'};
    const TZvoCharSet quotes = (flags & 32) ? TZvoCharSet{static_cast<char>(data[3])} : TZvoCharSet{'"', '\''};
    const std::string text(reinterpret_cast<const char *>(data + 4), size - 4);

    TStringList list;
    // A prefilled entry makes StringToList add to a list that is not empty.
    if (flags & 64)
        list.Add("x=1");
    try {
        StringToList(text, &list, flags & 1, flags & 2, delims, quotes, nameValueDelim, flags & 4);
    } catch (const EZvoError &) {
    }
    // Entries added before StringToList raised stay in the list, so their name and value parts are
    // read too.
    for (int i = 0; i < list.Count(); ++i) {
        GetNamePart(list[i], quotes);
        GetValuePart(list[i], quotes);
    }

    try {
        std::string rest = text, token, joined;
        // Each token read must shorten rest, and CheckProgress aborts otherwise, so a read that
        // consumes nothing is caught at once instead of looping.
        while (!rest.empty()) {
            std::string before = rest;
            GetTokenS(rest, token, std::string(1, static_cast<char>(data[2])), static_cast<char>(data[3]));
            CheckProgress(before, rest);
            joined = AddToken(joined, token, ";", '"');
        }
    } catch (const EZvoError &) {
    }
    try {
        std::string rest = text, token;
        while (!rest.empty()) {
            std::string before = rest;
            // GetTokenS2 is given two delimiters: the single byte data[2] and the two-character
            // "||".
            GetTokenS2(rest, token, {std::string(1, static_cast<char>(data[2])), "||"}, quotes);
            CheckProgress(before, rest);
        }
    } catch (const EZvoError &) {
    }
    UnquoteStr(text, quotes);
    StripQuotes(text);
    StripNumSuffix(text, "_-");
    // data[1] % 40 gives a width from 0 to 39, which includes widths shorter than the "..."
    // suffix.
    TruncStr(text, data[1] % 40, "...");
    return 0;
}
