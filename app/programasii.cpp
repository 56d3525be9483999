#include "app/programasii.h"

#include "app/initapp.h"
#include "app/zvoinstanciaunica.h"
#include "base/core/trace.h"
#include "framework/core/actualizarprograma.h"
#include "framework/core/zvoapplication.h"
#include "framework/dialogs/dlgabrirbd.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"
#include "sii/principal/dmprincipalsii.h"
#include "sii/principal/formprincipalsii.h"
#include "sii/principal/registroformularios.h"
#include "sii/principal/zvoappoptsii.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

namespace {

// Writes the marker file at the main window's first paint with a company current, then
// closes the window after the given time (the start-up bench measures up to the marker).
class TMarcaPintado : public QObject {
public:
    TMarcaPintado(QWidget *ventana, QString fichero, int cerrar)
        : QObject(ventana), ventana_(ventana), fichero_(std::move(fichero)), cerrar_(cerrar)
    {
        ventana->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *f = qobject_cast<TFormBase *>(ventana_);
        if (o == ventana_ && e->type() == QEvent::Paint && f && f->GetDM()) {
            ventana_->removeEventFilter(this);
            QTimer::singleShot(0, ventana_, [this] {
                QFile m(fichero_);
                if (m.open(QIODevice::WriteOnly))
                    m.write("pintado\n");
                if (cerrar_ >= 0)
                    QTimer::singleShot(cerrar_, ventana_, [v = ventana_] { v->close(); });
            });
        }
        return false;
    }

private:
    QWidget *ventana_;
    QString fichero_;
    int cerrar_;
};

}  // namespace

void PrepararPrueba(QWidget *ventana)
{
    const QString prueba = qEnvironmentVariable("ZOVRASII_PRUEBA");
    if (prueba.isEmpty() || !ventana)
        return;
    QString captura, marca;
    int cerrar = -1;
    bool acercaDe = false;
    for (const QString &parte : prueba.split(';', Qt::SkipEmptyParts)) {
        if (parte.startsWith(QLatin1String("captura=")))
            captura = parte.mid(8);
        else if (parte.startsWith(QLatin1String("marca=")))
            marca = parte.mid(6);
        else if (parte.startsWith(QLatin1String("cerrar=")))
            cerrar = parte.mid(7).toInt();
        else if (parte == QLatin1String("acercade"))
            acercaDe = true;
    }
    if (!marca.isEmpty()) {
        new TMarcaPintado(ventana, marca, cerrar);
        return;
    }
    QPointer<QWidget> v(ventana);
    // Once the ready message ran (a company current and its menus made) and the window painted.
    QTimer::singleShot(300, ventana, [v, captura, cerrar, acercaDe] {
        if (!v)
            return;
        std::string menus;
        if (auto *bar = v->findChild<QMenuBar *>(QStringLiteral("MainMenu")))
            for (QAction *a : bar->actions())
                if (a->isVisible())
                    menus += (menus.empty() ? "" : "|") + a->text().toStdString();
        Trace(tlWarning, "Prueba: ventana principal \"" + v->windowTitle().toStdString() + "\" con los menús " + menus);
        if (!captura.isEmpty())
            v->grab().save(captura);
        if (cerrar >= 0)
            QTimer::singleShot(cerrar, v, [v] {
                if (v)
                    v->close();
            });
        if (auto *p = qobject_cast<TFormPrincipalSii *>(v.data()); p && acercaDe)
            p->AcercaDe();
    });
}

int EjecutarZovraSii(int argc, char **argv)
{
    TZvoApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZovraSii"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZovraSii"));
    InstalarDialogoLogin();
    RegistrarFormulariosSii();
    try {
        // Asked before the start-up object attaches: while another instance runs, this one
        // only reads its options and ends at the single-instance check below.
        TInitApp::OtraInstancia = TZvoInstanciaUnica("ZovraSii").OtraInstanciaTieneBloqueo();
        std::unique_ptr<TInitApp> initApp = TInitAppBase::Create<TInitApp>(
            "SII", "ZovraSii", ".vqz", &TZvoAppOptSii::staticMetaObject, &TZvoAppOptSii::staticMetaObject, false,
            TInitAppBase::ProcessArguments());
        if (!TInitApp::OtraInstancia && ActualizarPrograma(*initApp, false)) {
            Trace(tlTrace, "Cerrar, porque hemos arrancado otra instancia del programa.");
            return 0;
        }
        TZvoInstanciaUnica unica(initApp->NombreApp());
        if (unica.OtraInstanciaEnMarcha()) {
            Trace(tlTrace, "Ya estamos funcionando, cerrar.");
            return 0;
        }
        TFormBase::SetArchivoOpciones(initApp->IniFileName());
        int rc = 0;
        {
            // The main window first, so that it is the application's main form; it lives
            // until the loop ends, then the main data module frees the companies.
            TDMPrincipalSii dmPrincipal;
            QPointer<QWidget> ventana = AbrirFormulario(nullptr, ClaseForm<TFormPrincipalSii>(), 0, "");
            unica.OnOtraInstancia = [ventana] {
                if (ventana) {
                    ventana->showNormal();
                    ventana->raise();
                    ventana->activateWindow();
                }
            };
            dmPrincipal.DataModuleCreate(*initApp);
            PrepararPrueba(ventana);
            rc = app.exec();
            delete ventana.data();
            TZvoFormBase::SetMainForm(nullptr);
        }
        // Saved when the session changed them (the connections as the user left them).
        if (initApp->PrgOpt()->Modified()) {
            initApp->PrgOpt()->SaveToFile(initApp->IniFileName());
            initApp->PrgOpt()->SetModified(false);
        }
        Trace(tlTrace, "Fin del programa.");
        return rc;
    } catch (const std::exception &e) {
        // What no one caught ends the program with its message, as nothing can go on.
        TraceException(&e);
        MostrarMensaje(e.what());
        return 1;
    }
}
