// A token endpoint's answer is untrusted text: parsing it and reading paths out of it end in a
// value or in EZvoError, never a crash.
#include "base/net/zovraoauth2.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t cut = text.find('\n');
    std::string path = cut == std::string::npos ? "error.code" : text.substr(0, cut);
    std::string json = cut == std::string::npos ? text : text.substr(cut + 1);
    try {
        QJsonObject o = JsonObjectFromText(json);
        JsonPathValue(o, path);
        JsonPathValue(o, "access_token");
        OAuthUrlDecode(json);
    } catch (const EZvoError &) {
    }
    return 0;
}
