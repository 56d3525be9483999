/*
 * Exercises the file and system helpers. These cover reading an embedded version from executables
 * and libraries, comparing versions, and taking a number from script names. They also cover
 * creating folders, probing whether a folder is writable and resolving symlinks. Other checks
 * cover owner-only modes on new folders and files, keeping the old file whole when a replacement
 * fails, and opening named or standard streams. The remaining helpers are module paths, path
 * joining, lookup of Qt child objects by name, and the user and host names.
 */
#include "base/system/fileutils.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"
#include "zvoversion.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes in binary mode, so bytes such as '\0' reach the file exactly as given.
void WriteFile(const std::string &name, const std::string &data)
{
    std::ofstream f(name, std::ios::binary);
    f << data;
}

// Rebuilds the exact warning that GetFileVers logs, so that it can be looked up in the trace.
std::string Warning(const std::string &name)
{
    return "(warning, 65001): GetFileVers: El fichero \"" + name + "\" no lleva información de versión.";
}

}  // namespace

TEST(FileUtils, GetFileVersOfOurProgram)
{
    // /proc/self/exe names the running binary, whose version must equal the compiled-in string.
    EXPECT_EQ(GetFileVers(fs::read_symlink("/proc/self/exe").string()), ZVO_VERSION_STRING);

    // A copy that is not running: the version is read out of the file.
    QTemporaryDir dir;
    std::string copy = dir.filePath("zovrasii-copy").toStdString();
    fs::copy_file("/proc/self/exe", copy);
    EXPECT_EQ(GetFileVers(copy), ZVO_VERSION_STRING);

    // The marker found across the reader's 1 MiB chunks, and a bare marker skipped.
    std::string split = dir.filePath("split").toStdString();
    // The data is 1 MiB minus 7 bytes. The first 15-byte marker therefore starts 7 bytes before
    // the boundary and ends 8 bytes into the next chunk.
    std::string data(std::string(1 << 20, 'x').substr(0, (1 << 20) - 7));
    // Made at run time, so that this binary does not carry a marker of its own.
    std::string version = std::to_string(12) + ".3.45";
    // The first marker is followed at once by '\0', so it carries no version and the reader must
    // go on to the second one.
    data += std::string("ZVOFILEVERSION:") + '\0' + "ZVOFILEVERSION:" + version + '\0' + "tail";
    WriteFile(split, data);
    EXPECT_EQ(GetFileVers(split), version);
}

TEST(FileUtils, GetFileVersWithoutVersion)
{
    QTemporaryDir dir;
    std::string text = dir.filePath("plain.txt").toStdString();
    WriteFile(text, "no version here");
    std::string missing = dir.filePath("missing.exe").toStdString();
    TTraceCapture trace;
    // A file without the marker and a file that does not exist both give "" and log the same
    // warning.
    EXPECT_EQ(GetFileVers(text), "");
    EXPECT_EQ(GetFileVers(missing), "");
    EXPECT_TRUE(trace.Contains(Warning(text)));
    EXPECT_TRUE(trace.Contains(Warning(missing)));
}

TEST(FileUtils, GetFileVersOfTheClientLibrary)
{
    const std::string lib = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";
    // Runs only where this library file is present.
    if (!fs::exists(lib))
        GTEST_SKIP() << "no client library at " << lib;
    std::string v = GetFileVers(lib);
    ASSERT_FALSE(v.empty());
    // CompareVersions returns 1 when its first argument is the newer one.
    EXPECT_EQ(CompareVersions(v, "2.5"), 1) << v;  // this program needs Firebird 3 or later
    EXPECT_EQ(v.find_first_not_of("0123456789."), std::string::npos) << v;
}

TEST(FileUtils, CompareVersions)
{
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"1.10", "1.9", 1}, {"2", "10", -1},       {"1.a", "1.2", -2},   {"1.2", "1.2.7", -1}, {"1.2.7", "1.2", 1},
        {"1.2", "1.2.0", 0}, {"1.0.0", "1.0.0", 0}, {"", "1", -2},       {"1", "", -2},        {"1..2", "1.0.2", -2},
        {"3.0.11.33703", "3.0.9", 1}, {"1.2.0.1", "1.2", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

// Only the leading digits of the file name before an underscore count, never the folders. No
// digits, a letter before them, or a value too big for the result gives -1.
TEST(FileUtils, VersionFromName)
{
    EXPECT_EQ(VersionFromName("/opt/scripts/125_alter.sql"), 125);
    EXPECT_EQ(VersionFromName("7_x_y.sql"), 7);
    EXPECT_EQ(VersionFromName("/opt/dir_9/alter.sql"), -1);
    EXPECT_EQ(VersionFromName("alter.sql"), -1);
    EXPECT_EQ(VersionFromName("_alter.sql"), -1);
    EXPECT_EQ(VersionFromName("v12_alter.sql"), -1);
    EXPECT_EQ(VersionFromName("99999999999_alter.sql"), -1);
}

TEST(FileUtils, FoldersAndLinks)
{
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();

    std::string deep = root + "/a/b/c";
    // ForceFolders returns true when it created something and false when nothing was missing.
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_FALSE(ForceFolders(deep + "/"));  // nothing missing

    EXPECT_TRUE(IsFolderWritable(root));
    // The probe file is removed afterwards. When zovratmp_0 already exists, the probe must leave
    // it in place and must not leave a zovratmp_1 behind.
    EXPECT_FALSE(fs::exists(root + "/zovratmp_0"));
    WriteFile(root + "/zovratmp_0", "");
    EXPECT_TRUE(IsFolderWritable(root + "/"));
    EXPECT_TRUE(fs::exists(root + "/zovratmp_0"));
    EXPECT_FALSE(fs::exists(root + "/zovratmp_1"));
    EXPECT_FALSE(IsFolderWritable(root + "/missing"));
    if (geteuid() != 0) {  // root writes anywhere
        // With only read and execute for the owner, the folder must be reported unwritable and
        // stay empty.
        fs::permissions(deep, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(IsFolderWritable(deep));
        EXPECT_TRUE(fs::is_empty(deep));
    }

    std::string target = root + "/target.txt";
    WriteFile(target, "x");
    fs::create_symlink(target, root + "/link");
    // A link resolves to its target. A regular file or a missing path comes back unchanged.
    EXPECT_EQ(GetFileSymLink(root + "/link"), target);
    EXPECT_EQ(GetFileSymLink(target), target);
    EXPECT_EQ(GetFileSymLink(root + "/none"), root + "/none");
}

TEST(FileUtils, FoldersAndFilesThatMayHoldSecretsAreTheOwnersOnly)
{
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    // Under umask 022, new folders must still be 0700 and a new file 0600. The mask is restored at
    // the end for later tests.
    const mode_t oldMask = ::umask(022);
    auto mode = [](const std::string &name) {
        struct stat st;
        // The lambda returns 0 when stat fails, which never equals an expected mode.
        return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    ASSERT_TRUE(ForceFolders(root + "/conf/ZovraSii/INS"));
    for (const char *folder : {"/conf", "/conf/ZovraSii", "/conf/ZovraSii/INS"})
        EXPECT_EQ(mode(root + folder), 0700u) << folder;

    std::string name = root + "/conf/opciones.xml";
    ReplaceFileContents(name, "<CONFIG/>");
    EXPECT_EQ(mode(name), 0600u);
    ::chmod(name.c_str(), 0640);
    ReplaceFileContents(name, "<CONFIG A=\"1\"/>");
    EXPECT_EQ(mode(name), 0640u);  // a file that existed keeps its mode
    // An explicit 0666 is reduced by the umask to 0644. CopyFileKeepingMode copies the mode and
    // refuses to overwrite.
    ReplaceFileContents(root + "/conf/peticion.xml", "x", 0666);
    EXPECT_EQ(mode(root + "/conf/peticion.xml"), 0644u);  // the umask applies

    EXPECT_TRUE(CopyFileKeepingMode(name, root + "/conf/copia.tmp"));
    EXPECT_EQ(mode(root + "/conf/copia.tmp"), 0640u);
    EXPECT_FALSE(CopyFileKeepingMode(name, root + "/conf/copia.tmp"));  // never over another file
    ::umask(oldMask);
}

TEST(FileUtils, AFailedReplacementLeavesTheEarlierFileWhole)
{
    QTemporaryDir dir;
    std::string name = dir.filePath("peticion.xml").toStdString();
    WriteFile(name, "anterior");
    // Files may not grow beyond 1 KB while the new contents are written (the disk is full).
    struct sigaction ignore {}, old {};
    // With SIGXFSZ ignored, going past the size limit makes the write fail with an error instead
    // of ending the process.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The limit is 1024 bytes and the new contents are 5000 bytes, so the write has to fail.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        ReplaceFileContents(name, std::string(5000, 'n'));
    } catch (const EInOutError &e) {
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    // The limit and the signal handler are put back before any check, so a failed expectation
    // cannot leave them set.
    EXPECT_EQ(error.rfind("No se puede escribir el fichero " + name + ": ", 0), 0u) << error;
    std::ifstream f(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "anterior");
    // Exactly one entry must remain, so no temporary file may be left beside the original.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator()), 1);
}

TEST(FileUtils, OpenNamedStream)
{
    QTemporaryDir dir;
    std::string name = dir.filePath("s.bin").toStdString();
    // An empty name gives null. true creates or truncates, and false opens an existing file. A
    // missing file or folder throws EInOutError, and the standard stream names match in any letter
    // case.
    EXPECT_EQ(OpenNamedStream("", true), nullptr);
    {
        auto s = OpenNamedStream(name, true);
        ASSERT_TRUE(s);
        *s << "hola";
    }
    WriteFile(name + "2", "");
    {
        auto s = OpenNamedStream(name, false);
        std::string text;
        *s >> text;
        EXPECT_EQ(text, "hola");
    }
    {
        auto s = OpenNamedStream(name, true);  // created again: truncated
    }
    EXPECT_EQ(fs::file_size(name), 0u);
    EXPECT_THROW(OpenNamedStream(dir.filePath("missing").toStdString(), false), EInOutError);
    EXPECT_THROW(OpenNamedStream(dir.filePath("no/such/file").toStdString(), true), EInOutError);

    auto err = OpenNamedStream("STD_ERROR", false);
    ASSERT_TRUE(err);
    *err << "" << std::flush;
    EXPECT_TRUE(err->good());
    EXPECT_TRUE(OpenNamedStream("std_output", false));
    EXPECT_TRUE(OpenNamedStream("Std_Input", false));
}

TEST(FileUtils, ModuleFileName)
{
    // A null handle gives "". A dlopen handle gives the absolute path of the loaded library.
    EXPECT_EQ(ModuleFileName(nullptr), "");
    void *lib = dlopen("libz.so.1", RTLD_NOW);
    ASSERT_TRUE(lib);
    std::string name = ModuleFileName(lib);
    EXPECT_TRUE(fs::path(name).is_absolute()) << name;
    EXPECT_NE(name.find("libz.so"), std::string::npos) << name;
    dlclose(lib);
}

// From the cases, one delimiter at most is dropped from the end of the first part and one from the
// start of the second, and then one delimiter goes between them. '\0' stands for '/', and a
// backslash inside a part becomes '/' when '/' is the delimiter. When the second part is empty,
// the first comes back without its trailing delimiter.
TEST(FileUtils, JoinFolders)
{
    struct Case {
        const char *a, *b;
        char delim;
        const char *result;
    } cases[] = {
        {"C:\\data\\", "\\doc.xml", '\\', "C:\\data\\doc.xml"},
        {"dir\\sub", "a/b", '/', "dir/sub/a/b"},
        {"dir/", "/file", '\0', "dir/file"},
        {"dir", "file", '\0', "dir/file"},
        {"", "/file", '/', "/file"},
        {"dir/", "", '/', "dir"},
        {"", "", '/', ""},
        {"a", "b", ';', "a;b"},
        {"a//", "//b", '/', "a///b"},  // only one delimiter is dropped from each side
    };
    for (const auto &c : cases)
        EXPECT_EQ(JoinFolders(c.a, c.b, c.delim), c.result) << c.a << " + " << c.b;
}

TEST(FileUtils, ComponentNames)
{
    QObject owner;
    // With true a number is always added, starting at 0. With false the bare name is used while it
    // is free; otherwise taken numbers are skipped, and Grid1 here leads to Grid2.
    EXPECT_EQ(UniqueComponentName(&owner, "Grid", true), "Grid0");
    EXPECT_EQ(UniqueComponentName(&owner, "Grid", false), "Grid");
    auto *grid = new QObject(&owner);
    grid->setObjectName("Grid");
    (new QObject(&owner))->setObjectName("Grid1");
    EXPECT_EQ(UniqueComponentName(&owner, "Grid", false), "Grid2");
    EXPECT_EQ(UniqueComponentName(&owner, "grid", false), "grid");  // names compare exactly
    EXPECT_EQ(UniqueComponentName(nullptr, "Grid", false), "");
    EXPECT_EQ(UniqueComponentName(&owner, "", false), "");

    auto *timer = new QTimer(&owner);
    timer->setObjectName("Edit1");
    // Lookup ignores letter case. When a meta-object is given, only children of that class or a
    // subclass match.
    EXPECT_EQ(FindComponentByName(&owner, "EDIT1"), timer);
    EXPECT_EQ(FindComponentByName(&owner, "edit1", &QTimer::staticMetaObject), timer);
    EXPECT_EQ(FindComponentByName(&owner, "Edit1", &QObject::staticMetaObject), timer);
    EXPECT_EQ(FindComponentByName(&owner, "Edit1", &QThread::staticMetaObject), nullptr);
    EXPECT_EQ(FindComponentByName(&owner, "grid"), grid);
    EXPECT_EQ(FindComponentByName(&owner, ""), nullptr);
    EXPECT_EQ(FindComponentByName(nullptr, "Grid"), nullptr);
}

TEST(FileUtils, UserAndComputer)
{
    struct passwd *pw = getpwuid(geteuid());
    ASSERT_TRUE(pw);
    EXPECT_EQ(GetWindowsUserName(), pw->pw_name);
    // The zeroed buffer, one byte longer than the length passed, keeps the host name terminated.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(GetComputerNameStr(), host);
    EXPECT_FALSE(GetComputerNameStr().empty());
}
