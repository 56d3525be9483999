/*
 * Reads from the company database the version of the running program. When that version is newer,
 * the executable is refreshed in the user's start folder and started from there. The version is
 * compared with the running program's and with the start folder's file. UpdateFileFromDB writes
 * the new file, and the companion files listed in the options follow it. When the start folder is
 * the program folder, the running executable is first renamed to .old so the new file can take its
 * name, and it is renamed back if the update fails. TCallComponents frees the database objects on
 * every exit path.
 */
#include "framework/core/actualizarprograma.h"

#include "framework/core/initappbase.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvovariant.h"
#include "base/system/fileutils.h"
#include "base/system/processutils.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "database/access/dbcomponents.h"
#include "database/access/programfiles.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A row qualifies only when the executable has no version dependency, or when its dependency name
// appears in Z_CONTROL_VERSION. The name is matched in upper case.
const char kSelect[] =
    "select a.EJEC_NOMBRE, a.EJEC_VERSION from EJECUTABLES a left join Z_CONTROL_VERSION b on "
    "a.DEPENDE_DE_VERSION = b.NOMBRE where upper(a.EJEC_NOMBRE) = :ejecNombre and ((a.DEPENDE_DE_VERSION is null) "
    "or (b.NOMBRE is not null)) ";

// The connection, transaction and query of this call, freed however it ends.
struct TCallComponents {
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    // Frees the query first, then the transaction, then the database.
    ~TCallComponents()
    {
        FreeDBComponent(query);
        FreeDBComponent(transaction);
        FreeDBComponent(database);
    }
};

bool Exists(const std::string &name)
{
    std::error_code ec;
    // Errors such as a denied permission count as the file not existing, instead of throwing.
    return fs::exists(name, ec);
}

// Copies Source to Target under a temporary name and moves it into place only when complete,
// so that nobody finds, let alone starts, half a file. Keeps the permissions and the time.
void CopyWhole(const std::string &source, const std::string &target)
{
    const fs::path folder = fs::path(target).parent_path();
    // The temporary file sits in the target's own folder, so the final rename stays on one file
    // system. Its name starts with a dot followed by the target's name.
    const std::string temp =
        UniqueTempFileName(folder.string(), "." + fs::path(target).filename().string() + ".", ".tmp");
    try {
        fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
        std::error_code ec;
        // A failure to copy the modification time is ignored.
        fs::last_write_time(temp, fs::last_write_time(source), ec);
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

void CopyCompanionFiles(const TInitAppBase &app, const std::string &startFolder)
{
    // Names are separated by semicolons, and a name containing one is quoted with double quotes.
    // Empty entries and sources that are not regular files are skipped.
    std::string rest = app.PrgOpt()->INSTALACION()->FicherosCopiar(), name;
    while (GetTokenS(rest, name, ";", '"')) {
        if (name.empty())
            continue;
        const std::string source = app.CarpetaInstal() + name;
        const std::string target = startFolder + name;
        std::error_code ec;
        if (!fs::is_regular_file(source, ec))
            continue;
        const bool there = Exists(target);
        // A target at least as new as its source is left alone.
        if (there && fs::last_write_time(source) <= fs::last_write_time(target))
            continue;
        ForceFolders(fs::path(target).parent_path().string());
        if (there) {
            Trace(tlWarning, "El fichero " + name + " ya existe en el destino. Se borra antes de copiarlo.");
            fs::remove(target);
        }
        CopyWhole(source, target);
        Trace(tlInfo, "Fichero copiado: " + source + "->" + target);
    }
}

} // namespace

bool ActualizarPrograma(TInitAppBase &app, bool)
{
    Trace(tlTrace, "Actualizar programa...");
    TZvoAppOpt *opt = app.PrgOpt();
    const bool desarrollando = opt->DEBUG()->Desarrollando();
    // The update is skipped in development, when the program was started by an update (-x), or
    // when it does not run from the installation folder.
    if (desarrollando || app.NoActualizar() || app.CarpetaInstal() != app.CarpetaPrograma()) {
        Trace(tlTrace, std::string("...salir, porque estamos desarrollando (") + (desarrollando ? "1" : "0") +
                           "), hemos sido llamado por nosotros mismos (" + (app.NoActualizar() ? "1" : "0") +
                           "), nuestra carpeta (" + app.CarpetaPrograma() +
                           ") es distinta a la de instalación (" + app.CarpetaInstal() + ")");
        return false;
    }

    const std::string startFolder = app.CarpetaConfigUsr();
    const std::string &nombre = app.NombrePrograma();
    std::string running = nombre;  // the running program's name in the program folder
    bool relaunch = false, update = false;

    TCallComponents c;
    TZvoAppOptBaseDeDatos *db = opt->BASE_DE_DATOS();
    CreateDBComponents(db->Conexion(), db->Usuario(), db->Grupo(), db->Contrasena(), c.database, c.transaction,
                       c.query, true, true, false, "");
    c.query->SetSQL(kSelect);
    c.query->ParamByName("ejecNombre").SetAsString(UpperCase(nombre));
    c.query->ExecQuery();
    std::string dbVersion;
    // With no row or a null version, dbVersion stays empty, and nothing is updated.
    if (!c.query->Eof() && !c.query->Fields(1).IsNull())
        dbVersion = c.query->Fields(1).AsString();
    c.query->Close();

    // Only a database version strictly newer than the running one (CompareVersions gives -1) leads
    // anywhere. In that case relaunch is always set, while update is set only when the start
    // folder's copy must be written.
    if (!dbVersion.empty() && CompareVersions(app.AppVersion(), dbVersion) == -1) {
        Trace(tlTrace, "La versión en la base de datos es más nueva que la mía.");
        relaunch = true;
        // The copy is rewritten when the start folder is the program folder itself or holds no
        // copy. Otherwise it is rewritten only when its file version is older than the database's.
        if (startFolder == app.CarpetaPrograma() || !Exists(startFolder + nombre)) {
            update = true;
        } else if (CompareVersions(GetFileVers(startFolder + nombre), dbVersion) == -1) {
            Trace(tlTrace, "La versión en la base de datos es más nueva que la de la carpeta de arranque (" +
                               startFolder + ").");
            update = true;
        } else {
            Trace(tlTrace, "El ejecutable de la carpeta de arranque (" + startFolder + ") es actual.");
        }
    }

    if (update) {
        // Here the running program had a name other than its own for a while.
        std::string oldName;
        try {
            if (startFolder == app.CarpetaPrograma()) {
                // For example, a program named prog.exe is moved to prog.old.
                const std::string candidate = fs::path(nombre).stem().string() + ".old";
                std::error_code ec;
                // A leftover .old file must be removed first, or the rename below fails.
                if (Exists(startFolder + candidate) && !fs::remove(startFolder + candidate, ec))
                    throw EZvoError("No se puede borrar el programa " + startFolder + candidate);
                fs::rename(startFolder + nombre, startFolder + candidate, ec);
                if (ec)
                    throw EZvoError("No se puede renombrar el programa " + startFolder + nombre + ".");
                oldName = candidate;
                running = oldName;
            } else if (!Exists(startFolder)) {
                ForceFolders(startFolder);
            }
            // The new file is written under the program's own name in the start folder.
            UpdateFileFromDB(nombre, app.CarpetaInstal(), startFolder, c.transaction, false, false);
            // An older copy may have lost its execute bit; the new one is started right after.
            std::error_code ec;
            fs::permissions(startFolder + nombre, fs::perms::owner_exec, fs::perm_options::add, ec);
            // Companion files are copied only once the executable is in place.
            CopyCompanionFiles(app, startFolder);
        } catch (const std::exception &e) {
            const std::string text = std::string("Error al actualizar el ejecutable: ") + e.what();
            if (!oldName.empty()) {
                // The running program goes back under its own name; whatever the update left in
                // its place gives way, so that what is started is a whole program.
                std::error_code ec;
                fs::remove(startFolder + nombre, ec);
                fs::rename(startFolder + oldName, startFolder + nombre, ec);
                if (ec)
                    TraceSafe(tlError, "No se puede devolver el programa " + startFolder + oldName + " a " +
                                           startFolder + nombre + ": " + ec.message());
            }
            // After a failure, relaunch stays set, so whatever sits under the program's own name
            // is still started.
            running = nombre;
            Trace(tlError, text);
            app.MostrarError(text);
        }
    }

    // The transaction is committed only while it is still open, before any return or relaunch.
    c.query->Close();
    if (c.transaction->InTransaction())
        c.transaction->Commit();

    if (!relaunch) {
        Trace(tlTrace, "Actualizar: No tenemos que hacer nada, seguimos funcionando.");
        return false;
    }

    // The start folder can still lack the program here, for example after a failed update. The
    // running file, under its current name, is then copied there.
    if (!Exists(startFolder + nombre)) {
        try {
            CopyWhole(app.CarpetaPrograma() + running, startFolder + nombre);
        } catch (const std::exception &) {
            throw EZvoError("No se puede copiar el programa " + app.CarpetaPrograma() + running + " a " + startFolder +
                            nombre + ".");
        }
    }
    const bool traced = app.NivelTraceComando() != tlNone;
    Trace(tlTrace, "Arrancando: " + startFolder + nombre + " -x \"" + app.IniFileName() + "\"" + (traced ? " -d" : ""));
    // Holds -x and the ini file name, plus -d when the command line asked for tracing.
    TZvoVariant params = TZvoVariant::Array(0, traced ? 2 : 1);
    params.At(0) = "-x";
    params.At(1) = app.IniFileName();
    if (traced)
        params.At(2) = "-d";
    // The program is started from the start folder. A failure to start it throws instead of
    // returning false.
    if (!ExecProgram(nombre, startFolder, params, true, false))
        throw EZvoError("Error al arrancar la aplicación actualizada.");
    return true;
}
