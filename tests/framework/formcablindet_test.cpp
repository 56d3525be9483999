/*
 * Runs TFormCabLinDet, the generic header, lines and detail form, against a demo database built
 * once per suite. Each test gets a fresh main window, MDI area and company data module. Forms are
 * opened from a command string through AbrirFormulario. Their levels open one after another: the
 * header first, then each lower level about 300 ms after the one above, which Registrar and Veces
 * measure by timestamping every dataset opening. Tests that commit to the shared database put the
 * demo values back with Ejecutar, and the others roll back or cancel.
 */
#include "framework/forms/formcablindet.h"

#include "base/system/processutils.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dictionary/dicinterno.h"
#include "framework/core/dmprincipal.h"
#include "framework/core/zvodm.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformplacement.h"
#include "mensajesdeprueba.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <fstream>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// qobject_cast gives nullptr when the object is no grid.
TZvoDBGrid *Rejilla(QObject *o) { return qobject_cast<TZvoDBGrid *>(o); }

// The main window as the data forms see it: the area their MDI windows live in.
class TFormPrincipal : public TFormBase {
public:
    explicit TFormPrincipal(QWidget *owner) : TFormBase(owner)
    {
        setObjectName("FormPrincipalSii");
        auto *lay = new QVBoxLayout(this);
        auto *barra = new QMenuBar(this);
        QMenu *ventana = barra->addMenu(QStringLiteral("&Ventana"));
        ventana->menuAction()->setObjectName("Ventana1");
        // The last test expects a child's menu bar to end with this &Ventana entry.
        ventana->menuAction()->setProperty("GroupIndex", 4);
        ventana->addAction(QStringLiteral("Cascada"));
        lay->setMenuBar(barra);
        area_ = new QMdiArea(this);
        lay->addWidget(area_);
        resize(1000, 700);
    }
    // AbrirFormulario places forms in this area; the first test checks that each form's parent is
    // a QMdiSubWindow.
    QMdiArea *MdiArea() const override { return area_; }

private:
    QMdiArea *area_;
};

// Runs one statement in its own connection and commits it, both for setup and for restoring demo
// rows that a test committed.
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

// What a level opened, and when.
struct TApertura {
    std::string nombre;
    qint64 ms;
};

class CabLinDetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The database is built once for the suite and kept in the static db, so each test must
        // leave the demo data as it found it.
        auto scripts = TTestDB::DbScripts();
        for (const char *demo : {"100_demo_sii.sql", "110_demo_dictionary.sql", "120_demo_menus.sql", "130_demo_company.sql", "140_demo_forms.sql"})
            scripts.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/" + demo);
        db = new TTestDB(scripts);
        for (int tries = 0; tries < 200; ++tries) {
            // Candidate blocks run from 40000 to 59999 and move 4 ports per try; with pid 1000 and
            // tries 0, (4000 + 0 + 2000) % 20000 is 6000, so ports 46000 to 46003 are checked.
            const int base = 40000 + static_cast<int>((getpid() * 4 + tries * 4 + 2000) % 20000);
            bool free = true;
            for (int p = base; p < base + 4 && free; ++p)
                free = IsFreePort(p, 17);
            // If none of the 200 tries finds four free ports, puerto0 keeps 34560 and the update
            // below shifts by zero.
            if (free) {
                puerto0 = base;
                break;
            }
        }
        // The update has no WHERE, so it shifts every row's PUERTO so that 34560 lands on puerto0:
        // with puerto0 46000, 34560 becomes 46000 and 34561 becomes 46001.
        Ejecutar(*db, "update Z_PUERTO_ESCUCHA set PUERTO = PUERTO - 34560 + " + std::to_string(puerto0));
    }
    static void TearDownTestSuite() { delete db; }
    void SetUp() override
    {
        dmp = std::make_unique<TDMPrincipal>();
        dmp->DBUsuario = "SYSDBA";
        dmp->NombreOrdenador = "pc-pruebas";
        dmp->UsuarioWindows = "ana";
        dmp->AppVersion = "1.0.0.1";
        // The main form is created and registered before the data module. The first module in the
        // list is then made current and handed to the main form.
        main = TZvoFormBase::Crear<TFormPrincipal>(nullptr);
        TZvoFormBase::SetMainForm(main);
        main->SetDMPrincipal(dmp.get());
        dm = dmp->CrearDM<TDM>(db->Path());
        dmp->SetIdxDMActual(0);
        main->SetDataModule(dm);
    }
    void TearDown() override
    {
        // The forms are destroyed first, while the main window and data module still exist; the
        // static main form is cleared before the data module and main module are freed.
        for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
            delete w;
        delete main;
        TZvoFormBase::SetMainForm(nullptr);
        delete dm;
        dmp.reset();
    }
    // A form opened by a command, as the company module opens it; its events have run.
    TFormCabLinDet *Abrir(const std::string &comando, bool procesar = true)
    {
        auto *f = qobject_cast<TFormCabLinDet *>(
            AbrirFormulario(main, ClaseForm<TFormCabLinDet>(), 0, comando));
        if (procesar)
            QApplication::processEvents();
        return f;
    }
    // Records each dataset a level opens, with the time since Inicio.
    void Registrar(TFormCabLinDet *f)
    {
        reloj.start();
        // Replaces any OnAbrirDataset handler and never sets the flag, so no opening is vetoed.
        f->OnAbrirDataset = [this](TDataSet &d, bool &) {
            aperturas.push_back({d.objectName().toStdString(), reloj.elapsed()});
        };
    }
    int Veces(const std::string &nombre) const
    {
        int n = 0;
        for (const TApertura &a : aperturas)
            n += a.nombre == nombre;
        return n;
    }
    // Finds a child dataset by object name; nullptr when the form has none of that name.
    static TDataSet *Buscar(TFormCabLinDet *f, const char *nombre) { return f->findChild<TDataSet *>(nombre); }

    static inline TTestDB *db = nullptr;
    static inline int puerto0 = 34560;
    std::unique_ptr<TDMPrincipal> dmp;
    TFormPrincipal *main = nullptr;
    TDM *dm = nullptr;
    QElapsedTimer reloj;
    std::vector<TApertura> aperturas;
};

}  // namespace

TEST_F(CabLinDetTest, ATableOrStatementCommandBuildsOneDatasetWithItsLevelZoneAndType)
{
    struct TCaso {
        std::string comando;
        int nivel, zona, tipo;
    };
    // Without its own TIPO_FORM or ZONA, level 0 gives CAB and a form, level 1 gives LIN and a
    // grid, and level 2 gives DET and a grid. ZONA and TIPO_FORM each override one part, and a
    // lower-case zone name is ignored.
    const TCaso casos[] = {
        {"NOMBRE_TABLA=SII_MES", 0, zonaCAB, tipoFORMULARIO},
        {"NOMBRE_TABLA=SII_MES;NIVEL=1", 1, zonaLIN, tipoREJILLA},
        {"NOMBRE_TABLA=SII_MES;NIVEL=2", 2, zonaDET, tipoREJILLA},
        {"NOMBRE_TABLA=SII_MES;NIVEL=x", 0, zonaCAB, tipoFORMULARIO},   // not a number: the default
        {"NOMBRE_TABLA=SII_MES;ZONA=cab;NIVEL=1", 1, zonaLIN, tipoREJILLA},  // names match exactly
        {"NOMBRE_TABLA=SII_MES;ZONA=DET;TIPO_FORM=REJILLA", 0, zonaDET, tipoREJILLA},
        {"NOMBRE_TABLA=SII_MES;TIPO_FORM=FORMULARIO;NIVEL=1", 1, zonaLIN, tipoFORMULARIO},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.comando);
        TFormCabLinDet *f = Abrir(c.comando);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->Datasets().size(), 1u);
        // The command builds one dataset named after the table, with a source named DS plus that
        // name.
        auto *d = qobject_cast<TIBCustomDataSet *>(f->Datasets()[0]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QStringLiteral("SII_MES"));
        EXPECT_EQ(f->DataSources()[0]->objectName(), QStringLiteral("DSSII_MES"));
        EXPECT_EQ(f->DataSources()[0]->DataSet(), d);
        EXPECT_EQ(d->Level, c.nivel);
        EXPECT_EQ(d->Zone, c.zona);
        // The form type is kept in the dataset's Tag property.
        EXPECT_EQ(d->property("Tag").toInt(), c.tipo);
        // A dataset below level 0 opens when it is the form's first level.
        EXPECT_EQ(d->Active(), c.nivel <= 1);
        // The form lives in the main window.
        EXPECT_NE(qobject_cast<QMdiSubWindow *>(f->parentWidget()), nullptr);
        // Deleting the sub-window closes this case's form before the next case opens one.
        delete f->parentWidget();
    }
}

TEST_F(CabLinDetTest, TheRowsOfAFormCodeBuildItsLevelsAndEachLevelFollowsTheOneAbove)
{
    // Opened without processing events, so ListaAlMostrar and the recorder are in place before any
    // level opens.
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
    // Three sheets would otherwise switch the form to the list view, where the lower levels do not
    // follow.
    f->ListaAlMostrar = false;
    Registrar(f);
    QApplication::processEvents();
    ASSERT_EQ(f->Datasets().size(), 3u);
    TDataSet *hojas = Buscar(f, "Hojas");
    TDataSet *facturas = Buscar(f, "Facturas");
    TDataSet *desglose = Buscar(f, "Desglose");
    ASSERT_TRUE(hojas && facturas && desglose);
    EXPECT_TRUE(hojas->Active());
    EXPECT_EQ(f->GetDataSetCab(), hojas);
    // Level 1 opens 300 ms after the header, level 2 300 ms after the lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desglose->Active(); }, 3000));
    // Each lower level opened exactly once.
    ASSERT_EQ(Veces("Facturas"), 1);
    ASSERT_EQ(Veces("Desglose"), 1);
    EXPECT_EQ(hojas->FieldByName("NRO_HOJA").AsInteger(), 1);
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), 1);
    // The detail is linked by line number: its NRO_LINEA_LIN equals the current invoice's
    // NRO_LINEA.
    EXPECT_EQ(desglose->FieldByName("NRO_LINEA_LIN").AsInteger(), facturas->FieldByName("NRO_LINEA").AsInteger());
    EXPECT_FALSE(f->PanelLin->isHidden());
    EXPECT_FALSE(f->PanelDet->isHidden());

    // A burst of moves in the header reopens the lines once, 300 ms after the first.
    aperturas.clear();
    reloj.restart();
    hojas->Next();
    hojas->Next();
    // Time of the last move; the lines must open at least 290 ms after it, a margin just under the
    // 300 ms delay.
    const qint64 movido = reloj.elapsed();
    QApplication::processEvents();
    // Right after the moves nothing has reopened yet.
    EXPECT_EQ(Veces("Facturas"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Desglose") == 1; }, 3000));
    // Waits past another delay so that a second reopen of either level would be counted.
    QTest::qWait(400);
    ASSERT_EQ(Veces("Facturas"), 1);
    ASSERT_EQ(Veces("Desglose"), 1);
    const TApertura &lin = aperturas[0], &det = aperturas[1];
    EXPECT_EQ(lin.nombre, "Facturas");
    EXPECT_GE(lin.ms - movido, 290);
    EXPECT_GE(det.ms - lin.ms, 290);
    const int hoja = hojas->FieldByName("NRO_HOJA").AsInteger();
    // Two Next calls from sheet 1 land on sheet 3, and every reopened line must belong to it.
    EXPECT_EQ(hoja, 3);
    facturas->First();
    while (!facturas->Eof()) {
        EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), hoja);
        facturas->Next();
    }
}

TEST_F(CabLinDetTest, NothingFollowsWhileAHeaderIsInsertedAndPostingItDoes)
{
    TFormCabLinDet *f = Abrir("NOMBRE_TABLA=SII_HOJA_CAB", false);
    f->ListaAlMostrar = false;
    // A lines dataset the form builds below the header.
    TDataSet *lineas = f->CrearDataset("select NRO_HOJA, NRO_LINEA from SII_FACTURA where NRO_HOJA = :NRO_HOJA", "", "",
                                       "", "", "", 1, -1, -1, false, "Lineas");
    Registrar(f);
    QApplication::processEvents();
    TDataSet *cab = Buscar(f, "SII_HOJA_CAB");
    ASSERT_TRUE(cab && cab->Active());
    // The first opening of Lineas is awaited before the insert so the count that follows starts
    // from zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Lineas") == 1; }, 3000));
    aperturas.clear();
    // Inserting a header must not start the synchronisation timer.
    cab->Insert();
    cab->FieldByName("NRO_HOJA").SetAsInteger(77);
    cab->FieldByName("DESCRIPCION").SetAsString("Nueva");
    // 450 ms is past the 300 ms delay, so any pending reopen would already have happened.
    QTest::qWait(450);
    EXPECT_EQ(Veces("Lineas"), 0);
    EXPECT_FALSE(f->TimersSinc()[0]->isActive());
    cab->Post();
    // Posting the new header makes the lines follow it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Lineas") == 1; }, 3000));
    EXPECT_TRUE(lineas->Active());
    EXPECT_TRUE(lineas->IsEmpty());  // the new sheet has no lines
    // The new sheet was posted only in the form's transaction; rolling back leaves the demo data
    // as it was.
    f->IBT()->Rollback();
}

TEST_F(CabLinDetTest, ParametersComeFromTheLevelsAboveThenTheCommandThenTheCompany)
{
    // Besides the form code, the command supplies NRO_HOJA=2 and NRO_LINEA=7.
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS;NRO_HOJA=2;NRO_LINEA=7", false);
    f->ListaAlMostrar = false;
    QApplication::processEvents();
    TDataSet *hojas = Buscar(f, "Hojas");
    TDataSet *facturas = Buscar(f, "Facturas");
    // The command's NRO_HOJA also filters the header.
    ASSERT_TRUE(hojas->Active());
    // Calling Last before RecordCount counts the whole result, one row here.
    hojas->Last();
    EXPECT_EQ(hojas->RecordCount(), 1);
    EXPECT_EQ(hojas->FieldByName("NRO_HOJA").AsInteger(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return facturas->Active(); }, 3000));

    EXPECT_EQ(f->ValorParametro("NRO_HOJA", 1).AsInteger(), 2);       // the header's field
    EXPECT_EQ(f->ValorParametro("\"NRO_HOJA\"", 1).AsInteger(), 2);   // quoted
    EXPECT_EQ(f->ValorParametro("NRO_HOJA", 0).AsString(), "2");      // level 0: the command's text
    EXPECT_EQ(f->ValorParametro("NRO_LINEA", 1).AsString(), "7");     // no field above: the command
    // Level 2 takes the value from the current row of level 1, the invoices.
    EXPECT_EQ(f->ValorParametro("NRO_LINEA", 2), facturas->FieldByName("NRO_LINEA").Value());
    // With no field above and no command value, the company's data answer, here the demo company's
    // short name.
    EXPECT_EQ(f->ValorParametro("EMPRESANOMBRECORTO", 0).AsString(), "Ferretería Núñez");
    EXPECT_TRUE(f->ValorParametro("NADA", 2).IsEmpty());
    // With a component's name the level does not matter.
    EXPECT_EQ(f->ValorParametro("facturas.NRO_HOJA", 0).AsInteger(), 2);
    EXPECT_TRUE(f->ValorParametro("Otro.NRO_HOJA", 0).IsEmpty());
}

TEST_F(CabLinDetTest, OneRecordStaysInTheRecordViewAndTwoSwitchToTheList)
{
    TFormCabLinDet *uno = Abrir("NOMBRE_TABLA=SII_VERSION");
    // SII_VERSION holds one record, so the form stays on the record panel.
    EXPECT_FALSE(uno->GetModoLista());
    EXPECT_EQ(uno->Vistas->currentWidget(), uno->PanelCenter);

    // Two records, so the form switches to the list.
    TFormCabLinDet *dos = Abrir("NOMBRE_TABLA=SII_MEDIO_PAGO_COBRO");
    EXPECT_TRUE(dos->GetModoLista());
    EXPECT_EQ(Rejilla(dos->GridLista)->DataSource()->DataSet(), Buscar(dos, "SII_MEDIO_PAGO_COBRO"));
    // Back to the record: Enter or a double click; Aceptar there goes to the list again.
    dos->GridListaDblClick();
    EXPECT_FALSE(dos->GetModoLista());
    dos->SetModoLista(true);
    EXPECT_TRUE(dos->GetModoLista());
    // From the list, Aceptar shows the record view.
    dos->AceptarForm();
    EXPECT_FALSE(dos->GetModoLista());
    dos->CancelarForm();  // nothing to cancel: the list again
    EXPECT_TRUE(dos->GetModoLista());

    // A grid zone already shows the dataset: no list.
    TFormCabLinDet *rejilla = Abrir("NOMBRE_TABLA=SII_MEDIO_PAGO_COBRO;TIPO_FORM=REJILLA");
    EXPECT_FALSE(rejilla->GetModoLista());
}

TEST_F(CabLinDetTest, ANewLineTakesItsHeadersKeyAndKeepsAKeyItWasGiven)
{
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
    f->ListaAlMostrar = false;
    QApplication::processEvents();
    TDataSet *hojas = Buscar(f, "Hojas");
    auto *facturas = qobject_cast<TZvoIBDataSet *>(Buscar(f, "Facturas"));
    ASSERT_NE(facturas, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return facturas->Active(); }, 3000));
    facturas->Insert();
    facturas->FieldByName("NRO_LINEA").SetAsInteger(900);
    facturas->FieldByName("TIPO_REG").SetAsString("V");
    // NRO_HOJA is empty, so the link copies the current sheet's key into the new line.
    f->EnlazarMaestro(facturas);
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), hojas->FieldByName("NRO_HOJA").AsInteger());
    facturas->FieldByName("NRO_HOJA").SetAsInteger(3);
    // A key the line already has is left as it is.
    f->EnlazarMaestro(facturas);
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), 3);
    // Cancelled, so the line is never posted.
    facturas->Cancel();
}

namespace {

// A form that declares its own header and lines with handlers of their own.
class TFormHojasPropias : public TFormCabLinDet {
public:
    // Declares the header and lines SQL and its own handlers in the constructor; orden logs each
    // handler call so a test can see which ran and in what order.
    explicit TFormHojasPropias(QWidget *owner) : TFormCabLinDet(owner)
    {
        setObjectName("FormHojasPropias");
        ListaAlMostrar = false;
        Cab->SetSelectSQL("select NRO_HOJA, DESCRIPCION from SII_HOJA_CAB order by NRO_HOJA");
        Lin->SetSelectSQL("select NRO_HOJA, NRO_LINEA, TIPO_REG from SII_FACTURA where NRO_HOJA = :NRO_HOJA order by NRO_LINEA");
        Lin->SetInsertSQL("insert into SII_FACTURA (NRO_HOJA, NRO_LINEA, TIPO_REG) values (:NRO_HOJA, :NRO_LINEA, :TIPO_REG)");
        Cab->SetModifySQL("update SII_HOJA_CAB set DESCRIPCION = :DESCRIPCION where NRO_HOJA = :OLD_NRO_HOJA");
        // grabaciones is static and shared by every instance, so a test resets it before counting.
        Cab->BeforePost = [](TDataSet &) { ++grabaciones; };
        // Appends "+timer" when the synchronisation timer is already running, which shows whether
        // this handler ran before or after the form's synchronisation.
        Cab->AfterScroll = [this](TDataSet &) { orden.push_back(std::string("propio") + (TimersSinc().empty() || !TimersSinc()[0]->isActive() ? "" : "+timer")); };
        Lin->OnInicRegistro = [this](TDataSet &d) {
            orden.push_back("IR");
            // Sets NRO_HOJA to 2 whatever sheet is current.
            d.FieldByName("NRO_HOJA").SetAsInteger(2);
        };
    }
    std::vector<std::string> orden;
    static inline int grabaciones = 0;
};

}  // namespace

TEST_F(CabLinDetTest, DeclaredDatasetsKeepTheirHandlersWhichRunBeforeTheFormsOwn)
{
    // No command: everything comes from the constructor.
    auto *f = dynamic_cast<TFormHojasPropias *>(AbrirFormulario(main, ClaseForm<TFormHojasPropias>(), 0, ""));
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(f->Cab->Active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Lin->Active(); }, 3000));
    f->orden.clear();
    f->Cab->Next();
    // Its own handler ran first, the synchronisation after it.
    ASSERT_EQ(f->orden, std::vector<std::string>{"propio"});
    EXPECT_TRUE(f->TimersSinc()[0]->isActive());
    // After the delay the lines follow sheet 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Lin->FieldByName("NRO_HOJA").AsInteger() == 2; }, 3000));

    // A saved "IR" handler takes the place of linking to the master: its value stays.
    f->Cab->First();
    f->orden.clear();
    f->Lin->Insert();
    f->Lin->FieldByName("NRO_LINEA").SetAsInteger(901);
    f->Lin->FieldByName("TIPO_REG").SetAsString("V");
    f->Lin->Post();
    EXPECT_EQ(f->orden, std::vector<std::string>{"IR"});
    EXPECT_EQ(f->Lin->FieldByName("NRO_HOJA").AsInteger(), 2);
    // The new line was posted in the form's transaction; rolling back drops it.
    f->IBT()->Rollback();
}

TEST_F(CabLinDetTest, AStatementThatIsNoSelectRunsAndAsksWhetherToKeepItsChanges)
{
    TMensajesDePrueba mensajes;
    // Respuestas feeds the answers to the form's questions in order; false answers No, as the
    // checks below show.
    mensajes.Respuestas = {false};
    TFormCabLinDet *f = Abrir("SQL=update SII_MES set DESCRIPCION = 'x' where CODIGO = '01'");
    ASSERT_EQ(f->Datasets().size(), 1u);
    EXPECT_EQ(f->DataSources()[0]->DataSet(), nullptr);  // nothing to show
    ASSERT_EQ(mensajes.Preguntas.size(), 1u);
    // The question quotes the statement shortened with "...".
    EXPECT_EQ(mensajes.Preguntas[0], "¡Instrucción ejecutada!\r\n(update SII_MES set DESCRIPCION = 'x' where CODIGO ...)\r\n"
                                     "¿Quiere guardar los cambios?");
    QPointer<TFormCabLinDet> vivo(f);
    QApplication::processEvents();
    EXPECT_FALSE(vivo.isNull());  // "No" rolled back and left the form open

    mensajes.Respuestas = {true};
    // Not processed yet, so vivo watches the form before its queued close runs.
    f = Abrir("SQL=update SII_MES set DESCRIPCION = 'x' where CODIGO = '01'", false);
    vivo = f;
    QApplication::processEvents();
    // Deletions scheduled with deleteLater are delivered here, so a closed form is really gone
    // before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());  // "Yes" committed and closed it
    auto tr = std::make_shared<TIBTransaction>(db->Connect());
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("select DESCRIPCION from SII_MES where CODIGO = '01'");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsString(), "x");
    q.Close();
    tr->Commit();
    // The change was committed to the shared database, so the demo value is put back.
    Ejecutar(*db, "update SII_MES set DESCRIPCION = 'Enero' where CODIGO = '01'");
}

TEST_F(CabLinDetTest, WithAutoConfirmarTheStatementIsCommittedSilentlyAndTheFormStays)
{
    struct TFormConfirma : TFormCabLinDet {
        // AutoConfirmar is set in the constructor, so it is already on when the form handles the
        // command.
        explicit TFormConfirma(QWidget *o) : TFormCabLinDet(o) { AutoConfirmar = true; }
    };
    TMensajesDePrueba mensajes;
    QPointer<QWidget> f = AbrirFormulario(main, ClaseForm<TFormConfirma>(), 0,
                                          "SQL=update SII_MES set DESCRIPCION = 'y' where CODIGO = '02'");
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.isNull());
    // No question was asked: the statement was committed without one.
    EXPECT_TRUE(mensajes.Preguntas.empty());
    auto tr = std::make_shared<TIBTransaction>(db->Connect());
    tr->StartTransaction();
    TIBSQL q(tr);
    q.SetSQL("select DESCRIPCION from SII_MES where CODIGO = '02'");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsString(), "y");
    q.Close();
    tr->Commit();
    // Restores the demo value this test committed.
    Ejecutar(*db, "update SII_MES set DESCRIPCION = 'Febrero' where CODIGO = '02'");
}

TEST_F(CabLinDetTest, TheStatusBarShowsTheActiveFieldCutAfterEightyCharacters)
{
    TFormCabLinDet *f = Abrir("NOMBRE_TABLA=SII_CLAVE_REG_ESP_FAC_VTA");
    TDataSet *d = Buscar(f, "SII_CLAVE_REG_ESP_FAC_VTA");
    ASSERT_TRUE(d && d->Active());
    QWidget *edit = nullptr;
    for (QWidget *w : f->findChildren<QWidget *>())
        if (w->property("DataField").toString() == QStringLiteral("DESCRIPCION"))
            edit = w;
    ASSERT_NE(edit, nullptr);
    // The form is shown so the editor can take focus, which makes DESCRIPCION the active field the
    // panel reports.
    f->parentWidget()->show();
    edit->setFocus();
    QApplication::processEvents();
    d->Edit();
    d->FieldByName("DESCRIPCION").SetAsString(std::string(100, 'a'));
    // PonerTitulo rebuilds the status texts from the current field's value.
    f->PonerTitulo();
    const QString texto = f->TextoPanel(0);
    EXPECT_TRUE(texto.endsWith(QStringLiteral("[...]"))) << texto.toStdString();
    // 80 characters of text plus the 5 of "[...]" give 85.
    EXPECT_EQ(texto.size(), 85);
    d->FieldByName("DESCRIPCION").Clear();
    f->PonerTitulo();
    EXPECT_TRUE(f->TextoPanel(0).endsWith(QStringLiteral(": <nulo>"))) << f->TextoPanel(0).toStdString();
    // Cancelled, so the long value is never posted.
    d->Cancel();
}

TEST_F(CabLinDetTest, AFilterFieldWithALookupTableGetsAMasterFilterPanelOverTheGrid)
{
    TFormCabLinDet *f = Abrir("NOMBRE_TABLA=SII_FACTURA;TIPO_FORM=REJILLA");
    auto *facturas = qobject_cast<TIBCustomDataSet *>(Buscar(f, "SII_FACTURA"));
    // The filter settings below live in the dataset's internal dictionary, so it must have one.
    ASSERT_TRUE(facturas && facturas->Active() && facturas->DicInterno());
    // A filter field with a lookup table and a code field is what gets a panel, as the test name
    // states.
    facturas->DicInterno()->CampoFiltrar = "TIPO_COMUNICACION";
    TField &campo = facturas->FieldByName("TIPO_COMUNICACION");
    campo.setProperty("OjearTabla", QVariant::fromValue(std::string("SII_TIPO_COMUNICACION")));
    campo.setProperty("OjearCampo", QVariant::fromValue(std::string("CODIGO")));
    auto *grid = f->findChild<TZvoDBGrid *>(QStringLiteral("ZvoDBGrid0"));
    ASSERT_NE(grid, nullptr);
    auto *fuente = qobject_cast<TZvoDataSource *>(grid->DataSource());
    ASSERT_NE(fuente, nullptr);

    f->CrearPanelFiltro(grid);
    auto *panel = f->findChild<QFrame *>(QStringLiteral("PanelFiltro") + grid->objectName());
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(f->Arboldecategorias1->isChecked());  // nothing stored: shown
    EXPECT_TRUE(f->Opciones1->menuAction()->isVisible());
    auto *gridFiltro = panel->findChild<TZvoDBGrid *>(QStringLiteral("GridFiltro") + grid->objectName());
    ASSERT_NE(gridFiltro, nullptr);
    TDataSet *tabla = gridFiltro->DataSet();
    ASSERT_TRUE(tabla && tabla->Active());
    // The panel starts on the current record's code and filters the grid by it.
    EXPECT_EQ(tabla->FieldByName("CODIGO").AsString(), "A0");
    // The grid's source holds the filter as an operator and a value, here "=A0".
    EXPECT_EQ(fuente->GetFiltro("TIPO_COMUNICACION"), "=A0");

    // Moving in the panel filters 300 ms later.
    tabla->Next();
    // Immediately after the move the filter has not changed yet.
    EXPECT_EQ(fuente->GetFiltro("TIPO_COMUNICACION"), "=A0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fuente->GetFiltro("TIPO_COMUNICACION") == "=A1"; }, 3000));

    // Switched off in the options menu: the panel goes at the next building, and the choice is kept.
    f->Arboldecategorias1->trigger();
    EXPECT_FALSE(f->Arboldecategorias1->isChecked());
    f->CrearPanelFiltro(grid);
    EXPECT_TRUE(panel->isHidden());
    // A new form reads the kept choice, so it builds no panel at all.
    TFormCabLinDet *otro = Abrir("NOMBRE_TABLA=SII_FACTURA;TIPO_FORM=REJILLA");
    auto *otraFact = qobject_cast<TIBCustomDataSet *>(Buscar(otro, "SII_FACTURA"));
    otraFact->DicInterno()->CampoFiltrar = "TIPO_COMUNICACION";
    otraFact->FieldByName("TIPO_COMUNICACION").setProperty("OjearTabla", QVariant::fromValue(std::string("SII_TIPO_COMUNICACION")));
    otro->CrearPanelFiltro(otro->findChild<TZvoDBGrid *>(QStringLiteral("ZvoDBGrid0")));
    EXPECT_FALSE(otro->Arboldecategorias1->isChecked());
    EXPECT_EQ(otro->findChild<QFrame *>(QStringLiteral("PanelFiltroZvoDBGrid0")), nullptr);
}

TEST_F(CabLinDetTest, AVetoedDatasetStaysClosedWithoutControlsUntilItOpens)
{
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
    f->ListaAlMostrar = false;
    bool vetar = true;
    // Clearing continuar vetoes the opening of Facturas while vetar is true.
    f->OnAbrirDataset = [&](TDataSet &d, bool &continuar) {
        if (d.objectName() == QStringLiteral("Facturas"))
            continuar = !vetar;
    };
    TDataSet *facturas = Buscar(f, "Facturas");
    TDataSet *desglose = Buscar(f, "Desglose");
    QApplication::processEvents();
    // 700 ms covers both level delays.
    QTest::qWait(700);
    EXPECT_FALSE(facturas->Active());
    EXPECT_FALSE(desglose->Active());  // nothing reopened above it
    // Tag -1 on the lines' source marks the vetoed level; it becomes 0 once the level has opened.
    EXPECT_EQ(f->DataSources()[1]->property("Tag").toInt(), -1);
    vetar = false;
    // Moving the header tries the lines again, and this time they open.
    Buscar(f, "Hojas")->Next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desglose->Active(); }, 3000));
    EXPECT_TRUE(facturas->Active());
    EXPECT_EQ(f->DataSources()[1]->property("Tag").toInt(), 0);
    bool enRejilla = false;
    // Once the level is open, a grid is bound to the lines' source.
    for (TZvoDBGrid *g : f->findChildren<TZvoDBGrid *>())
        enRejilla |= g->DataSource() == f->DataSources()[1];
    EXPECT_TRUE(enRejilla);
}

TEST_F(CabLinDetTest, ConfirmingAskesWithTheRecordsTextAndTurnsTheFlag)
{
    TMensajesDePrueba mensajes;
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
    f->ListaAlMostrar = false;
    QApplication::processEvents();
    // The title starts with the company's short name in brackets.
    EXPECT_EQ(f->windowTitle().left(20), QStringLiteral("[Ferretería Núñez] "));
    TDataSet *hojas = Buscar(f, "Hojas");
    TField &confirmado = hojas->FieldByName("CONFIRMADO");
    ASSERT_EQ(confirmado.AsString(), "S");
    // Read-only beforehand; the checks below show the change still goes through and the flag is
    // read-only again afterwards.
    confirmado.ReadOnly = true;
    // Yes for the first question, No for the second.
    mensajes.Respuestas = {true, false};
    // With an empty text the question names the record by its DESCRIPCION value, and answering Yes
    // turns S into N.
    f->ConfirmarRegistro("", hojas, "DESCRIPCION");
    EXPECT_EQ(mensajes.Preguntas.back(), "¿Desconfirmar Noviembre 2026?");
    EXPECT_EQ(confirmado.AsString(), "N");
    EXPECT_TRUE(confirmado.ReadOnly);  // read-only again
    // With a text and no field the question uses the text; answering No leaves the value
    // unchanged.
    f->ConfirmarRegistro("hoja 1", hojas, "");
    EXPECT_EQ(mensajes.Preguntas.back(), "¿Confirmar hoja 1?");
    EXPECT_EQ(confirmado.AsString(), "N");  // answered no
    EXPECT_EQ(hojas->State(), dsBrowse);
    // Rolls back the changed flag.
    f->IBT()->Rollback();
}

TEST_F(CabLinDetTest, TheGenericFormKeepsItsPlacementPerTableWithTheDetailsHeight)
{
    QTemporaryDir dir;
    const std::string opciones = dir.filePath("usuario.xml").toStdString();
    {
        // A configuration file with an empty CONFIG element, written and closed before any form
        // uses it.
        std::ofstream(opciones) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n</CONFIG>\n";
    }
    // Forms write their placement to this file; the name is set back to empty at the end.
    TFormBase::SetArchivoOpciones(opciones);
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
    f->ListaAlMostrar = false;
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Buscar(f, "Desglose")->Active(); }, 3000));
    f->close();
    QApplication::processEvents();
    TZvoFormPlacement p;
    // The entry is keyed by the class name followed by the form or table code.
    EXPECT_TRUE(p.Leer(opciones, "FormCabLinDetSII_HOJAS"));
    // With the detail shown, its panel's height is stored, at least 10 here.
    EXPECT_GE(std::stoi(p.Valor("PanelDet.Height", "0")), 10);
    TFormCabLinDet *g = Abrir("NOMBRE_TABLA=SII_MES", true);
    g->close();
    QApplication::processEvents();
    EXPECT_TRUE(p.Leer(opciones, "FormCabLinDetSII_MES"));
    EXPECT_EQ(p.Valor("PanelDet.Height"), "");  // no detail shown
    TFormBase::SetArchivoOpciones("");
}

TEST_F(CabLinDetTest, TheChildsMenuRunsTheMainModulesActionsAndTakesTheMainMenusWindowGroup)
{
    int inserciones = 0;
    // Registers a module action named DBInsertar on F3; the child's Nuevo1 triggers it, as the
    // counter shows.
    QAction *insertar = dmp->AgregarAccion("DBInsertar", Qt::Key_F3);
    QObject::connect(insertar, &QAction::triggered, [&] { ++inserciones; });
    TFormCabLinDet *f = Abrir("NOMBRE_TABLA=SII_MES");
    f->Nuevo1->trigger();
    EXPECT_EQ(inserciones, 1);
    f->Borrar2->trigger();  // an action the module does not have: nothing
    EXPECT_EQ(inserciones, 1);
    // The child's menu bar lists its own three menus followed by the main window's &Ventana.
    QStringList menus;
    for (QAction *a : f->ChildMenu->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Archivo"), QStringLiteral("&Editar"), QStringLiteral("&Registro"),
                                  QStringLiteral("&Ventana")}));
}

TEST_F(CabLinDetTest, PrintingHandsTheHeadersPrintStatementWithItsValuesToTheReportForm)
{
    struct TPedido {
        std::string comando;
        std::vector<TZvoVariant> valores;
    };
    std::vector<TPedido> pedidos;
    // GenFormConsulta is a static hook. Here it records each request instead of opening a report
    // form, and it is reset before the checks.
    TFormCabLinDet::GenFormConsulta = [&](TFormCabLinDet &, const std::string &c, TDicInterno *,
                                          const std::vector<TZvoVariant> &v) { pedidos.push_back({c, v}); };
    auto *f = dynamic_cast<TFormHojasPropias *>(AbrirFormulario(main, ClaseForm<TFormHojasPropias>(), 0, ""));
    QApplication::processEvents();
    // Simulacion supplies the :SIM parameter, so the second value below is 3.
    dm->Simulacion = 3;
    // Changing the print statement closes the dataset: its level opens again.
    f->Cab->SetPrintSQL("select * from SII_HOJA_CAB where NRO_HOJA = :NRO_HOJA and 3 = :SIM");
    f->AbrirNivel(0, false);
    // true puts AUTO_IMPRIMIR=S in the command, false puts AUTO_PRELIMINAR=S.
    f->ImprimirForm(true);
    // A procedure's arguments become its own parameters, by position.
    f->Cab->SetPrintSQL("select * from Z_GET_MENUS(:DESCRIPCION)");
    f->AbrirNivel(0, false);
    f->ImprimirForm(false);
    TFormCabLinDet::GenFormConsulta = nullptr;
    ASSERT_EQ(pedidos.size(), 2u);
    // COD_FORM_ORIGEN is the form's object name in capitals: FormHojasPropias becomes
    // FORMHOJASPROPIAS.
    EXPECT_EQ(pedidos[0].comando, "SQL=select * from SII_HOJA_CAB where NRO_HOJA = :NRO_HOJA and 3 = :SIM;"
                                  "COD_FORM_ORIGEN=FORMHOJASPROPIAS;AUTO_IMPRIMIR=S;AUTO_CIERRE=S");
    ASSERT_EQ(pedidos[0].valores.size(), 2u);
    // In parameter order: the first sheet's NRO_HOJA, 1, then the simulation value, 3.
    EXPECT_EQ(pedidos[0].valores[0].AsInteger(), 1);
    EXPECT_EQ(pedidos[0].valores[1].AsInteger(), 3);
    // The argument :DESCRIPCION is replaced by the procedure's own parameter :COD_FORM, while its
    // value still comes from DESCRIPCION.
    EXPECT_EQ(pedidos[1].comando, "SQL=select * from Z_GET_MENUS(:COD_FORM);COD_FORM_ORIGEN=FORMHOJASPROPIAS;"
                                  "AUTO_PRELIMINAR=S;AUTO_CIERRE=S");
    ASSERT_EQ(pedidos[1].valores.size(), 1u);
    EXPECT_EQ(pedidos[1].valores[0].AsString(), f->Cab->FieldByName("DESCRIPCION").AsString());
}

TEST_F(CabLinDetTest, NothingFollowsInTheListViewAndLeavingItCatchesUp)
{
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
    Registrar(f);
    QApplication::processEvents();
    ASSERT_TRUE(f->GetModoLista());  // three sheets
    TDataSet *hojas = Buscar(f, "Hojas");
    TDataSet *facturas = Buscar(f, "Facturas");
    // Lets the first level openings finish before counting.
    QTest::qWait(450);
    aperturas.clear();
    hojas->Next();
    // While the list is shown, moving the header reopens nothing.
    QTest::qWait(450);
    EXPECT_EQ(Veces("Facturas"), 0);
    // Leaving the list catches up: the lines reopen for the current sheet.
    f->MostrarFicha(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Facturas") == 1; }, 3000));
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), hojas->FieldByName("NRO_HOJA").AsInteger());
}

TEST_F(CabLinDetTest, AFormFreedWithARecordBeingEditedPostsItThroughTheDatasetsOwnHandlers)
{
    auto *f = dynamic_cast<TFormHojasPropias *>(AbrirFormulario(main, ClaseForm<TFormHojasPropias>(), 0, ""));
    QApplication::processEvents();
    TFormHojasPropias::grabaciones = 0;
    f->Cab->Edit();
    f->Cab->FieldByName("DESCRIPCION").SetAsString("Editada");
    f->AutoCommit = false;  // nothing of it stays in the demo company
    delete f->parentWidget();  // the base posts what is being edited, with the dataset's own handler
    // The posting went through the declared BeforePost, which counted it once.
    EXPECT_EQ(TFormHojasPropias::grabaciones, 1);
}
