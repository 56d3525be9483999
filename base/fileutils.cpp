/*
 * Moves a file to a numbered backup name made from a pattern whose '%' stands for the number,
 * reusing the oldest backup once every number is taken.
 */
#include "base/fileutils.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

void RotateBackupFiles(const std::string &fileName, const std::string &pattern, int count, bool replaceExtension)
{
    std::error_code ec;
    if (!fs::exists(fileName, ec))
        return;
    std::string base;
    if (replaceExtension) {
        fs::path p(fileName);
        base = (p.parent_path() / p.stem()).string() + pattern;
    } else {
        base = fileName + pattern;
    }
    // Without a '%' the number goes at the end, so "log.txt" with ".bak" gives "log.txt.bak0",
    // "log.txt.bak1" and so on.
    size_t pct = base.find('%');
    if (pct == std::string::npos) {
        base += '%';
        pct = base.size() - 1;
    }
    auto candidate = [&](int i) { return base.substr(0, pct) + std::to_string(i) + base.substr(pct + 1); };
    // A count of zero or less uses a single name, the base with its '%' removed, and overwrites
    // it.
    if (count <= 0) {
        std::string target = base.substr(0, pct) + base.substr(pct + 1);
        fs::remove(target, ec);
        fs::rename(fileName, target, ec);
        return;
    }
    // Errors of renaming and deleting are ignored: rotation must never stop the caller.
    std::string oldest;
    fs::file_time_type oldestTime{};
    for (int i = 0; i < count; ++i) {
        std::string c = candidate(i);
        if (!fs::exists(c, ec)) {
            fs::rename(fileName, c, ec);
            return;
        }
        auto t = fs::last_write_time(c, ec);
        // Name 0 seeds the oldest even when its time could not be read; later names replace it
        // only when strictly older.
        if (i == 0 || (!ec && t < oldestTime)) {
            oldest = c;
            oldestTime = t;
        }
    }
    fs::remove(oldest, ec);
    fs::rename(fileName, oldest, ec);
}
