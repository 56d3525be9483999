/*
 * Exercises the window helpers: choosing a neighbour for the arrow keys, menu path lookup, picture
 * type detection, desktop launcher files, finding the data field behind a control, focusing the
 * first field and containers, merging menu groups and pasting from the clipboard. Each test builds
 * its own widgets, files or environment and checks the helper's result directly. The launcher test
 * decodes the written Exec line with a local parser and compares it with the arguments it passed.
 * Tests that expect focus to move show the form first.
 */
#include "framework/forms/zovrautilswin.h"

#include "base/core/zvoexception.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memorydataset.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Makes a 100 x 20 named line edit at the given spot, owned by parent, so each test's widgets go
// away with its form.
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
    // The check to the right first calls ControlMasCercano with no best so far, which gives
    // diagonal, then passes diagonal as the best against derecha; diagonal at 150,100 is about 166
    // from ref at 10,10 and derecha is 290, yet derecha must win for being on ref's row.
    QLineEdit *diagonal = Edit(panel, 150, 100, "diagonal");

    // Right: the one on the same row wins over the nearer one off the row.
    EXPECT_EQ(ControlMasCercano(true, true, ref, ControlMasCercano(true, true, ref, nullptr, diagonal), derecha),
              derecha);
    // Down: the same panel wins; the start itself never.
    form.show();
    ASSERT_TRUE(IrControlAbajo(ref));
    EXPECT_EQ(form.focusWidget(), abajoLejos);
    // With the start itself as the only candidate the result is nullptr.
    EXPECT_EQ(ControlMasCercano(false, true, ref, nullptr, ref), nullptr);
    // Nothing above the top row.
    EXPECT_FALSE(IrControlArriba(ref));
}

TEST(UtilsWinTest, FindCreateMenuReusesAnAcceleratedCaptionAndRefusesANullRoot)
{
    QMenuBar bar;
    QMenu *archivo = bar.addMenu(QStringLiteral("&Archivo"));
    // The existing &Archivo menu is matched despite its ampersand, so only Abrir is added to it
    // and the bar keeps one menu.
    QAction *abrir = FindCreateMenu(&bar, "Archivo/Abrir", '/');
    EXPECT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(archivo->actions().size(), 1);
    EXPECT_EQ(abrir->text(), QStringLiteral("Abrir"));
    // A second lookup of the same path returns the same action instead of adding another.
    EXPECT_EQ(FindCreateMenu(&bar, "Archivo/Abrir", '/'), abrir);
    // Both a null root and a null separator character throw EZvoError.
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
        // The PNG signature plus four filler bytes, in a file with no extension, so only the
        // content can decide the class.
        f.write("\x89PNG\r\n\x1a\n....", 12);
    }
    EXPECT_EQ(ClaseGraficoDeFichero(sinExt), cgPNG);
    // A mixed-case extension still maps to cgJPEG.
    EXPECT_EQ(ClaseGraficoDeFichero("x.JPeG"), cgJPEG);
    struct Caso {
        std::string bytes;
        TClaseGrafico clase;
    } casos[] = {{"BM......", cgBitmap}, {"GIF89a..", cgNinguna}, {"\xFF\xD8\xFF", cgJPEG}, {"", cgNinguna}};
    for (const Caso &c : casos) {
        std::istringstream s(c.bytes);
        EXPECT_EQ(ClaseGraficoDeStream(s), c.clase) << c.bytes;
        // This holds even for the empty stream: after the probe the position must be back at
        // offset 0.
        EXPECT_EQ(s.tellg(), 0);  // rewound
    }
}

namespace {

// Reads an Exec value back as a launcher does: the value's escapes first, then the quoted
// arguments with their backslash escapes, then the field codes (%% is a percent sign).
std::vector<std::string> LeerExec(const std::string &valor)
{
    // First pass: a backslash and the character after it become one character, with n, t and r
    // turned into control characters; a lone backslash at the very end is kept.
    std::string v;
    for (size_t i = 0; i < valor.size(); ++i) {
        if (valor[i] == '\\' && i + 1 < valor.size()) {
            const char c = valor[++i];
            v += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            v += valor[i];
        }
    }
    // Second pass splits on blanks. A double-quoted argument runs to the next unescaped quote, and
    // each backslash inside it is dropped while the next character is kept. For example, "a b"
    // 100%% becomes the arguments a b and 100%%, and the third pass turns the second one into
    // 100%.
    std::vector<std::string> args;
    size_t i = 0;
    while (i < v.size()) {
        if (v[i] == ' ') {
            ++i;
            continue;
        }
        std::string a;
        if (v[i] == '"') {
            for (++i; i < v.size() && v[i] != '"'; ++i) {
                if (v[i] == '\\' && i + 1 < v.size())
                    ++i;
                a += v[i];
            }
            // Steps over the closing quote; when the value ends without one, this only moves past
            // the end and the loop stops.
            ++i;
        } else {
            for (; i < v.size() && v[i] != ' '; ++i)
                a += v[i];
        }
        // Third pass: %% becomes one percent sign, and any other percent sign fails the test as an
        // unescaped field code.
        std::string b;
        for (size_t k = 0; k < a.size(); ++k) {
            if (a[k] == '%') {
                EXPECT_TRUE(k + 1 < a.size() && a[k + 1] == '%') << "a field code in " << valor;
                ++k;
            }
            b += a[k];
        }
        args.push_back(b);
    }
    return args;
}

}  // namespace

TEST(UtilsWinTest, DesktopShortcutIsALauncherInTheUsersDesktopFolder)
{
    QTemporaryDir dir;
    // Saved so the real value can be restored after the loop; the desktop folder is read from
    // user-dirs.dirs under this variable.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    QFile dirs(dir.path() + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // Points the desktop folder at Escritorio inside the temporary folder, in the user-dirs.dirs
    // format.
    dirs.write("XDG_DESKTOP_DIR=\"" + dir.path().toUtf8() + "/Escritorio\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // Blanks, quotes, shell and field-code characters each come back as they were given.
    const std::vector<std::vector<std::string>> casos{
        {"/opt/zovra sii/zovrasii", "-c", "DEMO"},
        {"/opt/zovra/zovrasii", "-c", "A B", "/home/ana/mis opciones.xml"},
        {"/opt/z\\o/zovra\"sii", "a$HOME", "`id`", "100%", "%f", "c:\\tmp\\x", "\"dicho\""},
    };
    for (const auto &caso : casos) {
        const std::vector<std::string> argumentos(caso.begin() + 1, caso.end());
        // The first entry is the program and the rest are its arguments; each case writes the same
        // name, so it overwrites the previous case's launcher.
        const std::string path = CrearAccesoDirecto("ZovraSii", caso[0], argumentos);
        EXPECT_EQ(path, (dir.path() + "/Escritorio/ZovraSii.desktop").toStdString());
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string text = f.readAll().toStdString();
        const size_t p = text.find("\nExec=");
        ASSERT_NE(p, std::string::npos) << text;
        // Takes the Exec value up to the end of its line; searching for a leading newline means
        // only a key that starts a line is matched.
        const std::string exec = text.substr(p + 6, text.find('\n', p + 1) - p - 6);
        EXPECT_EQ(LeerExec(exec), caso) << exec;
    }
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QFile f(dir.path() + "/Escritorio/ZovraSii.desktop");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Type and Name must be adjacent lines in that order.
    EXPECT_TRUE(f.readAll().contains("Type=Application\nName=ZovraSii\n"));
}

namespace {

// A control that publishes its data binding, as the data-aware controls do.
class TControlDatos : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource MEMBER Fuente)
    Q_PROPERTY(QByteArray DataField MEMBER Campo)

public:
    using QLineEdit::QLineEdit;
    // Published as DataSource and DataField through Q_PROPERTY MEMBER, the properties the field
    // lookup reads.
    QObject *Fuente = nullptr;
    QByteArray Campo;
};

}  // namespace

TEST(UtilsWinTest, FieldOfAControlFromItsPublishedBindingOrItsViewsColumn)
{
    TMemoryDataSet datos;
    datos.FieldDefs().emplace_back("NOMBRE", ftString, 20);
    datos.FieldDefs().emplace_back("CIF", ftString, 9);
    datos.Open();
    // The data source over the open data set; the control's binding resolves its field name
    // through it.
    TDataSource fuente(&datos);

    QWidget form;
    auto *ctl = new TControlDatos(&form);
    ctl->Fuente = &fuente;
    ctl->Campo = "cif";  // a text kind other than QString; letter case ignored
    EXPECT_EQ(GetCampoDeControl(ctl), datos.FindField("CIF"));
    ctl->Campo = "NO_EXISTE";
    EXPECT_EQ(GetCampoDeControl(ctl), nullptr);
    // Default-constructed, with no data set given, so even an existing field name gives nullptr.
    TDataSource vacia;
    ctl->Fuente = &vacia;
    ctl->Campo = "CIF";
    EXPECT_EQ(GetCampoDeControl(ctl), nullptr);

    // A published Field wins over the binding.
    ctl->Fuente = &fuente;
    // Set as a dynamic property, since TControlDatos declares no Field property.
    ctl->setProperty("Field", QVariant::fromValue<QObject *>(datos.FindField("NOMBRE")));
    EXPECT_EQ(GetCampoDeControl(ctl), datos.FindField("NOMBRE"));

    auto *vista = new QTableView(&form);
    TDataSetModel modelo(&datos);
    vista->setModel(&modelo);
    EXPECT_EQ(GetCampoDeControl(vista), nullptr);  // no current cell yet
    datos.Append();
    datos.FieldByName("NOMBRE").SetAsString("ACME");
    datos.Post();
    // Makes column 1 of the first row current; the expected result is the model's column field,
    // not a lookup by name.
    vista->setCurrentIndex(modelo.index(0, 1));
    EXPECT_EQ(GetCampoDeControl(vista), modelo.ColumnField(1));
    // A plain edit with neither a binding nor a Field property.
    EXPECT_EQ(GetCampoDeControl(new QLineEdit(&form)), nullptr);

    form.show();
    vista->setFocus();
    // Follows the focus to the view and then to its current column's field.
    EXPECT_EQ(GetCampoActivo(&form), modelo.ColumnField(1));
}

TEST(UtilsWinTest, FirstFieldGoesByTabOrderAndSkipsAPageWithoutFields)
{
    QWidget form;
    form.setObjectName("form");
    auto *tabs = new QTabWidget(&form);
    // This page holds only a disabled edit and a label, so the search must pass over it to the
    // next page.
    auto *vacia = new QWidget;
    auto *deshabilitado = new QLineEdit(vacia);
    deshabilitado->setEnabled(false);
    new QLabel("solo texto", vacia);
    auto *pagina = new QWidget;
    auto *segundo = new QLineEdit(pagina);
    auto *primero = new QLineEdit(pagina);
    tabs->addTab(vacia, "Vacía");
    tabs->addTab(pagina, "Datos");
    // Puts primero before segundo although segundo was created first, so the result follows tab
    // order, not creation order.
    QWidget::setTabOrder(primero, segundo);
    EXPECT_EQ(PrimerCampo(&form), primero);

    // The edit's text is selected and its page becomes the current one.
    form.show();
    primero->setText("abc");
    // Given segundo, the call focuses primero instead, the first field of the form, and switches
    // the tab widget to its page.
    ASSERT_TRUE(EnfocarPrimerCampo(segundo));
    EXPECT_EQ(tabs->currentWidget(), pagina);
    EXPECT_EQ(form.focusWidget(), primero);
    EXPECT_EQ(primero->selectedText(), QStringLiteral("abc"));

    QWidget sinCampos;
    new QLabel("x", &sinCampos);
    EXPECT_EQ(PrimerCampo(&sinCampos), nullptr);
    // A label in a form with no fields gives false, as does nullptr below.
    EXPECT_FALSE(EnfocarPrimerCampo(new QLabel("y", &sinCampos)));
    EXPECT_FALSE(EnfocarPrimerCampo(nullptr));
}

TEST(UtilsWinTest, FocusIntoAContainerTakesTheLeftColumnTopFirst)
{
    QWidget form;
    form.resize(400, 300);
    auto *grupo = new QGroupBox(&form);
    // Lets the group box take focus; the plain panel further down keeps Qt's default NoFocus
    // policy and is refused.
    grupo->setFocusPolicy(Qt::TabFocus);
    grupo->setGeometry(0, 0, 400, 300);
    QLineEdit *derechaArriba = Edit(grupo, 200, 10, "derechaArriba");
    QLineEdit *izquierdaAbajo = Edit(grupo, 10, 100, "izquierdaAbajo");
    // The edits at x 10 and x 20 count as the left column, and of those izquierdaArriba at y 50 is
    // above izquierdaAbajo at y 100; derechaArriba at x 200 comes later.
    QLineEdit *izquierdaArriba = Edit(grupo, 20, 50, "izquierdaArriba");
    Q_UNUSED(derechaArriba);
    Q_UNUSED(izquierdaAbajo);
    form.show();
    ASSERT_TRUE(EnfocarContenedor(grupo));
    EXPECT_EQ(form.focusWidget(), izquierdaArriba);

    // A page control opens its first visible page.
    auto *tabs = new QTabWidget(&form);
    auto *oculta = new QWidget;
    Edit(oculta, 0, 0, "enOculta");
    auto *visible = new QWidget;
    QLineEdit *enVisible = Edit(visible, 0, 0, "enVisible");
    tabs->addTab(oculta, "Oculta");
    tabs->addTab(visible, "Visible");
    // The first page is hidden, so the tab widget must move to Visible and focus its edit.
    tabs->setTabVisible(0, false);
    tabs->show();
    ASSERT_TRUE(EnfocarContenedor(tabs));
    EXPECT_EQ(tabs->currentWidget(), visible);
    EXPECT_EQ(form.focusWidget(), enVisible);

    // A plain panel takes no focus; nor anything in a hidden form.
    auto *panel = new QWidget(&form);
    EXPECT_FALSE(EnfocarContenedor(panel));
    // Once the form is hidden, even the group box that took focus above is refused.
    form.hide();
    EXPECT_FALSE(EnfocarContenedor(grupo));
}

TEST(UtilsWinTest, MergingAMenuGroupCopiesItsItemsBeforeTheHigherGroups)
{
    QMenuBar destino, origen;
    // Sets the GroupIndex property that the merge reads.
    auto grupo = [](QAction *a, int g) {
        a->setProperty("GroupIndex", g);
        return a;
    };
    grupo(destino.addAction("Archivo"), 0);
    grupo(destino.addAction("Ayuda"), 9);
    grupo(origen.addAction("Otro"), 1);
    QMenu *datos = origen.addMenu("&Datos");
    grupo(datos->menuAction(), 5);
    datos->menuAction()->setObjectName("MenuDatos");
    QAction *guardar = datos->addAction("Guardar");
    guardar->setShortcut(QKeySequence("Ctrl+G"));
    guardar->setEnabled(false);
    int guardados = 0;
    QObject::connect(guardar, &QAction::triggered, [&] { ++guardados; });
    grupo(origen.addAction("Ventana"), 5);
    grupo(origen.addAction("Después"), 1);

    // Only the source's group 5 items, the Datos menu and Ventana, are copied and keep their
    // source order; they go after Archivo (group 0) and before Ayuda (group 9), while the group 1
    // items stay out.
    MezclarMenuGrupo(&destino, &origen, 5);
    QStringList textos;
    for (QAction *a : destino.actions())
        textos << a->text();
    EXPECT_EQ(textos, (QStringList{"Archivo", "&Datos", "Ventana", "Ayuda"}));
    QAction *copia = destino.actions()[1];
    EXPECT_EQ(copia->objectName(), QStringLiteral("MenuDatos"));
    ASSERT_NE(copia->menu(), nullptr);
    ASSERT_EQ(copia->menu()->actions().size(), 1);
    QAction *guardarCopia = copia->menu()->actions()[0];
    // The submenu's items are new actions, but their shortcut and disabled state are copied from
    // the originals.
    EXPECT_NE(guardarCopia, guardar);
    EXPECT_EQ(guardarCopia->shortcut(), QKeySequence("Ctrl+G"));
    EXPECT_FALSE(guardarCopia->isEnabled());
    guardar->setEnabled(true);
    // Both are enabled so the trigger is not ignored; the single click must reach the original's
    // triggered handler.
    guardarCopia->setEnabled(true);
    guardarCopia->trigger();
    EXPECT_EQ(guardados, 1);  // the copy runs the original's click
}

TEST(UtilsWinTest, PasteTakesThePictureOrTextOnTheClipboard)
{
    QImage imagen(4, 3, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    QApplication::clipboard()->setImage(imagen);
    QImage pegada;
    ASSERT_TRUE(PegarPortapapeles(pegada));
    EXPECT_EQ(pegada.size(), QSize(4, 3));

    QApplication::clipboard()->setText("texto");
    QString texto;
    EXPECT_TRUE(PegarPortapapeles(texto));
    EXPECT_EQ(texto, QStringLiteral("texto"));
    QImage nada;
    // With text on the clipboard, asking for a picture fails.
    EXPECT_FALSE(PegarPortapapeles(nada));
    QApplication::clipboard()->clear();
    // Once the clipboard is cleared, there is no text to take either.
    EXPECT_FALSE(PegarPortapapeles(texto));
}

#include "zovrautilswin_test.moc"
