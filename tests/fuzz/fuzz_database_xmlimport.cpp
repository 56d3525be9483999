// The reading side of the XML answer import: any bytes must either give rows that point to
// earlier rows, or one "XML error: ..." exception, and never leave rows behind after one.
#include "database/xml/xmlanswerdocument.h"
#include "database/xml/xmlprogresswrapper.h"

#include "base/core/zvoexception.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    TXMLAnswerDocument doc;
    int calls = 0;
    bool failed = false;
    try {
        TXMLProgressWrapper wrapper([&](int, const std::string &, const std::string &) { ++calls; }, 7, &doc, true);
        doc.LoadFromBytes(input);
    } catch (const EZvoError &e) {
        failed = true;
        if (std::string(e.what()).rfind("XML error: [", 0) != 0)
            abort();
    }
    if (failed && !doc.Rows().empty())
        abort();
    const auto &rows = doc.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Id != static_cast<int>(i))
            abort();
        if (i == 0 ? rows[i].Parent != -1 : (rows[i].Parent < 0 || rows[i].Parent >= static_cast<int>(i)))
            abort();
        if (rows[i].Attribute && rows[rows[i].Parent].Attribute)
            abort();
    }
    return 0;
}
