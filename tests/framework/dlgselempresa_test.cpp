/*
 * Tests the installation chooser. SeleccionarEmpresa writes the chosen key into its out-parameter
 * and asks only when more than one installation exists. Lista builds an installation list from
 * (key, connection, name) triples, and a local AlMostrarse answers the chooser from a 20 ms timer
 * once it is visible. Further tests check how launcher arguments replace a copied installation
 * key, and the launcher the dialog writes to the desktop or the error it raises.
 */
#include "framework/dialogs/dlgselempresa.h"

#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "mensajesdeprueba.h"

#include <QApplication>
#include <array>
#include <functional>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include "framework/controls/zvobitbtn.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Keeps triple order: e[0] is the key, e[1] the connection and e[2] the name.
std::unique_ptr<TZvoInstalaciones> Lista(const std::vector<std::array<std::string, 3>> &entradas)
{
    auto l = std::make_unique<TZvoInstalaciones>();
    for (const auto &e : entradas) {
        TZvoInstalacion *i = l->Add();
        i->SetClave(e[0]);
        i->SetConexion(e[1]);
        i->SetNombre(e[2]);
    }
    return l;
}

// Answers the chooser once it shows.
void AlMostrarse(std::function<void(TDlgSelEmpresa &)> accion)
{
    auto *t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, accion] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TDlgSelEmpresa *>(w); d && d->isVisible()) {
                // The timer's deletion is scheduled before accion runs, so the timer is gone once
                // control returns to the event loop.
                t->deleteLater();
                accion(*d);
                return;
            }
    });
    t->start();
}

}  // namespace

TEST(DlgSelEmpresaTest, OneEntryNeedsNoQuestionNoneGivesNothing)
{
    std::string clave = "x";
    // With one entry the key A is taken without a question. An empty list then clears the key,
    // even though it held A.
    SeleccionarEmpresa(*Lista({{"A", "/a.gdb", "Alfa"}}), "ZovraSii", clave);
    EXPECT_EQ(clave, "A");
    SeleccionarEmpresa(*Lista({}), "ZovraSii", clave);
    EXPECT_EQ(clave, "");
}

TEST(DlgSelEmpresaTest, TwoEntriesAskTheUser)
{
    const auto l = Lista({{"INS", "/a.gdb", "INS"}, {"B", "/b.gdb", "Beta"}, {"C", "/c.gdb", ""}});
    std::vector<std::string> lineas;
    AlMostrarse([&](TDlgSelEmpresa &d) {
        for (int i = 0; i < d.LBEmpresas()->count(); ++i)
            lineas.push_back(d.LBEmpresas()->item(i)->text().toStdString());
        // The first row starts selected.
        EXPECT_EQ(d.LBEmpresas()->currentRow(), 0);
        d.LBEmpresas()->setCurrentRow(1);
        QTest::mouseClick(d.BtnAceptar, Qt::LeftButton);
    });
    std::string clave;
    SeleccionarEmpresa(*l, "ZovraSii", clave);
    EXPECT_EQ(clave, "B");
    // Worked: INS with name INS shows as just INS, B with Beta shows as B: Beta, and C with no
    // name shows as C.
    EXPECT_EQ(lineas, (std::vector<std::string>{"INS", "B: Beta", "C"}));

    // Cancel leaves the key empty.
    AlMostrarse([](TDlgSelEmpresa &d) { QTest::mouseClick(d.BtnCancelar, Qt::LeftButton); });
    SeleccionarEmpresa(*l, "ZovraSii", clave);
    EXPECT_EQ(clave, "");
}

TEST(DlgSelEmpresaTest, TheIconsArgumentsDropACopiedInstallationKey)
{
    using V = std::vector<std::string>;
    // In each case the new key comes first as -c B. Any earlier -c and its value are dropped, even
    // a bare -c, and the other arguments follow in order.
    const std::pair<V, V> casos[] = {
        {{}, {"-c", "B"}},
        {{"-t"}, {"-c", "B", "-t"}},
        {{"-c", "OLD", "-t"}, {"-c", "B", "-t"}},
        {{"/home/ana/mis opciones.xml", "-c", "OLD"}, {"-c", "B", "/home/ana/mis opciones.xml"}},
        {{"-c"}, {"-c", "B"}},
    };
    for (const auto &[programa, esperado] : casos)
        EXPECT_EQ(TDlgSelEmpresa::ArgumentosIcono("B", programa), esperado);
}

TEST(DlgSelEmpresaTest, CreateIconMakesTheLauncherOrSaysWhyNot)
{
    QTemporaryDir dir;
    // Saved so the real setting can be restored at the end.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    QFile dirs(dir.path() + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // Points the desktop folder at Escritorio inside the temporary folder, so the launcher is
    // written there.
    dirs.write("XDG_DESKTOP_DIR=\"" + dir.path().toUtf8() + "/Escritorio\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // Collects the shown messages as text, checked below.
    TMensajesDePrueba mensajes;
    std::unique_ptr<TDlgSelEmpresa> d(TZvoFormBase::Crear<TDlgSelEmpresa>(nullptr, std::string("ZovraSii")));
    d->Rellenar(*Lista({{"A", "/a.gdb", "Alfa"}, {"B", "/b.gdb", "Beta Sur"}, {"C", "/c.gdb", ""}}));
    d->LBEmpresas()->setCurrentRow(1);
    d->BtnCrearIconoClick();
    // The file name is the prefix, a space and the entry's name, followed by .desktop.
    const QString fichero = dir.path() + "/Escritorio/ZovraSii Beta Sur.desktop";
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << fichero.toStdString();
    const QByteArray texto = f.readAll();
    // The launcher's arguments appear quoted, with -c and the key B.
    EXPECT_TRUE(texto.contains(" \"-c\" \"B\"")) << texto.toStdString();
    EXPECT_EQ(mensajes.Mensajes, std::vector<std::string>{"Se ha creado el ícono \"ZovraSii Beta Sur\" en su escritorio."});

    // With no prefix and an entry without a name, there is nothing to name the icon.
    d->PrefijoIcono.clear();
    d->LBEmpresas()->setCurrentRow(2);  // no name, no prefix
    EXPECT_THROW(
        try { d->BtnCrearIconoClick(); } catch (const EZvoError &e) {
            EXPECT_STREQ(e.what(), "No se puede averiguar el nombre del ícono.");
            throw;
        },
        EZvoError);
    // With nothing selected, the request fails with its own message.
    d->LBEmpresas()->clearSelection();
    d->LBEmpresas()->setCurrentRow(-1);
    EXPECT_THROW(
        try { d->BtnCrearIconoClick(); } catch (const EZvoError &e) {
            EXPECT_STREQ(e.what(), "Tiene que seleccionar una empresa.");
            throw;
        },
        EZvoError);
    // Restores the saved value.
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
