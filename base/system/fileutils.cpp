/*
 * Gathers file, folder, version and naming helpers that callers use one at a time. The only shared
 * state is a counter for temporary names. Version checks start at GetFileVers, which either asks
 * the Firebird client library or scans a program file for the marker text that every build
 * carries. CompareVersions then orders the dotted results numerically. ReplaceFileContents and
 * CopyFileKeepingMode work on raw descriptors, share WriteAllTo so that short writes are finished,
 * and remove their partial output on failure. OpenNamedStream and FindComponentByName match names
 * through AsciiLower, and the Qt helpers look only at an owner's direct children.
 */
#include "base/system/fileutils.h"

#include "base/text/textlists.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "zvoversion.h"

#include <QMetaObject>
#include <QObject>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Backups are named from Base by putting a number at its first '%': "log.txt" with pattern
// ".%.bak" and ReplaceExtension gives "log.0.bak", "log.1.bak" and so on. A pattern without '%'
// gets one appended, so ".bak" without ReplaceExtension gives "log.txt.bak0".
std::string RotateBackupFiles(const std::string &fileName, const std::string &pattern, int count, bool replaceExtension)
{
    std::error_code ec;
    // A file that is missing, or whose existence cannot be checked, needs no rotation and gives an
    // empty text.
    if (!fs::exists(fileName, ec))
        return {};
    std::string base;
    if (replaceExtension) {
        fs::path p(fileName);
        base = (p.parent_path() / p.stem()).string() + pattern;
    } else {
        base = fileName + pattern;
    }
    size_t pct = base.find('%');
    if (pct == std::string::npos) {
        base += '%';
        pct = base.size() - 1;
    }
    auto candidate = [&](int i) { return base.substr(0, pct) + std::to_string(i) + base.substr(pct + 1); };
    // Errors of renaming and deleting never stop the caller; the one that left the file where it
    // was is told, so that the caller does not throw the file away.
    auto moveTo = [&](const std::string &target) -> std::string {
        fs::rename(fileName, target, ec);
        if (!ec)
            return {};
        return "no se puede renombrar " + fileName + " a " + target + ": " + ec.message();
    };
    if (count <= 0) {
        // With no count the backup name just loses its '%' ("log..bak" in the example above). Any
        // file of that name is removed first so the rename can take its place.
        std::string target = base.substr(0, pct) + base.substr(pct + 1);
        fs::remove(target, ec);
        return moveTo(target);
    }
    std::string oldest;
    fs::file_time_type oldestTime{};
    // The first candidate that does not exist is taken at once. Only when all Count exist is the
    // one with the oldest modification time reused; candidate 0 seeds the search, and a time that
    // cannot be read never replaces the choice.
    for (int i = 0; i < count; ++i) {
        std::string c = candidate(i);
        if (!fs::exists(c, ec))
            return moveTo(c);
        auto t = fs::last_write_time(c, ec);
        if (i == 0 || (!ec && t < oldestTime)) {
            oldest = c;
            oldestTime = t;
        }
    }
    fs::remove(oldest, ec);
    return moveTo(oldest);
}

// Every build of this program carries its version in this text, so that the version of a program
// file can be read without running it (the self-update compares it with the database's).
extern "C" __attribute__((used)) const char zvoFileVersionMarker[] = "ZVOFILEVERSION:" ZVO_VERSION_STRING;

namespace {

const char kMarkerHead[] = "ZVOFILEVERSION:";

bool IsVersionChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Reads in 1 MiB chunks, keeping only a short tail of earlier data in Window. Returns the digits
// and dots that follow a marker head, passing over any head not followed by a digit.
std::string VersionInFile(const std::string &fileName)
{
    std::ifstream f(fileName, std::ios::binary);
    if (!f)
        return {};
    const std::string head = kMarkerHead;
    const size_t keep = head.size() + 64;  // a marker cut by a chunk's end is found in the next
    std::string window;
    std::vector<char> buf(1 << 20);
    while (f) {
        f.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize n = f.gcount();
        if (n <= 0)
            break;
        window.append(buf.data(), static_cast<size_t>(n));
        size_t p = 0;
        while ((p = window.find(head, p)) != std::string::npos) {
            size_t v = p + head.size(), e = v;
            while (e < window.size() && IsVersionChar(window[e]))
                ++e;
            // Accepted only when another character follows inside the window, so a version is not
            // cut short. For example, "ZVOFILEVERSION:3.1" at a chunk's end waits for the next
            // chunk, which may add ".4".
            if (e < window.size() && e > v && window[v] != '.')
                return window.substr(v, e - v);
            if (e == window.size())
                break;  // may continue in the next chunk
            // Searches again after this head, so a later marker can still be found.
            p = v;
        }
        if (window.size() > keep)
            window.erase(0, window.size() - keep);
    }
    return {};
}

// What the Firebird client library says of itself ("LI-V3.0.11.33703 Firebird 3.0" gives
// "3.0.11.33703"); loaded here only for the question, the database layer links it properly.
std::string ClientLibraryVersion(const std::string &fileName)
{
    // RTLD_LOCAL keeps the library's symbols out of the lookup of later loads; the handle is
    // closed again before returning.
    void *lib = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return {};
    std::string result;
    using TGetVersion = void (*)(char *);
    if (auto fn = reinterpret_cast<TGetVersion>(dlsym(lib, "isc_get_client_version"))) {
        // The zero-filled buffer and strnlen keep the read within 256 bytes even if no terminator
        // is written.
        char text[256] = {};
        fn(text);
        std::string s(text, strnlen(text, sizeof text));
        // The version runs from the first digit to the first character that is neither a digit nor
        // a dot.
        size_t b = s.find_first_of("0123456789");
        if (b != std::string::npos) {
            size_t e = b;
            while (e < s.size() && IsVersionChar(s[e]))
                ++e;
            result = s.substr(b, e - b);
        }
    }
    dlclose(lib);
    return result;
}

bool ParseInt(const std::string &s, long long &value)
{
    if (s.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtoll(s.c_str(), &end, 10);
    // strtoll skips leading blanks and stops at trailing text, so these checks reject " 7" and
    // "7a". An out-of-range value sets errno and is rejected too.
    return errno == 0 && end && *end == '\0' && !std::isspace(static_cast<unsigned char>(s[0]));
}

std::string AsciiLower(std::string s)
{
    for (auto &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// A stream on one of the process's standard handles; the handle itself stays open.
class THandleStream : public std::iostream {
public:
    // The base is built without a buffer because buf_ does not exist yet at that point. The buffer
    // owns a dup of the handle, so destroying the stream closes only the copy.
    THandleStream(int fd, std::ios::openmode mode) : std::iostream(nullptr), buf_(::dup(fd), mode) { rdbuf(&buf_); }

private:
    __gnu_cxx::stdio_filebuf<char> buf_;
};

}  // namespace

std::string GetFileVers(const std::string &fileName)
{
    std::error_code ec;
    std::string version;
    std::string base = fs::path(fileName).filename().string();
    // Names starting with libfbclient or fbclient are asked through the library. Any other
    // existing file is scanned, except the running executable, which answers with its compiled
    // version.
    if (base.rfind("libfbclient", 0) == 0 || base.rfind("fbclient", 0) == 0) {
        version = ClientLibraryVersion(fileName);
    } else if (fs::exists(fileName, ec)) {
        if (fs::equivalent(fileName, "/proc/self/exe", ec))
            version = ZVO_VERSION_STRING;
        else
            version = VersionInFile(fileName);
    }
    if (version.empty())
        Trace(tlWarning, "GetFileVers: El fichero \"" + fileName + "\" no lleva información de versión.");
    return version;
}

int CompareVersions(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return -2;
    auto cut = [](std::string &rest) {
        size_t dot = rest.find('.');
        std::string part = rest.substr(0, dot);
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        return part;
    };
    std::string ra = a, rb = b;
    // A text that runs out first counts its missing parts as 0, so "1.2" is below "1.2.7":
    // the self-update must see the newer program.
    while (!ra.empty() || !rb.empty()) {
        bool hasA = !ra.empty(), hasB = !rb.empty();
        std::string pa = cut(ra), pb = cut(rb);
        long long va = 0, vb = 0;
        // An empty or non-integer part gives -2, as in "1..2". A trailing dot leaves nothing more
        // to compare, so "1." equals "1".
        if ((hasA && !ParseInt(pa, va)) || (hasB && !ParseInt(pb, vb)))
            return -2;
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

int VersionFromName(const std::string &name)
{
    std::string file = name;
    // Only the part after the last slash or backslash counts, so "sql/12_a/7_b.sql" gives 7.
    size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos)
        file = file.substr(slash + 1);
    size_t us = file.find('_');
    if (us == std::string::npos)
        return -1;
    std::string num = file.substr(0, us);
    if (!IsInteger(num))
        return -1;
    return static_cast<int>(std::strtol(num.c_str(), nullptr, 10));
}

std::string GetFileSymLink(const std::string &name)
{
    Trace(tlTrace, "GetFileSymLink(" + name + ")...");
    std::string result = name;
    std::error_code ec;
    // Only one level is followed, and the target comes back as stored, so a relative target stays
    // relative to the link's folder.
    if (fs::is_symlink(name, ec)) {
        fs::path target = fs::read_symlink(name, ec);
        if (!ec)
            result = target.string();
    }
    Trace(tlTrace, "...GetFileSymLink: " + result);
    return result;
}

bool IsFolderWritable(const std::string &folder)
{
    std::string dir = folder;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    std::error_code ec;
    std::string name;
    // Tries the first zovratmp_N for which nothing exists; symlink_status makes a dangling link
    // count as taken.
    for (int n = 0;; ++n) {
        name = dir + "zovratmp_" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(name, ec)))
            break;
    }
    // With O_EXCL, a file that appeared since the check makes the open fail, and the folder is
    // then reported as not writable.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    fs::remove(name, ec);
    return true;
}

bool ForceFolders(const std::string &path)
{
    std::string p = path;
    if (p.empty() || p.back() != '/')
        p += '/';
    bool result = false;
    std::error_code ec;
    // Each '/' after the first character ends a prefix. For "/a/b" with /a present, "/a" is
    // skipped and "/a/b" is created, giving true. When every folder already exists, nothing is
    // created and the result stays false.
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '/' || i == 0)
            continue;
        std::string prefix = p.substr(0, i);
        // Prefixes ending in ':' or in '/' (from a doubled slash) are never created.
        if (prefix.back() == ':' || prefix.back() == '/' || fs::is_directory(prefix, ec))
            continue;
        result = ::mkdir(prefix.c_str(), 0700) == 0;
    }
    return result;
}

namespace {

bool WriteAllTo(int fd, const char *data, size_t size)
{
    // Resumes short writes and retries after EINTR. A write of zero bytes returns false, so the
    // loop cannot spin.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void ReplaceFileContents(const std::string &fileName, const std::string &data, unsigned newFileMode)
{
    // The new file is made in the same folder, so that the rename replaces the old one at once.
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(newFileMode));
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EInOutError("No se puede crear el fichero " + fileName + ": " + std::strerror(errno));
    struct stat st;
    bool ok = true;
    // An existing file's permission bits, including setuid, setgid and sticky, are copied with
    // fchmod, which unlike open is not reduced by the umask.
    if (::stat(fileName.c_str(), &st) == 0)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    // fsync comes before the rename, so the name never points at data not yet on disk.
    ok = ok && WriteAllTo(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    // errno is saved before close can change it; it is only reported when a step failed.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The rename is tried only after every earlier step succeeded. On any failure the temporary
    // file is unlinked and the original stays as it was.
    if (ok && ::rename(temp.c_str(), fileName.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw EInOutError("No se puede escribir el fichero " + fileName + ": " + std::strerror(err));
    }
}

bool CopyFileKeepingMode(const std::string &source, const std::string &target)
{
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    // Created with the source's mode from the start: never readable by others meanwhile.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // Repeated with fchmod because the mode given to open is reduced by the umask.
    bool ok = ::fchmod(out, st.st_mode & 07777) == 0;
    char buf[65536];
    while (ok) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes means the end of the source and counts as success; a read error fails the
        // copy.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAllTo(out, buf, static_cast<size_t>(n));
    }
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    // Target was created by this call (O_EXCL), so unlinking it never removes a file that was
    // there before.
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}

std::unique_ptr<std::iostream> OpenNamedStream(const std::string &name, bool createFile)
{
    if (name.empty())
        return nullptr;
    // The special names match in any ASCII case, so "STD_Output" also gives standard output.
    std::string lower = AsciiLower(name);
    if (lower == "std_output")
        return std::make_unique<THandleStream>(STDOUT_FILENO, std::ios::out);
    if (lower == "std_error")
        return std::make_unique<THandleStream>(STDERR_FILENO, std::ios::out);
    if (lower == "std_input")
        return std::make_unique<THandleStream>(STDIN_FILENO, std::ios::in);
    // With CreateFile the file is opened for reading and writing and created or truncated;
    // otherwise it must exist and is opened for reading only.
    auto mode = createFile ? std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary
                           : std::ios::in | std::ios::binary;
    auto f = std::make_unique<std::fstream>(name, mode);
    if (!f->is_open())
        throw EInOutError(std::string(createFile ? "No se puede crear el fichero " : "No se puede abrir el fichero ") +
                          name + ": " + std::strerror(errno));
    return f;
}

std::string ModuleFileName(void *handle)
{
    if (!handle)
        return {};
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    std::string name = map->l_name;
    if (name.empty()) {
        // The main program's own entry has no name.
        std::error_code ec;
        name = fs::read_symlink("/proc/self/exe", ec).string();
    }
    return name;
}

std::string JoinFolders(const std::string &a, const std::string &b, char delim)
{
    if (delim == '\0')
        delim = '/';
    std::string ja = a, jb = b;
    // Only the two path separators are swapped; any other Delim leaves the texts as they are. With
    // '/', "a\b/" becomes "a/b/".
    if (delim == '/' || delim == '\\') {
        char other = delim == '/' ? '\\' : '/';
        for (auto *s : {&ja, &jb}) {
            for (auto &c : *s) {
                if (c == other)
                    c = delim;
            }
        }
    }
    // One trailing Delim of A and one leading Delim of B are dropped, the latter only when A is
    // not empty, so an absolute B alone stays absolute. "a/b/" and "/c" reach AddToken as "a/b"
    // and "c".
    if (!ja.empty() && ja.back() == delim)
        ja.pop_back();
    if (!ja.empty() && !jb.empty() && jb.front() == delim)
        jb.erase(0, 1);
    std::string result = AddToken(ja, jb, std::string(1, delim), '\0');
    Trace(tlTrace, "JoinFolders(" + ja + "," + jb + "): " + result);
    return result;
}

std::string UniqueComponentName(const QObject *owner, const std::string &base, bool forceNumber)
{
    if (!owner || base.empty())
        return {};
    for (int n = 0;; ++n) {
        // Without ForceNumber the candidates are Base, Base1, Base2 and so on; with it, Base0,
        // Base1 and so on. Names are compared case-sensitively, unlike in FindComponentByName.
        std::string candidate = (n == 0 && !forceNumber) ? base : base + std::to_string(n);
        QString q = QString::fromStdString(candidate);
        bool used = false;
        for (const QObject *child : owner->children()) {
            if (child->objectName() == q) {
                used = true;
                break;
            }
        }
        if (!used)
            return candidate;
    }
}

QObject *FindComponentByName(const QObject *owner, const std::string &name, const QMetaObject *classType)
{
    if (!owner || name.empty())
        return nullptr;
    std::string wanted = AsciiLower(name);
    // Walks the children in list order and returns the first one whose name and class both match;
    // inherits also accepts ClassType itself.
    for (QObject *child : owner->children()) {
        if (AsciiLower(child->objectName().toStdString()) != wanted)
            continue;
        if (classType && !child->metaObject()->inherits(classType))
            continue;
        return child;
    }
    return nullptr;
}

std::string GetWindowsUserName()
{
    struct passwd pw;
    struct passwd *found = nullptr;
    std::vector<char> buf(16384);
    // The reentrant lookup of the effective user comes first. When it finds no entry, the USER
    // variable is used, and the result is empty if that is unset too.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char *env = std::getenv("USER");
    return env ? env : "";
}

std::string GetComputerNameStr()
{
    char name[256] = {};
    // The buffer is zero-filled and one byte less is passed, so the name stays terminated even
    // when truncated.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
