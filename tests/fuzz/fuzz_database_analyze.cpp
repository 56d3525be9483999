// Any text given to the parsed SELECT ends in a statement or in EZvoParser, never a crash or
// a hang; the rebuilt text of an untouched statement analyses to itself when it analyses.
#include "database/sql/zvoparsedsql.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string sql(reinterpret_cast<const char *>(data), size);
    if (size > 1 && data[0] == 0xFF) {
        std::string unit = sql.substr(1);
        sql = "SELECT ";
        while (sql.size() < (1u << 16))
            sql += unit;
    }
    std::unique_ptr<TZvoParsedSQL> parsed;
    try {
        parsed = std::make_unique<TZvoParsedSQL>(sql);
    } catch (const EZvoParser &) {
        return 0;
    }
    const std::string rebuilt = parsed->ModSql();
    try {
        TZvoParsedSQL again(rebuilt);
        if (again.ModSql() != rebuilt)
            std::abort();
    } catch (const EZvoParser &) {
        // Skipped text that ended in a blank ends the rebuilt text, where the lexer refuses it.
    }
    parsed->SetItem(zvoItemWhere, "USR", "1 = 1", false);
    parsed->SetItem(zvoItemOrderBy, "USR", "1", false);
    (void)parsed->ModSql();
    parsed->SetItem(zvoItemOrderBy, "USR", "2", true);
    (void)parsed->Modified();
    (void)parsed->ModSql();
    return 0;
}
