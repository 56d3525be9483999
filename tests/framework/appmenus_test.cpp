/*
 * These tests load the menu and command definitions of application SII from a demo database and
 * check how they reach forms: command lookup, per-form and per-class menu merging, shortcut
 * handling and the ordering of item trees. The suite builds one database with the demo menu script
 * for all its tests, while each test opens its own session. TFormPrincipalSii gives the
 * definitions a menu bar, a pop-up menu and a focusable button. Cargar runs before CrearMenus, and
 * a hand-built item tree is ordered and checked by Resolver.
 */
#include "framework/core/zvoappmenus.h"

#include "base/core/zvoexception.h"
#include "database/session/zvodb.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The application's main window as far as its menus go: a menu bar, a pop-up menu, a button.
class TFormPrincipalSii : public TFormBase {
    Q_OBJECT
public:
    // The merged definitions end up under the bar and the pop-up menu. The button is a non-menu
    // control that takes keyboard focus in the shortcut test.
    explicit TFormPrincipalSii(QWidget *owner) : TFormBase(owner)
    {
        setObjectName("FormPrincipalSii");
        auto *lay = new QVBoxLayout(this);
        Barra = new QMenuBar(this);
        Barra->setObjectName("MainMenu");
        Barra->addMenu(QStringLiteral("&Archivo"))->setObjectName("Archivo");
        lay->setMenuBar(Barra);
        Datos = new QMenu(this);
        Datos->setObjectName("MenuDatos");
        Boton = new QPushButton(QStringLiteral("Enviar"), this);
        Boton->setObjectName("BtnEnviar");
        lay->addWidget(Boton);
    }
    QMenuBar *Barra;
    QMenu *Datos;
    QPushButton *Boton;
};

// Returns the first action whose text matches exactly, ampersand included, or nullptr.
QAction *Hijo(const QList<QAction *> &items, const QString &texto)
{
    for (QAction *a : items)
        if (a->text() == texto)
            return a;
    return nullptr;
}

class AppMenusTest : public ::testing::Test {
protected:
    // One database for the whole suite, built from the standard scripts plus the demo menus. A
    // test that changes it must undo the change, as the third test does right after Cargar.
    static void SetUpTestSuite()
    {
        auto scripts = TTestDB::DbScripts();
        scripts.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/120_demo_menus.sql");
        db = std::make_unique<TTestDB>(scripts);
    }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override
    {
        // A fresh session per test, for application SII as SYSDBA.
        session = TZvoDB::CreateWithParams(db->Path(), "SYSDBA", "", "", "SII", true);
    }
    static inline std::unique_ptr<TTestDB> db;
    std::unique_ptr<TZvoDB> session;
};

}  // namespace

TEST_F(AppMenusTest, CommandsOfTheConnectionsApplicationWithTheirFormTypes)
{
    TZvoAppMenus menus;
    menus.Cargar(*session);
    ASSERT_EQ(menus.ComandosCount(), 3);  // not the other application's
    // An id beyond those loaded gives nullptr rather than an error.
    EXPECT_EQ(menus.GetComando(4), nullptr);
    TZvoComando *hojas = menus.GetComando(1);
    ASSERT_NE(hojas, nullptr);
    EXPECT_EQ(hojas->FormTipo(), 2);
    EXPECT_EQ(hojas->NombreTabla(), "SII_HOJA_CAB");
    EXPECT_EQ(hojas->GetTexto(), "ID_COMANDO=1");
    TZvoComando *resultados = menus.GetComando(2);
    EXPECT_EQ(resultados->FormTipo(), 1);
    EXPECT_TRUE(resultados->SoloLectura());
    // The stored parameter value keeps its semicolon and accented text intact.
    EXPECT_EQ(resultados->Parametros().Values("TITULO"), "Resultados; últimos");
    EXPECT_TRUE(menus.GetComando(3)->MostrarTodo());
    // A command from the database parses against its stored one.
    TZvoComando c(&menus, "ID_COMANDO=1;SOLO_LECTURA=S");
    EXPECT_EQ(c.NombreTabla(), "SII_HOJA_CAB");
    EXPECT_EQ(c.GetTexto(), "ID_COMANDO=1;SOLO_LECTURA=S");
    EXPECT_EQ(menus.FormClasses().Values("FORMPRINCIPALSII"), "TFormPrincipalSii");
}

TEST_F(AppMenusTest, AFormGetsItsOwnAndItsClassesMenusWithShortcutsAndCommands)
{
    TZvoAppMenus menus;
    menus.Cargar(*session);
    // Set before CrearMenus; without it no shortcuts are applied, as the third test shows.
    menus.AplicarAtajos = true;
    std::vector<std::string> ejecutados;
    menus.OnEjecutarComando = [&](QObject *, const std::string &texto) { ejecutados.push_back(texto); };
    auto *form = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
    // The lookup path is the form's object name, then its class chain in brackets, most specific
    // first.
    EXPECT_EQ(TZvoAppMenus::RutaClases(form),
              "FormPrincipalSii;[TFormPrincipalSii];[TFormBase];[TZvoFormBase];[TForm]");
    TZvoFormMenu *merged = menus.CrearMenus(form);
    ASSERT_NE(merged, nullptr);
    form->MenusDB = merged;

    QAction *consultas = Hijo(form->Barra->actions(), QStringLiteral("&Consultas"));
    ASSERT_NE(consultas, nullptr);
    ASSERT_NE(consultas->menu(), nullptr);
    const QList<QAction *> items = consultas->menu()->actions();
    ASSERT_EQ(items.size(), 2);  // "Vacío" leads nowhere
    EXPECT_EQ(items[0]->text(), QStringLiteral("Hojas SII"));
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Resultados de envío"));
    // The class definition reached the pop-up menu.
    ASSERT_EQ(form->Datos->actions().size(), 1);
    EXPECT_EQ(form->Datos->actions()[0]->text(), QStringLiteral("Países"));

    // Triggering an item hands its command text to OnEjecutarComando.
    items[1]->trigger();
    EXPECT_EQ(ejecutados, std::vector<std::string>{"ID_COMANDO=2"});

    // The key reaches the command once, through the dispatch only.
    EXPECT_EQ(merged->GetControlPorAtajo(QKeyCombination(Qt::ControlModifier, Qt::Key_H), false), items[0]);
    form->show();
    form->activateWindow();
    // The window must be active for the key press to reach the focused button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->Boton->setFocus();
    ejecutados.clear();
    QTest::keyClick(form->Boton, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(ejecutados, std::vector<std::string>{"ID_COMANDO=1"});

    // A second form of the same name reuses the merged menu and does not add items twice.
    auto *otra = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
    EXPECT_EQ(menus.CrearMenus(otra), merged);
    EXPECT_EQ(Hijo(otra->Barra->actions(), QStringLiteral("&Consultas"))->menu()->actions().size(), 2);
    delete otra;
    delete form;
}

TEST_F(AppMenusTest, TheFormsOwnDefinitionWinsOverItsClassAndShortcutsNeedAplicarAtajos)
{
    // A class-level definition of the same item code, with a different label, command and key. It
    // is deleted again right after Cargar, so that later tests see the demo data unchanged.
    db->Execute("insert into Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A, ES_FIJO, ETIQUETA, ORDEN, "
             "ID_COMANDO, SHORTCUT) values ('SII', '[TFORMBASE]', 'CONSULTAS_HOJAS', 'CONSULTAS', 'N', 'Otra', 5, 3, "
             "'F9')");
    TZvoAppMenus menus;
    menus.Cargar(*session);
    db->Execute("delete from Z_FORM_COMPONENT where COD_FORM = '[TFORMBASE]' and CODIGO = 'CONSULTAS_HOJAS'");
    auto *form = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
    TZvoFormMenu *merged = menus.CrearMenus(form);
    ASSERT_NE(merged, nullptr);
    // The lookup finds the upper-case code from a lower-case one.
    TZvoFormMenuItem *hojas = merged->GetItemPorCodigo("consultas_hojas");
    EXPECT_EQ(hojas->Etiqueta, "Hojas SII");
    EXPECT_EQ(hojas->IdComando, 1);
    QAction *consultas = Hijo(form->Barra->actions(), QStringLiteral("&Consultas"));
    // Without AplicarAtajos the item gets no key, and the merged menu finds no control for Ctrl+H.
    EXPECT_TRUE(consultas->menu()->actions()[0]->shortcut().isEmpty());
    EXPECT_EQ(merged->GetControlPorAtajo(QKeyCombination(Qt::ControlModifier, Qt::Key_H), false), nullptr);
    delete form;
}

TEST(FormMenuTest, ChildrenByOrderAndLoopsReported)
{
    TZvoFormMenu menu(nullptr);
    auto add = [&](const char *codigo, const char *padre, int16_t orden) {
        TZvoFormMenuItem *i = menu.Add();
        i->Codigo = codigo;
        i->PerteneceA = padre;
        i->Orden = orden;
        i->Visible = true;
        i->EsFijo = true;
        return i;
    };
    TZvoFormMenuItem *raiz = add("RAIZ", "", 0);
    add("B", "RAIZ", 10);
    add("A", "RAIZ", 5);
    add("C", "RAIZ", 10);
    // Resolver attaches each item to the item its PerteneceA names and orders the children by
    // Orden.
    menu.Resolver();
    ASSERT_EQ(raiz->HijosCount(), 3);
    EXPECT_EQ(raiz->GetHijos(0)->Codigo, "A");
    EXPECT_EQ(raiz->GetHijos(1)->Codigo, "B");  // equal orders keep their arrival
    EXPECT_EQ(raiz->GetHijos(2)->Codigo, "C");
    // An index past the last child raises EZvoError instead of returning null.
    EXPECT_THROW(raiz->GetHijos(3), EZvoError);
    TZvoFormMenuItem otro;
    otro.Codigo = "X";
    // Raises here, where code Y is not in the menu and the item's own code is X.
    EXPECT_THROW(menu.SetItemPorCodigo("Y", otro), EZvoError);

    TZvoFormMenu ciclo(nullptr);
    TZvoFormMenuItem *top = ciclo.Add();
    top->Codigo = "TOP";
    top->Visible = true;
    // TOP -> X1 -> X2 -> ... deeper than twenty levels
    std::string padre = "TOP";
    for (int k = 0; k < 22; ++k) {
        TZvoFormMenuItem *i = ciclo.Add();
        i->Codigo = "X" + std::to_string(k);
        i->PerteneceA = padre;
        i->Visible = true;
        padre = i->Codigo;
    }
    // A chain of this depth is refused with EZvoError.
    EXPECT_THROW(ciclo.Resolver(), EZvoError);
}

#include "appmenus_test.moc"
