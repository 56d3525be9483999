// Any text given to the parameter rewriting, the script splitter or the code-page conversion
// must end in a result or in EZvoError, never a crash; the rewriting keeps the text outside
// the markers and gives one name per marker.
#include "platform/firebird/ibcodepage.h"
#include "platform/firebird/ibscript.h"
#include "platform/firebird/ibsqlparams.h"

#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> names;
    std::string processed = PreprocessSQL(text, names);
    size_t markers = 0;
    for (char c : processed)
        markers += c == '?';
    if (names.size() > markers || processed.size() > text.size())
        std::abort();
    try {
        SplitSQLScript(text);
    } catch (const EZvoError &) {
    }
    try {
        std::string client = CodePageFromSys(text, 1252);
        if (CodePageToSys(client, 1252) != text)
            std::abort();  // what converts one way comes back the same
    } catch (const EZvoError &) {
    }
    CodePageToSys(text, 1252);
    return 0;
}
