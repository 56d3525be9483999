#include "base/core/trace.h"

#include "base/system/fileutils.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

const char *const kEnglish[] = {"ignore ", "all    ", "trace  ", "info   ", "warning", "error  ", "none   "};
const char *const kSpanish[] = {"ignorar", "todos  ", "trace  ", "info   ", "aviso  ", "error  ", "none   "};
// The program keeps its texts in UTF-8, and so does the file.
constexpr int kCodePage = 65001;

struct TraceState {
    std::atomic<TTraceLevel> level{tlNone};
    std::string fileName;
    std::string backupPattern;
    int maxBackups = -1;
    bool keepTodaysFile = false;
    bool threadIdPrefix = false;
    bool started = false;
    std::string currentDate;
    std::mutex lock;
};

TraceState &State()
{
    // Never destroyed: destructors of other static objects may still trace at exit, and
    // must not find the file name and lock already gone.
    static TraceState *s = new TraceState;
    return *s;
}

std::string Trimmed(const char *s)
{
    std::string r(s);
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

std::string Today()
{
    return FormatDateTime("yyyymmdd", Now());
}

std::string FileDate(const std::string &name)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return {};
    std::tm lt{};
    localtime_r(&st.st_mtime, &lt);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    return buf;
}

[[noreturn]] void RaiseIO(const std::string &what, const std::string &name)
{
    throw EInOutError(what + " " + name + ": " + std::strerror(errno));
}

// Opens the trace file; a file made here is readable by its owner only, for a trace may show
// what the program sent and received.
FILE *OpenTraceFile(const std::string &name, int flags)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return nullptr;
    FILE *f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
}

// Truncates the file and writes its first line; a failure on that line is swallowed.
void StartNewFile(const std::string &name)
{
    FILE *f = OpenTraceFile(name, O_TRUNC);
    if (!f)
        RaiseIO("Cannot create trace file", name);
    std::fprintf(f, "New trace file opened, codepage: %d\r\n", kCodePage);
    std::fclose(f);
}

// Moves the file to a backup and starts a new one. When the file could not be moved, it is kept
// and appended to (starting anew would throw it away); the reason is returned to be traced.
std::string Renew(TraceState &s)
{
    if (s.maxBackups > 0) {
        std::string failed = RotateBackupFiles(s.fileName, s.backupPattern, s.maxBackups, false);
        if (!failed.empty())
            return "No se renueva el fichero de traza, se sigue escribiendo en él: " + failed;
    }
    StartNewFile(s.fileName);
    return {};
}

// Under the lock, before every line; returns a note to trace before the line, if any.
std::string RenewalCheck(TraceState &s)
{
    if (!s.started) {
        s.started = true;
        s.currentDate = Today();
        if (s.fileName.empty())
            return {};
        std::string fileDate = s.keepTodaysFile ? FileDate(s.fileName) : std::string();
        if (s.currentDate != fileDate)
            return Renew(s);
        return {};
    }
    if (s.fileName.empty() || s.maxBackups < 0)
        return {};
    std::string today = Today();
    if (today == s.currentDate)
        return {};
    s.currentDate = today;
    return Renew(s);
}

std::string LineHead(const TraceState &s, TTraceLevel level)
{
    std::string head;
    char buf[64];
    if (s.threadIdPrefix) {
        std::snprintf(buf, sizeof buf, "%016llX ", static_cast<unsigned long long>(pthread_self()));
        head += buf;
    }
    head += FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", Now());
    int lvl = level >= tlIgnore && level <= tlNone ? level : tlNone;
    std::snprintf(buf, sizeof buf, " (%s, %.5d): ", kEnglish[lvl], kCodePage);
    head += buf;
    return head;
}

}  // namespace

bool Trace(TTraceLevel level, const std::string &text)
{
    TraceState &s = State();
    TTraceLevel current = s.level.load(std::memory_order_relaxed);
    if (current == tlNone || level < current)
        return false;

    std::string line = LineHead(s, level) + text + "\r\n";

    std::lock_guard<std::mutex> guard(s.lock);
    std::string note = RenewalCheck(s);
    if (!note.empty() && tlWarning >= current)
        line = LineHead(s, tlWarning) + note + "\r\n" + line;
    if (s.fileName.empty()) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    FILE *f = OpenTraceFile(s.fileName, O_APPEND);
    if (!f)
        RaiseIO("Cannot open trace file", s.fileName);
    size_t written = std::fwrite(line.data(), 1, line.size(), f);
    int closed = std::fclose(f);
    if (written != line.size() || closed != 0)
        RaiseIO("Cannot write trace file", s.fileName);
    return true;
}

bool TraceSafe(TTraceLevel level, const std::string &text) noexcept
{
    try {
        return Trace(level, text);
    } catch (...) {
        return false;
    }
}

TTraceLevel SetTraceLevel(TTraceLevel level)
{
    TraceState &s = State();
    TTraceLevel old = s.level.load();
    if (level != tlIgnore) {
        std::lock_guard<std::mutex> guard(s.lock);
        old = s.level.exchange(level);
    }
    return old;
}

void TraceInit(TTraceLevel level, const std::string &fileName, const std::string &backupPattern, int maxBackups,
               bool keepTodaysFile, bool threadIdPrefix)
{
    TraceState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.level = level;
    s.fileName = fileName;
    s.backupPattern = backupPattern;
    s.maxBackups = maxBackups;
    s.keepTodaysFile = keepTodaysFile;
    s.threadIdPrefix = threadIdPrefix;
    s.started = false;
}

TTraceLevel TraceLevelFromName(const std::string &name)
{
    std::string lower = name;
    for (auto &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int l = tlIgnore; l <= tlNone; ++l) {
        if (lower == Trimmed(kEnglish[l]) || lower == Trimmed(kSpanish[l]))
            return static_cast<TTraceLevel>(l);
    }
    return tlNone;
}

std::string TraceLevelName(TTraceLevel level, const std::string &language)
{
    int l = static_cast<int>(level);
    if (l < tlIgnore || l > tlNone)
        return "none";
    std::string lang = language;
    for (auto &c : lang)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Trimmed(lang == "ES" ? kSpanish[l] : kEnglish[l]);
}

void TraceException(const std::exception *e) noexcept
{
    // Runs inside exception handlers, destructors among them: a trace file that cannot be
    // written must not replace the error being reported, nor end the program.
    try {
        std::string a = e ? "[" + ExceptionClassName(*e) + "] " + e->what() : "null";
        TraceSafe(tlError, "EXCEPCIÓN: " + a);

        std::vector<void *> frames;
        if (auto *z = dynamic_cast<const EZvoError *>(e))
            frames = z->Stack();
        if (frames.empty()) {
            void *buf[48];
            int n = backtrace(buf, 48);
            frames.assign(buf + (n > 1 ? 1 : 0), buf + n);
        }
        std::string b = "Stacktrace:\r\n\r\n";
        char addr[32];
        for (size_t i = 0; i < frames.size(); ++i) {
            std::snprintf(addr, sizeof addr, "  $%08llX",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i])));
            if (i > 0)
                b += "\r\n";
            b += addr;
        }
        TraceSafe(tlError, b);
    } catch (...) {
    }
}
