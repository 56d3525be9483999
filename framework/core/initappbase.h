#pragma once
// The start-up object: the first object a framework program makes and the last it frees. One
// pass works out the program's identity and folders, reads the command line, starts the trace
// log, loads the option files, chooses the installation, probes the database for a lock and
// logs in, saves the options when they changed and loads the overlay file.
#include "base/core/trace.h"
#include "base/options/zvoappopt.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class TInitAppBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string NombreApp READ NombreApp)
    Q_PROPERTY(std::string CodApp READ CodApp)
    Q_PROPERTY(std::string AppVersion READ AppVersion)
    Q_PROPERTY(std::string CarpetaPrograma READ CarpetaPrograma)
    Q_PROPERTY(std::string NombrePrograma READ NombrePrograma)
    Q_PROPERTY(std::string LineaComando READ LineaComando)
    Q_PROPERTY(std::string CarpetaInstal READ CarpetaInstal)
    Q_PROPERTY(std::string CarpetaActual READ CarpetaActual)
    Q_PROPERTY(std::string CarpetaPersonal READ CarpetaPersonal)
    Q_PROPERTY(std::string CarpetaConfigSys READ CarpetaConfigSys)
    Q_PROPERTY(std::string CarpetaConfigUsr READ CarpetaConfigUsr)
    Q_PROPERTY(std::string CarpetaConfigUsrOld READ CarpetaConfigUsrOld)
    Q_PROPERTY(std::string TraceFileName READ TraceFileName)
    Q_PROPERTY(std::string IniFileNameIni READ IniFileNameIni)
    Q_PROPERTY(std::string IniFileName READ IniFileName)
    Q_PROPERTY(std::string SXFExt READ SXFExt)
    Q_PROPERTY(std::string SXFFileName READ SXFFileName)
    Q_PROPERTY(std::string ClaveInstalacion READ ClaveInstalacion)
    Q_PROPERTY(std::string EulaFileName READ EulaFileName)
    Q_PROPERTY(std::string ReadmeFileName READ ReadmeFileName)
    Q_PROPERTY(TZvoAppOpt *PrgOpt READ PrgOpt)
    Q_PROPERTY(bool DBConnected READ DBConnected WRITE SetDBConnected)

public:
    TInitAppBase();
    ~TInitAppBase() override;

    // Makes a T and runs its start-up. Virtual calls do not reach a derived class while its
    // constructor runs, so the start-up follows the construction; a failure frees the
    // half-built object and passes on. Arguments: the program's path, then its arguments
    // (ProcessArguments() for the running process).
    template <class T>
    static std::unique_ptr<T> Create(const std::string &codApp, const std::string &nombreApp,
                                     const std::string &sxfExt, const QMetaObject *optionsClass,
                                     const QMetaObject *defaultsClass, bool forzarLogin,
                                     const std::vector<std::string> &arguments)
    {
        auto app = std::make_unique<T>();
        app->Inicializar(codApp, nombreApp, sxfExt, optionsClass, defaultsClass, forzarLogin, arguments);
        return app;
    }
    // The running program's file, then the process's arguments.
    static std::vector<std::string> ProcessArguments();

    // The start-up body. OptionsClass descends from TZvoAppOpt (null: TZvoAppOpt itself).
    virtual void Inicializar(const std::string &codApp, const std::string &nombreApp, const std::string &sxfExt,
                             const QMetaObject *optionsClass, const QMetaObject *defaultsClass, bool forzarLogin,
                             const std::vector<std::string> &arguments);

    // The key of the first installation of the options; empty when there is none.
    virtual std::string GetClaveInstalacionDefecto();
    // True when connection, user and password are all given; shows no dialog.
    virtual bool Login(std::string &conexion, std::string &usuario, std::string &rol, std::string &contrasena,
                       bool mostrarDialogo);
    // Raises EZvoError with the message.
    virtual void MostrarError(const std::string &mensaje);

    const std::string &NombreApp() const { return nombreApp_; }
    const std::string &CodApp() const { return codApp_; }
    const std::string &AppVersion() const { return appVersion_; }
    const std::string &CarpetaPrograma() const { return carpetaPrograma_; }
    const std::string &NombrePrograma() const { return nombrePrograma_; }
    const std::string &LineaComando() const { return lineaComando_; }
    const std::string &CarpetaInstal() const { return carpetaInstal_; }
    const std::string &CarpetaActual() const { return carpetaActual_; }
    const std::string &CarpetaPersonal() const { return carpetaPersonal_; }
    const std::string &CarpetaConfigSys() const { return carpetaConfigSys_; }
    const std::string &CarpetaConfigUsr() const { return carpetaConfigUsr_; }
    const std::string &CarpetaConfigUsrOld() const { return carpetaConfigUsrOld_; }
    const std::string &TraceFileName() const { return traceFileName_; }
    const std::string &IniFileNameIni() const { return iniFileNameIni_; }
    const std::string &IniFileName() const { return iniFileName_; }
    const std::string &SXFExt() const { return sxfExt_; }
    const std::string &SXFFileName() const { return sxfFileName_; }
    const std::string &ClaveInstalacion() const { return claveInstalacion_; }
    const std::string &EulaFileName() const { return eulaFileName_; }
    const std::string &ReadmeFileName() const { return readmeFileName_; }
    TZvoAppOpt *PrgOpt() const { return prgOpt_.get(); }
    bool DBConnected() const { return dbConnected_; }
    void SetDBConnected(bool value) { dbConnected_ = value; }

    // What the command line asked for: "-x" (started by the self-update), "-o" (write the
    // options template) and the trace level of "-t" or "-d" (tlNone without them).
    bool NoActualizar() const { return noActualizar_; }
    bool GuardarPatron() const { return guardarPatron_; }
    TTraceLevel NivelTraceComando() const { return nivelTraceComando_; }

private:
    void ReadCommandLine(const std::vector<std::string> &arguments);
    void ChooseInstallation();
    void LoadUserOptions();
    void RestartTrace();
    void ProbeAndLogin(bool forzarLogin);
    void SaveUserOptions();

    std::string nombreApp_, codApp_, appVersion_, carpetaPrograma_, nombrePrograma_, lineaComando_;
    std::string carpetaInstal_, carpetaActual_, carpetaPersonal_, carpetaConfigSys_, carpetaConfigUsr_,
        carpetaConfigUsrOld_;
    std::string traceFileName_, iniFileNameIni_, iniFileName_, sxfExt_, sxfFileName_, claveInstalacion_;
    std::string eulaFileName_, readmeFileName_;
    std::string appFolderName_;
    std::unique_ptr<TZvoAppOpt> prgOpt_;
    bool dbConnected_ = false;
    bool noActualizar_ = false;
    bool guardarPatron_ = false;
    TTraceLevel nivelTraceComando_ = tlNone;
};
