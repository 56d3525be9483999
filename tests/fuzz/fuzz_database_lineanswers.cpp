// Answers of the services beside the database server (security-database locator, lock
// probe), fed in pieces of any size: the answer is what came before the first ";", never
// longer than the limit, and every answer maps to a known outcome.
#include "base/net/zvolineanswer.h"
#include "database/access/lockprobe.h"
#include "database/access/securitydb.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the piece size, as the network would cut the stream.
    const size_t piece = 1 + data[0] % 17;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const size_t limit = 64;
    TZvoLineAnswer reader(';', limit);
    for (size_t pos = 0; pos < bytes.size() && !reader.Complete(); pos += piece)
        reader.Feed(bytes.data() + pos, std::min(piece, bytes.size() - pos));

    const size_t semi = bytes.find(';');
    const std::string answer = reader.Answer();
    if (semi == std::string::npos) {
        if (!answer.empty() || (reader.Complete() && !reader.Overflow()))
            abort();
    } else if (semi > limit) {
        if (!reader.Overflow() || !answer.empty())
            abort();
    } else if (!reader.Complete() || answer != bytes.substr(0, semi)) {
        abort();
    }

    const int lock = LockProbeResult(answer);
    if (lock != 0 && lock != -1 && lock != -2)
        abort();
    if ((lock != 0) != (answer == "MTO" || answer == "MAL"))
        abort();
    const std::string path = SecurityDBPathFromAnswer("srv", "gds_db", answer);
    if (path.empty() != (answer.empty() || answer == "ERROR"))
        abort();
    if (!path.empty() && path != "srv/gds_db:" + answer)
        abort();
    return 0;
}
