// Substitution of @NAME and @FECHA_ACTUAL(...) on any text: a result or EZvoError, never a crash.
#include "base/text/variables.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool seeded = [] {
        SetVariable("EMPRESA", "001");
        SetVariable("A", "1");
        return true;
    }();
    (void)seeded;
    try {
        ReplaceVariables(std::string(reinterpret_cast<const char *>(data), size));
    } catch (const EZvoError &) {
    }
    return 0;
}
