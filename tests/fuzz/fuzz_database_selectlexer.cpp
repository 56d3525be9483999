// Any text given to the SELECT scanner ends in tokens and the end of input, or in one of its
// own "LexLib: " errors; never a crash, a hang or a token text past its limit.
#include "base/core/zvoexception.h"
#include "database/parser/selectkeywords.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::istringstream input(std::string(reinterpret_cast<const char *>(data), size));
    TSelectLexer lexer;
    TSelectParser parser(nullptr, SelectKeywords(), &lexer, &input);
    try {
        // Every token takes at least one character, and the line feed added to each line.
        for (size_t tokens = 0; tokens <= 2 * size + 2; ++tokens) {
            if (lexer.Execute() == 0)
                return 0;
            if (lexer.TokenText().size() > static_cast<size_t>(TSelectLexer::kMaxTokenText))
                std::abort();
        }
    } catch (const EZvoError &e) {
        if (std::string(e.what()).rfind("LexLib: ", 0) != 0)
            std::abort();
        return 0;
    }
    std::abort();  // more tokens than characters: the scanner did not advance
}
