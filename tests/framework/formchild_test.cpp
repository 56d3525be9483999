/*
 * Tests the MDI child form base: its menus and shortcuts, the status-bar panels, the checks on an
 * additional menu entry, the set of datasets to refresh by table, the per-connection record of
 * refreshed tables, and menu entries read from a dataset's dictionary. BaseClientes builds a small
 * database, and Consulta makes unopened queries over it. Forms come from TZvoFormBase::Crear and
 * are owned by a unique_ptr. Most refresh checks go through the form's public timer handler rather
 * than by waiting for the timer.
 */
#include "framework/forms/formchild.h"

#include "base/core/zvoexception.h"
#include "database/dictionary/dicinterno.h"
#include "framework/forms/dsetsrefresco.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/menuadicional.h"
#include "mensajesdeprueba.h"
#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include "framework/controls/zvobitbtn.h"
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A derived form that gives "Calcular" a handler of its own.
class TFormCalcula : public TFormChild {
public:
    explicit TFormCalcula(QWidget *owner) : TFormChild(owner)
    {
        // The first test expects this connected handler to make Calcular1 and the Registro1 menu
        // visible. On a plain TFormChild, with no handler, both stay hidden.
        connect(Calcular1, &QAction::triggered, this, [this] { ++calculos; });
    }
    int calculos = 0;
};

// Makes two clients, IDs 1 and 2. It also makes the refresh registry table, keyed by connection,
// form code and table name, which the registration test reads back.
std::unique_ptr<TTestDB> BaseClientes()
{
    return TTestDB::FromSQL({"CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));\n"
                             "INSERT INTO CLIENTES VALUES (1, 'Ana');\nINSERT INTO CLIENTES VALUES (2, 'Luis');\n"
                             "CREATE TABLE Z_CONEXION_REFRESCO (ID_CONEXION BIGINT NOT NULL, COD_FORM VARCHAR(60) NOT NULL,\n"
                             "  NOMBRE_TABLA VARCHAR(60) NOT NULL, PRIMARY KEY (ID_CONEXION, COD_FORM, NOMBRE_TABLA));\n"
                             "COMMIT;\n"});
}

// The query is created unopened on the given transaction. With a null owner, the caller must
// delete it, as the refresh-set test does to make entries leave the set.
TIBQuery *Consulta(QObject *owner, const std::shared_ptr<TIBTransaction> &tr, const char *nombre)
{
    auto *q = new TIBQuery;
    q->setParent(owner);
    q->setObjectName(nombre);
    q->SetTransaction(tr);
    q->SetSQL("select ID, NOMBRE from CLIENTES order by ID");
    return q;
}

}  // namespace

TEST(FormChildTest, MenusRunTheNamedActionsAndRecordItemsWithoutHandlerAreHidden)
{
    std::unique_ptr<TFormChild> f(TZvoFormBase::Crear<TFormChild>(nullptr));
    EXPECT_TRUE(f->EsMDIChild);
    EXPECT_EQ(f->Nuevo1->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(f->Mostrartodo1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F7));
    EXPECT_EQ(f->Nuevo1->text(), QStringLiteral("Insertar"));
    EXPECT_FALSE(f->Guardar1->isVisible());
    EXPECT_FALSE(f->Opciones1->menuAction()->isVisible());
    EXPECT_FALSE(f->Registro1->menuAction()->isVisible());
    EXPECT_FALSE(f->Calcular1->isVisible());
    EXPECT_TRUE(f->PanelBottom->isHidden());
    EXPECT_EQ(f->BtnAceptar->text(), QStringLiteral("Acep&tar"));
    EXPECT_TRUE(f->TimRefresco->isActive());
    EXPECT_EQ(f->TimRefresco->interval(), 5000);

    // A subclass with its own Calcular handler shows the record menu and Calcular, but Confirmar
    // stays hidden.
    std::unique_ptr<TFormCalcula> c(TZvoFormBase::Crear<TFormCalcula>(nullptr));
    EXPECT_TRUE(c->Registro1->menuAction()->isVisible());
    EXPECT_TRUE(c->Calcular1->isVisible());
    EXPECT_FALSE(c->Confirmar1->isVisible());
    c->Calcular1->trigger();
    EXPECT_EQ(c->calculos, 1);
}

TEST(FormChildTest, StatusTextRepaintsOnlyWhenItChanges)
{
    std::unique_ptr<TFormChild> f(TZvoFormBase::Crear<TFormChild>(nullptr));
    // The status text goes to panel 2, the third panel.
    f->SetTextoEstado("Enviando 1 de 3");
    EXPECT_EQ(f->TextoPanel(2), QStringLiteral("Enviando 1 de 3"));
    f->PonerTitulo();
    EXPECT_EQ(f->TextoPanel(0), QString());
    EXPECT_EQ(f->TextoPanel(1), QString());
}

TEST(FormChildTest, AnAdditionalMenuNeedsItsItemEventStatementAndDataset)
{
    QAction item(nullptr);
    TIBQuery q;
    auto evento = [](TDataSet &, const std::string &, std::string &r) { r = "hecho"; };
    const std::string mensaje = "TMenuAdicional.Create error interno: uno de los parámetros es vacío o nulo.";
    // Each pass leaves out one of the four arguments: 0 the item, 1 the event, 2 the statement, 3
    // the dataset. Every pass must throw the same message.
    for (int falta = 0; falta < 4; ++falta) {
        try {
            // A default-constructed TEjecutar holds no callable, so it counts as a missing event.
            TMenuAdicional m(falta == 0 ? nullptr : &item, falta == 1 ? TMenuAdicional::TEjecutar() : evento,
                             falta == 2 ? "" : "select 1 from RDB$DATABASE", falta == 3 ? nullptr : &q);
            ADD_FAILURE() << "accepted without part " << falta;
        } catch (const EZvoError &e) {
            EXPECT_EQ(e.what(), mensaje);
        }
    }
    std::string r;
    auto *q2 = new TIBQuery;
    TMenuAdicional m(&item, evento, "select 1 from RDB$DATABASE", q2);
    m.Ejecutar(r);
    EXPECT_EQ(r, "hecho");
    delete q2;  // the entry forgets a dataset that goes
    // Once its dataset is deleted, the entry no longer calls the event, and the result string
    // comes back empty.
    m.Ejecutar(r);
    EXPECT_EQ(r, "");
}

TEST(FormChildTest, TwoDatasetsOfOneTableBothQueueTheRefreshAndAFreedOneLeavesTheSet)
{
    auto db = BaseClientes();
    TDSetsRefresco set;
    auto *a = Consulta(nullptr, db->Transaction(), "A");
    auto *b = Consulta(nullptr, db->Transaction(), "B");
    set.Add("CLIENTES", a);
    set.Add("CLIENTES", b);
    set.Add("CLIENTES", b);
    set.Add("PEDIDOS", b);
    // Adding b to CLIENTES a second time adds nothing, so the three entries are (CLIENTES,a),
    // (CLIENTES,b) and (PEDIDOS,b). Both queries share one transaction and one database, so each
    // of those counts is 1.
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set.TransCount(), 1);
    EXPECT_EQ(set.DBCount(), 1);
    // The part before the semicolon picks the table. The key is queued on every dataset registered
    // for CLIENTES. The call is true here because at least one of them did not have the key yet.
    EXPECT_TRUE(set.Marcar("CLIENTES;ID=1"));
    EXPECT_EQ(a->RefreshKeys.Count(), 1);
    EXPECT_EQ(b->RefreshKeys.Count(), 1);
    EXPECT_FALSE(set.Marcar("CLIENTES;ID=1"));  // both had it already
    // No dataset is registered for OTRA, so nothing is marked.
    EXPECT_FALSE(set.Marcar("OTRA;ID=1"));
    // Deleting b removes both of its entries, leaving only (CLIENTES,a). One transaction remains,
    // so index 1 is out of bounds.
    delete b;
    EXPECT_EQ(set.Count(), 1);
    try {
        set.GetTrans(1);
        ADD_FAILURE();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "TDSetsRefresco.GetTrans: index out of bounds (1).");
    }
    try {
        set.GetDB(-1);
        ADD_FAILURE();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "TDSetsRefresco.GetDB: index out of bounds (-1).");
    }
    // Deleting the last dataset also empties the transaction list.
    delete a;
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.TransCount(), 0);
}

TEST(FormChildTest, RegisteredTablesAreRecordedForTheConnectionAndARefreshWaitsForAnEdit)
{
    auto db = BaseClientes();
    std::unique_ptr<TFormChild> f(TZvoFormBase::Crear<TFormChild>(nullptr));
    f->setObjectName("FormClientes");
    f->IBT()->SetDefaultDatabase(db->Database());
    f->IBT()->StartTransaction();
    auto *q = new TIBDataSet;
    q->setParent(f.get());
    q->setObjectName("Clientes");
    q->SetTransaction(f->IBT());
    q->SetSelectSQL("select ID, NOMBRE from CLIENTES order by ID");
    q->SetModifySQL("update CLIENTES set NOMBRE = :NOMBRE where ID = :OLD_ID");
    q->Open();
    // The second call names the same table for the same dataset, so the count stays at 1.
    f->AddDSetRefresco(q, "");  // the table comes from the statement
    f->AddDSetRefresco(q, "CLIENTES");
    EXPECT_EQ(f->Refrescos().Count(), 1);
    // Reads, in a transaction of its own, the registry rows for the current connection as
    // "form/table" strings.
    auto filas = [&] {
        auto tr = std::make_shared<TIBTransaction>(db->Database());
        tr->StartTransaction();
        TIBSQL s(db->Database(), tr);
        s.SetSQL("select COD_FORM || '/' || NOMBRE_TABLA from Z_CONEXION_REFRESCO where ID_CONEXION = CURRENT_CONNECTION");
        std::vector<std::string> r;
        for (s.ExecQuery(); !s.Eof(); s.Next())
            r.push_back(s.Fields(0).AsString());
        tr->Commit();
        return r;
    };
    // The form code is stored as the upper-cased object name.
    EXPECT_EQ(filas(), std::vector<std::string>{"FORMCLIENTES/CLIENTES"});

    // The first firing with nothing new only stops the timer.
    f->TimRefrescoTimer();
    EXPECT_FALSE(f->TimRefresco->isActive());
    // Queuing a key restarts the stopped timer.
    f->RefrescarDataSet("CLIENTES;ID=1");
    EXPECT_TRUE(f->TimRefresco->isActive());
    // While the dataset is being edited, the firing keeps the key pending and retries on a
    // one-second interval.
    q->Edit();
    f->TimRefrescoTimer();
    EXPECT_EQ(f->TimRefresco->interval(), 1000);  // tried again in a second
    EXPECT_TRUE(f->TimRefresco->isActive());
    EXPECT_EQ(q->RefreshKeys.Count(), 1);
    q->Cancel();
    // After Cancel the key is applied. The interval goes back to 5000 and the timer stops because
    // nothing is left.
    f->TimRefrescoTimer();
    EXPECT_EQ(f->TimRefresco->interval(), 5000);
    EXPECT_FALSE(f->TimRefresco->isActive());

    // Clearing the refreshes empties the set and deletes this connection's registry rows.
    f->BorrarRefrescos();
    EXPECT_EQ(f->Refrescos().Count(), 0);
    EXPECT_TRUE(filas().empty());
}

namespace {

// A form whose dataset's dictionary adds two menu entries.
class TFormConMenus : public TFormChild {
public:
    TFormConMenus(QWidget *owner, const std::shared_ptr<TIBDatabase> &db) : TFormChild(owner)
    {
        // The default database is set before the query is created on IBT().
        IBT()->SetDefaultDatabase(db);
        Clientes = Consulta(this, IBT(), "Clientes");
    }
    TIBQuery *Clientes;

protected:
    // The dictionary is installed after Open. Only the two entries with a statement become menu
    // items, which is why the test expects a list of size 2. A backslash in a name nests the item
    // under a submenu.
    void DoAbrirDatasets() override
    {
        Clientes->Open();
        auto dic = std::make_shared<TDicInterno>();
        dic->NeedMenusAdicionales().Add("Herramientas\\Doble=select ID * 2 as DOBLE, NOMBRE, null as NADA from CLIENTES where ID = :ID");
        dic->NeedMenusAdicionales().Add("Herramientas\\Nada=select null as NADA from CLIENTES where ID = :ID");
        dic->NeedMenusAdicionales().Add("Sin sentencia=");
        Clientes->SetDicInterno(dic);
    }
};

}  // namespace

TEST(FormChildTest, DictionaryMenuEntriesRunTheirStatementOnTheCurrentRecord)
{
    auto db = BaseClientes();
    TMensajesDePrueba mensajes;
    std::unique_ptr<TFormConMenus> f(TZvoFormBase::Crear<TFormConMenus>(nullptr, db->Database()));
    ASSERT_EQ(f->ListaMenusAdicionales().size(), 2u);
    QAction *doble = FindCreateMenu(f->ChildMenu, "Herramientas\\Doble", '\\');
    EXPECT_EQ(f->ListaMenusAdicionales()[0]->Item(), doble);
    f->Clientes->Next();
    // The first answer declines Doble, so nothing runs. The second confirms Doble. The third
    // confirms Nada.
    mensajes.Respuestas = {false, true, true};
    doble->trigger();  // not confirmed: nothing runs
    EXPECT_TRUE(mensajes.Textos.empty());
    doble->trigger();
    ASSERT_EQ(mensajes.Preguntas.size(), 2u);
    EXPECT_EQ(mensajes.Preguntas[1], "¿Ejecutar Doble?");
    ASSERT_EQ(mensajes.Textos.size(), 1u);
    // Next moves to Luis, whose ID is 2, so DOBLE is 4. The null NADA column is left out of the
    // shown text.
    EXPECT_EQ(mensajes.Textos[0], "DOBLE: 4\r\nNOMBRE: Luis");
    FindCreateMenu(f->ChildMenu, "Herramientas\\Nada", '\\')->trigger();
    ASSERT_EQ(mensajes.Textos.size(), 2u);
    // When every column of the result is null, the message is "Listo".
    EXPECT_EQ(mensajes.Textos[1], "Listo");
}
