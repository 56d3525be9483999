#include "framework/forms/formcablindet.h"

#include "base/system/processutils.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "framework/core/dmprincipal.h"
#include "framework/core/zvodm.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zovrautilswin.h"
#include "mensajesdeprueba.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TZvoDBGrid *Rejilla(QObject *o) { return qobject_cast<TZvoDBGrid *>(o); }

// The main window as the data forms see it: the area their MDI windows live in.
class TFormPrincipal : public TFormBase {
public:
    explicit TFormPrincipal(QWidget *owner) : TFormBase(owner)
    {
        setObjectName("FormPrincipalSii");
        auto *lay = new QVBoxLayout(this);
        area_ = new QMdiArea(this);
        lay->addWidget(area_);
        resize(1000, 700);
    }
    QMdiArea *MdiArea() const override { return area_; }

private:
    QMdiArea *area_;
};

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
        auto scripts = TTestDB::DbScripts();
        for (const char *demo : {"100_demo_sii.sql", "110_demo_dictionary.sql", "120_demo_menus.sql", "130_demo_company.sql", "140_demo_forms.sql"})
            scripts.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/" + demo);
        db = new TTestDB(scripts);
        for (int tries = 0; tries < 200; ++tries) {
            const int base = 40000 + static_cast<int>((getpid() * 4 + tries * 4 + 2000) % 20000);
            bool free = true;
            for (int p = base; p < base + 4 && free; ++p)
                free = IsFreePort(p, 17);
            if (free) {
                puerto0 = base;
                break;
            }
        }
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
        main = TZvoFormBase::Crear<TFormPrincipal>(nullptr);
        TZvoFormBase::SetMainForm(main);
        main->SetDMPrincipal(dmp.get());
        dm = dmp->CrearDM<TDM>(db->Path());
        dmp->SetIdxDMActual(0);
        main->SetDataModule(dm);
    }
    void TearDown() override
    {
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
        auto *d = qobject_cast<TIBCustomDataSet *>(f->Datasets()[0]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QStringLiteral("SII_MES"));
        EXPECT_EQ(f->DataSources()[0]->objectName(), QStringLiteral("DSSII_MES"));
        EXPECT_EQ(f->DataSources()[0]->DataSet(), d);
        EXPECT_EQ(d->Level, c.nivel);
        EXPECT_EQ(d->Zone, c.zona);
        EXPECT_EQ(d->property("Tag").toInt(), c.tipo);
        // A dataset below level 0 opens when it is the form's first level.
        EXPECT_EQ(d->Active(), c.nivel <= 1);
        // The form lives in the main window.
        EXPECT_NE(qobject_cast<QMdiSubWindow *>(f->parentWidget()), nullptr);
        delete f->parentWidget();
    }
}

TEST_F(CabLinDetTest, TheRowsOfAFormCodeBuildItsLevelsAndEachLevelFollowsTheOneAbove)
{
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS", false);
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
    ASSERT_EQ(Veces("Facturas"), 1);
    ASSERT_EQ(Veces("Desglose"), 1);
    EXPECT_EQ(hojas->FieldByName("NRO_HOJA").AsInteger(), 1);
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), 1);
    EXPECT_EQ(desglose->FieldByName("NRO_LINEA_LIN").AsInteger(), facturas->FieldByName("NRO_LINEA").AsInteger());
    EXPECT_FALSE(f->PanelLin->isHidden());
    EXPECT_FALSE(f->PanelDet->isHidden());

    // A burst of moves in the header reopens the lines once, 300 ms after the first.
    aperturas.clear();
    reloj.restart();
    hojas->Next();
    hojas->Next();
    const qint64 movido = reloj.elapsed();
    QApplication::processEvents();
    EXPECT_EQ(Veces("Facturas"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Desglose") == 1; }, 3000));
    QTest::qWait(400);
    ASSERT_EQ(Veces("Facturas"), 1);
    ASSERT_EQ(Veces("Desglose"), 1);
    const TApertura &lin = aperturas[0], &det = aperturas[1];
    EXPECT_EQ(lin.nombre, "Facturas");
    EXPECT_GE(lin.ms - movido, 290);
    EXPECT_GE(det.ms - lin.ms, 290);
    const int hoja = hojas->FieldByName("NRO_HOJA").AsInteger();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Lineas") == 1; }, 3000));
    aperturas.clear();
    cab->Insert();
    cab->FieldByName("NRO_HOJA").SetAsInteger(77);
    cab->FieldByName("DESCRIPCION").SetAsString("Nueva");
    QTest::qWait(450);
    EXPECT_EQ(Veces("Lineas"), 0);
    EXPECT_FALSE(f->TimersSinc()[0]->isActive());
    cab->Post();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Veces("Lineas") == 1; }, 3000));
    EXPECT_TRUE(lineas->Active());
    EXPECT_TRUE(lineas->IsEmpty());  // the new sheet has no lines
    f->IBT()->Rollback();
}

TEST_F(CabLinDetTest, ParametersComeFromTheLevelsAboveThenTheCommandThenTheCompany)
{
    TFormCabLinDet *f = Abrir("FORM=SII_HOJAS;NRO_HOJA=2;NRO_LINEA=7", false);
    f->ListaAlMostrar = false;
    QApplication::processEvents();
    TDataSet *hojas = Buscar(f, "Hojas");
    TDataSet *facturas = Buscar(f, "Facturas");
    // The command's NRO_HOJA also filters the header.
    ASSERT_TRUE(hojas->Active());
    hojas->Last();
    EXPECT_EQ(hojas->RecordCount(), 1);
    EXPECT_EQ(hojas->FieldByName("NRO_HOJA").AsInteger(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return facturas->Active(); }, 3000));

    EXPECT_EQ(f->ValorParametro("NRO_HOJA", 1).AsInteger(), 2);       // the header's field
    EXPECT_EQ(f->ValorParametro("\"NRO_HOJA\"", 1).AsInteger(), 2);   // quoted
    EXPECT_EQ(f->ValorParametro("NRO_HOJA", 0).AsString(), "2");      // level 0: the command's text
    EXPECT_EQ(f->ValorParametro("NRO_LINEA", 1).AsString(), "7");     // no field above: the command
    EXPECT_EQ(f->ValorParametro("NRO_LINEA", 2), facturas->FieldByName("NRO_LINEA").Value());
    EXPECT_EQ(f->ValorParametro("EMPRESANOMBRECORTO", 0).AsString(), "Ferretería Núñez");
    EXPECT_TRUE(f->ValorParametro("NADA", 2).IsEmpty());
    // With a component's name the level does not matter.
    EXPECT_EQ(f->ValorParametro("facturas.NRO_HOJA", 0).AsInteger(), 2);
    EXPECT_TRUE(f->ValorParametro("Otro.NRO_HOJA", 0).IsEmpty());
}

TEST_F(CabLinDetTest, OneRecordStaysInTheRecordViewAndTwoSwitchToTheList)
{
    TFormCabLinDet *uno = Abrir("NOMBRE_TABLA=SII_VERSION");
    EXPECT_FALSE(uno->GetModoLista());
    EXPECT_EQ(uno->Vistas->currentWidget(), uno->PanelCenter);

    TFormCabLinDet *dos = Abrir("NOMBRE_TABLA=SII_MEDIO_PAGO_COBRO");
    EXPECT_TRUE(dos->GetModoLista());
    EXPECT_EQ(Rejilla(dos->GridLista)->DataSource()->DataSet(), Buscar(dos, "SII_MEDIO_PAGO_COBRO"));
    // Back to the record: Enter or a double click; Aceptar there goes to the list again.
    dos->GridListaDblClick();
    EXPECT_FALSE(dos->GetModoLista());
    dos->SetModoLista(true);
    EXPECT_TRUE(dos->GetModoLista());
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
    f->EnlazarMaestro(facturas);
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), hojas->FieldByName("NRO_HOJA").AsInteger());
    facturas->FieldByName("NRO_HOJA").SetAsInteger(3);
    f->EnlazarMaestro(facturas);
    EXPECT_EQ(facturas->FieldByName("NRO_HOJA").AsInteger(), 3);
    facturas->Cancel();
}
