/*
 * Drives the main SII window on demo company databases. The data forms are swapped for
 * TFormAbierto stubs that record only the class and command they were opened with. Each test calls
 * Arrancar, which builds one database per company name from the demo scripts, connects the main
 * data module to all of them, and shows the main form. Tests then trigger menu actions, labels and
 * messages, and check the current company, menu layout, status panels, shown messages and which
 * forms opened. TearDown deletes the top-level stubs and the main form and clears the record.
 */
#include "sii/principal/formprincipalsii.h"

#include "base/options/zvoappopt.h"
#include "base/system/fileutils.h"
#include "base/system/processutils.h"
#include "framework/actions/zvoaccionesgenericas.h"
#include "framework/core/zvodm.h"
#include "framework/dialogs/abrirbd.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/mensajesdeprueba.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibsql.h"
#include "sii/principal/dmprincipalsii.h"
#include "sii/principal/dmsii.h"
#include "sii/principal/registroformularios.h"
#include "framework/forms/formcablindet.h"
#include "support/testdb.h"

#include <QAction>
#include <QPointer>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// What the menus open, in place of the data forms: it keeps the command it was given.
class TFormAbierto : public TFormBase {
    Q_OBJECT
public:
    using TFormBase::TFormBase;
    // Held as QPointer so that entries for deleted forms turn null and Abiertos skips them. The
    // list is shared by all tests, which is why TearDown clears it.
    static inline std::vector<QPointer<TFormAbierto>> formularios;
    std::string clase;
    // Class and command of every form opened so far.
    static std::vector<std::pair<std::string, std::string>> Abiertos()
    {
        std::vector<std::pair<std::string, std::string>> r;
        for (const auto &f : formularios)
            if (f)
                r.emplace_back(f->clase, f->Code());
        return r;
    }
};

// Returns a factory that creates a stub under owner, records the class name it was registered for,
// and tracks the stub.
TZvoClaseForm Registro(const std::string &clase)
{
    return [clase](QWidget *owner) -> QWidget * {
        auto *f = TZvoFormBase::Crear<TFormAbierto>(owner);
        f->clase = clase;
        TFormAbierto::formularios.emplace_back(f);
        return f;
    };
}

// Runs one statement in a transaction of its own and commits it.
void Ejecutar(TTestDB &db, const std::string &sql)
{
    auto tr = std::make_shared<TIBTransaction>(db.Connect());
    tr->StartTransaction();
    TIBSQL q;
    q.SetTransaction(tr);
    q.SetSQL(sql);
    q.ExecQuery();
    tr->Commit();
}

std::unique_ptr<TTestDB> EmpresaDemo(const std::string &nombreCorto, int puerto0)
{
    auto scripts = TTestDB::DbScripts();
    for (const QFileInfo &f : QDir(QString(ZVO_SOURCE_DIR) + "/db/demo").entryInfoList({"*.sql"}, QDir::Files, QDir::Name))
        scripts.push_back(f.absoluteFilePath().toStdString());
    auto db = std::make_unique<TTestDB>(scripts);
    // Subtracting 34560 and adding puerto0 shifts every port by the same amount, so the ports keep
    // their spacing. With puerto0 = 41234, a port of 34562 becomes 41236.
    Ejecutar(*db, "update Z_PUERTO_ESCUCHA set PUERTO = PUERTO - 34560 + " + std::to_string(puerto0));
    // The short name is what appears in the window title and the company menu items.
    Ejecutar(*db, "update EMPRESA set NOMBRE_CORTO = '" + nombreCorto + "'");
    return db;
}

class FormPrincipalSiiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These registrations stay in place for the whole suite, so every menu item opens a stub.
        for (const char *clase : {"TFormCabLinDet", "TFormSii"})
            RegistrarClaseForm(clase, Registro(clase));
        // Test programs run side by side: a block of free ports of our own for the demo's.
        for (int tries = 0; tries < 200; ++tries) {
            // Gives a base between 40000 and 59999 that varies with the process id and the try.
            // Example: pid 1000 on try 0 gives 7000 % 20000 = 7000, so the base is 47000.
            const int base = 40000 + static_cast<int>((getpid() * 7 + tries * 5) % 20000);
            bool free = true;
            // Checks base to base+4, stopping at the first busy port. If all 200 tries fail,
            // puerto0 keeps its default.
            for (int p = base; p < base + 5 && free; ++p)
                free = IsFreePort(p, 17);
            if (free) {
                puerto0 = base;
                break;
            }
        }
    }
    void Arrancar(const std::vector<std::string> &nombres)
    {
        for (const std::string &n : nombres)
            dbs.push_back(EmpresaDemo(n, puerto0));
        dmp = std::make_unique<TDMPrincipalSii>();
        dmp->DBUsuario = "SYSDBA";
        dmp->DBContrasena = "x";
        opciones.BASE_DE_DATOS()->SetUsuario("SYSDBA");
        dmp->Opciones = &opciones;
        main = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
        TZvoFormBase::SetMainForm(main);
        main->show();
        std::string conexiones;
        for (const auto &db : dbs)
            conexiones += (conexiones.empty() ? "" : ";") + db->Path();
        bool conectado = true;
        dmp->ConectarEmpresas(conexiones, conectado);
        main->SetDMPrincipal(dmp.get());
        QTest::qWait(50);  // the ready message
    }
    void TearDown() override
    {
        // Stubs created without an owner are top-level windows and would otherwise outlive the
        // test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormAbierto *>(w))
                delete w;
        delete main;
        TZvoFormBase::SetMainForm(nullptr);
        dmp.reset();
        TFormAbierto::formularios.clear();
    }
    std::vector<QAction *> ItemsEmpresa() const
    {
        std::vector<QAction *> r;
        // Company items are the actions in the Archivo1 menu whose object names start with
        // EMPRESA_.
        for (QAction *a : main->findChild<QMenu *>("Archivo1")->actions())
            if (a->objectName().startsWith("EMPRESA_"))
                r.push_back(a);
        return r;
    }
    QAction *Accion(const char *nombre) const { return main->findChild<QAction *>(nombre); }
    // Status-bar panels are the QLabels named StatusPanel0, StatusPanel1, and so on.
    QString Panel(int i) const { return main->StatusBar()->findChild<QLabel *>(QString("StatusPanel%1").arg(i))->text(); }

    static inline int puerto0 = 34560;
    std::vector<std::unique_ptr<TTestDB>> dbs;
    TZvoAppOpt opciones;
    std::unique_ptr<TDMPrincipalSii> dmp;
    TFormPrincipalSii *main = nullptr;
    // Collects the messages the code shows, which the tests read from Mensajes.
    TMensajesDePrueba mensajes;
};

}  // namespace

TEST_F(FormPrincipalSiiTest, ReadyMakesTheOnlyCompanyCurrentWithoutCompanyItems)
{
    Arrancar({"Ferretería Núñez"});
    ASSERT_NE(main->GetDM(), nullptr);
    EXPECT_EQ(main->GetDM(), dmp->DM(0));
    EXPECT_NE(qobject_cast<TDMSii *>(main->GetDM()), nullptr);
    EXPECT_EQ(dmp->IdxDMActual(), 0);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ZovraSII - Ferretería Núñez"));
    // With a single company there are no company items, and the separator ArchivoN2 stays hidden.
    EXPECT_TRUE(ItemsEmpresa().empty());
    EXPECT_FALSE(Accion("ArchivoN2")->isVisible());
    EXPECT_EQ(Panel(0), "SYSDBA");
    EXPECT_EQ(Panel(1), "");
    dmp->SetModoPrueba(true);
    main->PonerTitulo();
    // The second panel changes only once PonerTitulo refreshes it.
    EXPECT_EQ(Panel(1), "MODO DE PRUEBAS");
    // The database's own menus joined the fixed ones.
    QStringList menus;
    for (QAction *a : main->MainMenu()->actions())
        menus << a->text();
    ASSERT_GE(menus.size(), 5);
    // The fixed menus come first, and the database's menus follow them.
    EXPECT_EQ(menus.mid(0, 4), (QStringList{"&Archivo", "&Configuración", "F&ormularios", "A&yuda"}));
    EXPECT_TRUE(menus.mid(4).contains("&Consultas")) << menus.join('|').toStdString();
}

TEST_F(FormPrincipalSiiTest, SeveralCompaniesAreListedLastFirstAndSwitched)
{
    Arrancar({"A", "B", "C"});
    // Connecting more than one company shows this single warning.
    EXPECT_EQ(mensajes.Mensajes,
              std::vector<std::string>{"Error interno - varias instalaciones. Avise a Zovra. Puede seguir trabajando."});
    const QList<QAction *> archivo = main->findChild<QMenu *>("Archivo1")->actions();
    QStringList orden;
    for (QAction *a : archivo)
        orden << (a->objectName().startsWith("EMPRESA_") ? a->text() : a->objectName());
    // Company items sit between the two separators, last company first. So items[0] is C and
    // items[2] is A.
    EXPECT_EQ(orden, (QStringList{"Opciones1", "ArchivoN1", "C", "B", "A", "ArchivoN2", "Salir1"}));
    EXPECT_TRUE(Accion("ArchivoN2")->isVisible());
    auto items = ItemsEmpresa();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[2]->isChecked());  // A, index 0
    EXPECT_EQ(items[2]->objectName(), "EMPRESA_0");

    items[1]->trigger();  // B
    EXPECT_EQ(dmp->IdxDMActual(), 1);
    EXPECT_EQ(main->GetDM(), dmp->DM(1));
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ZovraSII - B"));
    // The main module switching by itself moves the check mark too.
    dmp->SetIdxDMActual(2);
    EXPECT_TRUE(items[0]->isChecked());
}

TEST_F(FormPrincipalSiiTest, MenusLabelsAndPopupItemsOpenTheirForms)
{
    Arrancar({"Ferretería Núñez"});
    // Clicking the label opens the same form that the Pais action opens.
    QTest::mouseClick(main->findChild<QLabel *>("LblPais"), Qt::LeftButton);
    Accion("PMPeriodo")->trigger();
    Accion("Tipofactura")->trigger();
    Accion("Hojasii")->trigger();
    main->MenuClick(main->findChild<QLabel *>("LblHojasii"));
    // Forms are listed in opening order. The Hojasii action and its label both open TFormSii with
    // an empty command.
    EXPECT_EQ(TFormAbierto::Abiertos(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"TFormCabLinDet", "NOMBRE_TABLA=PAIS;TIPO_FORM=REJILLA"},
                  {"TFormCabLinDet", "NOMBRE_TABLA=SII_MES;TIPO_FORM=REJILLA"},
                  {"TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_FACTURA;TIPO_FORM=REJILLA"},
                  {"TFormSii", ""},
                  {"TFormSii", ""}}));
    // The forms a later version brings are there and disabled.
    EXPECT_FALSE(Accion("Opciones1")->isEnabled());
    EXPECT_FALSE(Accion("Busqueda")->isEnabled());
    EXPECT_FALSE(main->findChild<QLabel *>("LblBusqueda")->isEnabled());
    EXPECT_TRUE(Accion("Pais")->isEnabled());

    // A sender matches when it is the item's name with a Lbl or Btn prefix, case ignored. Any
    // other prefix or trailing characters fail to match.
    EXPECT_TRUE(TFormPrincipalSii::EsSenderDeItem("lblhojasii", "Hojasii"));
    EXPECT_TRUE(TFormPrincipalSii::EsSenderDeItem("BtnPais", "Pais"));
    EXPECT_FALSE(TFormPrincipalSii::EsSenderDeItem("XPais", "Pais"));
    EXPECT_FALSE(TFormPrincipalSii::EsSenderDeItem("Pais2", "Pais"));
}

TEST_F(FormPrincipalSiiTest, WithoutACompanyNothingOpens)
{
    // A principal module with no company connected, so GetDM stays null. main is reset to nullptr
    // at the end, before TearDown's delete main runs.
    TDMPrincipalSii sinEmpresas;
    main = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
    TZvoFormBase::SetMainForm(main);
    main->SetDMPrincipal(&sinEmpresas);
    QTest::qWait(20);
    EXPECT_EQ(main->GetDM(), nullptr);
    Accion("Pais")->trigger();
    EXPECT_TRUE(TFormAbierto::Abiertos().empty());
    delete main;
    main = nullptr;
    TZvoFormBase::SetMainForm(nullptr);
}

TEST_F(FormPrincipalSiiTest, MessagesOfTheDataControls)
{
    Arrancar({"Ferretería Núñez"});
    // The lookups run through the main module's generic actions.
    auto previo = TZvoAccionesGenericas::Enlaces().Ojear;
    // The lookup link is replaced by one that returns true, so no lookup dialog appears. The
    // original is restored below.
    TZvoAccionesGenericas::Enlaces().Ojear = [](QWidget *, TField *, bool, const std::string &) { return true; };
    auto *form = TZvoFormBase::Crear<TFormAbierto>(nullptr);
    auto *q = new TIBQuery;
    q->setParent(form);
    q->SetTransaction(form->IBT());
    q->SetSQL("select CODIGO from PAIS");
    q->Open();
    form->show();
    form->activateWindow();
    QTest::qWait(20);
    int ojear = 0, filtrar = 0;
    ASSERT_NE(dmp->Accion("DBOjear"), nullptr);
    QObject::connect(dmp->Accion("DBOjear"), &QAction::triggered, [&] { ++ojear; });
    QObject::connect(dmp->Accion("DBOjearFiltrar"), &QAction::triggered, [&] { ++filtrar; });
    // Parameter 0 triggers DBOjear and 1 triggers DBOjearFiltrar, with the form passed along; each
    // call returns 1.
    EXPECT_EQ(SendZvoMessage(main, UWM_OJEAR, 0, form), 1);
    EXPECT_EQ(SendZvoMessage(main, UWM_OJEAR, 1, form), 1);
    EXPECT_EQ(ojear, 1);
    EXPECT_EQ(filtrar, 1);
    TZvoAccionesGenericas::Enlaces().Ojear = previo;
    EXPECT_EQ(SendZvoMessage(main, UWM_SOLOLECTURA), 0);
    // A control without a field cannot be looked up.
    QLabel control;
    EXPECT_EQ(SendZvoMessage(main, UWM_PUEDEOJEAR, 0, &control), 0);
    EXPECT_EQ(SendZvoMessage(main, UWM_FICHA), 0);  // no field: nothing
    EXPECT_TRUE(TFormAbierto::Abiertos().empty());

    // Escape never closes the main window.
    main->activateWindow();
    QTest::keyClick(main, Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(FormPrincipalSiiTest, ARecordCardOpensTheRegisterSheetOfItsField)
{
    Arrancar({"Ferretería Núñez"});
    auto *form = TZvoFormBase::Crear<TFormAbierto>(nullptr);
    auto *q = new TIBQuery;
    q->setParent(form);
    q->SetTransaction(form->IBT());
    q->SetSQL("select NRO_HOJA, DESCRIPCION, PERIODO_IMPOSITIVO_MES from SII_HOJA_CAB order by NRO_HOJA");
    q->Open();
    TField *campo = &q->FieldByName("NRO_HOJA");
    campo->setProperty("OjearTabla", QVariant::fromValue(std::string("SII_HOJA_CAB")));
    campo->setProperty("OjearCampo", QVariant::fromValue(std::string("NRO_HOJA")));
    // The empty entry between the two data columns lines up with nothing. The two names in
    // OjearExcluir pair with DESCRIPCION and PERIODO_IMPOSITIVO_MES, as the expected command
    // shows.
    campo->setProperty("OjearDatos", QVariant::fromValue(std::string("DESCRIPCION;;PERIODO_IMPOSITIVO_MES")));
    campo->setProperty("OjearExcluir", QVariant::fromValue(std::string("DESC;MES")));
    std::string comando;
    main->AbrirFicha(form, campo, &comando);
    // The first record's values are joined with "==" and ";": DESC gets the description, MES gets
    // month 11, and the key NRO_HOJA comes last with 1.
    EXPECT_EQ(comando, "DESC==Noviembre 2026;MES==11;NRO_HOJA==1");
    ASSERT_EQ(TFormAbierto::Abiertos().size(), 1u);
    EXPECT_EQ(TFormAbierto::Abiertos()[0], (std::pair<std::string, std::string>{"TFormSii", comando}));
    // Another table opens nothing.
    campo->setProperty("OjearTabla", QVariant::fromValue(std::string("PAIS")));
    main->AbrirFicha(form, campo, &comando);
    EXPECT_EQ(TFormAbierto::Abiertos().size(), 1u);
}

TEST_F(FormPrincipalSiiTest, TheAboutBoxNamesVersionsAndDatabase)
{
    Arrancar({"Ferretería Núñez"});
    const std::string texto = main->TextoAcercaDe();
    const std::string version = GetFileVers(QCoreApplication::applicationFilePath().toStdString());
    EXPECT_FALSE(version.empty());
    // rfind(prefix, 0) == 0 checks that the text starts with the prefix, which ends just before
    // the server's version.
    EXPECT_EQ(texto.rfind("ZovraSii Versión: " + version + "\r\n\r\nBase de datos: Firebird (" + dbs[0]->Path() +
                              ") versión ",
                          0),
              0u)
        << texto;
    // AcercaDe shows exactly that text as its last message.
    main->AcercaDe();
    ASSERT_FALSE(mensajes.Mensajes.empty());
    EXPECT_EQ(mensajes.Mensajes.back(), texto);
}

#include "formprincipalsii_test.moc"

TEST_F(FormPrincipalSiiTest, TheCountriesItemOpensTheGenericGridOnItsTable)
{
    Arrancar({"Ferretería Núñez"});
    // Swaps in the real forms. TRestaurar's destructor registers the stub again even when an
    // ASSERT leaves the test early, so later tests still get stubs.
    RegistrarFormulariosSii();  // the real generic data form, for this test
    struct TRestaurar {
        ~TRestaurar() { RegistrarClaseForm("TFormCabLinDet", Registro("TFormCabLinDet")); }
    } restaurar;
    Accion("Pais")->trigger();
    TFormCabLinDet *form = nullptr;
    // The real form is a top-level window, found by scanning. It is deleted below because TearDown
    // deletes only stubs.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFormCabLinDet *>(w))
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Code(), "NOMBRE_TABLA=PAIS;TIPO_FORM=REJILLA");
    EXPECT_EQ(form->GetDM(), main->GetDM());
    TDataSet *ds = form->GetDataSetCab();
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RecordCount(), 3);  // ES, FR, PT
    delete form;
}
