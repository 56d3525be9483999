/*
 * Joins and splits lists of values separated by ";". Only values that hold ";" or begin with a
 * double quote are quoted, so splitting a joined non-empty list gives every value back in its
 * place.
 */
#include "database/dataset/valuelist.h"

std::string JoinValueList(const std::vector<std::string> &values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ';';
        const std::string &v = values[i];
        // a;b is written as "a;b", while x"y stays plain because its quote is not first.
        if (v.find(';') == std::string::npos && (v.empty() || v[0] != '"')) {
            text += v;
            continue;
        }
        text += '"';
        for (char c : v) {
            text += c;
            if (c == '"')
                text += '"';
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> SplitValueList(const std::string &text)
{
    std::vector<std::string> values;
    size_t i = 0;
    // Each pass reads one value: an empty text gives a single empty value, and a trailing ";"
    // gives an empty last value.
    while (true) {
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    value += '"';
                    i += 2;
                } else if (text[i] == '"') {
                    ++i;
                    break;
                } else {
                    value += text[i++];
                }
            }
            // Anything after the closing quote up to the separator belongs to the value.
            while (i < text.size() && text[i] != ';')
                value += text[i++];
        } else {
            while (i < text.size() && text[i] != ';')
                value += text[i++];
        }
        values.push_back(value);
        if (i >= text.size())
            break;
        ++i;  // the ";"
    }
    return values;
}
