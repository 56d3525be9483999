/*
 * Tests the TZvoFormBase life cycle through TFormPrueba: opening datasets during creation, the
 * deferred DespuesDeCrear call, cancelling and accepting, closing with a failed post, child and
 * modal forms, parameters, titles, disabling windows and zoom. TFormPrueba has one memory dataset
 * whose BeforePost throws on demand, plus counters for each hook the base calls. Pump runs posted
 * events and deferred deletions, which several checks need because the form finishes creation and
 * frees itself through posted events. TearDown resets the static failure switch and the main form,
 * and deletes every top-level widget so no form reaches the next test.
 */
#include "framework/forms/zvoformbase.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "framework/forms/zovrautilswin.h"
#include "mensajesdeprueba.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/dataset/memorydataset.h"

#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Lets posted events (and the deletions they cause) run.
void Pump()
{
    // Three rounds, so that events posted while earlier ones are handled also run.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A form with one dataset named as given, shown through a data source; its opening can be
// made to fail and its posts refused.
class TFormPrueba : public TZvoFormBase {
public:
    // The dataset and data source are parented to the form and go with it. BeforePost throws
    // EZvoError while RechazarPost is set, which is how the tests make a post fail.
    explicit TFormPrueba(QWidget *owner, const QString &nombreDataset = QStringLiteral("Cab"))
        : TZvoFormBase(owner)
    {
        Datos = new TMemoryDataSet;
        Datos->setParent(this);
        Datos->setObjectName(nombreDataset);
        Datos->FieldDefs().emplace_back("NOMBRE", ftString, 20);
        Fuente = new TDataSource(Datos);
        Fuente->setParent(this);
        Datos->BeforePost = [this](TDataSet &) {
            if (RechazarPost)
                throw EZvoError("post rechazado");
        };
    }
    // The base posts pending edits as it goes; by then this part is gone.
    ~TFormPrueba() override { Datos->BeforePost = nullptr; }
    void Editar(const std::string &valor)
    {
        // Append leaves the dataset in insert state with an unposted row, the pending edit the
        // form has to post or cancel.
        Datos->Append();
        Datos->FieldByName("NOMBRE").SetAsString(valor);
    }

    // Static, so it must be set before Crear to affect the form's opening. TearDown turns it off
    // again.
    static inline bool FallarApertura = false;
    bool RechazarPost = false;
    int Abiertos = 0, DespuesDeCrearLlamado = 0, HijosCerrados = 0;
    TMemoryDataSet *Datos;
    TDataSource *Fuente;

protected:
    void DoAbrirDatasets() override
    {
        // The throw comes before Open, so Abiertos counts only successful openings.
        if (FallarApertura)
            throw EZvoError("no abre");
        Datos->Open();
        ++Abiertos;
    }
    void DespuesDeCrear() override { ++DespuesDeCrearLlamado; }
    void FormHijoCerrado(QWidget *) override { ++HijosCerrados; }
};

class FormBaseTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        TFormPrueba::FallarApertura = false;
        TZvoFormBase::SetMainForm(nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }
    TMensajesDePrueba mensajes;
};

}  // namespace

TEST_F(FormBaseTest, ConstructionOpensDatasetsThenDespuesDeCrearArrivesOnce)
{
    // Crear opens the datasets during construction, but Creado stays false and DespuesDeCrear is
    // not called until posted events run.
    auto *f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    EXPECT_EQ(f->Abiertos, 1);
    EXPECT_FALSE(f->Creado());
    Pump();
    EXPECT_TRUE(f->Creado());
    EXPECT_EQ(f->DespuesDeCrearLlamado, 1);
    delete f;
}

TEST_F(FormBaseTest, FailedOpeningRaisesAndTheFormClosesItself)
{
    // The exception from DoAbrirDatasets comes out of Crear with its message. The form is left as
    // the only top-level widget until Pump lets it close and be freed.
    TFormPrueba::FallarApertura = true;
    QPointer<QWidget> form;
    try {
        TZvoFormBase::Crear<TFormPrueba>(nullptr);
        FAIL() << "no exception";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "no abre");
    }
    ASSERT_EQ(QApplication::topLevelWidgets().size(), 1);
    form = QApplication::topLevelWidgets().front();
    Pump();
    EXPECT_TRUE(form.isNull());  // 0x1401 closed it; closing frees it
}

TEST_F(FormBaseTest, WithoutAbrirDatasetsNothingOpensButDespuesDeCrearStillArrives)
{
    struct TSinAbrir : TFormPrueba {
        // With AbrirDatasets off nothing is opened, yet DespuesDeCrear still arrives. A Titulo set
        // in the constructor does not become the window title.
        explicit TSinAbrir(QWidget *o) : TFormPrueba(o) { AbrirDatasets = false; Titulo = "T"; }
    };
    auto *f = TZvoFormBase::Crear<TSinAbrir>(nullptr);
    Pump();
    EXPECT_EQ(f->Abiertos, 0);
    EXPECT_TRUE(f->windowTitle().isEmpty());
    EXPECT_TRUE(f->Creado());
    delete f;
}

TEST_F(FormBaseTest, FirstCancelDiscardsTheEditTheSecondClosesTheForm)
{
    QPointer<TFormPrueba> f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    f->show();
    f->Editar("x");
    // The first cancel discards the appended row and keeps the form. The second one, with nothing
    // left to cancel, closes the form, and Pump frees it.
    f->CancelarForm();
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(f->Datos->State(), dsBrowse);
    EXPECT_EQ(f->Datos->RecordCount(), 0);
    f->CancelarForm();
    Pump();
    EXPECT_TRUE(f.isNull());
}

TEST_F(FormBaseTest, AcceptingAModalFormIsOkOnlyAfterThePostSucceeded)
{
    auto *f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    f->RechazarPost = true;
    int result = -1;
    // The single shot runs inside ShowModal's event loop. The first accept fails on the post, and
    // the form keeps its result, its visibility and its insert. Once posts are allowed, the second
    // accept ends the loop with mrOK.
    QTimer::singleShot(0, f, [f] {
        f->Editar("x");
        EXPECT_THROW(f->AceptarForm(), EZvoError);
        // Still open with its edit: the user can mend it.
        EXPECT_EQ(f->ModalResult(), mrNone);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->Datos->State(), dsInsert);
        f->RechazarPost = false;
        f->AceptarForm();
    });
    result = f->ShowModal();
    EXPECT_EQ(result, mrOK);
    EXPECT_EQ(f->Datos->RecordCount(), 1);
    EXPECT_FALSE(f->isVisible());
    delete f;
}

TEST_F(FormBaseTest, ClosingWithAFailedPostKeepsTheFormOpenAndShowsTheError)
{
    QPointer<TFormPrueba> f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    f->show();
    f->Editar("x");
    f->RechazarPost = true;
    // close() returns false when the pending post fails. The error is shown as the only message
    // and the form stays open.
    EXPECT_FALSE(f->close());
    Pump();
    ASSERT_FALSE(f.isNull());
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(mensajes.Mensajes.size(), 1u);
    EXPECT_EQ(mensajes.Mensajes[0], "post rechazado");
    // Destroying it anyway never throws: the failed post is traced.
    delete f.data();
    EXPECT_TRUE(f.isNull());
}

TEST_F(FormBaseTest, ClosingAChildReenablesAndTellsItsOpener)
{
    auto *padre = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    TZvoFormBase::SetMainForm(padre);
    auto *otro = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    otro->show();
    // The parameter string is split on semicolons, but the quoted value keeps its own: B reads
    // "x;y". The child gets id 7, and its opener is disabled while the child is open.
    QPointer<QWidget> hijo = AbrirFormularioHijo(otro, ClaseForm<TFormPrueba>(), 7, "A=1;B=\"x;y\"");
    ASSERT_TRUE(hijo);
    auto *h = static_cast<TFormPrueba *>(hijo.data());
    EXPECT_TRUE(h->isVisible());
    EXPECT_FALSE(otro->isEnabled());
    EXPECT_EQ(h->Id(), 7);
    EXPECT_EQ(h->Parametros().Values("B"), "x;y");
    // Closing the child frees it, enables the opener again and calls the opener's FormHijoCerrado
    // exactly once.
    h->close();
    Pump();
    EXPECT_TRUE(hijo.isNull());
    EXPECT_TRUE(otro->isEnabled());
    EXPECT_EQ(static_cast<TFormPrueba *>(otro)->HijosCerrados, 1);
}

TEST_F(FormBaseTest, AFormOpenedFromAModalOneIsReturnedHiddenAndNeverMdi)
{
    auto *modal = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    QWidget *abierto = nullptr;
    // Runs inside the modal form's loop. The form opened from there asks to be an MDI child, but
    // it comes back hidden and not MDI. SetModalResult(mrCancel) then ends the loop.
    QTimer::singleShot(0, modal, [&] {
        struct TMdi : TFormPrueba {
            explicit TMdi(QWidget *o) : TFormPrueba(o) { EsMDIChild = true; }
        };
        abierto = AbrirFormulario(modal, ClaseForm<TMdi>(), 0, "");
        modal->SetModalResult(mrCancel);
    });
    modal->ShowModal();
    ASSERT_NE(abierto, nullptr);
    EXPECT_FALSE(abierto->isVisible());
    EXPECT_FALSE(static_cast<TZvoFormBase *>(abierto)->EsMDIChild);
    delete modal;
}

TEST_F(FormBaseTest, CodeTheSameTwiceKeepsTheParameters)
{
    auto *f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    // Setting the same code twice keeps the parameter added in between. A different code replaces
    // the whole list, leaving one parameter, and becomes the Code property.
    f->SetCode("A=1");
    f->Parametros().Add("EXTRA=2");
    f->SetCode("A=1");
    EXPECT_EQ(f->Parametros().Count(), 2);
    f->SetCode("A=2");
    EXPECT_EQ(f->Parametros().Count(), 1);
    EXPECT_EQ(f->property("Code").value<std::string>(), "A=2");
    delete f;
}

TEST_F(FormBaseTest, HeaderDatasetIsNamedCabInAnyCase)
{
    auto *cab = TZvoFormBase::Crear<TFormPrueba>(nullptr, QStringLiteral("Cab"));
    auto *cabecera = TZvoFormBase::Crear<TFormPrueba>(nullptr, QStringLiteral("Cabecera"));
    // Only a dataset named "Cab" is taken as the header. A dataset named "Cabecera" gives nullptr.
    EXPECT_EQ(cab->GetDataSetCab(), cab->Datos);
    EXPECT_EQ(cabecera->GetDataSetCab(), nullptr);
    delete cab;
    delete cabecera;
}

TEST_F(FormBaseTest, TitleTemplateTakesTheCompanyVariables)
{
    TStringList vars;
    vars.Add("EMPRESA='Demo'");  // template values are literals
    auto *f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    f->Variables = &vars;
    f->Titulo = "Facturas de {EMPRESA}";
    // {EMPRESA} in the title is replaced with the value of that name in Variables: "Facturas de
    // Demo".
    f->PonerTitulo();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Facturas de Demo"));
    delete f;
}

TEST_F(FormBaseTest, DisablingAroundALongOperationAndBack)
{
    auto *main = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    TZvoFormBase::SetMainForm(main);
    auto *otra = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    main->show();
    otra->show();
    // DeshabilitarVentanas disables the main form and the other open form. HabilitarVentanas
    // enables both again.
    main->DeshabilitarVentanas(false);
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(otra->isEnabled());
    main->HabilitarVentanas();
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(otra->isEnabled());
}

TEST_F(FormBaseTest, ClosingTheSecondaryWindowsStopsAtOneThatRefuses)
{
    auto *main = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    TZvoFormBase::SetMainForm(main);
    main->show();
    QPointer<TFormPrueba> a = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    QPointer<TFormPrueba> b = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    a->show();
    b->show();
    // b's OnClose refuses to close. CerrarVentanas closes a, stops at b and returns false. Once
    // the handler is cleared, a second call closes b and returns true. The main form stays visible
    // throughout.
    b->OnClose = [](TZvoFormBase &, TCloseAction &action) { action = caNone; };
    EXPECT_FALSE(CerrarVentanas());
    EXPECT_TRUE(a.isNull());
    ASSERT_FALSE(b.isNull());
    b->OnClose = nullptr;
    EXPECT_TRUE(CerrarVentanas());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(FormBaseTest, ZoomScalesGridFontsAndTurnsToolBarCaptionsOnAndOff)
{
    auto *f = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    auto *rejilla = new QTableView(f);
    QFont fuente = rejilla->font();
    fuente.setPointSize(10);
    rejilla->setFont(fuente);
    auto *barra = new QToolBar(f);
    barra->setToolButtonStyle(Qt::ToolButtonIconOnly);

    f->SetZoom(1.0);  // the factor it has: nothing changes
    EXPECT_EQ(rejilla->font().pointSize(), 10);
    EXPECT_EQ(barra->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // Worked numbers: 10 points × 1.25 gives 12.5, which becomes 12, and the toolbar turns on text
    // under its icons.
    f->SetZoom(1.25);  // 12.5 rounds to the even 12
    EXPECT_DOUBLE_EQ(f->Zoom(), 1.25);
    EXPECT_EQ(rejilla->font().pointSize(), 12);
    EXPECT_EQ(barra->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    f->SetZoom(1.1);  // a smaller factor than the last turns the captions off
    // 10 × 1.1 = 11 points.
    EXPECT_EQ(rejilla->font().pointSize(), 11);
    EXPECT_EQ(barra->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // Zero and negative factors are ignored, so Zoom stays 1.1 and the font stays at 11.
    f->SetZoom(0);
    f->SetZoom(-2);
    EXPECT_DOUBLE_EQ(f->Zoom(), 1.1);
    EXPECT_EQ(rejilla->font().pointSize(), 11);
    delete f;
}
