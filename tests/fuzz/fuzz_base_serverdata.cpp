// Any text as a server address: split and rebuilt, or EZvoError; never a crash.
#include "base/net/serverdata.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    try {
        auto sd = UrlToServerData(text);
        ServerDataToUrl(*sd, "f.xml");
        ServerDataToUrl(*sd, "");
    } catch (const EZvoError &) {
    }
    return 0;
}
