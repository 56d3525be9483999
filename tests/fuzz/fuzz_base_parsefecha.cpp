// Date variables of text templates: any text ends in a date, the text unchanged, or EZvoError
// (EConvertError for impossible dates and numbers), never a crash.
#include "base/text/valueconversions.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string raw(reinterpret_cast<const char *>(data + 1), size - 1);
    // Half the inputs take the relative form, as the template engine passes it.
    const std::string text = (data[0] & 1) ? "FE(" + raw + ")" : raw;
    TDateTime work = 0;
    try {
        ParseFecha(text, work, "FE", EncodeDate(2025, 3, 14) + EncodeTime(9, 30, 0, 0));
    } catch (const EZvoError &) {
    }
    // The same bytes as a format and a text of StringToDateTime, split at the first blank.
    size_t blank = raw.find(' ');
    if (blank != std::string::npos) {
        try {
            StringToDateTime(raw.substr(blank + 1), raw.substr(0, blank));
        } catch (const EZvoError &) {
        }
    }
    return 0;
}
