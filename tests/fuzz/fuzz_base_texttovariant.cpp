// Text to a variant of any sample type and back to text: a value, unassigned in quiet mode, or
// EZvoError, never a crash.
#include "base/text/valueconversions.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const TZvoVariant samples[] = {
        TZvoVariant(),
        TZvoVariant::Null(),
        TZvoVariant(0),
        TZvoVariant::FromInteger(0, varSmallint),
        TZvoVariant(int64_t{0}),
        TZvoVariant(0.0),
        TZvoVariant::FromCurrency(0),
        TZvoVariant::FromDate(0),
        TZvoVariant(""),
        TZvoVariant(false),
        TZvoVariant::FromError(0),
    };
    const TZvoVariant &sample = samples[(data[0] >> 1) % (sizeof samples / sizeof samples[0])];
    const bool quiet = data[0] & 1;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        TZvoVariant v = TextToVariant(text, sample, quiet);
        VariantToText(v, false);
        // A converted value is always the same as itself.
        if (!SameVariant(v, v))
            std::abort();
    } catch (const EZvoError &) {
        // Quiet conversions answer unassigned instead of raising.
        if (quiet)
            std::abort();
    }
    StringToASCII(text, data[0] & 2 ? "" : "?", true, data[0] & 4, data[0] & 8);
    return 0;
}
