// Connection strings and identifiers from any text: the parts must add up to the input,
// and a quoted identifier must read back as the name it was made from.
#include "database/access/connectionstring.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string server, service, folder, file, path;
    // Every part is then checked against the input text, so each part must be an exact piece of
    // it.
    const bool local = ParseConnectionString(text, server, service, folder, file, path);
    // A local result must still name a server.
    if (server.empty() && local)
        abort();
    // path must be a suffix of the input.
    if (text.size() < path.size() || text.compare(text.size() - path.size(), path.size(), path) != 0)
        abort();
    // Unless folder is ".", path is folder, one separator character and file; e.g. folder "/db"
    // and path "/db/a.fdb" give separator "/" and file "a.fdb".
    if (folder != "." && folder + path.substr(folder.size(), 1) + file != path)
        abort();
    // A remote string rebuilds as server, then "/service" only when a slash comes before the first
    // colon, then ":" and path; e.g. "h/3050:/db/a.fdb".
    if (!local && text != server + (text.find('/') < text.find(':') ? "/" + service : "") + ":" + path)
        abort();

    // name is the input with blanks and control characters trimmed at both ends, the form
    // QuoteIdentifier's result is compared with.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    const std::string name = text.substr(b, e - b);
    const bool cameQuoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
    // In both case modes a quoted input must come back unchanged, a newly quoted one must unquote
    // to name, and an unquoted result may hold only $, _, capital letters and digits.
    for (bool upperOnly : {false, true}) {
        const std::string quoted = QuoteIdentifier(text, upperOnly);
        if (quoted.empty() != name.empty())
            abort();
        if (quoted.empty())
            continue;
        if (cameQuoted) {
            if (quoted != name)
                abort();
        } else if (quoted.front() == '"') {
            if (UnquoteIdentifier(quoted) != name)
                abort();
        } else {
            for (char c : quoted)
                if (!(c == '$' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                    abort();
        }
    }
    return 0;
}
