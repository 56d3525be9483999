/*
 * Tests the application's start-up with the installations written into the system options file.
 * One installation is used without asking, several bring up the chooser, and a start-up error is
 * shown as a message rather than raised. The fixture stubs the login dialog and answers the
 * installation chooser from a timer, since the chooser blocks StartSii until it closes.
 */
#include "app/initapp.h"

#include "framework/dialogs/abrirbd.h"
#include "framework/dialogs/dlgselempresa.h"
#include "framework/mensajesdeprueba.h"
#include "framework/startupfixture.h"
#include "sii/principal/zvoappoptsii.h"
#include "support/testdb.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include "framework/controls/zvobitbtn.h"
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace startup;

namespace {

class InitAppTest : public StartUpFixture {
protected:
    void SetUp() override
    {
        StartUpFixture::SetUp();
        // The login stub records the message it was called with and answers with fixed
        // credentials, so no user is needed.
        SetDialogoLogin([this](TCredencialesBD &c, const std::string &mensaje, int) {
            mensajesLogin.push_back(mensaje);
            c.Usuario = "SYSDBA";
            c.Clave = "x";
            return true;
        });
    }
    void TearDown() override
    {
        SetDialogoLogin(nullptr);
        StartUpFixture::TearDown();
    }
    std::unique_ptr<TInitApp> StartSii()
    {
        return TInitAppBase::Create<TInitApp>("SII", "ZovraSii", ".vqz", &TZvoAppOptSii::staticMetaObject,
                                              &TZvoAppOptSii::staticMetaObject, false, {program});
    }
    // Answers the installation chooser with the line Fila (-1: Cancel), recording its lines.
    void ResponderSelector(int fila)
    {
        // Owned by the test: it must not outlive the lists it writes to.
        selector = std::make_unique<QTimer>();
        QTimer *t = selector.get();
        t->setInterval(20);
        // The chooser is modal and runs inside StartSii, so the timer polls the top-level widgets
        // every 20 ms until a visible chooser shows up. It stops before clicking, so it answers
        // only once.
        QObject::connect(t, &QTimer::timeout, [this, t, fila] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TDlgSelEmpresa *>(w); d && d->isVisible()) {
                    t->stop();
                    // The lines are recorded before the click closes the chooser.
                    for (int i = 0; i < d->LBEmpresas()->count(); ++i)
                        lineasSelector.push_back(d->LBEmpresas()->item(i)->text().toStdString());
                    if (fila < 0) {
                        QTest::mouseClick(d->BtnCancelar, Qt::LeftButton);
                    } else {
                        d->LBEmpresas()->setCurrentRow(fila);
                        QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
                    }
                    return;
                }
        });
        t->start();
    }

    TTestDB db{std::vector<std::string>{}};  // an empty database: the login only attaches
    std::vector<std::string> mensajesLogin, lineasSelector;
    std::unique_ptr<QTimer> selector;
};

}  // namespace

TEST_F(InitAppTest, OneInstallationIsUsedWithoutAQuestion)
{
    WriteFile(SystemFile(), Options({{"INSTALACION", "Instalaciones=\"B|" + db.Path() + "|Dos\""}}));
    // An armed cancel that never fires leaves lineasSelector empty, which proves the chooser was
    // not shown.
    ResponderSelector(-1);  // would cancel, were it shown
    auto app = StartSii();
    EXPECT_EQ(app->ClaveInstalacion(), "B");
    EXPECT_TRUE(lineasSelector.empty());
    EXPECT_TRUE(app->DBConnected());
    // The login was called exactly once, with this message.
    EXPECT_EQ(mensajesLogin, std::vector<std::string>{"Faltan datos obligatorios para acceder a la base de datos."});
    EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Usuario(), "SYSDBA");
    EXPECT_NE(qobject_cast<TZvoAppOptSii *>(app->PrgOpt()), nullptr);
}

TEST_F(InitAppTest, SeveralInstallationsBringUpTheChooser)
{
    WriteFile(SystemFile(),
              Options({{"INSTALACION", "Instalaciones=\"A|/no/existe.gdb|Uno;B|" + db.Path() + "|Dos\""}}));
    ResponderSelector(1);
    auto app = StartSii();
    EXPECT_EQ(lineasSelector, (std::vector<std::string>{"A: Uno", "B: Dos"}));
    EXPECT_EQ(app->ClaveInstalacion(), "B");
    EXPECT_EQ(app->PrgOpt()->BASE_DE_DATOS()->Conexion(), db.Path());
}

TEST_F(InitAppTest, AStartUpErrorIsShownNotRaised)
{
    WriteFile(SystemFile(), Options({{"INSTALACION", "Instalaciones=\"B|" + db.Path() + "|Dos\""}}));
    auto app = StartSii();
    // Created after the start, so it collects only the error shown below.
    TMensajesDePrueba mensajes;
    app->MostrarError("No se puede copiar el programa.");
    EXPECT_EQ(mensajes.Mensajes, std::vector<std::string>{"No se puede copiar el programa."});
}
