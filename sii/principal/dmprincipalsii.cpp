/*
 * Main data module of the SII program. The constructor adds the shared generic actions and makes
 * every company module a TDMSii. DataModuleCreate then checks the options type, loads Qt's Spanish
 * texts when available, records the machine, user and version, connects through the options, and
 * registers itself with the main window when there is one.
 */
#include "sii/principal/dmprincipalsii.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/system/fileutils.h"
#include "framework/actions/zvoaccionesgenericas.h"
#include "framework/core/initappbase.h"
#include "framework/forms/formbase.h"
#include "sii/principal/dmsii.h"
#include "sii/principal/zvoappoptsii.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

TDMPrincipalSii::TDMPrincipalSii()
{
    new TZvoAccionesGenericas(this);  // the actions every data form shares
    DMClass = [](TDMPrincipal *owner) -> QObject * { return TDM::Crear<TDMSii>(owner); };
}

TDMPrincipalSii::~TDMPrincipalSii()
{
    // The translator is removed from the application before the unique_ptr deletes it.
    if (traductor_)
        QCoreApplication::removeTranslator(traductor_.get());
}

void TDMPrincipalSii::DataModuleCreate(TInitAppBase &initApp)
{
    auto *opciones = qobject_cast<TZvoAppOptSii *>(initApp.PrgOpt());
    if (!opciones)
        throw EZvoError("Invalid type cast");
    initApp_ = &initApp;
    // Qt's own buttons and dialogs in Spanish; a missing translation leaves them in English.
    traductor_ = std::make_unique<QTranslator>();
    if (traductor_->load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traductor_.get());
    else
        traductor_.reset();
    NombreOrdenador = GetComputerNameStr();
    UsuarioWindows = GetWindowsUserName();
    AppVersion = initApp.AppVersion();
    // The start-up's connected state goes into ConectarConOpciones, and whatever it holds
    // afterwards goes back to the start-up object.
    bool conectado = initApp.DBConnected();
    ConectarConOpciones(*opciones, conectado);
    initApp.SetDBConnected(conectado);
    if (auto *main = qobject_cast<TFormBase *>(TZvoFormBase::MainForm()))
        main->SetDMPrincipal(this);
}
