#pragma once
// Conditional blocks resolved word for word as templates have always been read: find the
// first "{IFDEF ", split what follows into Then, Else and After by walking it character by
// character with a depth counter, and recurse. Slow and recursive on purpose: tests and fuzz
// targets hold the engine's one-pass resolution against it on small templates.
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"

#include <functional>
#include <string>

inline std::string ReferenceIfdefBlocks(const std::string &text,
                                        const std::function<bool(const std::string &condition)> &choose)
{
    const std::string upper = UpperCase(text);
    const size_t p = upper.find("{IFDEF ");
    if (p == std::string::npos)
        return text;
    const std::string before = text.substr(0, p);
    const std::string rest = text.substr(p + 7);
    const size_t close = rest.find('}');
    if (close == std::string::npos)
        throw EZvoError("Falta '}' en un IFDEF de la plantilla");
    const std::string condition = Trim(rest.substr(0, close));
    const std::string body = rest.substr(close + 1);
    const std::string bodyUpper = UpperCase(body);
    std::string thenPart, elsePart, after;
    std::string *part = &thenPart;
    int depth = 0;
    size_t i = 0;
    while (i < body.size()) {
        const std::string next = bodyUpper.substr(i, 7);
        if (next == "{IFDEF ") {
            ++depth;
            *part += body[i++];
        } else if (next.rfind("{ELSE}", 0) == 0 && depth == 0) {
            part = &elsePart;
            i += 6;
        } else if (next == "{ENDIF}") {
            if (depth > 0) {
                --depth;
                *part += body[i++];
            } else {
                after = body.substr(i + 7);
                break;
            }
        } else {
            *part += body[i++];
        }
    }
    const std::string &chosen = choose(condition) ? thenPart : elsePart;
    const std::string resolved = ReferenceIfdefBlocks(chosen, choose);
    return before + resolved + ReferenceIfdefBlocks(after, choose);
}
