/*
 * Carries out the start-up pass that the header declares. The program's path, with any symbolic
 * link resolved, gives the program folder, the folder and file names, and the version. The command
 * line then chooses the system options file, the installation key and the overlay file. The
 * options object is made through Qt's meta-object system, so a derived options class can be used.
 * The step order matters: ChooseInstallation sets the key and the per-installation folder that
 * LoadUserOptions and RestartTrace use, and SaveUserOptions runs after the login so that changed
 * credentials are written.
 */
#include "framework/core/initappbase.h"

#include "base/core/zvoexception.h"
#include "base/system/fileutils.h"
#include "base/text/strutils.h"
#include "database/access/lockprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The backup name pattern and count that every trace start and every log rotation below share.
const char kBackupPattern[] = ".old%";
constexpr int kBackups = 10;

// Adds one trailing '/' unless there is one already: "a/b" becomes "a/b/". An empty folder stays
// empty rather than becoming the root.
std::string WithDelimiter(const std::string &folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Strips one trailing '/' but leaves the root alone: "/x/" becomes "/x", and "/" stays "/".
std::string WithoutDelimiter(const std::string &folder)
{
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// Replaces the last extension and keeps the folder: "/opt/p/kqv.bin" with ".log" gives
// "/opt/p/kqv.log", and "kqv" gives "kqv.log".
std::string ChangeFileExt(const std::string &name, const std::string &ext)
{
    const fs::path p(name);
    return (p.parent_path() / (p.stem().string() + ext)).string();
}

// Filesystem errors come back through the error code, so a missing file or a directory gives false
// instead of an exception.
bool FileExists(const std::string &name)
{
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(name, ec);
}

// The user's settings hold passwords: folders this program makes for them are its user's alone.
void ForcePrivateFolder(const std::string &folder)
{
    // An existing folder returns untouched, so its permissions are not changed. Otherwise the
    // parents are made normally and only the last level is made with mode 0700.
    const std::string dir = WithoutDelimiter(folder);
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return;
    ForceFolders(fs::path(dir).parent_path().string());
    // A failed mkdir is tolerated when the folder exists by the time it is checked again.
    if (::mkdir(dir.c_str(), 0700) != 0 && !fs::is_directory(dir, ec))
        throw EInOutError("No se puede crear la carpeta " + dir + ".");
}

void MakePrivateFile(const std::string &name)
{
    std::error_code ec;
    // Removes every group and other permission. A failure is only traced, so the start-up goes on
    // with the file as it is.
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (ec)
        TraceSafe(tlWarning, "No se pueden proteger los permisos del fichero " + name + ": " + ec.message());
}

// While the object starts, the class library names the application folder after the program
// and no vendor level stands in between; afterwards the names are as they were.
class TAppNameHooks {
public:
    // The old names are kept and then restored by the destructor. While an instance lives,
    // QStandardPaths places the application folders directly under the base folders, named after
    // the program file.
    explicit TAppNameHooks(const std::string &appFolder)
        : organization_(QCoreApplication::organizationName()), application_(QCoreApplication::applicationName())
    {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QString::fromStdString(appFolder));
    }
    ~TAppNameHooks()
    {
        QCoreApplication::setOrganizationName(organization_);
        QCoreApplication::setApplicationName(application_);
    }
    TAppNameHooks(const TAppNameHooks &) = delete;
    TAppNameHooks &operator=(const TAppNameHooks &) = delete;

private:
    QString organization_, application_;
};

// Every node INSTALACION reads is traced while the installation is chosen.
class TTraceReads {
public:
    // The destructor switches the tracing off again, even when the guarded steps throw.
    explicit TTraceReads(TZvoOption *option) : option_(option) { option_->SetTraceReads(true); }
    ~TTraceReads() { option_->SetTraceReads(false); }
    TTraceReads(const TTraceReads &) = delete;
    TTraceReads &operator=(const TTraceReads &) = delete;

private:
    TZvoOption *option_;
};

// Relies on TAppNameHooks being active, so that the fallback "/etc/xdg/<name>" uses the program's
// folder name.
std::string CommonConfigFolder()
{
    // The first entry is the user's own folder; the common ones follow.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    for (const QString &folder : all)
        if (folder != user)
            return folder.toStdString();
    return ("/etc/xdg/" + QCoreApplication::applicationName()).toStdString();
}

} // namespace

TInitAppBase::TInitAppBase() = default;

TInitAppBase::~TInitAppBase()
{
    // The options write themselves back when still marked modified.
    prgOpt_.reset();
}

// The result always has at least one element, which Inicializar relies on when it takes front().
// Without an application object only the executable's path is known, and it is empty when /proc
// cannot be read.
std::vector<std::string> TInitAppBase::ProcessArguments()
{
    std::vector<std::string> args;
    if (QCoreApplication::instance()) {
        const QStringList list = QCoreApplication::arguments();
        args.push_back(QCoreApplication::applicationFilePath().toStdString());
        for (qsizetype i = 1; i < list.size(); ++i)
            args.push_back(list[i].toStdString());
    } else {
        std::error_code ec;
        args.push_back(fs::read_symlink("/proc/self/exe", ec).string());
    }
    return args;
}

std::string TInitAppBase::GetClaveInstalacionDefecto()
{
    TZvoInstalaciones &list = prgOpt_->INSTALACION()->ListaInstalaciones();
    return list.Count() > 0 ? list.GetItem(0)->Clave() : std::string();
}

// The role and the dialog flag are ignored here; a derived class can override Login to show a
// dialog.
bool TInitAppBase::Login(std::string &conexion, std::string &usuario, std::string &, std::string &contrasena, bool)
{
    return !conexion.empty() && !usuario.empty() && !contrasena.empty();
}

void TInitAppBase::MostrarError(const std::string &mensaje)
{
    throw EZvoError(mensaje);
}

void TInitAppBase::Inicializar(const std::string &codApp, const std::string &nombreApp, const std::string &sxfExt,
                               const QMetaObject *optionsClass, const QMetaObject *defaultsClass, bool forzarLogin,
                               const std::vector<std::string> &arguments)
{
    // Who we are and where the program lies.
    codApp_ = codApp;
    sxfExt_ = sxfExt;
    nombreApp_ = nombreApp;
    // The first argument names the program; an empty list falls back to the running process.
    std::string program = arguments.empty() ? ProcessArguments().front() : arguments.front();
    const std::string target = GetFileSymLink(program);
    // A relative link target is resolved against the link's folder. For example, /usr/bin/kqv
    // pointing to ../lib/kqv/kqv gives /usr/bin/../lib/kqv/kqv, which cleanPath below turns into
    // /usr/lib/kqv/kqv.
    if (target != program)
        program = QDir(QFileInfo(QString::fromStdString(program)).absolutePath())
                      .absoluteFilePath(QString::fromStdString(target))
                      .toStdString();
    const QFileInfo programInfo(QDir::cleanPath(QFileInfo(QString::fromStdString(program)).absoluteFilePath()));
    appVersion_ = GetFileVers(programInfo.filePath().toStdString());
    carpetaPrograma_ = WithDelimiter(programInfo.absolutePath().toStdString());
    nombrePrograma_ = programInfo.fileName().toStdString();
    lineaComando_ = carpetaPrograma_ + nombrePrograma_;
    // The stem names both the application folders and the default options file: "kqv.bin" gives
    // "kqv" and "kqv.xml".
    appFolderName_ = fs::path(nombrePrograma_).stem().string();
    const std::string defaultIniName = appFolderName_ + ".xml";
    if (nombreApp_.empty())
        nombreApp_ = appFolderName_;
    // The guard lives until Inicializar returns, so every QStandardPaths lookup below, including
    // those in ChooseInstallation, sees the program's folder name.
    TAppNameHooks hooks(appFolderName_);

    // Folders.
    carpetaActual_ = WithDelimiter(QDir::currentPath().toStdString());
    carpetaPersonal_ = WithDelimiter(QDir::homePath().toStdString());
    carpetaConfigSys_ = WithDelimiter(CommonConfigFolder());
    carpetaConfigUsr_ =
        WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    // The folder is made private before the trace or any options file is written into it.
    ForcePrivateFolder(carpetaConfigUsr_);
    // Set again only when a system options file is read.
    carpetaInstal_.clear();

    // Command line.
    ReadCommandLine(arguments);

    // The system options file: named on the command line, else the common folder's, else the program folder's.
    if (iniFileNameIni_.empty()) {
        iniFileNameIni_ = carpetaConfigSys_ + defaultIniName;
        if (!FileExists(iniFileNameIni_))
            iniFileNameIni_ = carpetaPrograma_ + defaultIniName;
    } else {
        // A relative name from the command line is made absolute against the current folder, so
        // that LoadUserOptions can compare it with the user's file.
        iniFileNameIni_ = QFileInfo(QString::fromStdString(iniFileNameIni_)).absoluteFilePath().toStdString();
    }

    // The trace, from the first moment when the command line asks for it.
    traceFileName_ = carpetaConfigUsr_ + ChangeFileExt(nombrePrograma_, ".log");
    // This early trace runs at full level in the base user folder, because the options that give
    // the real level and the installation folder are not loaded yet. RestartTrace moves it later.
    if (nivelTraceComando_ != tlNone)
        TraceInit(tlAll, traceFileName_, kBackupPattern, kBackups, false, false);

    // Options object.
    const QMetaObject *cls = optionsClass ? optionsClass : &TZvoAppOpt::staticMetaObject;
    // A class outside the TZvoAppOpt hierarchy, or one that newInstance cannot build (it needs an
    // invokable constructor), stops the start-up with an error.
    if (!cls->inherits(&TZvoAppOpt::staticMetaObject))
        throw EZvoError(std::string("TInitAppBase: la clase de opciones ") + cls->className() +
                        " no hereda de TZvoAppOpt.");
    prgOpt_.reset(qobject_cast<TZvoAppOpt *>(cls->newInstance()));
    if (!prgOpt_)
        throw EZvoError(std::string("TInitAppBase: no se puede crear una instancia de ") + cls->className() + ".");
    prgOpt_->Configure("CONFIG", nombreApp_, defaultsClass, sxfExt_);

    if (FileExists(iniFileNameIni_)) {
        Trace(tlTrace, "Leer fichero de configuración " + Quoted(iniFileNameIni_) + ".");
        prgOpt_->LoadFromFile(iniFileNameIni_);
        // The installation folder comes only from a system options file that was read.
        // ChooseInstallation compares it with the program folder.
        carpetaInstal_ = WithDelimiter(prgOpt_->INSTALACION()->CarpetaFicheros());
    } else {
        Trace(tlTrace, "NO EXISTE EL FICHERO DE CONFIGURACIÓN " + Quoted(iniFileNameIni_) + ".");
    }

    // Installation and the user's options.
    {
        // The scope ends the tracing of INSTALACION reads before the later steps read it.
        TTraceReads reads(prgOpt_->INSTALACION());
        ChooseInstallation();
        LoadUserOptions();
    }

    // Options template.
    if (guardarPatron_)
        MakePrivateFile(prgOpt_->SaveTemplate(iniFileName_));

    // The trace at the options' level, in the installation's folder.
    RestartTrace();

    // Lock probe and login.
    ProbeAndLogin(forzarLogin);

    // Writes only when one of the steps above marked the options modified.
    SaveUserOptions();

    // Overlay: loaded after the save, so that its values are not written to the user's file here.
    if (!sxfFileName_.empty() && FileExists(sxfFileName_))
        prgOpt_->LoadFromFile(sxfFileName_);

    // Cleared first, so each name stays empty unless its file exists in the installation folder.
    eulaFileName_.clear();
    readmeFileName_.clear();
    if (!carpetaInstal_.empty()) {
        if (FileExists(carpetaInstal_ + "EULA.txt"))
            eulaFileName_ = carpetaInstal_ + "EULA.txt";
        if (FileExists(carpetaInstal_ + "README.txt"))
            readmeFileName_ = carpetaInstal_ + "README.txt";
    }

    // What this start found, for whoever reads the trace.
    std::string raw;
    // Argument 0 is the program, so the trace line lists only what the user passed.
    for (size_t i = 1; i < arguments.size(); ++i)
        raw += (i > 1 ? " " : "") + arguments[i];
    if (!raw.empty())
        Trace(tlTrace, raw);
    Trace(tlTrace, "NombreApp: " + nombreApp_);
    Trace(tlTrace, "AppVersion: " + appVersion_);
    Trace(tlTrace, "CarpetaPrograma: " + carpetaPrograma_);
    Trace(tlTrace, "NombrePrograma: " + nombrePrograma_);
    Trace(tlTrace, "CarpetaInstal: " + carpetaInstal_);
    Trace(tlTrace, "CarpetaActual: " + carpetaActual_);
    Trace(tlTrace, "CarpetaPersonal: " + carpetaPersonal_);
    Trace(tlTrace, "CarpetaConfigSys: " + carpetaConfigSys_);
    Trace(tlTrace, "CarpetaConfigUsr: " + carpetaConfigUsr_);
    Trace(tlTrace, "TraceFileName: " + traceFileName_);
    Trace(tlTrace, "XMLFileNameIni: " + iniFileNameIni_);
    Trace(tlTrace, "XMLFileName: " + iniFileName_);
    Trace(tlTrace, "SXFFileName: " + sxfFileName_);
}

void TInitAppBase::ReadCommandLine(const std::vector<std::string> &arguments)
{
    nivelTraceComando_ = tlNone;
    noActualizar_ = false;
    guardarPatron_ = false;
    iniFileNameIni_.clear();
    sxfFileName_.clear();
    claveInstalacion_.clear();
    // The index of the final argument. "-c" needs an argument after it, and an overlay file is
    // accepted only in this position.
    const size_t last = arguments.size() - 1;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        // The arguments are appended to the program path set before the call, so LineaComando
        // holds the whole command.
        lineaComando_ += " " + arg;
        if (arg == "-t" || arg == "-d") {
            nivelTraceComando_ = tlAll;
        } else if (arg == "-x") {
            noActualizar_ = true;
        } else if (arg == "-o") {
            guardarPatron_ = true;
        } else if (arg == "-h") {
        } else if (LowerCase(fs::path(arg).extension().string()) == ".xml") {
            iniFileNameIni_ = arg;
        } else if (arg == "-c") {
            if (i == last)
                throw EZvoError("Parametro \"-c\" sin clave de instalación");
            // The key is consumed here, so the loop skips it and it has to be appended to the
            // command line by hand.
            claveInstalacion_ = arguments[++i];
            lineaComando_ += " " + claveInstalacion_;
        } else if (i == last && arg.rfind('-', 0) != 0 && FileExists(arg)) {
            sxfFileName_ = arg;
        }
    }
}

void TInitAppBase::ChooseInstallation()
{
    TZvoAppOptInstalacion *inst = prgOpt_->INSTALACION();
    TZvoAppOptBaseDeDatos *db = prgOpt_->BASE_DE_DATOS();
    TZvoInstalaciones &list = inst->ListaInstalaciones();
    // An older layout kept the installations in the connection.
    if (inst->Instalaciones().empty() && !db->Conexion().empty()) {
        inst->SetInstalaciones(db->Conexion());
        db->SetConexion("");
    }
    // The command line's key when a company has it, else the options', else the default.
    if (!claveInstalacion_.empty() && !list.FindByKey(claveInstalacion_))
        claveInstalacion_.clear();
    if (claveInstalacion_.empty())
        claveInstalacion_ = db->ClaveInstalacion();
    if (claveInstalacion_.empty())
        claveInstalacion_ = GetClaveInstalacionDefecto();
    if (claveInstalacion_.empty()) {
        // Stops only when the installation folder is the program folder and no installation is
        // defined. Otherwise the list is replaced by the single "INS" entry.
        if (carpetaInstal_ == carpetaPrograma_ && list.Count() == 0)
            throw EZvoError(
                "Error de instalación: No se ha definido ninguna empresa en el fichero de configuración.");
        // A first start opens the demonstration company in the user's data folder.
        const std::string dataFolder =
            WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
        list.ClearItems();
        TZvoInstalacion *entry = list.Add();
        entry->SetClave("INS");
        entry->SetConexion(dataFolder + "kqvins.gdb");
        entry->SetNombre("Empresa");
        claveInstalacion_ = "INS";
    }
    // Guards every later FindByKey on this key, such as the dereference in LoadUserOptions.
    if (!list.FindByKey(claveInstalacion_))
        throw EZvoError("Error interno: No existe ninguna entrada en FPrgOpt.INSTALACION para la clave " +
                        claveInstalacion_);
    // Each installation has its own folder for the user's options and the trace.
    carpetaConfigUsrOld_ = carpetaConfigUsr_;
    carpetaConfigUsr_ = WithDelimiter(carpetaConfigUsr_ + claveInstalacion_);
    ForcePrivateFolder(carpetaConfigUsr_);
}

void TInitAppBase::LoadUserOptions()
{
    TZvoAppOptBaseDeDatos *db = prgOpt_->BASE_DE_DATOS();
    const std::string connection =
        prgOpt_->INSTALACION()->ListaInstalaciones().FindByKey(claveInstalacion_)->Conexion();
    // The user's file keeps the system file's name but lives in the per-installation folder.
    iniFileName_ = carpetaConfigUsr_ + fs::path(iniFileNameIni_).filename().string();
    if (iniFileName_ != iniFileNameIni_) {
        if (!FileExists(iniFileName_)) {
            // Marking the options modified makes SaveUserOptions create the user's file even when
            // no old file matches.
            prgOpt_->SetModified(true);
            Trace(tlTrace, "Ini-File " + Quoted(iniFileName_) + " no existe. Buscar por configuraciones antiguas en " +
                               Quoted(carpetaConfigUsrOld_) + "...");
            // Files of the layout before installations had their own folders, in name order.
            std::vector<std::string> olds;
            std::error_code ec;
            for (fs::directory_iterator it(carpetaConfigUsrOld_, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && LowerCase(it->path().extension().string()) == ".xml")
                    olds.push_back(it->path().string());
            std::sort(olds.begin(), olds.end());
            // Each one is read apart first: the settings of another company's file must not
            // end up in this one's.
            for (const std::string &old : olds) {
                // Each candidate is a fresh instance of the same options class, configured like
                // prgOpt_.
                std::unique_ptr<TZvoAppOpt> candidate(
                    qobject_cast<TZvoAppOpt *>(prgOpt_->metaObject()->newInstance()));
                candidate->Configure("CONFIG", nombreApp_, prgOpt_->DefaultsClass(), sxfExt_);
                candidate->LoadFromFile(old);
                // A substring match: the first old file, in name order, whose connection contains
                // the installation's connection is loaded.
                if (!connection.empty() &&
                    candidate->BASE_DE_DATOS()->Conexion().find(connection) != std::string::npos) {
                    prgOpt_->LoadFromFile(old);
                    Trace(tlTrace, "Base de datos " + Quoted(connection) +
                                       " encontrado en el fichero de configuración antiguo " + Quoted(old) + ".");
                    break;
                }
            }
            // Cleared so that the installation's connection is filled in below.
            db->SetConexion("");
        }
        prgOpt_->LoadFromFile(iniFileName_);
    }
    // Records the chosen key in the options so that it is saved.
    if (claveInstalacion_ != db->ClaveInstalacion()) {
        db->SetClaveInstalacion(claveInstalacion_);
        prgOpt_->SetModified(true);
    }
    if (db->Conexion().empty()) {
        db->SetConexion(connection);
        prgOpt_->SetModified(true);
    }
}

void TInitAppBase::RestartTrace()
{
    // The same file name as the early trace, but in the per-installation folder.
    const std::string newName = carpetaConfigUsr_ + ChangeFileExt(nombrePrograma_, ".log");
    const TTraceLevel level = prgOpt_->DEBUG()->NivelDebug();
    // The early trace file is moved only when "-t" or "-d" started it and its name differs. The
    // existing backups at the new name are rotated first, so the renamed file does not overwrite
    // the last log.
    if (nivelTraceComando_ != tlNone && FileExists(traceFileName_) && traceFileName_ != newName) {
        RotateBackupFiles(newName, kBackupPattern, kBackups, false);
        std::error_code ec;
        fs::rename(traceFileName_, newName, ec);
        if (!ec) {
            TraceInit(level, newName, kBackupPattern, kBackups, true, false);
            Trace(tlTrace, "File renamed from " + Quoted(traceFileName_) + " to " + Quoted(newName) + ".");
        } else {
            Trace(tlWarning, "Cannot rename file from " + Quoted(traceFileName_) + " to " + Quoted(newName) + ".");
            return;  // the trace goes on in its old file
        }
    } else {
        TraceInit(level, newName, kBackupPattern, kBackups, true, false);
    }
    // Updated only when the trace really runs in the new file, so TraceFileName names the file
    // being written.
    traceFileName_ = newName;
}

void TInitAppBase::ProbeAndLogin(bool forzarLogin)
{
    TZvoAppOptBaseDeDatos *db = prgOpt_->BASE_DE_DATOS();
    std::string conexion = db->Conexion(), usuario = db->Usuario(), rol = db->Grupo(), contrasena = db->Contrasena();
    int lock = 0;
    // The probe runs only when a connection is known; without one, lock stays 0 and the login goes
    // ahead.
    if (!conexion.empty())
        lock = TestDB(conexion, "", "");
    // Both lock results return without a login: dbConnected_ stays false and Inicializar goes on.
    if (lock == -1) {
        Trace(tlWarning, "Base de datos bloqueada.");
        return;
    }
    if (lock < 0) {
        Trace(tlWarning, "Base de datos bloqueada por mantenimiento.");
        return;
    }
    // The "-x" start never asks, even when the options or the caller force the login dialog.
    const bool show = (db->MostrarLogin() || forzarLogin) && !noActualizar_;
    if (!Login(conexion, usuario, rol, contrasena, show)) {
        Trace(tlWarning, "No se puede conectar con la base de datos.");
        throw EZvoError("Login interrumpido");
    }
    // Writes back only what the login changed, and marks the options modified so that
    // SaveUserOptions saves the new credentials.
    if (conexion != db->Conexion() || usuario != db->Usuario() || rol != db->Grupo() ||
        contrasena != db->Contrasena()) {
        db->SetConexion(conexion);
        db->SetUsuario(usuario);
        db->SetGrupo(rol);
        db->SetContrasena(contrasena);
        prgOpt_->SetModified(true);
    }
    dbConnected_ = true;
}

void TInitAppBase::SaveUserOptions()
{
    if (!prgOpt_->Modified())
        return;
    prgOpt_->SaveToFile(iniFileName_);
    // Cleared after the save so that the destructor does not write the same options again. Each
    // save makes the file private again.
    prgOpt_->SetModified(false);
    MakePrivateFile(iniFileName_);
}
