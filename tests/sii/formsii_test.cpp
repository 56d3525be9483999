/*
 * Exercises the register-sheet form and its submission results viewer on a fresh embedded demo
 * database for every test. TUsuario takes over the program's message boxes while it lives: it
 * records every message, text and question and answers questions from a queue, so a test fills
 * Respuestas before it triggers an action. FormSiiTest builds the database in SetUp and opens the
 * form through Abrir, which leaves the list of sheets and waits until every detail level has
 * followed its master. TearDown deletes every parentless top-level form. FormSiiEnvioTest also
 * points both submission kinds at the local SII service and gives the form a client certificate
 * and a temporary folder, so sending and writing XML run end to end.
 */
#include "base/core/zvoexception.h"
#include "base/net/zvoinet.h"
#include "base/security/zvocert.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/dialogs/zvomensajes.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "sii/formsii.h"
#include "sii/formsiienvioresultado.h"
#include "sii/siienviohoja.h"
#include "support/siiservice.h"
#include "siidemoscripts.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <functional>

namespace {

// Answers for the user, and notes whether the window that would own each box was enabled.
class TUsuario : public IZvoMensajes {
public:
    // Installs this object as the message handler and keeps the handler it replaced, which the
    // destructor puts back; a test that swaps the handler itself must put this one back before the
    // fixture ends.
    TUsuario() { previo_ = SetZvoMensajes(this); }
    ~TUsuario() override { SetZvoMensajes(previo_); }
    void MostrarMensaje(const std::string &t) override { Mensajes.push_back(t); }
    void MostrarTexto(const std::string &t) override { Textos.push_back(t); }
    bool Preguntar(const std::string &t) override
    {
        Preguntas.push_back(t);
        // The active window at the moment of the question is taken as the box's owner; with no
        // active window the owner counts as enabled, so a false entry means the question came
        // while the active window was disabled.
        QWidget *activa = QApplication::activeWindow();
        DuenoHabilitado.push_back(!activa || activa->isEnabled());
        // The hook runs before an answer is taken, so a test can schedule events, such as a key
        // press, for the moment the question appears.
        if (AlPreguntar)
            AlPreguntar(t);
        // Once the queue is used up, every further question is answered No, so an unscripted
        // question declines instead of blocking the test.
        if (Respuestas.empty())
            return false;
        bool r = Respuestas.front();
        Respuestas.pop_front();
        return r;
    }
    // Input boxes are always declined and their output values are left untouched.
    bool InputBox(QWidget *, const std::string &, const std::string &, const std::vector<TZvoVariant> &,
                  std::vector<TZvoVariant> &) override
    {
        return false;
    }
    // Substring match over every question asked so far, e.g. "fuera del periodo impositivo"
    // matches any longer question that contains it.
    bool Preguntado(const std::string &parte) const
    {
        for (auto &p : Preguntas)
            if (p.find(parte) != std::string::npos)
                return true;
        return false;
    }
    // Kept in call order and never cleared by the class itself; tests clear them when they reuse
    // the object.
    std::vector<std::string> Mensajes, Textos, Preguntas;
    std::vector<bool> DuenoHabilitado;
    // Consumed from the front, one answer per question, in the order the questions come.
    std::deque<bool> Respuestas;
    std::function<void(const std::string &)> AlPreguntar;

private:
    IZvoMensajes *previo_ = nullptr;
};

// A form on a database of its own, as the company module would give it.
void EnBaseDeDatos(TFormBase &form, const std::shared_ptr<TIBDatabase> &db)
{
    // Rebinds the form's transaction and every dataset among its children to the given database;
    // datasets are found by walking the children at call time, so one created after this call
    // keeps its own database.
    form.IBT()->SetDefaultDatabase(db);
    for (TIBCustomDataSet *d : form.findChildren<TIBCustomDataSet *>())
        d->SetDatabase(db);
}

// Form whose constructor moves it onto the test database right after the base form is built,
// before the test touches any of its datasets.
class TFormSiiPrueba : public TFormSii {
public:
    TFormSiiPrueba(QWidget *owner, const std::shared_ptr<TIBDatabase> &db) : TFormSii(owner)
    {
        EnBaseDeDatos(*this, db);
    }
};

// The results viewer, moved onto the test database in the same way as the sheet form.
class TFormResultadoPrueba : public TFormSiiEnvioResultado {
public:
    TFormResultadoPrueba(QWidget *owner, const std::shared_ptr<TIBDatabase> &db) : TFormSiiEnvioResultado(owner)
    {
        EnBaseDeDatos(*this, db);
    }
};

class FormSiiTest : public ::testing::Test {
protected:
    // The embedded engine is prepared once for the whole suite; each test still gets its own
    // database.
    static void SetUpTestSuite() { TTestDB::PrepareEmbeddedEngine(); }
    void SetUp() override
    {
        // A new database from the SII demo scripts; conn is the connection handed to every form
        // the test opens.
        db = std::make_unique<TTestDB>(ScriptsDemoSii());
        conn = db->Connect();
    }
    void TearDown() override
    {
        // Forms are gathered into guarded pointers before any is deleted, so a form already
        // destroyed by an earlier delete turns null and deleting it then does nothing.
        QList<QPointer<QWidget>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TZvoFormBase *>(w) && !w->parent())
                forms << w;
        for (auto &w : forms)
            delete w.data();
        // Lets deferred deletions and other pending events run before the next test builds its
        // forms.
        QApplication::processEvents();
        // The first form opened through the window utilities became the main form.
        TZvoFormBase::SetMainForm(nullptr);
    }
    TFormSii *Abrir()
    {
        // The form opens without owner on the fixture's connection.
        form = TZvoFormBase::Crear<TFormSiiPrueba>(nullptr, conn);
        QApplication::processEvents();
        // Several sheets: the form starts in the list of sheets; the user opens one.
        EXPECT_TRUE(form->GetModoLista());
        form->SetModoLista(false);
        Esperar();
        return form;
    }
    // Until every level follows its master (each level waits its 300 ms).
    void Esperar()
    {
        // Polls every 20 ms and gives up after 100 rounds, about two seconds; if synchronisation
        // is still pending then, the test goes on and its later expectations report the lag.
        for (int i = 0; i < 100 && form->SincronizacionPendiente(); ++i)
            QTest::qWait(20);
    }
    void IrAHoja(int n)
    {
        // An ASSERT inside a helper returns only from the helper, so a failed locate is reported
        // but the caller keeps running.
        ASSERT_TRUE(form->Cab()->Locate("NRO_HOJA", TZvoVariant(n)));
        Esperar();
    }
    int Filas(const std::string &ds)
    {
        // Returns -1 for a closed dataset so that it cannot be mistaken for an open one with no
        // rows.
        TZvoIBDataSet *d = form->DataSet(ds);
        if (!d->Active())
            return -1;
        int n = 0;
        // Walking to Eof moves the current row and would make its details follow; the keeper puts
        // the row number back when the count ends.
        TBookmarkKeeper keep(*d);
        for (d->First(); !d->Eof(); d->Next())
            ++n;
        return n;
    }
    void Exec(const std::string &sql) { db->Execute(sql); }
    // Reads through a separate connection and transaction, so it sees only committed data: a mark
    // set by a key press shows here only once the form has committed it. It returns an empty
    // string when there is no row and "<null>" for a null first column.
    std::string One(const std::string &sql)
    {
        auto c = db->Connect();
        auto tr = std::make_shared<TIBTransaction>(c);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL(sql);
        q.ExecQuery();
        std::string r = q.Eof() ? "" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
        q.Close();
        tr->Commit();
        return r;
    }

    // A dataset's position is kept while a test counts its rows.
    struct TBookmarkKeeper {
        TDataSet &d;
        int rec;
        explicit TBookmarkKeeper(TDataSet &ds) : d(ds), rec(ds.RecNo()) {}
        ~TBookmarkKeeper() { d.SetRecNo(rec); }
    };

    std::unique_ptr<TTestDB> db;
    std::shared_ptr<TIBDatabase> conn;
    // Deleted by TearDown; a test that deletes it itself must open another form through Abrir
    // before using it again.
    TFormSii *form = nullptr;
    // Declared last, so it is built after the other members and its handler stays installed for
    // the whole life of the fixture.
    TUsuario usuario;
};

TEST_F(FormSiiTest, LaHojaConSusLineasYDetallesQueSiguenALaLineaActual)
{
    Abrir();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Hoja de suministro inmediato de inf."));
    EXPECT_EQ(form->Cab()->FieldByName("NRO_HOJA").AsInteger(), 3);  // newest first
    IrAHoja(1);
    EXPECT_EQ(Filas("Lin"), 3);
    EXPECT_EQ(Filas("LinFacComp"), 2);
    EXPECT_EQ(Filas("LinOpEuBC"), 0);
    // Each detail follows the line of its own master.
    EXPECT_EQ(form->DataSet("Det")->FieldByName("NRO_LINEA_LIN").AsInteger(), 1);
    EXPECT_EQ(form->DataSet("DetFacCompDgl")->FieldByName("NRO_LINEA_LIN").AsInteger(), 4);
    form->DataSet("Lin")->Next();
    Esperar();
    EXPECT_EQ(form->DataSet("Det")->FieldByName("NOEX_IVA_BASE_IMPONIBLE").AsString(), "500");
    EXPECT_EQ(form->DataSet("DetFacCompDgl")->FieldByName("NRO_LINEA_LIN").AsInteger(), 4);
    // Columns of the other kind of invoice are hidden.
    EXPECT_FALSE(form->DataSet("Lin")->FieldByName("C_CUOTA_DEDUCIBLE").Visible);
    EXPECT_TRUE(form->DataSet("Lin")->FieldByName("V_CUPON").Visible);
    EXPECT_FALSE(form->DataSet("LinFacComp")->FieldByName("V_CUPON").Visible);
    EXPECT_FALSE(form->DataSet("DetFacCompDgl")->FieldByName("V_EXENTA_CAUSA").Visible);
    EXPECT_FALSE(form->DataSet("LinAgViaje")->FieldByName("CLAVE_OPERACION_SEGURO").Visible);
    EXPECT_TRUE(form->DataSet("LinOpSeg")->FieldByName("CLAVE_OPERACION_SEGURO").Visible);

    // The detail panel shows the sales or the purchase details, or nothing.
    form->show();
    // Each case gives a tab index of the line pages and whether the detail panel, the sales
    // details and the purchase details are expected to be visible.
    struct Caso {
        int pagina;
        bool det, ventas, compras;
    };
    // Traced against the tab captions below: index 1, the purchase invoices, shows the panel with
    // purchase details; index 4, the cash collections, hides the panel; index 0, the sales
    // invoices, shows the sales details. The form was shown just before, so visibility reflects
    // what a user would see.
    for (Caso c : {Caso{1, true, false, true}, Caso{4, false, false, false}, Caso{0, true, true, false}}) {
        form->PCLin->setCurrentIndex(c.pagina);
        EXPECT_EQ(form->PanelDet->isVisible(), c.det) << c.pagina;
        EXPECT_EQ(form->PCDet->isVisible(), c.ventas) << c.pagina;
        EXPECT_EQ(form->PCDetFacComp->isVisible(), c.compras) << c.pagina;
    }
    // Captions in tab order joined with "|", so a reordered or renamed tab fails the comparison.
    QStringList paginas;
    for (int i = 0; i < form->PCLin->count(); ++i)
        paginas << form->PCLin->tabText(i);
    EXPECT_EQ(paginas.join("|"), QString::fromUtf8("Facturas de venta|Facturas de compra|Facturas bienes de inv.|"
                                                   "Facturas op. EU|Cobros metálico|Op. seguros|Ag. viaje|"
                                                   "Op. intracom. bien consigna"));
}

TEST_F(FormSiiTest, MenuRegistroYSusTeclas)
{
    Abrir();
    QStringList items;
    // Only visible actions count, and each separator is written as "-", so hidden actions never
    // show in the expected list.
    for (QAction *a : form->Registro1->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items.join("|"), QString::fromUtf8("Calcular|Confirmar|Enviar|Crear XML|-|Crear copia|Crear baja|-|"
                                                 "Mostrar errores|Resultados|-|Consultar|Comparar con Zovra|"
                                                 "Facturas compra no decl.|-|Des-/Marcar registro|Des-/Marcar todos"));
    // Keys bound to the menu actions: plain F11 confirms and Ctrl+F11 sends, while F10 calculates
    // and Ctrl+F10 marks.
    EXPECT_EQ(form->Calcular1->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(form->Confirmar1->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(form->Enviar1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F11));
    EXPECT_EQ(form->MarcarRegistro1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F10));
    // The two reports wait for the report form.
    EXPECT_FALSE(form->CompararConZovra->isEnabled());
    EXPECT_FALSE(form->FacturasCompraNoDecl->isEnabled());

    // Ctrl+F10 in the sales grid marks the invoice and moves on.
    form->show();
    // The key press reaches the grid only if the form is the active window and the grid has focus,
    // hence the activation, the wait and the event pump before the key.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    IrAHoja(1);
    TZvoDBGrid *grid = form->Rejilla("Lin");
    grid->setFocus();
    QApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(One("SELECT MARCADO FROM SII_FACTURA WHERE NRO_HOJA = 1 AND NRO_LINEA = 1"), "S");
    EXPECT_EQ(form->DataSet("Lin")->FieldByName("NRO_LINEA").AsInteger(), 2);
    // Not sending: Escape is no interruption.
    QTest::keyClick(grid, Qt::Key_Escape);
    // Escape while nothing is being sent leaves no interruption request behind.
    EXPECT_FALSE(form->Interrumpir());
}

TEST_F(FormSiiTest, CalcularPreguntaFueraDelPeriodo)
{
    // Each case is a change to sheet 2's header and whether Calcular is expected to ask about
    // dates outside the tax period.
    struct Caso {
        const char *cambio;
        bool pregunta;
    };
    const Caso casos[] = {
        {"FECHA_HASTA = '2026-12-31'", false},
        {"FECHA_HASTA = '2027-01-01'", true},  // the first day of the next month is outside
        {"FECHA_DESDE = '2026-11-30'", true},
        {"PERIODO_IMPOSITIVO_MES = 'XX', FECHA_DESDE = '2026-11-30'", false},  // no month: no check
        {"PERIODO_IMPOSITIVO_ANO = NULL, FECHA_DESDE = '2026-11-30'", false},
    };
    for (const Caso &c : casos) {
        // SetUp runs again for each case and replaces the database and connection, so every change
        // starts from the demo data; TearDown runs only once at the end, hence the form is deleted
        // at the end of each iteration.
        SetUp();
        Exec(std::string("UPDATE SII_HOJA_CAB SET ") + c.cambio + " WHERE NRO_HOJA = 2");
        usuario.Preguntas.clear();
        // Any question is declined, so a case that asks leaves the sheet as it was.
        usuario.Respuestas = {false};
        Abrir();
        IrAHoja(2);
        form->Calcular1->trigger();
        Esperar();
        EXPECT_EQ(usuario.Preguntado("fuera del periodo impositivo"), c.pregunta) << c.cambio;
        // Declined, nothing is calculated; otherwise the books fill the sheet.
        EXPECT_EQ(Filas("Lin"), c.pregunta ? 1 : 3) << c.cambio;
        // Worked from the expectations: declined, sheet 2 keeps one sales line and no purchase
        // line; calculated, it has three sales lines and one purchase line.
        EXPECT_EQ(Filas("LinFacComp"), c.pregunta ? 0 : 1) << c.cambio;
        delete form;
    }
}

TEST_F(FormSiiTest, ConfirmarCopiarYBaja)
{
    Exec("UPDATE SII_HOJA_CAB SET CONFIRMADO = NULL WHERE NRO_HOJA = 2");
    Abrir();
    IrAHoja(2);
    // Two Si answers, one for each confirmation question.
    usuario.Respuestas = {true, true};
    form->Confirmar1->trigger();
    EXPECT_EQ(usuario.Preguntas.back(), "¿Confirmar la hoja 2?");
    // The first trigger moves the flag from NULL to "S" and the second turns it to "N", so the
    // action toggles the flag and names the direction in its question.
    EXPECT_EQ(form->Cab()->FieldByName("CONFIRMADO").AsString(), "S");
    form->Confirmar1->trigger();
    EXPECT_EQ(usuario.Preguntas.back(), "¿Desconfirmar la hoja 2?");
    EXPECT_EQ(form->Cab()->FieldByName("CONFIRMADO").AsString(), "N");

    // Sheet 1 sent: FV26-0103 refused. A copy without the refused records, then a cancellation.
    Exec("UPDATE SII_FACTURA SET ENVIADO_OK = IIF(NRO_LINEA = 3, 'N', 'S'), ENVIADO_ERROR = IIF(NRO_LINEA = 3, 'S', 'N') "
         "WHERE NRO_HOJA = 1");
    IrAHoja(1);
    usuario.Respuestas = {false};
    form->Crearcopia1->trigger();
    EXPECT_EQ(usuario.Preguntas.back(), "¿Copiar también los registros que no se han enviado por algún error?");
    Esperar();
    // The copy becomes sheet 4, the newest, holding the two records that were sent correctly, and
    // it starts unconfirmed.
    EXPECT_EQ(form->Cab()->FieldByName("NRO_HOJA").AsInteger(), 4);
    EXPECT_EQ(Filas("Lin"), 2);
    EXPECT_EQ(form->Cab()->FieldByName("CONFIRMADO").AsString(), "N");
    IrAHoja(1);
    // Si to the cancellation's question; the cancellation becomes sheet 5, flagged ES_BAJA, with
    // all three sales lines of sheet 1.
    usuario.Respuestas = {true};
    form->Crearbaja1->trigger();
    Esperar();
    EXPECT_EQ(form->Cab()->FieldByName("NRO_HOJA").AsInteger(), 5);
    EXPECT_EQ(form->Cab()->FieldByName("ES_BAJA").AsString(), "S");
    EXPECT_EQ(Filas("Lin"), 3);
}

TEST_F(FormSiiTest, MarcarTodosYMostrarErrores)
{
    Exec("UPDATE SII_FACTURA SET ENVIADO_ERROR = IIF(NRO_LINEA = 2, 'S', 'N') WHERE NRO_HOJA = 1");
    Abrir();
    IrAHoja(1);
    form->show();
    // On the header, or on the consignment goods, marking does nothing.
    form->findChild<QWidget *>("EditDESCRIPCION")->setFocus();
    QApplication::processEvents();
    // Neither the header nor the consignment page asks anything, which the empty Preguntas below
    // checks.
    form->MarcarRegistro1->trigger();
    // Tab index 7 is the consignment goods page; its grid has focus when marking all is triggered.
    form->PCLin->setCurrentIndex(7);
    form->Rejilla("LinOpEuBC")->setFocus();
    QApplication::processEvents();
    form->MarcarTodos1->trigger();
    EXPECT_TRUE(usuario.Preguntas.empty());

    // On the purchase page the question is answered Si and only that page's records change.
    form->PCLin->setCurrentIndex(1);
    form->Rejilla("LinFacComp")->setFocus();
    QApplication::processEvents();
    usuario.Respuestas = {true};
    form->MarcarTodos1->trigger();
    EXPECT_EQ(usuario.Textos.back(), "LISTO");
    EXPECT_EQ(One("SELECT LIST(NRO_LINEA || MARCADO, ',') FROM (SELECT NRO_LINEA, MARCADO FROM SII_FACTURA "
                  "WHERE NRO_HOJA = 1 ORDER BY NRO_LINEA)"),
              "1N,2N,3N,4S,5S");

    form->Mostrarerrores1->trigger();
    EXPECT_TRUE(form->BtnMostrarErrores->isChecked());
    EXPECT_EQ(Filas("Lin"), 1);
    EXPECT_EQ(Filas("LinFacComp"), 0);
    // Clicking the button turns the filter off and unchecks the menu action, so both stay in step,
    // and the counts return to three and two.
    form->BtnMostrarErrores->click();
    EXPECT_FALSE(form->Mostrarerrores1->isChecked());
    EXPECT_EQ(Filas("Lin"), 3);
    EXPECT_EQ(Filas("LinFacComp"), 2);
}

// The window as its user sees it: every caption of the header whole, the lines and details
// with room. ZVO_CAPTURAS names a folder where the pictures are left to look at.
TEST_F(FormSiiTest, LaVentanaSeVeEntera)
{
    Abrir();
    // A fixed size makes the width and height checks below repeatable.
    form->resize(1100, 760);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    IrAHoja(1);
    // A short wait lets the layout settle after the sheet changes.
    QTest::qWait(50);
    for (QWidget *pagina : {static_cast<QWidget *>(form->TSCabGeneral), form->TSCabControl}) {
        // Each header page is made current before its widgets are measured.
        form->PCCab->setCurrentWidget(pagina);
        QApplication::processEvents();
        // A label narrower than its size hint would cut its caption.
        for (QLabel *l : pagina->findChildren<QLabel *>())
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        // Every edit must be at least 80 px wide.
        for (QLineEdit *e : pagina->findChildren<QLineEdit *>())
            EXPECT_GE(e->width(), 80) << e->objectName().toStdString();
        // Every edit must also be as tall as its size hint, so its text is not clipped.
        for (QLineEdit *e : pagina->findChildren<QLineEdit *>())
            EXPECT_GE(e->height(), e->sizeHint().height()) << e->objectName().toStdString();
        // Pictures are saved only when ZVO_CAPTURAS is set, one per page, named after the page
        // object.
        if (!qEnvironmentVariableIsEmpty("ZVO_CAPTURAS"))
            form->grab().save(QDir(qEnvironmentVariable("ZVO_CAPTURAS")).filePath(pagina->objectName() + ".png"));
    }
    // Minimum room for lines and details, and a header panel tall enough for its general page.
    EXPECT_GE(form->PanelLin->height(), 150);
    EXPECT_GE(form->PanelDet->height(), 100);
    EXPECT_GE(form->PanelCab->height(), form->TSCabGeneral->sizeHint().height());
}

// Submissions to the local SII service.
class FormSiiEnvioTest : public FormSiiTest {
protected:
    void SetUp() override
    {
        FormSiiTest::SetUp();
        // The test URLs of both kinds point at the local service.
        Exec("UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = '" + sii.Url("FE") + "' WHERE CODIGO = 'FE'");
        Exec("UPDATE SII_TIPO_ENVIO SET URL_PRUEBA = '" + sii.Url("FR") + "' WHERE CODIGO = 'FR'");
        // The service's CA file lets the TLS check pass; three-second timeouts keep failing cases
        // short.
        TZvoInetDefaults d = InetDefaults();
        d.CAFile = sii.CAFile();
        d.ConnectTimeoutMs = 3000;
        d.TransferTimeoutMs = 3000;
        SetInetDefaults(d);
        // The client certificate the local service expects.
        cert.SetFileName(sii.ClientCertFile());
    }
    void Preparar()
    {
        Abrir();
        // The viewer the road opens works on the test's database too.
        form->ClaseResultados = [this](QWidget *owner) -> QWidget * {
            return TZvoFormBase::Crear<TFormResultadoPrueba>(owner, conn);
        };
        // The certificate is passed by pointer, so cert must outlive the form; TearDown deletes
        // the form before the fixture's members are destroyed.
        form->Envio().SetCertificado(&cert);
        form->Envio().SetCarpetaTemporal(tmp.path().toStdString());
        // Shown and active, so that key presses reach it through the window system.
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        IrAHoja(1);
    }
    TFormSiiEnvioResultado *Visor()
    {
        // The first top-level results viewer, or null if none is open.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TFormSiiEnvioResultado *>(w))
                return v;
        return nullptr;
    }
    QTemporaryDir tmp;
    TTestSiiService sii;
    TZvoCert cert;
};

TEST_F(FormSiiEnvioTest, EnviarGuardaTodoYAbreLosResultados)
{
    Preparar();
    // One Si, for the send question.
    usuario.Respuestas = {true};
    form->Enviar1->trigger();
    // The trigger returns only when the submission has ended.
    EXPECT_FALSE(form->Enviando());
    EXPECT_EQ(usuario.Preguntas.front(),
              "¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas de hacienda?");
    // One request per kind, FE and FR.
    EXPECT_EQ(sii.Requests().size(), 2u);
    // Both answers are stored, and no lock row is left behind.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_ENVIO_RESULTADO WHERE NRO_HOJA = 1 AND XML_RESPUESTA IS NOT NULL"), "2");
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_ENVIO_RESULTADO WHERE DESC_ESTADO = 'BLOQUEO'"), "0");
    // All five invoices of sheet 1 got a result state.
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_FACTURA WHERE NRO_HOJA = 1 AND RES_ESTADO_REG IS NOT NULL"), "5");
    // The results viewer opens as the form's child: the form waits for it.
    TFormSiiEnvioResultado *visor = Visor();
    ASSERT_NE(visor, nullptr);
    EXPECT_EQ(visor->Code(), "NRO_HOJA=1");
    EXPECT_EQ(visor->FormPadre, form);
    EXPECT_FALSE(form->isEnabled());
    // Leaves list mode so that Cab can be walked row by row.
    visor->SetModoLista(false);
    int filas = 0;
    for (visor->Cab->First(); !visor->Cab->Eof(); visor->Cab->Next(), ++filas)
        EXPECT_EQ(visor->Cab->FieldByName("NRO_HOJA").AsInteger(), 1);
    // Only sheet 1's two result rows are listed.
    EXPECT_EQ(filas, 2);
    // Closing the viewer enables the form again once the close event is processed.
    visor->close();
    QApplication::processEvents();
    EXPECT_TRUE(form->isEnabled());
}

// While sending, every window is disabled: Escape reaches the road all the same, and its
// question is asked with the windows enabled, so that its box can be answered.
TEST_F(FormSiiEnvioTest, EscapeInterrumpeElEnvioConLaVentanaDeshabilitada)
{
    Preparar();
    bool deshabilitadaAlPulsar = false;
    usuario.Respuestas = {true, true};  // send; interrupt
    int tecla = 0;
    // tecla counts the send questions, so the key is scheduled only for the first one; the
    // interruption question that follows schedules nothing.
    usuario.AlPreguntar = [&](const std::string &p) {
        if (p.find("¡Envío de PRUEBA!") == std::string::npos || tecla++)
            return;
        // The key comes through the window system once the road pumps events.
        QTimer::singleShot(0, form, [&] {
            deshabilitadaAlPulsar = !form->isEnabled();
            // Sent to the window handle, so the key goes through the window system rather than
            // straight to the widget.
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        });
    };
    // An interruption may end Enviar with an exception; the test only checks the state left
    // behind.
    try {
        form->Enviar1->trigger();
    } catch (const std::exception &) {
    }
    EXPECT_TRUE(deshabilitadaAlPulsar);
    ASSERT_TRUE(usuario.Preguntado("¿Interrumpir el envío en curso?"));
    // Every question, the send and the interruption, found its owner enabled.
    for (size_t i = 0; i < usuario.Preguntas.size(); ++i)
        EXPECT_TRUE(usuario.DuenoHabilitado[i]) << usuario.Preguntas[i];
    // Interrupted before anything was posted, the lock is gone and the windows are back.
    EXPECT_EQ(sii.Requests().size(), 0u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_ENVIO_RESULTADO WHERE DESC_ESTADO = 'BLOQUEO'"), "0");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->Enviando());
}

// The same with the program's own boxes: the question is a real window that can be answered.
TEST_F(FormSiiEnvioTest, LaPreguntaDelEnvioNoQuedaDeshabilitada)
{
    Preparar();
    // With no handler installed, questions appear as the program's own modal boxes.
    SetZvoMensajes(nullptr);  // the program's own boxes
    bool cajaHabilitada = false, vista = false;
    int preguntas = 0;
    // Polls every 20 ms for the active modal box, answers it and re-arms itself while fewer than
    // six boxes have been answered; the timers belong to form, so they stop with it.
    std::function<void()> contestar = [&] {
        QWidget *caja = QApplication::activeModalWidget();
        if (caja) {
            ++preguntas;
            // The second box is the one whose enabled state, and its parent's, is checked.
            if (preguntas == 2) {
                vista = true;
                cajaHabilitada = caja->isEnabled() && (!caja->parentWidget() || caja->parentWidget()->isEnabled());
            }
            // Send, interrupt; no to anything after that.
            const QString respuesta = preguntas <= 2 ? QStringLiteral("Si") : QStringLiteral("No");
            QAbstractButton *boton = nullptr;  // a message's only button, or the answer
            // Takes the first button, then any button whose text without '&' is the wanted answer,
            // so a message with a single button still gets closed.
            for (QAbstractButton *b : caja->findChildren<QAbstractButton *>())
                if (!boton || b->text().remove('&') == respuesta)
                    boton = b;
            if (boton)
                boton->click();
            // Once the first box is answered, a Ctrl+keypad 3 press goes to the window through the
            // window system on the next turn of the event loop.
            if (preguntas == 1)
                QTimer::singleShot(0, form, [&] {
                    QTest::keyClick(form->windowHandle(), Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier);
                });
        }
        if (preguntas < 6)
            QTimer::singleShot(20, form, contestar);
    };
    QTimer::singleShot(20, form, contestar);
    try {
        form->Enviar1->trigger();
    } catch (const std::exception &) {
    }
    // The recording handler is installed again before the checks and the fixture's teardown.
    SetZvoMensajes(&usuario);
    EXPECT_TRUE(vista);
    EXPECT_TRUE(cajaHabilitada);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FormSiiEnvioTest, CrearXmlEscribeLasPeticionesEnLaCarpetaElegida)
{
    Preparar();
    usuario.Respuestas = {true};
    // The folder dialog is answered from a zero timer, which fires inside the dialog's own event
    // loop once it is open, and selects the temporary folder.
    QTimer::singleShot(0, form, [&] {
        form->SelExportFolder->setDirectory(tmp.path());
        form->SelExportFolder->selectFile(tmp.path());
        static_cast<QDialog *>(form->SelExportFolder)->accept();
    });
    form->Crearxml1->trigger();
    EXPECT_EQ(usuario.Preguntas.front(), "¡Crear XML de PRUEBA!\r\n¿Seguir?");
    // One file per kind, named after sheet, kind, communication type and part.
    for (const char *f : {"1_FE_A0_1.xml", "1_FR_A0_1.xml"})
        EXPECT_TRUE(QFile::exists(QDir(tmp.path()).filePath(f))) << f;
    ASSERT_FALSE(usuario.Textos.empty());
    // rfind at position 0 checks that the last text starts with the prefix.
    EXPECT_EQ(usuario.Textos.back().rfind("Ficheros creados:", 0), 0u);
    EXPECT_TRUE(sii.Requests().empty());  // written, not sent
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FormSiiEnvioTest, ElVisorFiltraLaHojaYGuardaLosXml)
{
    Preparar();
    usuario.Respuestas = {true};
    // The send opens a viewer; it is deleted below so that a new one can be opened alone.
    form->Enviar1->trigger();
    // A sheet 2 row that the filter must leave out.
    Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, TIPO_ENVIO, XML_ENVIO) VALUES (2, 'FE', 'otra')");
    // A sheet 1 row with neither request nor answer, which sorts first as the newest.
    Exec("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, TIPO_ENVIO) VALUES (1, 'FR')");  // nothing sent nor answered
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TFormSiiEnvioResultado *>(w))
            v->deleteLater();
    QApplication::processEvents();
    // Reset as in TearDown before the new viewer opens.
    TZvoFormBase::SetMainForm(nullptr);
    auto *visor = TZvoFormBase::Crear<TFormResultadoPrueba>(nullptr, conn);
    visor->SetCode("NRO_HOJA=1");
    visor->show();
    ASSERT_EQ(visor->Cab->Locate("TIPO_ENVIO", TZvoVariant(std::string("FR"))), true);
    // Only sheet 1's rows, the newest first.
    int filas = 0;
    // IDs must fall strictly from row to row, starting below the largest 64-bit value.
    int64_t anterior = INT64_MAX;
    for (visor->Cab->First(); !visor->Cab->Eof(); visor->Cab->Next(), ++filas) {
        EXPECT_EQ(visor->Cab->FieldByName("NRO_HOJA").AsInteger(), 1);
        EXPECT_LT(visor->Cab->FieldByName("ID").AsLargeInt(), anterior);
        anterior = visor->Cab->FieldByName("ID").AsLargeInt();
    }
    // Three rows: the send's two and the inserted empty one.
    EXPECT_EQ(filas, 3);

    if (!qEnvironmentVariableIsEmpty("ZVO_CAPTURAS")) {
        visor->resize(900, 600);
        QTest::qWait(50);
        visor->grab().save(QDir(qEnvironmentVariable("ZVO_CAPTURAS")).filePath("FormSiiEnvioResultadoLista.png"));
        visor->MostrarFicha(false);
        QTest::qWait(50);
        visor->grab().save(QDir(qEnvironmentVariable("ZVO_CAPTURAS")).filePath("FormSiiEnvioResultado.png"));
    }
    // At most one XML memo is bound, and only while its page shows.
    auto ligado = [](TZvoDBMemo *m) { return m->GetDataSource() != nullptr; };
    visor->PCCab->setCurrentWidget(visor->TSXMLIn);
    EXPECT_TRUE(ligado(visor->ZvoDBMemoXMLIn));
    EXPECT_FALSE(ligado(visor->ZvoDBMemoXMLOut));
    visor->PCCab->setCurrentWidget(visor->TSXMLOut);
    EXPECT_FALSE(ligado(visor->ZvoDBMemoXMLIn));
    EXPECT_TRUE(ligado(visor->ZvoDBMemoXMLOut));
    visor->PCCab->setCurrentIndex(0);
    EXPECT_FALSE(ligado(visor->ZvoDBMemoXMLIn));
    EXPECT_FALSE(ligado(visor->ZvoDBMemoXMLOut));

    // The row stored before an answer: nothing to save, and no dialog.
    visor->Cab->First();
    // Both copies report an empty XML as text and open no save dialog, which would otherwise wait
    // for an answer.
    visor->CopiarXMLOut->trigger();
    visor->CopiarXMLIn->trigger();
    EXPECT_EQ(usuario.Textos, (std::vector<std::string>{"El XML de salida está vacío", "El XML de respuesta está vacío"}));
    // An answer saved byte for byte.
    visor->Cab->Next();
    const std::string fichero = tmp.filePath("respuesta.xml").toStdString();
    QTimer::singleShot(0, visor, [&] {
        visor->SaveXMLDialog->selectFile(QString::fromStdString(fichero));
        static_cast<QDialog *>(visor->SaveXMLDialog)->accept();
    });
    visor->CopiarXMLIn->trigger();
    QFile f(QString::fromStdString(fichero));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved file is compared with the field as stored.
    EXPECT_EQ(f.readAll().toStdString(), visor->Cab->FieldByName("XML_RESPUESTA").AsString());
}

// Deleting the lock of a submission that still runs would let a second one start beside it.
TEST_F(FormSiiTest, ElVisorNoBorraElBloqueoDeUnEnvioEnCurso)
{
    // A second connection takes the lock as a running submission would, and stays attached.
    auto otro = db->Connect();
    {
        auto tr = std::make_shared<TIBTransaction>(otro);
        tr->StartTransaction();
        TIBSQL q(tr);
        q.SetSQL("INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (1, 'BLOQUEO')");
        q.ExecQuery();
        tr->Commit();
    }
    auto *visor = TZvoFormBase::Crear<TFormResultadoPrueba>(nullptr, conn);
    visor->SetCode("NRO_HOJA=1");
    ASSERT_EQ(visor->Cab->FieldByName("DESC_ESTADO").AsString(), "BLOQUEO");
    // While that connection lives, the database refuses the delete with EIBError and
    // SII_HOJA_BLOQUEO keeps its row.
    EXPECT_THROW(visor->Cab->Delete(), EIBError);
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_HOJA_BLOQUEO"), "1");
    // A program that crashed leaves its lock: that one goes.
    otro->Close();
    // With the other connection closed, the row is read again and the delete goes through once
    // committed.
    visor->Cab->Refresh();
    visor->Cab->Delete();
    visor->IBT()->Commit();
    EXPECT_EQ(One("SELECT COUNT(*) FROM SII_HOJA_BLOQUEO"), "0");
}

}  // namespace
