/*
 * Tests the company data module (TDM) that the principal module creates, run against two demo
 * databases, a and b. The suite builds both databases once and moves their demo UDP ports onto a
 * free block starting at puerto0. Each test gets a fresh TDMPrincipal and a main window registered
 * as the main form. It creates modules with CrearDM, reads back committed rows with Filas and
 * sends notices with Enviar. Every test deletes the modules it created before TearDown deletes the
 * main window.
 */
#include "framework/core/zvodm.h"

#include "base/system/processutils.h"
#include "database/session/zvodb.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/dialogs/abrirbd.h"
#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "base/text/variables.h"
#include "mensajesdeprueba.h"
#include "puertosdeprueba.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibsql.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The main window as far as the company modules see it: menus, a button, a status label.
class TFormPrincipalSii : public TFormBase {
    Q_OBJECT
public:
    // The object names set here are what the catalogue test reads back in upper case, with the
    // parent's name as owner. For example, the menu named "Archivo" under "MainMenu" becomes the
    // row ARCHIVO:MAINMENU:&Archivo.
    explicit TFormPrincipalSii(QWidget *owner) : TFormBase(owner)
    {
        setObjectName("FormPrincipalSii");
        auto *lay = new QVBoxLayout(this);
        Barra = new QMenuBar(this);
        Barra->setObjectName("MainMenu");
        QMenu *archivo = Barra->addMenu(QStringLiteral("&Archivo"));
        archivo->setObjectName("Archivo");
        archivo->addAction(QStringLiteral("Salir"))->setObjectName("Salir");
        lay->setMenuBar(Barra);
        Boton = new QPushButton(QStringLiteral("Enviar"), this);
        Boton->setObjectName("BtnEnviar");
        lay->addWidget(Boton);
        Estado = new QLabel(this);
        Estado->setObjectName("LblEstado");
        lay->addWidget(Estado);
    }
    // Public so the tests can look at the menus, the button's caption and the label where notices
    // are shown.
    QMenuBar *Barra;
    QPushButton *Boton;
    QLabel *Estado;
};

// A data form of the company on table PAIS that counts its openings.
class TFormPaises : public TFormBase {
public:
    // The query is parented to the form, so the form deletes it. AfterOpen counts every Open,
    // which lets the tests tell a real reopen from none.
    explicit TFormPaises(QWidget *owner) : TFormBase(owner)
    {
        setObjectName("FormPaises");
        RefrescarDatasets = true;
        Query = new TIBQuery;
        Query->setParent(this);
        Query->SetTransaction(IBT());
        Query->SetSQL("select CODIGO from PAIS");
        Query->AfterOpen = [this](TDataSet &) { ++Aperturas; };
    }
    TIBQuery *Query;
    int Aperturas = 0;

protected:
    // Opening the form's datasets opens its only query, so each reopen adds one to Aperturas.
    void DoAbrirDatasets() override { Query->Open(); }
};

// The three demo scripts are appended after the base scripts, so they run on the schema those
// scripts create.
std::unique_ptr<TTestDB> EmpresaDemo()
{
    auto scripts = TTestDB::DbScripts();
    for (const char *demo : {"100_demo_sii.sql", "120_demo_menus.sql", "130_demo_company.sql"})
        scripts.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/" + demo);
    return std::make_unique<TTestDB>(scripts);
}

// Reads on its own connection and transaction, so it sees only what the module has committed. It
// returns the first column of each row as text, and an empty vector when no row matches.
std::vector<std::string> Filas(TTestDB &db, const std::string &sql)
{
    auto tr = std::make_shared<TIBTransaction>(db.Connect());
    tr->StartTransaction();
    TIBSQL q;
    q.SetTransaction(tr);
    q.SetSQL(sql);
    std::vector<std::string> r;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        r.push_back(q.Fields(0).AsString());
    tr->Commit();
    return r;
}

// Sends one datagram to localhost with no delivery check, so tests that need it to arrive send it
// again in a loop.
void Enviar(int puerto, const QByteArray &datagrama)
{
    QUdpSocket s;
    s.writeDatagram(datagrama, QHostAddress::LocalHost, quint16(puerto));
}

class CompanyModuleTest : public ::testing::Test {
protected:
    // Both databases are released into raw static pointers shared by every test in the suite and
    // deleted in TearDownTestSuite. When BloquePuertosLibres returns 0, the default base 34560 is
    // kept. The demo ports of both databases are then moved relative to it.
    static void SetUpTestSuite()
    {
        a = EmpresaDemo().release();
        b = EmpresaDemo().release();
        if (const int base = BloquePuertosLibres(0))
            puerto0 = base;
        for (TTestDB *db : {a, b})
            MoverPuertosDemo(*db, puerto0);
    }
    static void TearDownTestSuite()
    {
        delete a;
        delete b;
    }
    void SetUp() override
    {
        // Checks puerto0+1 through puerto0+3, the ports the modules are expected to take, and
        // skips the test if any of them is in use.
        for (int p = puerto0 + 1; p <= puerto0 + 3; ++p)
            if (!IsFreePort(p, 17))
                GTEST_SKIP() << "UDP port " << p << " is taken on this machine";
        // The machine name and version set here are the values the connection-row test expects to
        // find in Z_CONEXION.
        dmp = std::make_unique<TDMPrincipal>();
        dmp->DBUsuario = "SYSDBA";
        dmp->NombreOrdenador = "pc-pruebas";
        dmp->UsuarioWindows = "ana";
        dmp->AppVersion = "1.0.0.1";
        // The window is made the main form before it gets the principal module.
        main = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
        TZvoFormBase::SetMainForm(main);
        main->SetDMPrincipal(dmp.get());
    }
    void TearDown() override
    {
        // The main window, which holds a pointer to dmp, is deleted first. dmp is freed last so
        // that pointer never refers to a freed module.
        delete main;
        TZvoFormBase::SetMainForm(nullptr);
        dmp.reset();
    }
    static inline TTestDB *a = nullptr, *b = nullptr;
    // Default base port, used when no free block is found.
    static inline int puerto0 = 34560;
    std::unique_ptr<TDMPrincipal> dmp;
    TFormPrincipalSii *main = nullptr;
};

}  // namespace

TEST_F(CompanyModuleTest, AFreshAttachmentRegistersItselfReadsTheCompanyAndBuildsTheMainMenus)
{
    TDM *dm = dmp->CrearDM<TDM>(a->Path());
    EXPECT_EQ(dm->CodAplicacion, "SII");  // from the row the database made on connect
    // With puerto0 = 34560 the module listens on 34561.
    EXPECT_EQ(dm->PuertoUDP, puerto0 + 1);  // the first row is passed over
    EXPECT_EQ(dm->EmpresaNombreCorto, "Ferretería Núñez");
    EXPECT_EQ(dm->Variables.Values("empresanombrecorto"), "Ferretería Núñez");
    EXPECT_EQ(dmp->DMs().ValueFromIndex(0), "Ferretería Núñez");
    EXPECT_GT(dm->IdConexion, 0);
    const std::string id = std::to_string(dm->IdConexion);
    EXPECT_EQ(Filas(*a, "select PUERTO_MENSAJES || ',' || NOMBRE_MAQUINA || ',' || VERSION from Z_CONEXION where "
                        "ID_CONEXION = " + id),
              std::vector<std::string>{std::to_string(puerto0 + 1) + ",pc-pruebas,1.0.0.1"});
    EXPECT_EQ(Filas(*a, "select SIMULACION from TPV_DATOS_CONEXION where ID_CONEXION = " + id),
              std::vector<std::string>{"1"});
    EXPECT_EQ(Filas(*a, "select CODIGO from USUARIO where CODIGO = 'SYSDBA'"), std::vector<std::string>{"SYSDBA"});
    // The main window got the database's menus.
    ASSERT_NE(main->MenusDB, nullptr);
    // Looks through the top-level menu actions for the "&Consultas" menu that was built from the
    // database.
    bool consultas = false;
    for (QAction *act : main->Barra->actions())
        consultas |= act->text() == QStringLiteral("&Consultas");
    EXPECT_TRUE(consultas);
    EXPECT_EQ(main->Boton->text(), QStringLiteral("Enviar"));  // no shortcut, nothing added to its caption

    // Test mode turns the connection's SIMULACION value from 1 into 3. It is switched off again
    // before the module is deleted.
    dmp->SetModoPrueba(true);
    EXPECT_EQ(Filas(*a, "select SIMULACION from TPV_DATOS_CONEXION where ID_CONEXION = " + id),
              std::vector<std::string>{"3"});
    dmp->SetModoPrueba(false);
    // Deleting the module removes its connection row, so the same query then returns no rows.
    delete dm;  // its connection row goes with it
    EXPECT_TRUE(Filas(*a, "select SIMULACION from TPV_DATOS_CONEXION where ID_CONEXION = " + id).empty());
}

TEST_F(CompanyModuleTest, TheMainFormIsCataloguedOncePerProgramVersion)
{
    TDM *dm = dmp->CrearDM<TDM>(a->Path());
    // Each fixed component of the main form becomes CODIGO:PERTENECE_A:ETIQUETA, with '-' in place
    // of nulls, ordered so the comparison does not depend on insert order.
    const std::string sql = "select CODIGO || ':' || coalesce(PERTENECE_A, '-') || ':' || coalesce(ETIQUETA, '-') "
                            "from Z_FORM_COMPONENT where COD_FORM = 'FORMPRINCIPALSII' and ES_FIJO = 'S' order by 1";
    // Five rows: the menu bar, the File menu and its item, the button, and SYS_FORMABRIR.
    EXPECT_EQ(Filas(*a, sql), (std::vector<std::string>{"ARCHIVO:MAINMENU:&Archivo", "BTNENVIAR:-:Enviar",
                                                        "MAINMENU:-:-", "SALIR:ARCHIVO:Salir", "SYS_FORMABRIR:-:-"}));
    EXPECT_EQ(Filas(*a, "select COD_FORM_TIPO || ':' || NOMBRE_CLASE from Z_FORM where CODIGO = 'FORMPRINCIPALSII'"),
              std::vector<std::string>{"PRINCIPAL:TFormPrincipalSii"});
    // Same version: nothing is looked at again, not even a new button.
    auto *nuevo = new QPushButton(QStringLiteral("Nuevo"), main);
    nuevo->setObjectName("BtnNuevo");
    // The version has not changed, so cataloguing again adds nothing, and the new button is not
    // recorded.
    dm->ProtocolizarForm(main);
    EXPECT_EQ(Filas(*a, sql).size(), 5u);
    // A new version catalogues it; the menu items made from the database are not catalogued.
    dmp->AppVersion = "1.0.0.2";
    dm->ProtocolizarForm(main);
    const auto filas = Filas(*a, sql);
    EXPECT_EQ(filas.size(), 6u);
    EXPECT_NE(std::find(filas.begin(), filas.end(), "BTNNUEVO:-:Nuevo"), filas.end());
    EXPECT_TRUE(Filas(*a, "select CODIGO from Z_FORM_COMPONENT where COD_FORM = 'FORMPRINCIPALSII' and CODIGO "
                          "starting with 'CONSULTAS' and ES_FIJO = 'S'")
                    .empty());
    delete dm;
}

TEST_F(CompanyModuleTest, TwoCompaniesListenOnTheirOwnPortsAndNoticesStayPlainText)
{
    TDM *primera = dmp->CrearDM<TDM>(a->Path());
    TDM *segunda = dmp->CrearDM<TDM>(b->Path());
    // Both databases list the same demo ports, so the second module skips puerto0+1, which the
    // first already holds, and takes puerto0+2.
    EXPECT_EQ(primera->PuertoUDP, puerto0 + 1);
    EXPECT_EQ(segunda->PuertoUDP, puerto0 + 2);  // the first one holds the port before
    ASSERT_EQ(dmp->DMs().Count(), 2);
    EXPECT_EQ(dmp->DM(1), segunda);

    // Sent again until it arrives: the listener's thread may not be bound yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each try sends the notice and waits 50 ms for the label to change, giving up after
            // 5000 ms in total.
            Enviar(segunda->PuertoUDP, "<b>Copia</b> terminada");
            QTest::qWait(50);
            return !main->Estado->text().isEmpty();
        },
        5000));
    // Plain text format means the markup is shown as written. The notice is prefixed by the
    // company's short name between asterisks and a CRLF.
    EXPECT_EQ(main->Estado->textFormat(), Qt::PlainText);
    EXPECT_EQ(main->Estado->text(), QStringLiteral("*** Ferretería Núñez ***\r\n<b>Copia</b> terminada"));
    // A command of another kind (":" third) is not shown.
    main->Estado->clear();
    // Two letters then ':' is a command, and "XY" is one that puts nothing on the label. After 200
    // ms the label is still empty.
    Enviar(primera->PuertoUDP, "XY:hola");
    QTest::qWait(200);
    EXPECT_TRUE(main->Estado->text().isEmpty());
    delete segunda;
    delete primera;
}

TEST_F(CompanyModuleTest, ARefreshNoticeByUdpReopensTheOpenFormsDatasetsOfThatTable)
{
    TDM *dm = dmp->CrearDM<TDM>(a->Path());
    // Choosing module 0 as current makes forms created afterwards bind to it, as the checks on
    // DataModule and Variables show.
    dmp->SetIdxDMActual(0);
    auto *form = TZvoFormBase::Crear<TFormPaises>(main);
    EXPECT_EQ(form->DataModule(), dm);
    EXPECT_EQ(form->Variables, &dm->Variables);
    form->show();
    form->activateWindow();
    // Activating the window opens the form's datasets, giving the first count of 1.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(form->Aperturas, 1);
    // Once the listener is bound (a first notice arrives), a ticket notice is ignored and a
    // table's notice refreshes once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The notice lists PAIS, so each arrival reopens the form. The loop ends once a reopen
            // past the first opening is seen.
            Enviar(dm->PuertoUDP, "RA:PAIS;SII_HOJA_CAB");
            QTest::qWait(50);
            return form->Aperturas >= 2;
        },
        5000));
    const int antes = form->Aperturas;
    // A notice for the ticket table does not touch the form on PAIS. A notice for PAIS then adds
    // exactly one reopen.
    Enviar(dm->PuertoUDP, "RA:TPV_TICKETS;17");
    QTest::qWait(200);
    EXPECT_EQ(form->Aperturas, antes);
    Enviar(dm->PuertoUDP, "RA:PAIS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Aperturas == antes + 1; }, 3000));
    delete form;
    delete dm;
}

// The generic form of commands, as far as opening it goes.
class TFormCabLinDetPrueba : public TFormBase {
public:
    // Named "FormCabLinDet" and registered under the class name TFormCabLinDet, so the database
    // menu item creates this class.
    explicit TFormCabLinDetPrueba(QWidget *owner) : TFormBase(owner) { setObjectName("FormCabLinDet"); }
};

TEST_F(CompanyModuleTest, DatabaseMenuItemsOpenTheirFormsAndClickComponentsOfOpenForms)
{
    RegistrarClaseForm("TFormCabLinDet", ClaseForm<TFormCabLinDetPrueba>());
    TDM *dm = dmp->CrearDM<TDM>(a->Path());
    dmp->SetIdxDMActual(0);
    QAction *hojas = nullptr;
    // Finds the "Hojas SII" action among all actions under the main window, including the ones
    // built from the database.
    for (QAction *act : main->findChildren<QAction *>())
        if (act->text() == QStringLiteral("Hojas SII"))
            hojas = act;
    ASSERT_NE(hojas, nullptr);
    // Triggering it opens the form with no owner, so the form is searched for among the top-level
    // widgets.
    hojas->trigger();
    TFormCabLinDetPrueba *abierto = nullptr;  // opened by the application: no owner
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = dynamic_cast<TFormCabLinDetPrueba *>(w))
            abierto = f;
    ASSERT_NE(abierto, nullptr);
    EXPECT_EQ(abierto->Code(), "ID_COMANDO=1");  // the form resolves the stored command itself
    EXPECT_EQ(abierto->DataModule(), dm);
    EXPECT_TRUE(abierto->isVisible());

    // FORM and COMP: the button of the first open form of that code (instance suffix aside).
    auto *otra = TZvoFormBase::Crear<TFormPrincipalSii>(nullptr);
    otra->setObjectName("FormPrincipalSii_2");
    int clics = 0;
    QObject::connect(otra->Boton, &QPushButton::clicked, [&] { ++clics; });
    TZvoFormBase *primera = main;  // the main window comes first on the screen: hide it
    primera->setObjectName("OtroNombre");
    // The component name is given in lower case and still finds BtnEnviar, which gets exactly one
    // click.
    dm->EjecutarComando(abierto, "FORM=FORMPRINCIPALSII;COMP=btnenviar");
    EXPECT_EQ(clics, 1);
    // The original name is restored before TearDown.
    primera->setObjectName("FormPrincipalSii");
    delete otra;
    delete abierto;
    delete dm;
}

TEST_F(CompanyModuleTest, AKeyHandlerThatRaisesIsShownOnceAndTheKeyGoesNowhere)
{
    struct TFormFalla : TFormBase {
        explicit TFormFalla(QWidget *o) : TFormBase(o) {}
        // Throws only on F3. The test expects the error text to be shown once, with nothing else
        // done with the key.
        void FiltroTeclas(QWidget *, int key, Qt::KeyboardModifiers, bool &, bool &, bool &) override
        {
            if (key == Qt::Key_F3)
                throw EZvoError("se rompió");
        }
    };
    TMensajesDePrueba mensajes;
    TDM *dm = dmp->CrearDM<TDM>(a->Path());
    dmp->SetIdxDMActual(0);
    auto *f = TZvoFormBase::Crear<TFormFalla>(main);
    f->show();
    QTest::keyClick(f, Qt::Key_F3);
    EXPECT_EQ(mensajes.Mensajes, std::vector<std::string>{"se rompió"});
    delete f;
    delete dm;
}

TEST_F(CompanyModuleTest, EveryConnectionOfTheOptionsGetsItsModuleAndTheOthersGoThroughTheLogin)
{
    TMensajesDePrueba mensajes;
    std::vector<int> mascaras;
    // Asked only for the empty connection, which the user gives up.
    SetDialogoLogin([&](TCredencialesBD &, const std::string &, int soloLectura) {
        mascaras.push_back(soloLectura);
        return false;
    });
    // A password already set stands for the login done at start-up, so the first connection is not
    // asked for again.
    dmp->DBContrasena = "x";  // logged in by the start-up
    bool conectado = true;
    // The list a;;b comes back unchanged. The empty entry gives no module, so b ends up at index
    // 1, and only one message is shown.
    const std::string nuevas = dmp->ConectarEmpresas(a->Path() + ";;" + b->Path(), conectado);
    SetDialogoLogin(nullptr);
    EXPECT_EQ(nuevas, a->Path() + ";;" + b->Path());
    ASSERT_EQ(dmp->DMs().Count(), 2);  // the empty one skipped
    EXPECT_EQ(dmp->DMs().Names(1), b->Path());
    EXPECT_EQ(mensajes.Mensajes.size(), 1u);  // several installations: said once
    // The first was logged in by the start-up; the others with only the connection editable.
    EXPECT_EQ(mascaras, std::vector<int>{abUsuario | abGrupo | abClave});
    // Highest index first, so index 0 still refers to the first module when it is deleted.
    delete dmp->DM(1);
    delete dmp->DM(0);
}

TEST_F(CompanyModuleTest, ConnectingFromTheOptionsWritesBackWhatItChanged)
{
    // Records every progress text, so the test can check which steps ran and in what order.
    struct TDMProgreso : TDMPrincipal {
        void MostrarProgreso(const std::string &texto) override { Pasos.push_back(texto); }
        std::vector<std::string> Pasos;
    } dmo;
    dmo.NombreOrdenador = "pc-pruebas";
    dmo.AppVersion = "1.0.0.1";
    // The main window uses this principal module until the end of the test, then gets dmp back.
    main->SetDMPrincipal(&dmo);
    // Gives database b a mail server and address, so the test can see the options being completed
    // from the company's data.
    b->Execute("update EMPRESA_COMUNICACION set SERVIDOR_SMTP = 'smtp.demo.es'");
    b->Execute("update EMPRESA set CORREO_E = 'info@demo.es'");
    TZvoAppOpt opciones;
    opciones.CERT()->SetAutCertAlias("Autenticación");
    opciones.CERT()->SetFirmaCertAlias("Firma");
    opciones.BASE_DE_DATOS()->SetConexion(b->Path());
    opciones.BASE_DE_DATOS()->SetUsuario("SYSDBA");
    opciones.DEBUG()->SetImprimirEnPantalla(true);
    // Cleared first, so afterwards each variable shows only what ConectarConOpciones set. Two of
    // them become "S" and the filter variable stays empty.
    SetVariable("IMPRIMIR_EN_PANTALLA", "");
    SetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS", "");
    SetVariable("OJEAR_FILTRAR", "");
    bool conectado = true;  // logged in by the start-up: no login asked
    dmo.ConectarConOpciones(opciones, conectado);
    EXPECT_EQ(dmo.Pasos, (std::vector<std::string>{"Conectar con la base de datos", "Leer datos de empresa"}));
    ASSERT_EQ(dmo.DMs().Count(), 1);
    EXPECT_EQ(dmo.DMs().Names(0), b->Path());
    // The connections written back, the options marked to be saved.
    EXPECT_EQ(opciones.BASE_DE_DATOS()->Conexion(), b->Path());
    EXPECT_EQ(opciones.BASE_DE_DATOS()->Usuario(), "SYSDBA");
    EXPECT_TRUE(opciones.Modified());
    EXPECT_EQ(GetVariable("IMPRIMIR_EN_PANTALLA"), "S");
    EXPECT_EQ(GetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS"), "");
    EXPECT_EQ(GetVariable("OJEAR_FILTRAR"), "S");
    EXPECT_TRUE(opciones.INTERFAZ()->EulaAceptada());
    // The company module took its certificates and completed the mail options.
    auto *dm = qobject_cast<TDM *>(dmo.DM(0));
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->CertAut.AliasName(), "Autenticación");
    EXPECT_EQ(dm->CertFirma.AliasName(), "Firma");
    EXPECT_EQ(opciones.EMAIL()->ServidorSMTP(), "smtp.demo.es");
    EXPECT_EQ(opciones.EMAIL()->From(), "info@demo.es");
    // Only the FIRMA certificate is reloaded, so the signing alias changes while the
    // authentication alias keeps its old value.
    opciones.CERT()->SetFirmaCertAlias("Otra firma");
    opciones.CERT()->SetAutCertAlias("Otra aut");
    dm->CargarCertificados("FIRMA");
    EXPECT_EQ(dm->CertFirma.AliasName(), "Otra firma");
    EXPECT_EQ(dm->CertAut.AliasName(), "Autenticación");
    // A From of one's own stays.
    opciones.EMAIL()->SetFrom("yo@demo.es");
    delete dm;
    dmo.ConectarConOpciones(opciones, conectado);
    EXPECT_EQ(opciones.EMAIL()->From(), "yo@demo.es");
    delete dmo.DM(1);
    main->SetDMPrincipal(dmp.get());
}

#include "companymodule_test.moc"
