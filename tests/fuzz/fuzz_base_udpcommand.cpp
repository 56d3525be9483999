// A datagram from anyone on the network must parse into a command, never crash or hang.
#include "base/net/zovraudplistener.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    TZovraCommand cmd;
    cmd.Parse(text, (data[0] & 1) != 0);
    TZovraCommand copy;
    copy.Assign(&cmd);
    return 0;
}
