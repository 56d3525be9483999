// Any labels and texts go through the SYLK writer and come back the same from a reader that
// follows the format (";;" a semicolon, doubled quotes, ESC " :" a line break): every record
// is one line ending in CR LF, and no text can end its cell early.
#include "database/dataset/sylkexport.h"
#include "platform/dataset/memorydataset.h"

#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Bytes as Latin-1 characters in UTF-8, those code page 1252 lacks as '?'; NUL splits texts.
std::vector<std::string> Texts(const uint8_t *data, size_t size)
{
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (b == 0) {
            texts.emplace_back();
            continue;
        }
        std::string &t = texts.back();
        if (b < 0x80)
            t += static_cast<char>(b);
        else if (b < 0xA0)
            t += '?';
        else {
            t += static_cast<char>(0xC0 | (b >> 6));
            t += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return texts;
}

// The text as it should read back: in code page 1252 (here Latin-1), line breaks as LF.
std::string Expected(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0) {
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else if (c == 0x1B) {
            out += '?';  // the format's escape character cannot be carried
        } else if (c == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// The K text of each C record, in order, read as a spreadsheet does.
std::vector<std::string> ReadTexts(const std::string &file)
{
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos)
            std::abort();  // a record without its CR LF
        std::string record = file.substr(start, end - start);
        start = end + 2;
        if (record.find('\n') != std::string::npos || record.find('\r') != std::string::npos)
            std::abort();  // a line break inside a record
        size_t k = record.find(";K\"");
        if (record.rfind("C;", 0) != 0 || k == std::string::npos)
            continue;
        std::string text;
        size_t i = k + 3;
        for (;; ++i) {
            if (i >= record.size())
                std::abort();  // no closing quote
            if (record[i] == '"' && i + 1 < record.size() && record[i + 1] == '"')
                text += '"', ++i;
            else if (record[i] == '"')
                break;
            else if (record[i] == ';') {
                if (i + 1 >= record.size() || record[i + 1] != ';')
                    std::abort();  // a lone semicolon ends the cell early
                text += ';', ++i;
            } else if (record.compare(i, 3, "\x1B :") == 0)
                text += '\n', i += 2;
            else
                text += record[i];
        }
        if (i + 1 != record.size())
            std::abort();  // something after the closing quote
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> texts = Texts(data, size);
    TMemoryDataSet ds;
    ds.FieldDefs() = {{"A", ftString, 0}, {"B", ftMemo}};
    ds.Open();
    ds.Fields(0)->SetDisplayLabel(texts[0]);
    std::vector<std::string> expected{Expected(ds.Fields(0)->DisplayLabel()), "B"};
    for (size_t i = 1; i < texts.size(); ++i) {
        ds.Append();
        ds.Fields(0)->SetAsString(texts[i]);
        ds.Post();
        if (!texts[i].empty())  // an empty text is NULL: its cell has no value
            expected.push_back(Expected(texts[i]));
    }
    std::ostringstream out;
    try {
        ExportDatasetToSylk(ds, out, false, {});
    } catch (const EConvertError &) {
        return 0;  // a character the code page lacks: refused, nothing written wrongly
    }
    std::vector<std::string> read = ReadTexts(out.str());
    if (read != expected)
        std::abort();
    return 0;
}
