/*
 * Keeps a program file in a target folder level with a copy held either as a zlib-compressed blob
 * in table EJECUTABLES or as a file in a source folder. UpdateFileFromDB compares by version text
 * when the local file has one, and otherwise by modification date. It reads the row through
 * OpenExecutableRow and writes through ReplaceFile, which hands a temporary path to a writer
 * lambda before renaming it over the target. It then calls itself for each name from
 * DependentNames, in the same transaction.
 */
#include "database/access/programfiles.h"

#include "base/core/trace.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "base/system/fileutils.h"
#include "base/system/processutils.h"
#include "base/text/strutils.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QDateTime>

#include <cmath>
#include <fstream>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Ten seconds in days (86400 seconds per day), about 0.000116, in the same unit as the date
// difference it is compared with.
const double kTenSeconds = 10.0 / 86400.0;
// A marker outside real file dates, compared exactly by FileDate's callers and by DateText.
const TDateTime kNoFileDate = -1.0;  // 01/01/1900 is the text traced for it

struct TExecutableRow {
    // Stays false when no row matched, so the other fields only hold data once found is set.
    bool found = false;
    std::string version;
    TDateTime date = 0;
    // Separates a NULL EJEC_FECHA from a stored date, since date alone would read 0 for both.
    bool hasDate = false;
    std::string binary;
};

std::string AddDelimiter(const std::string &folder)
{
    // "" becomes "/", "/opt/app" becomes "/opt/app/", and "/opt/app/" is kept.
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

std::string DateText(TDateTime value)
{
    return value == kNoFileDate ? "01/01/1900 00:00:00" : FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

// The modification time in local time; kNoFileDate when the file is not there.
TDateTime FileDate(const std::string &name)
{
    struct stat st{};
    if (::stat(name.c_str(), &st) != 0)
        return kNoFileDate;
    // Seconds plus whole milliseconds, e.g. 100 s and 250000000 ns give 100250 ms; finer parts are
    // dropped.
    const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(ms));
}

bool SetFileDate(const std::string &name, TDateTime value)
{
    const qint64 ms = DateTimeToQDateTime(value).toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(ms / 1000);
    // Splits the value back, e.g. 100250 ms into 100 s and 250000000 ns; access and modification
    // time both get it.
    times[0].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0;
}

// The read-only attribute of a file on this system: nobody may write it, not even its owner.
bool IsReadOnly(const std::string &name)
{
    struct stat st{};
    if (::stat(name.c_str(), &st) != 0)
        return true;
    // A file that stat cannot read counts as read-only, so the caller refuses to replace it.
    return (st.st_mode & S_IWUSR) == 0;
}

// Reads the row of KeyName. False (no row) when the database has no table EJECUTABLES.
bool OpenExecutableRow(const std::shared_ptr<TIBTransaction> &transaction, const std::string &keyName,
                       TExecutableRow &row)
{
    TIBSQL query(transaction);
    query.SetSQL("select EJEC_VERSION, EJEC_FECHA, EJEC_BINARY from EJECUTABLES where EJEC_NOMBRE = :nombre ");
    try {
        query.Prepare();
    } catch (const EIBError &e) {
        // Any other prepare error propagates.
        if (e.SQLCode() == -204)
            return false;
        throw;
    }
    query.ParamByName("nombre").SetAsString(keyName);
    query.ExecQuery();
    if (!query.Eof()) {
        row.found = true;
        // A NULL version or blob becomes an empty string.
        row.version = query.Fields(0).IsNull() ? std::string() : query.Fields(0).AsString();
        row.hasDate = !query.Fields(1).IsNull();
        row.date = row.hasDate ? query.Fields(1).AsDateTime() : 0;
        row.binary = query.Fields(2).IsNull() ? std::string() : query.Fields(2).AsBlob();
    }
    query.Close();
    return true;
}

std::vector<std::string> DependentNames(const std::shared_ptr<TIBTransaction> &transaction, const std::string &keyName)
{
    std::vector<std::string> names;
    TIBSQL query(transaction);
    query.SetSQL("select EJEC_NOMBRE from EJECUTABLES where DEPENDE_DE = :nombre ");
    query.ParamByName("nombre").SetAsString(keyName);
    for (query.ExecQuery(); !query.Eof(); query.Next())
        names.push_back(query.Fields(0).AsString());
    query.Close();
    return names;
}

// Inflates a zlib stream (RFC 1950) into Out in pieces of 4096 bytes. A stream that is cut
// short or damaged raises: a program file that is only partly there must never be used.
void InflateTo(const std::string &data, std::ostream &out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EZvoError("No se puede iniciar la descompresión del fichero.");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char piece[4096];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(piece);
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        // Input that ends before the stream end makes inflate report Z_BUF_ERROR, so a cut-short
        // blob raises here, as does an empty one.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw EZvoError(std::string("El fichero de la base de datos está dañado o incompleto (zlib: ") +
                            (z.msg ? z.msg : std::to_string(rc)) + ").");
        }
        // Writes only the bytes produced: 4096 minus what is left of the piece.
        out.write(piece, static_cast<std::streamsize>(sizeof piece - z.avail_out));
        // A write failure stops inflating; the raise comes after inflateEnd below, so zlib's state
        // is freed first.
        if (!out)
            break;
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    if (!out)
        throw EZvoError("Error al escribir el fichero.");
}

// Writes the new file under a temporary name in the target's folder and moves it over the
// target only when complete; any failure removes the temporary file and leaves the target.
template <typename TWriter>
void ReplaceFile(const std::string &target, TWriter write)
{
    const fs::path folder = fs::path(target).parent_path();
    // The temporary file sits in the target's own folder, so the final rename stays within one
    // folder and replaces the target in one step.
    const std::string temp = UniqueTempFileName(folder.string(), "." + fs::path(target).filename().string() + ".", ".tmp");
    try {
        write(temp);
        std::error_code ec;
        // The program file must stay a program: the old file's permissions, or rwxr-xr-x.
        fs::perms perms = fs::exists(target, ec) ? fs::status(target, ec).permissions()
                                                 : fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec;
        // Failures to read or set permissions are only noted in ec and do not stop the update.
        fs::permissions(temp, perms, ec);
        // A failing rename throws, and the catch below removes the temporary file.
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

} // namespace

int UpdateFileFromDB(const std::string &FileName, const std::string &SourceFolder, const std::string &TargetFolder,
                     const std::shared_ptr<TIBTransaction> &Transaction, bool IgnoreDatabase, bool NoDependents)
{
    if (!Transaction || !Transaction->DefaultDatabase())
        throw EZvoError("UpdateFileFromDB: la transacción no tiene base de datos.");
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();

    // "/x/Tool.bin" gives shortName "Tool.bin" and keyName "TOOL.BIN", the key looked up in
    // EJEC_NOMBRE and DEPENDE_DE.
    const std::string shortName = fs::path(FileName).filename().string();
    const std::string keyName = UpperCase(shortName);
    const std::string targetFolder = AddDelimiter(TargetFolder);
    // On a file system that tells case apart, the file checked must be the one written.
    const std::string localFile = targetFolder + shortName;

    const std::string localVersion = GetFileVers(localFile);
    Trace(tlTrace, "Versión de " + targetFolder + keyName + ": " + localVersion);
    // The local file alone chooses the comparison; the source is then read the same way, by date
    // or by version.
    const bool byDate = localVersion.empty();
    TDateTime localDate = kNoFileDate;
    if (byDate) {
        Trace(tlTrace, "El fichero actual no existe o no lleva información de versión.");
        localDate = FileDate(localFile);
        Trace(tlTrace, "Fecha del fichero local (01/01/1900=no existe): " + DateText(localDate));
    }

    Trace(tlTrace, "Abrir la tabla EJECUTABLES...");
    TExecutableRow row;
    const bool tableOpen = OpenExecutableRow(Transaction, keyName, row);
    if (row.found)
        Trace(tlTrace, "...tabla EJECUTABLES abierto");
    else
        Trace(tlTrace, "...tabla EJECUTABLES *NO* abierto (o no existe el ejecutable " + keyName);
    // With IgnoreDatabase the row is read but unused, and the source folder supplies the file.
    const bool useRow = row.found && !IgnoreDatabase;

    bool haveSource = useRow;
    std::string sourceFile, sourceVersion;
    TDateTime sourceDate = 0;
    if (useRow) {
        sourceDate = row.date;
        sourceVersion = row.version;
    } else {
        sourceFile = AddDelimiter(SourceFolder) + shortName;
        std::error_code ec;
        // A source that is missing or is not a regular file means nothing is written.
        haveSource = fs::is_regular_file(sourceFile, ec);
        if (haveSource) {
            if (byDate)
                sourceDate = FileDate(sourceFile);
            else
                sourceVersion = GetFileVers(sourceFile);
        }
    }

    bool update = false;
    if (haveSource) {
        if (byDate) {
            Trace(tlTrace, "Fecha fichero local: " + DateText(localDate) + " / Fecha fichero servidor: " +
                               DateText(sourceDate));
            // E.g. dates 5 seconds apart keep the file and 11 seconds apart replace it. A row with
            // no date leaves sourceDate at 0, so an existing file differs from it.
            update = localDate == kNoFileDate || std::fabs(localDate - sourceDate) > kTenSeconds;
        } else {
            Trace(tlTrace, "Versión fichero local: " + localVersion + " / Versión fichero servidor: " + sourceVersion);
            // Exact text comparison: a source with no version gives "" and replaces a versioned
            // local file.
            update = localVersion != sourceVersion;
        }
    }

    if (update) {
        std::string folder = targetFolder;
        // Drops the trailing delimiter before the writability check, e.g. "/opt/app/" becomes
        // "/opt/app"; "/" is kept whole.
        if (folder.size() > 1)
            folder.pop_back();
        if (!IsFolderWritable(folder))
            throw EZvoError("NO SE PUEDE ACTUALIZAR EL EJECUTABLE EN LA CARPETA " + TargetFolder + ".");
        std::error_code ec;
        // Checked only for an existing file; a missing one is simply written.
        if (fs::exists(localFile, ec) && IsReadOnly(localFile))
            throw EZvoError("NO SE PUEDE ACTUALIZAR EL FICHERO " + keyName + " PORQUE ALGUIEN LO ESTÀ USANDO.");
        if (useRow) {
            Trace(tlTrace, "Copiar fichero de bd...");
            ReplaceFile(localFile, [&row](const std::string &temp) {
                std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                if (!out)
                    throw EZvoError("No se puede crear el fichero " + temp + ".");
                // row.binary holds the compressed file; a damaged blob raises before anything
                // replaces the target.
                InflateTo(row.binary, out);
                out.close();
                if (!out)
                    throw EZvoError("Error al escribir el fichero " + temp + ".");
                if (row.hasDate)
                    SetFileDate(temp, row.date);  // a file without the row's date is still usable
            });
        } else {
            Trace(tlTrace, "Copiar fichero de carpeta...");
            try {
                ReplaceFile(localFile, [&sourceFile](const std::string &temp) {
                    // overwrite_existing lets the copy go to the temporary name even if a file
                    // already sits there.
                    fs::copy_file(sourceFile, temp, fs::copy_options::overwrite_existing);
                });
            } catch (const std::exception &e) {
                // Wraps copy, permission and rename errors alike, with both paths.
                throw EZvoError("NO SE PUEDE COPIAR EL FICHERO " + sourceFile + " A " + localFile + ": " + e.what());
            }
        }
        Trace(tlTrace, "...copiado");
    }

    // Without the table there are no dependents to follow.
    if (!NoDependents && tableOpen) {
        for (const std::string &name : DependentNames(Transaction, keyName))
            UpdateFileFromDB(name, SourceFolder, TargetFolder, Transaction, IgnoreDatabase, true);
    }
    return 0;
}
