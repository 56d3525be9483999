// Tax identifiers: any text answers valid or not valid, never an exception or a crash; the
// form it gives back as valid checks as valid again.
#include "base/text/valueconversions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string nif(reinterpret_cast<const char *>(data), size), normalised;
    if (CheckNIF(nif, normalised)) {
        std::string again = nif, normalisedAgain;
        if (!CheckNIF(again, normalisedAgain) || again != nif || normalisedAgain != normalised)
            std::abort();
    }
    return 0;
}
