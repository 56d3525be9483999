#include "framework/forms/zovrautilswin.h"

#include "base/core/zvoexception.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>

namespace {

QLineEdit *Edit(QWidget *parent, int x, int y, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, 100, 20);
    return e;
}

}  // namespace

TEST(UtilsWinTest, ArrowsPickTheNearestOnTheRowAndPreferTheSamePanel)
{
    QWidget form;
    form.resize(600, 400);
    auto *panel = new QWidget(&form);
    panel->setGeometry(0, 0, 600, 200);
    auto *otro = new QWidget(&form);
    otro->setGeometry(0, 200, 600, 200);
    QLineEdit *ref = Edit(panel, 10, 10, "ref");
    QLineEdit *derecha = Edit(panel, 300, 10, "derecha");
    QLineEdit *abajoLejos = Edit(panel, 10, 150, "abajoLejos");
    Edit(otro, 10, 5, "abajoOtroPanel");  // nearer below, but in another panel
    QLineEdit *diagonal = Edit(panel, 150, 100, "diagonal");

    // Right: the one on the same row wins over the nearer one off the row.
    EXPECT_EQ(ControlMasCercano(true, true, ref, ControlMasCercano(true, true, ref, nullptr, diagonal), derecha),
              derecha);
    // Down: the same panel wins; the start itself never.
    form.show();
    ASSERT_TRUE(IrControlAbajo(ref));
    EXPECT_EQ(form.focusWidget(), abajoLejos);
    EXPECT_EQ(ControlMasCercano(false, true, ref, nullptr, ref), nullptr);
    // Nothing above the top row.
    EXPECT_FALSE(IrControlArriba(ref));
}

TEST(UtilsWinTest, FindCreateMenuReusesAnAcceleratedCaptionAndRefusesANullRoot)
{
    QMenuBar bar;
    QMenu *archivo = bar.addMenu(QStringLiteral("&Archivo"));
    QAction *abrir = FindCreateMenu(&bar, "Archivo/Abrir", '/');
    EXPECT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(archivo->actions().size(), 1);
    EXPECT_EQ(abrir->text(), QStringLiteral("Abrir"));
    EXPECT_EQ(FindCreateMenu(&bar, "Archivo/Abrir", '/'), abrir);
    EXPECT_THROW(FindCreateMenu(static_cast<QMenuBar *>(nullptr), "x", '/'), EZvoError);
    EXPECT_THROW(FindCreateMenu(&bar, "x", '\0'), EZvoError);
}

TEST(UtilsWinTest, PictureClassByExtensionThenBySignature)
{
    QTemporaryDir dir;
    const std::string sinExt = (dir.path() + "/imagen").toStdString();
    {
        QFile f(QString::fromStdString(sinExt));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n....", 12);
    }
    EXPECT_EQ(ClaseGraficoDeFichero(sinExt), cgPNG);
    EXPECT_EQ(ClaseGraficoDeFichero("x.JPeG"), cgJPEG);
    struct Caso {
        std::string bytes;
        TClaseGrafico clase;
    } casos[] = {{"BM......", cgBitmap}, {"GIF89a..", cgNinguna}, {"\xFF\xD8\xFF", cgJPEG}, {"", cgNinguna}};
    for (const Caso &c : casos) {
        std::istringstream s(c.bytes);
        EXPECT_EQ(ClaseGraficoDeStream(s), c.clase) << c.bytes;
        EXPECT_EQ(s.tellg(), 0);  // rewound
    }
}

TEST(UtilsWinTest, DesktopShortcutIsALauncherInTheUsersDesktopFolder)
{
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    QFile dirs(dir.path() + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"" + dir.path().toUtf8() + "/Escritorio\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const std::string path = CrearAccesoDirecto("ZovraSii", "/opt/zovra sii/zovrasii", "-c DEMO");
    qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(path, (dir.path() + "/Escritorio/ZovraSii.desktop").toStdString());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Exec=\"/opt/zovra sii/zovrasii\" -c DEMO\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Path=/opt/zovra sii\n"));
}
