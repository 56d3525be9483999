// Any bytes given to the decompression must end in output or in EZvoError, never a crash.
#include "base/system/compressionworker.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    int kind = data[0] % 3 + 1;  // zlib, gzip, or a kind that does nothing
    std::stringstream in(std::string(reinterpret_cast<const char *>(data + 1), size - 1)), out;
    try {
        DecompressToStream(&in, &out, nullptr, 1, kind);
    } catch (const EZvoError &) {
    }
    return 0;
}
