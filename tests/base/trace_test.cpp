/*
 * Tests the trace log. TraceInit sets the level, the file, the backup name pattern, the number of
 * backups and two flags, and Trace writes a timestamped entry when its level passes the filter.
 * Each TraceTest gets a fresh temporary folder, and TearDown resets tracing to tlNone with no
 * file, so no test inherits another's settings. The cases cover level filtering, the line layout,
 * daily rotation into numbered backups, file permissions, concurrent writers, write failures,
 * level names and exception reports.
 */
#include "base/core/trace.h"
#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { file = dir.filePath("zovra.log").toStdString(); }
    void TearDown() override { TraceInit(tlNone, "", "", -1, false, false); }
    QTemporaryDir dir;
    std::string file;
};

TEST_F(TraceTest, LevelFiltering)
{
    // At tlNone nothing is written, not even a tlNone message. After SetTraceLevel(tlTrace), tlAll
    // is dropped while tlTrace and tlNone are written.
    TraceInit(tlNone, file, ".old%", 10, false, false);
    for (int l = tlIgnore; l <= tlNone; ++l)
        EXPECT_FALSE(Trace(static_cast<TTraceLevel>(l), "x"));
    SetTraceLevel(tlTrace);
    EXPECT_FALSE(Trace(tlAll, "dropped"));
    EXPECT_TRUE(Trace(tlTrace, "kept"));
    EXPECT_TRUE(Trace(tlNone, "none is written too"));
    // SetTraceLevel returns the level it replaces.
    EXPECT_EQ(SetTraceLevel(tlIgnore), tlTrace);
    std::string text = ReadAll(file);
    // The file starts with a header line, and each entry shows its level name padded inside
    // parentheses.
    EXPECT_EQ(text.rfind("New trace file opened, codepage: 65001\r\n", 0), 0u);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find(" (trace  , 65001): kept\r\n"), std::string::npos);
}

TEST_F(TraceTest, LineFormat)
{
    TraceInit(tlAll, file, ".old%", 10, false, false);
    Trace(tlInfo, "hola");
    std::string text = ReadAll(file);
    // Skips the header line to reach the first entry.
    std::string line = text.substr(text.find("\r\n") + 2);
    // yyyy/mm/dd hh:nn:ss.zzz (info   , 65001): hola
    ASSERT_GE(line.size(), 23u);
    // Positions 4, 13 and 19 are the date slash, the time colon and the millisecond dot of the
    // 23-character timestamp.
    EXPECT_EQ(line[4], '/');
    EXPECT_EQ(line[13], ':');
    EXPECT_EQ(line[19], '.');
    EXPECT_EQ(line.substr(23), " (info   , 65001): hola\r\n");
}

TEST_F(TraceTest, KeepTodaysFileAppendsAndOldFileRotates)
{
    { std::ofstream(file) << "earlier\r\n"; }
    // With the fifth argument true, a file last written today is appended to and no backup is
    // made.
    TraceInit(tlAll, file, ".old%", 10, true, false);
    Trace(tlInfo, "today");
    EXPECT_EQ(ReadAll(file).rfind("earlier\r\n", 0), 0u);
    EXPECT_FALSE(fs::exists(file + ".old0"));

    // Backdating the file by two days makes the next TraceInit move it to the first backup name
    // and start a new file with a header.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    TraceInit(tlAll, file, ".old%", 10, true, false);
    Trace(tlInfo, "new day");
    EXPECT_TRUE(fs::exists(file + ".old0"));
    EXPECT_EQ(ReadAll(file).rfind("New trace file opened", 0), 0u);
}

TEST_F(TraceTest, AllBackupsTakenReplacesTheOldest)
{
    auto now = fs::file_time_type::clock::now();
    // All ten backup names already exist. .old6 is the oldest at 100 hours, so it is the one
    // replaced and .old0 stays untouched.
    for (int i = 0; i < 10; ++i) {
        std::ofstream(file + ".old" + std::to_string(i)) << i;
        fs::last_write_time(file + ".old" + std::to_string(i), now - std::chrono::hours(i == 6 ? 100 : 10));
    }
    { std::ofstream(file) << "current"; }
    TraceInit(tlAll, file, ".old%", 10, false, false);
    Trace(tlInfo, "x");
    EXPECT_EQ(ReadAll(file + ".old6"), "current");
    EXPECT_EQ(ReadAll(file + ".old0"), "0");
}

TEST_F(TraceTest, ABackupThatCannotBeMadeKeepsTheFile)
{
    // The only backup name is taken by a folder that can be neither removed nor replaced.
    fs::create_directories(file + ".old0/inside");
    { std::ofstream(file) << "yesterday\r\n"; }
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    // Only one backup is allowed and a non-empty folder holds its name, so the rename fails.
    // Tracing keeps writing to the old file and logs a warning that gives the reason.
    TraceInit(tlAll, file, ".old%", 1, true, false);
    EXPECT_TRUE(Trace(tlInfo, "today"));
    std::string text = ReadAll(file);
    EXPECT_EQ(text.rfind("yesterday\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(" (warning, 65001): No se renueva el fichero de traza, se sigue escribiendo en él: no se puede "
                        "renombrar " + file + " a " + file + ".old0: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" (info   , 65001): today\r\n"), std::string::npos);
}

TEST_F(TraceTest, ANewFileIsReadableByItsOwnerOnly)
{
    // With umask 022, group and others could read a new file, yet it must end up 0600. That holds
    // both when the first write creates it and when an append recreates it after deletion.
    mode_t old = ::umask(022);
    auto mode = [&] {
        struct stat st;
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    TraceInit(tlAll, file, ".old%", 10, false, false);
    Trace(tlInfo, "x");  // started anew
    EXPECT_EQ(mode(), 0600u);
    fs::remove(file);
    Trace(tlInfo, "y");  // made again by appending
    EXPECT_EQ(mode(), 0600u);
    ::umask(old);
}

TEST_F(TraceTest, ConcurrentLinesNeverMix)
{
    // The sixth argument is true. Each thread writes 200 lines of 300 copies of its own letter, so
    // any mixing would put two letters in one line or change its length.
    TraceInit(tlAll, file, ".old%", 10, false, true);
    const int threads = 8, lines = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            std::string payload(300, static_cast<char>('a' + t));
            for (int i = 0; i < lines; ++i)
                Trace(tlInfo, payload);
        });
    for (auto &th : pool)
        th.join();
    std::istringstream in(ReadAll(file));
    std::string line;
    int count = 0;
    std::getline(in, line);  // the header line
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        // getline removes only the LF, so each entry must still end in the CR of its CRLF.
        ASSERT_EQ(line.back(), '\r');
        std::string payload = line.substr(line.find("): ") + 3);
        payload.pop_back();
        ASSERT_EQ(payload.size(), 300u);
        ASSERT_EQ(payload.find_first_not_of(payload[0]), std::string::npos);
        ++count;
    }
    EXPECT_EQ(count, threads * lines);
}

TEST_F(TraceTest, UnwritableFileRaisesButSafeVariantDoesNot)
{
    // The path lies in a missing folder. Trace raises EInOutError, while TraceSafe reports false
    // instead.
    TraceInit(tlAll, dir.filePath("missing/folder/x.log").toStdString(), ".old%", 10, false, false);
    EXPECT_THROW(Trace(tlInfo, "x"), EInOutError);
    EXPECT_FALSE(TraceSafe(tlInfo, "x"));
}

TEST_F(TraceTest, ExceptionReportNeverThrowsWhenTheFileCannotBeWritten)
{
    // Both functions are checked at compile time to be noexcept, and then they run against a file
    // that cannot be written.
    static_assert(noexcept(TraceException(nullptr)));
    const std::string text;
    static_assert(noexcept(TraceSafe(tlInfo, text)));
    TraceInit(tlAll, dir.filePath("missing/folder/x.log").toStdString(), ".old%", 10, false, false);
    EZvoError e("boom");
    EXPECT_NO_THROW(TraceException(&e));
    EXPECT_NO_THROW(TraceException(nullptr));
}

TEST_F(TraceTest, TextIsWrittenAsItsRawBytes)
{
    TraceInit(tlAll, file, ".old%", 10, false, false);
    // Line breaks inside the message are written unchanged, and the entry still ends with CRLF.
    Trace(tlInfo, "one\ntwo\r\nthree");
    EXPECT_NE(ReadAll(file).find("): one\ntwo\r\nthree\r\n"), std::string::npos);
}

TEST(TraceNames, FromAndTo)
{
    // Names match in Spanish or English whatever the case, but a leading blank is not accepted and
    // gives tlNone. TraceLevelName uses Spanish for "es" and English otherwise, and an
    // out-of-range level reads "none".
    EXPECT_EQ(TraceLevelFromName("TODOS"), tlAll);
    EXPECT_EQ(TraceLevelFromName("AviSo"), tlWarning);
    EXPECT_EQ(TraceLevelFromName("warning"), tlWarning);
    EXPECT_EQ(TraceLevelFromName(" warning"), tlNone);
    EXPECT_EQ(TraceLevelName(tlWarning, "es"), "aviso");
    EXPECT_EQ(TraceLevelName(tlWarning, "EN"), "warning");
    EXPECT_EQ(TraceLevelName(tlWarning, ""), "warning");
    EXPECT_EQ(TraceLevelName(static_cast<TTraceLevel>(9), ""), "none");
}

TEST_F(TraceTest, ExceptionWithStack)
{
    // A caught exception is written with its class name, its message and a stack trace. A null
    // pointer writes a "null" report.
    TraceInit(tlAll, file, ".old%", 10, false, false);
    try {
        throw EZvoError("boom");
    } catch (const std::exception &e) {
        TraceException(&e);
    }
    TraceException(nullptr);
    std::string text = ReadAll(file);
    EXPECT_NE(text.find("EXCEPCIÓN: [EZvoError] boom"), std::string::npos);
    EXPECT_NE(text.find("Stacktrace:\r\n\r\n  $"), std::string::npos);
    EXPECT_NE(text.find("EXCEPCIÓN: null"), std::string::npos);
}

}  // namespace
