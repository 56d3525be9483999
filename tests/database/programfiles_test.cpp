// Program files brought up to date from table EJECUTABLES or from a folder.
#include "database/access/programfiles.h"

#include "dbtesthelpers.h"

#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"
#include "support/zlibpack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A program file as GetFileVers reads it; the marker is made at run time.
std::string Program(const std::string &version, const std::string &body = "cuerpo")
{
    // Program builds body, then an eight-byte marker that begins with a NUL byte, then "VERSION:",
    // the version, one NUL and trailing bytes. The marker is built with an explicit length because
    // a plain C-string constructor would stop at the leading NUL. For example, Program("2.1.0")
    // gives "cuerpo", the marker, "VERSION:2.1.0", NUL, "fin".
    return body + std::string("\0ZVOFILE", 8) + "VERSION:" + version + std::string(1, '\0') + "fin";
}

// ReadAll returns the file's bytes unchanged, because the stream is binary. A file that cannot be
// opened gives an empty string, since nothing is copied out of the unopened buffer.
std::string ReadAll(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string &name, const std::string &data)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it.
    // The file is therefore complete on disk before the code under test reads it, and trunc drops
    // any longer earlier content.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << data;
}

TDateTime MTime(const std::string &name)
{
    // st is zero-initialised, so if stat fails the time read is the epoch. Only whole seconds are
    // kept, because tv_nsec is ignored.
    struct stat st{};
    ::stat(name.c_str(), &st);
    return DateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec));
}

void SetMTime(const std::string &name, TDateTime value)
{
    timespec t[2];
    // TDateTime counts days, so it is converted through QDateTime to whole seconds since the epoch
    // and the fraction of a second is dropped.
    t[0].tv_sec = static_cast<time_t>(DateTimeToQDateTime(value).toSecsSinceEpoch());
    t[0].tv_nsec = 0;
    // Index 0 is the access time and index 1 is the modification time. Both get the same second,
    // and flag 0 follows symbolic links.
    t[1] = t[0];
    ::utimensat(AT_FDCWD, name.c_str(), t, 0);
}

// Each test gets a new database from TTestDB and a temporary folder holding "bin" (the target) and
// "src" (the source). Rows are added through their own committed transactions, while the code
// under test uses the shared transaction.
class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = db.Connect();
        transaction = std::make_shared<TIBTransaction>(database);
        target = dir.filePath("bin").toStdString();
        source = dir.filePath("src").toStdString();
        fs::create_directories(target);
        fs::create_directories(source);
    }
    void TearDown() override
    {
        // RefusalsLeaveTheFileUntouched removes the owner's write permission from the target
        // folder. Adding it back lets QTemporaryDir delete the files inside when it cleans up.
        fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
    }

    void AddRow(const std::string &name, const std::string &version, TDateTime date, const std::string &contents,
                const std::string &dependsOn = "", bool compressed = true)
    {
        // The row goes in through its own transaction and is committed at once, so the fixture's
        // transaction sees it when it starts later.
        auto t = std::make_shared<TIBTransaction>(database);
        t->StartTransaction();
        TIBSQL q(t);
        q.SetSQL("insert into EJECUTABLES (EJEC_NOMBRE, EJEC_VERSION, EJEC_FECHA, EJEC_BINARY, DEPENDE_DE) "
                 "values (:n, :v, :f, :b, :d)");
        q.ParamByName("n").SetAsString(name);
        q.ParamByName("v").SetAsString(version);
        q.ParamByName("f").SetAsDateTime(date);
        // By default the contents are packed with ZlibPack, the form the table is read in. Passing
        // false stores the bytes as given, which lets a test put a damaged or non-zlib stream in
        // the table.
        q.ParamByName("b").SetAsBlob(compressed ? ZlibPack(contents) : contents);
        // An empty dependsOn stores NULL in DEPENDE_DE, so the row depends on nothing.
        if (dependsOn.empty())
            q.ParamByName("d").Clear();
        else
            q.ParamByName("d").SetAsString(dependsOn);
        q.ExecQuery();
        t->Commit();
    }
    int Update(const std::string &name, bool ignoreDatabase = false, bool noDependents = true)
    {
        // ignoreDatabase defaults to false and noDependents to true, so by default only the named
        // file is considered and the table row is preferred.
        const int result = UpdateFileFromDB(name, source, target, transaction, ignoreDatabase, noDependents);
        transaction->Commit();  // the caller ends the transaction, as the self-update does
        return result;
    }
    std::string Target(const std::string &name) const { return target + "/" + name; }
    // The names are sorted so that a whole-folder comparison with an expected list also catches
    // any temporary file left behind.
    std::vector<std::string> TargetFiles() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(target))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TTestDB db;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    QTemporaryDir dir;
    std::string target, source;
    // The date has whole seconds only, so a modification time set from it can be compared within a
    // tolerance of one second.
    const TDateTime rowDate = EncodeDate(2026, 3, 14) + EncodeTime(9, 26, 53, 0);
};

TEST_F(ProgramFilesTest, VersionTextsDecide)
{
    // The row holds version 2.1.0 with body "nuevo". Each case below writes a local file with body
    // "viejo" and its own version text.
    AddRow("ZOVRASII", "2.1.0", rowDate, Program("2.1.0", "nuevo"));
    // Equal version: left alone. Any other text, older or not, replaces it.
    struct {
        const char *local;
        bool replaced;
    } cases[] = {{"2.1.0", false}, {"2.2.0", true}, {"1.0", true}, {"2.1.0.0", true}};
    for (auto &c : cases) {
        WriteAll(Target("ZOVRASII"), Program(c.local, "viejo"));
        // The name is passed with another folder in front, but the file checked and written is the
        // one in target, which shows that only the base name is used.
        EXPECT_EQ(Update("/otra/carpeta/ZOVRASII"), 0);
        const std::string now = ReadAll(Target("ZOVRASII"));
        EXPECT_EQ(now == Program("2.1.0", "nuevo"), c.replaced) << c.local;
        if (c.replaced) {
            // 1.0 / 86400 days is one second, so the written file's modification time must be the
            // row's date and not the time of the write.
            EXPECT_NEAR(MTime(Target("ZOVRASII")), rowDate, 1.0 / 86400) << "the row's date";
        }
    }
    // The target folder holds only ZOVRASII after every case, so no temporary file is left and no
    // second name is made.
    EXPECT_EQ(TargetFiles(), std::vector<std::string>{"ZOVRASII"});
    // The transaction is started for the caller, who ends it.
    UpdateFileFromDB("ZOVRASII", source, target, transaction, false, true);
    // Without Update's commit, the transaction is still active after the call, which shows the
    // function started it.
    EXPECT_TRUE(transaction->InTransaction());
    transaction->Commit();

    // An empty row version differs from any local version.
    AddRow("VACIA", "", rowDate, Program("", "x"));
    // The row's version is empty and the local one is "1.0". They differ, so the row's contents
    // replace the file.
    WriteAll(Target("VACIA"), Program("1.0"));
    Update("VACIA");
    EXPECT_EQ(ReadAll(Target("VACIA")), Program("", "x"));
}

TEST_F(ProgramFilesTest, DatesDecideWithoutVersion)
{
    // The stored contents carry no version marker, so the version "9.9" is not used and the dates
    // decide.
    AddRow("DATOS.BIN", "9.9", rowDate, "datos nuevos");
    struct {
        double seconds;
        bool replaced;
    } cases[] = {{0, false}, {10, false}, {-10, false}, {11, true}, {-11, true}, {-3600, true}};
    for (auto &c : cases) {
        WriteAll(Target("DATOS.BIN"), "datos viejos");
        // The old contents are rewritten before each case, so every case starts from the same file
        // and only the time differs.
        SetMTime(Target("DATOS.BIN"), rowDate + c.seconds / 86400);
        Update("DATOS.BIN");
        EXPECT_EQ(ReadAll(Target("DATOS.BIN")) == "datos nuevos", c.replaced) << c.seconds;
    }
    // A missing file is always written.
    fs::remove(Target("DATOS.BIN"));
    // With no local file there is no date to compare, so the row is written whatever its date.
    Update("DATOS.BIN");
    EXPECT_EQ(ReadAll(Target("DATOS.BIN")), "datos nuevos");
}

TEST_F(ProgramFilesTest, FromTheSourceFolderWhenThereIsNoRow)
{
    // No table row exists for LIBEXTRA.SO, so the file in the source folder is used.
    WriteAll(source + "/LIBEXTRA.SO", Program("3.0", "extra"));
    EXPECT_EQ(Update("LIBEXTRA.SO"), 0);
    EXPECT_EQ(ReadAll(Target("LIBEXTRA.SO")), Program("3.0", "extra"));
    // A copy carries the time of the copy, not the source's date.
    EXPECT_NEAR(MTime(Target("LIBEXTRA.SO")), Now(), 60.0 / 86400);

    // IgnoreDatabase takes the folder even with a row.
    AddRow("LIBEXTRA.SO", "4.0", rowDate, Program("4.0", "de la bd"));
    // The folder's version 3.1 differs from the row's 4.0, so the result shows which one was
    // taken.
    WriteAll(source + "/LIBEXTRA.SO", Program("3.1", "carpeta"));
    // Passing ignoreDatabase as true takes the folder copy even though a row exists.
    Update("LIBEXTRA.SO", true);
    EXPECT_EQ(ReadAll(Target("LIBEXTRA.SO")), Program("3.1", "carpeta"));
    // Without the flag the row is used, and its version 4.0 replaces the local 3.1.
    Update("LIBEXTRA.SO");
    EXPECT_EQ(ReadAll(Target("LIBEXTRA.SO")), Program("4.0", "de la bd"));

    // No row and no source: nothing happens.
    EXPECT_EQ(Update("NINGUNO"), 0);
    // The call for NINGUNO added nothing, so only the earlier file remains.
    EXPECT_EQ(TargetFiles(), std::vector<std::string>{"LIBEXTRA.SO"});
}

TEST_F(ProgramFilesTest, RefusalsLeaveTheFileUntouched)
{
    // The row's version 2.0 differs from the local 1.0, so an update is due and must be refused.
    AddRow("PROG", "2.0", rowDate, Program("2.0"));
    WriteAll(Target("PROG"), Program("1.0"));
    // With every write bit removed, the existing file cannot be opened for writing. The expected
    // message reports the file as in use, and the old contents must stay.
    fs::permissions(Target("PROG"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    try {
        Update("PROG");
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "NO SE PUEDE ACTUALIZAR EL FICHERO PROG PORQUE ALGUIEN LO ESTÀ USANDO.");
    }
    EXPECT_EQ(ReadAll(Target("PROG")), Program("1.0"));

    if (::geteuid() != 0) {  // root writes into any folder
        // Removing the owner's write permission from the folder means no file can be created in
        // it, which gives the second refusal message with the folder's path. TearDown puts the
        // permission back.
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::remove);
        try {
            Update("PROG");
            FAIL();
        } catch (const EZvoError &e) {
            EXPECT_EQ(std::string(e.what()), "NO SE PUEDE ACTUALIZAR EL EJECUTABLE EN LA CARPETA " + target + ".");
        }
    }
}

// A damaged or cut stream in the table must not leave a partial program: the old file stays
// and no temporary file is left behind.
TEST_F(ProgramFilesTest, DamagedContentsKeepTheOldFile)
{
    // A body of 200000 bytes makes the packed stream long enough that keeping only its first half
    // cuts it before its end.
    const std::string big(200000, 'p');
    const std::string packed = ZlibPack(Program("5.0", big));
    // The last argument, false, stores the bytes without packing them again. CORTADO gets a cut
    // zlib stream and BASURA gets bytes that are not zlib at all.
    AddRow("CORTADO", "5.0", rowDate, packed.substr(0, packed.size() / 2), "", false);
    AddRow("BASURA", "5.0", rowDate, "esto no es zlib", "", false);
    for (const char *name : {"CORTADO", "BASURA"}) {
        WriteAll(Target(name), Program("4.0", "el bueno"));
        EXPECT_THROW(Update(name), EZvoError) << name;
        EXPECT_EQ(ReadAll(Target(name)), Program("4.0", "el bueno")) << name;
    }
    // Only the two original files remain, so a failed unpack leaves no partial or temporary file.
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"BASURA", "CORTADO"}));
}

// A copy that cannot be put in place (here the name is taken by a folder) is reported, and
// neither the old entry nor a temporary file is touched or left.
TEST_F(ProgramFilesTest, FailedCopyIsReported)
{
    WriteAll(source + "/OCUPADO", "nuevo");
    // The target name is taken by a folder that holds an entry, so a file cannot be put in its
    // place.
    fs::create_directories(Target("OCUPADO") + "/dentro");
    // The occupying folder gets an old modification time.
    SetMTime(Target("OCUPADO"), EncodeDate(2001, 1, 1));
    try {
        Update("OCUPADO");
        FAIL() << "no error";
    } catch (const EZvoError &e) {
        // rfind with position 0 returns 0 only when the text starts with the prefix, so this
        // checks the fixed start and allows any system reason after the colon.
        EXPECT_EQ(std::string(e.what()).rfind("NO SE PUEDE COPIAR EL FICHERO " + source + "/OCUPADO A " +
                                                  Target("OCUPADO") + ": ", 0),
                  0u)
            << e.what();
    }
    // The occupying folder and its contents survive the failed copy.
    EXPECT_TRUE(fs::is_directory(Target("OCUPADO") + "/dentro"));
    EXPECT_EQ(TargetFiles(), std::vector<std::string>{"OCUPADO"});
}

TEST_F(ProgramFilesTest, DependentsOneLevelDeep)
{
    AddRow("MAIN", "1.0", rowDate, Program("1.0", "main"));
    // HIJO1 and HIJO2 depend on MAIN, while NIETO depends on HIJO1, a second level.
    AddRow("HIJO1", "1.0", rowDate, Program("1.0", "hijo1"), "MAIN");
    AddRow("HIJO2", "1.0", rowDate, Program("1.0", "hijo2"), "MAIN");
    AddRow("NIETO", "1.0", rowDate, Program("1.0", "nieto"), "HIJO1");
    // With noDependents true, only MAIN is written.
    Update("MAIN", false, true);
    EXPECT_EQ(TargetFiles(), std::vector<std::string>{"MAIN"});
    // With noDependents false, the rows whose DEPENDE_DE is MAIN are written as well, but NIETO is
    // not, so dependents are followed one level deep.
    Update("MAIN", false, false);
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"HIJO1", "HIJO2", "MAIN"}));
    EXPECT_EQ(ReadAll(Target("HIJO2")), Program("1.0", "hijo2"));
}

// The table knows the name upper-cased; the file checked is the one written, as named.
TEST_F(ProgramFilesTest, NameCaseOfTheLocalFile)
{
    AddRow("ZOVRASII", "2.0", rowDate, Program("2.0", "nuevo"));
    // The local copy is lower-case and has the same version as the upper-case row.
    WriteAll(Target("zovrasii"), Program("2.0", "igual"));
    // With equal versions nothing is written, and no upper-case copy is created beside the
    // lower-case file.
    Update("/usr/bin/zovrasii");
    EXPECT_EQ(TargetFiles(), std::vector<std::string>{"zovrasii"});
    EXPECT_EQ(ReadAll(Target("zovrasii")), Program("2.0", "igual"));
    // An older version in the lower-case file is replaced in place, still under its lower-case
    // name.
    WriteAll(Target("zovrasii"), Program("1.0", "viejo"));
    Update("zovrasii");
    EXPECT_EQ(ReadAll(Target("zovrasii")), Program("2.0", "nuevo"));
    EXPECT_EQ(TargetFiles(), std::vector<std::string>{"zovrasii"});
}

TEST(ProgramFiles, DatabaseWithoutTheTable)
{
    // This database has no EJECUTABLES table, so a table lookup cannot find a row.
    auto db = TTestDB::FromSQL({"CREATE TABLE OTRA (X INTEGER);"});
    auto transaction = std::make_shared<TIBTransaction>(db->Connect());
    QTemporaryDir dir;
    const std::string target = dir.filePath("bin").toStdString(), source = dir.filePath("src").toStdString();
    fs::create_directories(target);
    fs::create_directories(source);
    // Nothing anywhere: nothing happens, also when dependents are asked for.
    for (bool noDependents : {true, false})
        EXPECT_EQ(UpdateFileFromDB("prog", source, target, transaction, false, noDependents), 0);
    // Both calls returned 0 and wrote nothing, with and without dependents.
    EXPECT_TRUE(fs::is_empty(target));
    // The folder still serves.
    WriteAll(source + "/prog", "de la carpeta");
    // Without the table, the source folder still supplies the file.
    EXPECT_EQ(UpdateFileFromDB("prog", source, target, transaction, false, false), 0);
    EXPECT_EQ(ReadAll(target + "/prog"), "de la carpeta");
}

} // namespace
