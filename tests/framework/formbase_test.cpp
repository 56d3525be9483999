/*
 * Tests how a data form reopens its datasets on table-refresh notices, and the main data module's
 * list of company modules, its lookup of the active MDI form and its idle hook. TFormClientes
 * counts each opening of its query in Aperturas, which the refresh tests read as the number of
 * reloads. Insertar commits a row from another connection, so only a reopen makes that row visible
 * to the form.
 */
#include "framework/forms/formbase.h"

#include "framework/core/dmprincipal.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibsql.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A data form on table CLIENTES that counts its openings.
class TFormClientes : public TFormBase {
public:
    explicit TFormClientes(QWidget *owner, const std::shared_ptr<TIBDatabase> &db) : TFormBase(owner)
    {
        // With this off the form keeps no notice, as the last refresh test shows.
        RefrescarDatasets = true;
        IBT()->SetDefaultDatabase(db);
        Query = new TIBQuery;
        Query->setParent(this);
        Query->SetTransaction(IBT());
        Query->SetSQL("select ID, NOMBRE from CLIENTES order by ID");
        Query->AfterOpen = [this](TDataSet &) { ++Aperturas; };
    }
    // Moves to the last record before reading RecordCount, so the count is taken after walking the
    // whole result.
    int Filas()
    {
        Query->Last();
        return Query->RecordCount();
    }
    TIBQuery *Query;
    int Aperturas = 0;

protected:
    // The base opens the data through this hook; the tests expect one opening right after Crear,
    // before the form is shown.
    void DoAbrirDatasets() override { Query->Open(); }
};

class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TTestDB::FromSQL({"CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));\n"
                               "INSERT INTO CLIENTES VALUES (1, 'Ana');\nCOMMIT;\n"});
        form = TZvoFormBase::Crear<TFormClientes>(nullptr, db->Database());
    }
    void TearDown() override { delete form; }
    void Insertar(int id)
    {
        // A separate connection and transaction, committed at once, so the form's own transaction
        // sees the row only after a reopen.
        auto otra = std::make_shared<TIBTransaction>(db->Connect());
        otra->StartTransaction();
        TIBSQL sql;
        sql.SetTransaction(otra);
        sql.SetSQL("insert into CLIENTES values (" + std::to_string(id) + ", 'X')");
        sql.ExecQuery();
        otra->Commit();
    }
    std::unique_ptr<TTestDB> db;
    TFormClientes *form = nullptr;
};

}  // namespace

TEST_F(RefreshTest, AnActiveFormReopensTheDatasetsOfTheTableOnTheFirstLine)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(form->Filas(), 1);
    Insertar(2);
    // ARTICULOS is on the first line here, so Aperturas must stay at 1.
    PostZvoText(form, UWM_REFRESCARTABLAS, "ARTICULOS\r\nCLIENTES\r\n");  // another table first
    QApplication::processEvents();
    EXPECT_EQ(form->Aperturas, 1);
    PostZvoText(form, UWM_REFRESCARTABLAS, "CLIENTES\r\nARTICULOS\r\n");
    QApplication::processEvents();
    EXPECT_EQ(form->Aperturas, 2);
    EXPECT_EQ(form->Filas(), 2);
    // A handled notice leaves nothing pending.
    EXPECT_EQ(form->TablasRefresco().Count(), 0);
}

TEST_F(RefreshTest, NoticesToAnInactiveFormWaitAndTwinsRefreshOnce)
{
    TDMPrincipal dm;
    // The form is not active, so the notice waits; sending it twice must still queue CLIENTES only
    // once.
    dm.PostTablasRefresco("CLIENTES", "X");
    dm.PostTablasRefresco("CLIENTES", "X");
    QApplication::processEvents();
    EXPECT_EQ(form->TablasRefresco().Count(), 1);
    EXPECT_EQ(form->Aperturas, 1);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Activation runs the pending refresh: one reopen covers both notices.
    QApplication::processEvents();
    EXPECT_EQ(form->Aperturas, 2);
    EXPECT_EQ(form->TablasRefresco().Count(), 0);
}

TEST_F(RefreshTest, AFormThatDoesNotRefreshDropsTheNotice)
{
    form->RefrescarDatasets = false;
    PostZvoText(form, UWM_REFRESCARTABLAS, "CLIENTES\r\n");
    QApplication::processEvents();
    EXPECT_EQ(form->TablasRefresco().Count(), 0);
}

TEST(MainDataModuleTest, ACompanyWithoutShortNameKeepsItsEntryAndTheOthersTheirs)
{
    TDMPrincipal dm;
    QObject a, b, c;
    dm.AgregarDM("srv:/a.fdb", &a, "A");
    // An empty short name still takes index 1, so c stays at index 2 and each path, short name and
    // module keep the same index.
    dm.AgregarDM("srv:/b.fdb", &b, "");
    dm.AgregarDM("srv:/c.fdb", &c, "C");
    ASSERT_EQ(dm.DMs().Count(), 3);
    EXPECT_EQ(dm.DMs().Names(1), "srv:/b.fdb");
    EXPECT_EQ(dm.DM(1), &b);
    EXPECT_EQ(dm.DMs().ValueFromIndex(2), "C");
    EXPECT_EQ(dm.DM(2), &c);
}

TEST(MainDataModuleTest, TheActiveFormIsTheMainWindowsActiveMdiChild)
{
    struct TPrincipal : TZvoFormBase {
        explicit TPrincipal(QWidget *o) : TZvoFormBase(o), area(new QMdiArea(this)) {}
        QMdiArea *MdiArea() const override { return area; }
        QMdiArea *area;
    };
    struct THija : TZvoFormBase {
        explicit THija(QWidget *o) : TZvoFormBase(o) { EsMDIChild = true; }
    };
    TDMPrincipal dm;
    EXPECT_EQ(dm.GetFormBaseActivo(), nullptr);  // no main form
    auto *principal = TZvoFormBase::Crear<TPrincipal>(nullptr);
    TZvoFormBase::SetMainForm(principal);
    principal->show();
    EXPECT_EQ(dm.GetFormBaseActivo(), nullptr);  // no child
    auto *hija = TZvoFormBase::Crear<THija>(principal);
    hija->show();
    // Only once the child's sub-window is active does the module report the child.
    principal->area->setActiveSubWindow(principal->area->subWindowList().value(0));
    EXPECT_EQ(dm.GetFormBaseActivo(), hija);
    // A sub-window holding a plain widget is no framework form.
    QWidget *otro = new QWidget;
    QMdiSubWindow *sub = principal->area->addSubWindow(otro);
    sub->show();
    principal->area->setActiveSubWindow(sub);
    EXPECT_EQ(dm.GetFormBaseActivo(), nullptr);
    // Cleared before the delete so the main form the module reads does not point at a freed
    // widget.
    TZvoFormBase::SetMainForm(nullptr);
    delete principal;
}

TEST(MainDataModuleTest, IdleStepRunsOnceAfterInputAndNotWhileNothingHappens)
{
    // A loop that really waits (qWait only polls, and never lets the queue block).
    auto esperar = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    TDMPrincipal dm;
    int veces = 0;
    dm.AppProps().OnIdle = [&] { ++veces; };
    esperar(50);
    EXPECT_EQ(veces, 1);  // the first time the queue emptied
    esperar(100);
    EXPECT_EQ(veces, 1);  // the timer woke the loop, but nothing happened
    QWidget w;
    // A key event counts as input, so the next time the queue empties the idle step runs again.
    QTest::keyClick(&w, Qt::Key_A);
    esperar(50);
    EXPECT_EQ(veces, 2);
}
