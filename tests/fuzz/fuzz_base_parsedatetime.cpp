// Typed dates and times, and date literals inside SQL conditions: any text ends in a value,
// the condition rewritten or unchanged, or EZvoError, never a crash.
#include "base/text/valueconversions.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    try {
        TDateTime v = ParseDateTime(text);
        DateTimeToISOStr(v);
    } catch (const EZvoError &) {
    }
    // The rewriting never raises for a text that is not a date.
    ConvertSQLDates(text, true);
    ConvertSQLDates(text, false);
    return 0;
}
