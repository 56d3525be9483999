/*
 * Tests the lookup list (TFormSelTab) that Ojear and AbrirListaSel open over the fields of a
 * one-record memory table. Each field gets lookup properties: a table and field, a fixed option
 * list, a multi-select delimiter, parameterised SQL or a tree table. The database, with the demo
 * code tables plus a ZONA tree, is built once per suite. Each test gets a fresh record and a shown
 * host form. Exceptions from forms are collected in errores instead of shown, and questions go to
 * TMensajesDePrueba. Cerrar pumps events until the list has deleted itself, so field values are
 * checked only after it returns.
 */
#include "framework/forms/formseltab.h"

#include "base/core/zvoexception.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/actions/zvoaccionesgenericas.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/lookup/ojear.h"
#include "mensajesdeprueba.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Lookup settings are dynamic Qt properties holding a std::string, read by property name.
void Prop(QObject &o, const char *name, const std::string &value) { o.setProperty(name, QVariant::fromValue(value)); }

// The demo company's code tables, a form that looks fields up, and the record it edits: a
// memory table with a month code, a list of months, a choice among options and a memo.
class ListaOjearTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, because building the database from the scripts is shared by
        // every test.
        auto scripts = TTestDB::DbScripts();
        scripts.push_back(std::string(ZVO_SOURCE_DIR) + "/db/demo/100_demo_sii.sql");
        db = new TTestDB(scripts);
        // A tree of zones: the dictionary names the parent and label fields.
        auto t = std::make_shared<TIBTransaction>(db->Connect());
        // Each statement runs and commits in its own transaction, so the table exists before the
        // rows go in.
        auto run = [&t](const std::string &sql) {
            t->StartTransaction();
            TIBSQL q;
            q.SetTransaction(t);
            q.SetSQL(sql);
            q.ExecQuery();
            t->Commit();
        };
        run("CREATE TABLE ZONA (ID INTEGER NOT NULL PRIMARY KEY, ID_PADRE INTEGER, NOMBRE VARCHAR(30))");
        // TREE_VIEW names the parent field and the label field, separated by a backslash.
        run("INSERT INTO Z_DIC_TABLAS (NOMBRE, TREE_VIEW) VALUES ('ZONA', 'ID_PADRE\\NOMBRE')");
        // The tree repeats names under different parents (España, Madrid), and rows 7 and 8 are
        // each other's parents, forming a cycle.
        for (const char *fila : {"1, NULL, 'Europa'", "2, 1, 'España'", "3, 2, 'Madrid'", "4, NULL, 'América'",
                                 "5, 4, 'España'", "6, 5, 'Madrid'", "7, 8, 'Uno'", "8, 7, 'Dos'"})
            run(std::string("INSERT INTO ZONA VALUES (") + fila + ")");
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        // Errors raised inside the list end up here, so a test can check the message and the list
        // stays up.
        TZvoFormBase::OnExcepcion = [this](const std::exception &e) { errores.push_back(e.what()); };
        registro.SetIBTransaction(db->Transaction());
        registro.FieldDefs() = {{"MES", ftString, 2},    {"MESES", ftString, 40}, {"OPCION", ftString, 10},
                                {"NOTAS", ftMemo},       {"ID", ftInteger},       {"ZONA", ftString, 100}};
        registro.Open();
        // Append then Post leaves one empty record in browse state for every test.
        registro.Append();
        registro.Post();
        Prop(F("MES"), "OjearTabla", "SII_MES");
        Prop(F("MES"), "OjearCampo", "CODIGO");
        Prop(F("MESES"), "OjearTabla", "SII_MES");
        Prop(F("MESES"), "OjearCampo", "CODIGO");
        Prop(F("MESES"), "OjearMultiSelDelim", ";");
        // Each line is "code=description". The line "C" has no "=", so it gives the code C with an
        // empty description.
        Prop(F("OPCION"), "OjearSQL", "A=Uno\r\nB=Dos\r\nC\r\n");
        Prop(F("NOTAS"), "OjearSQL", "rojo=Rojo\r\nverde=Verde\r\nazul=Azul\r\n");
        Prop(F("NOTAS"), "OjearMultiSelDelim", ",");
        Prop(F("ZONA"), "OjearTabla", "ZONA");
        Prop(F("ZONA"), "OjearCampo", "NOMBRE");
        Prop(F("ZONA"), "OjearMultiMultiSelDelim", "/");
        // The host form has no owner and is deleted in TearDown. Processing events there completes
        // any deferred deletions before the next test.
        form = TZvoFormBase::Crear<TFormBase>(nullptr);
        form->resize(300, 200);
        form->show();
    }
    void TearDown() override
    {
        delete form;
        QApplication::processEvents();
        TZvoFormBase::OnExcepcion = nullptr;
    }
    TField &F(const char *name) { return registro.FieldByName(name); }
    TFormSelTab *Lista() { return form->findChild<TFormSelTab *>(); }
    // The dataset shown by the list's grid, which is what a test moves through to pick a row.
    TDataSet &Visto() { return *Lista()->GridSel->DataSet(); }
    // The list closes and goes; the form posts the record it looked up.
    void Cerrar()
    {
        // The QPointer turns null when the list is destroyed. Up to 20 event rounds are allowed
        // before failing, and one more round lets the form post the record.
        QPointer<TFormSelTab> l = Lista();
        for (int i = 0; i < 20 && l; ++i)
            QApplication::processEvents();
        ASSERT_FALSE(l);
        QApplication::processEvents();
    }

    static TTestDB *db;
    TZvoMemoryTable registro;
    TFormBase *form = nullptr;
    std::vector<std::string> errores;
    TMensajesDePrueba mensajes;
};

TTestDB *ListaOjearTest::db = nullptr;

}  // namespace

TEST_F(ListaOjearTest, TheChosenRecordIsCopiedBackIntoTheFieldAndPosted)
{
    // The arguments are the host form, the target field, filter mode and a seed text. The call
    // returns true once the list is open.
    ASSERT_TRUE(Ojear(form, &F("MES"), false, ""));
    TFormSelTab *lista = Lista();
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), lista);  // the opener waits for the list
    EXPECT_EQ(lista->CampoDestino(), &F("MES"));
    EXPECT_EQ(lista->GridSel->CampoRel(), &F("MES"));
    EXPECT_EQ(lista->GetTitulo(), "SII_MES");  // a table's list is named after it
    ASSERT_TRUE(Visto().Locate("CODIGO", TZvoVariant("03")));
    lista->BtnAceptar->click();
    Cerrar();
    EXPECT_EQ(F("MES").AsString(), "03");
    EXPECT_EQ(registro.State(), dsBrowse);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(errores.empty());

    // Again: the list starts on the field's value; cancelled, it writes nothing.
    ASSERT_TRUE(Ojear(form, &F("MES"), false, ""));
    EXPECT_EQ(Visto().FieldByName("CODIGO").AsString(), "03");
    Visto().Next();
    Lista()->BtnCancelar->click();
    Cerrar();
    EXPECT_EQ(F("MES").AsString(), "03");
}

TEST_F(ListaOjearTest, ASeedFiltersTheListAndTheNextPlainLookupDropsThatFilter)
{
    auto filas = [this] {
        // Last is called before RecordCount so that every row has been fetched.
        Visto().Last();
        return Visto().RecordCount();
    };
    // Seed "1" keeps only codes starting with 1.
    ASSERT_TRUE(Ojear(form, &F("MES"), false, "1"));
    EXPECT_EQ(filas(), 3);  // 10, 11 and 12
    Lista()->BtnCancelar->click();
    Cerrar();
    ASSERT_TRUE(Ojear(form, &F("MES"), false, ""));
    EXPECT_EQ(filas(), 12);
    Lista()->BtnCancelar->click();
    Cerrar();
}

TEST_F(ListaOjearTest, AsAFilterTheListStandsOnTheDescriptionColumnAndAsksForTheFilter)
{
    // Filter mode places the grid on the DESCRIPCION column at once, with no column left pending.
    ASSERT_TRUE(Ojear(form, &F("MES"), true, ""));
    TFormSelTab *lista = Lista();
    ASSERT_NE(lista->GridSel->SelectedField(), nullptr);
    EXPECT_EQ(lista->GridSel->SelectedField()->FieldName(), "DESCRIPCION");
    EXPECT_FALSE(lista->ColumnaPendiente);
    lista->BtnCancelar->click();
    Cerrar();

    // The main module's filter action runs on the list's grid, on that column.
    ASSERT_TRUE(Ojear(form, &F("MES"), false, ""));
    lista = Lista();
    TDMPrincipal dm;
    TField *filtrado = nullptr;
    // The handler records which field the active control of the list shows when DBFiltrar fires.
    QObject::connect(dm.AgregarAccion("DBFiltrar"), &QAction::triggered,
                     [&] { filtrado = GetCampoDeControl(GetControlActivo(lista)); });
    lista->SetDMPrincipal(&dm);
    lista->activateWindow();
    QApplication::setActiveWindow(lista);
    lista->GridSel->SetSelectedIndex(0);
    // Column 0 is selected, yet the action must see DESCRIPCION, so positioning moves to that
    // column before it filters.
    lista->PosicionarColumna(true);
    ASSERT_NE(filtrado, nullptr);
    EXPECT_EQ(filtrado->FieldName(), "DESCRIPCION");
    lista->SetDMPrincipal(nullptr);
    lista->BtnCancelar->click();
    Cerrar();
}

TEST_F(ListaOjearTest, SeveralChosenRowsAreJoinedByTheDelimiterInTheOrderChosen)
{
    registro.Edit();
    F("MESES").SetAsString("04;02;13");  // 13 is no month: it marks nothing
    registro.Post();
    ASSERT_TRUE(Ojear(form, &F("MESES"), false, ""));
    TFormSelTab *lista = Lista();
    ASSERT_TRUE(lista->SeleccionMultiple());
    // Only 04 and 02 exist, so two rows start marked.
    EXPECT_EQ(lista->FilasSeleccionadas().size(), 2u);
    EXPECT_EQ(lista->GridSel->selectionModel()->selectedRows().size(), 2);

    // The user unmarks April and marks July with Ctrl+click.
    TZvoDBGrid *grid = lista->GridSel;
    // Finds the grid row whose cached row is the dataset's current row, then Ctrl+clicks the
    // centre of its column-1 cell to toggle that row's mark.
    auto ctrlClick = [grid](const char *codigo) {
        TDataSet &d = *grid->DataSet();
        ASSERT_TRUE(d.Locate("CODIGO", TZvoVariant(std::string(codigo))));
        int fila = -1;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->CacheRow(r) == d.CurrentRow())
                fila = r;
        ASSERT_GE(fila, 0);
        const QRect celda = grid->visualRect(grid->model()->index(fila, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, celda.center());
    };
    ctrlClick("04");
    ctrlClick("07");
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    lista->BtnAceptar->click();
    Cerrar();
    // 04 was unmarked and 07 was added after 02, so the text follows the order chosen.
    EXPECT_EQ(F("MESES").AsString(), "02;07");
    EXPECT_EQ(registro.State(), dsBrowse);
}

TEST_F(ListaOjearTest, AnOptionListOffersItsLinesAndCopiesTheCode)
{
    ASSERT_TRUE(Ojear(form, &F("OPCION"), false, ""));
    TFormSelTab *lista = Lista();
    TDataSet &opciones = Visto();
    EXPECT_FALSE(lista->SeleccionMultiple());
    opciones.Last();
    ASSERT_EQ(opciones.RecordCount(), 3);
    EXPECT_EQ(opciones.FieldByName("CODIGO").AsString(), "C");
    EXPECT_EQ(opciones.FieldByName("DESCRIPCION").AsString(), "");
    // Record 2 is line "B=Dos", so B is copied.
    opciones.SetRecNo(2);
    lista->AceptarForm();
    Cerrar();
    EXPECT_EQ(F("OPCION").AsString(), "B");

    // A memo with a delimiter may take several options, even from a list of options.
    ASSERT_TRUE(Ojear(form, &F("NOTAS"), false, ""));
    lista = Lista();
    ASSERT_TRUE(lista->SeleccionMultiple());
    // Record 3 (azul) is chosen before record 1 (rojo), so the memo reads "azul,rojo".
    Visto().SetRecNo(3);
    lista->SeleccionarFilaActual();
    Visto().SetRecNo(1);
    lista->SeleccionarFilaActual();
    lista->AceptarForm();
    Cerrar();
    EXPECT_EQ(F("NOTAS").AsString(), "azul,rojo");
}

TEST_F(ListaOjearTest, ARecordMarkedNotToBeChosenKeepsTheListOpen)
{
    // NO_F6 is 'S' only for 01. Accepting 01 raises an error while the list stays open and modal,
    // and the field stays null. Moving to 02 then succeeds.
    Prop(F("MES"), "OjearSQL",
         "select CODIGO, DESCRIPCION, case when CODIGO = '01' then 'S' else 'N' end as NO_F6 from SII_MES order by CODIGO");
    ASSERT_TRUE(Ojear(form, &F("MES"), false, ""));
    TFormSelTab *lista = Lista();
    Visto().First();
    lista->BtnAceptar->click();
    QApplication::processEvents();
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_NE(errores[0].find("Este elemento no puede seleccionarse"), std::string::npos);
    ASSERT_EQ(Lista(), lista);
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), lista);
    EXPECT_TRUE(F("MES").IsNull());
    Visto().Next();
    lista->BtnAceptar->click();
    Cerrar();
    EXPECT_EQ(F("MES").AsString(), "02");
}

TEST_F(ListaOjearTest, EnterInTheFirstColumnAcceptsAndInAnotherMovesOn)
{
    ASSERT_TRUE(Ojear(form, &F("MES"), false, ""));
    TFormSelTab *lista = Lista();
    lista->activateWindow();
    QApplication::setActiveWindow(lista);
    lista->GridSel->setFocus();
    ASSERT_TRUE(Visto().Locate("CODIGO", TZvoVariant("06")));
    lista->GridSel->SetSelectedIndex(1);
    EXPECT_NE(lista->FormKeyDown(Qt::Key_Return, Qt::NoModifier), 0);  // not taken: the grid moves on
    EXPECT_EQ(Lista(), lista);
    lista->GridSel->SetSelectedIndex(0);
    // A return value of 0 means the list took the key: accepted on column 0 with 06 current.
    EXPECT_EQ(lista->FormKeyDown(Qt::Key_Return, Qt::NoModifier), 0);
    Cerrar();
    EXPECT_EQ(F("MES").AsString(), "06");
}

TEST_F(ListaOjearTest, ASelectionHandlerAndTheBeforeCloseEventRunInsteadAndAfter)
{
    auto &mes = static_cast<TZvoIBStringField &>(F("MES"));
    std::string elegido;
    std::vector<std::string> orden;
    // With this handler, the handler gets the chosen value instead of the field. The field stays
    // null, and the before-close callback runs after the handler.
    mes.OnSeleccionOk = [&](TField &origen) {
        elegido = origen.AsString();
        orden.push_back("ok");
    };
    ASSERT_TRUE(Ojear(form, &mes, false, "", [&](TZvoFormBase &) { orden.push_back("antes de cerrar"); }));
    ASSERT_TRUE(Visto().Locate("CODIGO", TZvoVariant("11")));
    Lista()->AceptarForm();
    Cerrar();
    EXPECT_EQ(elegido, "11");
    EXPECT_TRUE(mes.IsNull());
    EXPECT_EQ(orden, (std::vector<std::string>{"ok", "antes de cerrar"}));
}

TEST_F(ListaOjearTest, AsAFilterAListOfOptionsIsStillThatList)
{
    // Even in filter mode, a field with an option list still gets its options, positioned on
    // DESCRIPCION, with no error raised.
    ASSERT_TRUE(Ojear(form, &F("OPCION"), true, ""));
    TFormSelTab *lista = Lista();
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(errores.empty());
    ASSERT_NE(lista->GridSel->SelectedField(), nullptr);
    EXPECT_EQ(lista->GridSel->SelectedField()->FieldName(), "DESCRIPCION");
    Visto().Last();
    lista->AceptarForm();
    Cerrar();
    EXPECT_EQ(F("OPCION").AsString(), "C");
}

namespace {
// Answers the lookup's parameter box with a value of its own and remembers what it asked.
class TParametroDePrueba : public TMensajesDePrueba {
public:
    // Records each question as "title|message" and answers it with Respuesta as the single value.
    bool InputBox(QWidget *, const std::string &titulo, const std::string &mensaje, const std::vector<TZvoVariant> &,
                  std::vector<TZvoVariant> &resultado) override
    {
        Preguntado.push_back(titulo + "|" + mensaje);
        resultado = {TZvoVariant(Respuesta)};
        return true;
    }
    std::vector<std::string> Preguntado;
    std::string Respuesta;
};
}  // namespace

TEST_F(ListaOjearTest, AnIntegerFieldLooksUpAQueryAskingForItsParameters)
{
    TField &id = F("ID");
    Prop(id, "OjearTabla", "SII_MES");
    Prop(id, "OjearCampo", "N");
    Prop(id, "OjearTitulo", "Meses desde");
    // The :DESDE parameter is asked for by name. OjearTitulo replaces the table name as the list's
    // title.
    Prop(id, "OjearSQL",
         "select cast(CODIGO as integer) as N, DESCRIPCION from SII_MES where CODIGO >= :DESDE order by CODIGO");
    TParametroDePrueba parametro;
    parametro.Respuesta = "06";
    ASSERT_TRUE(Ojear(form, &id, false, ""));
    EXPECT_EQ(parametro.Preguntado, (std::vector<std::string>{"Introduzca parámetro|DESDE"}));
    EXPECT_EQ(Lista()->GetTitulo(), "Meses desde");
    Visto().Last();
    // With the answer 06, codes 06 to 12 remain, which is 7 rows.
    EXPECT_EQ(Visto().RecordCount(), 7);
    ASSERT_TRUE(Visto().Locate("N", TZvoVariant(8)));
    Lista()->AceptarForm();
    Cerrar();
    EXPECT_EQ(id.AsInteger(), 8);
    EXPECT_EQ(registro.State(), dsBrowse);

    // The next lookup starts on the field's number.
    ASSERT_TRUE(Ojear(form, &id, false, ""));
    EXPECT_EQ(Visto().FieldByName("N").AsInteger(), 8);
    Lista()->CancelarForm();
    Cerrar();
}

TEST_F(ListaOjearTest, ATreeNodeIsWrittenAsItsPathFromTheRoot)
{
    ASSERT_TRUE(Ojear(form, &F("ZONA"), false, ""));
    // Row 6 walks up through 5 and 4, so the path is written root first.
    ASSERT_TRUE(Visto().Locate("ID", TZvoVariant(6)));
    Lista()->AceptarForm();
    Cerrar();
    EXPECT_EQ(F("ZONA").AsString(), "América/España/Madrid");

    // Parents that go round in a circle end the path where it comes back.
    ASSERT_TRUE(Ojear(form, &F("ZONA"), false, ""));
    ASSERT_TRUE(Visto().Locate("ID", TZvoVariant(7)));
    Lista()->AceptarForm();
    Cerrar();
    // Row 7's parent is 8, whose parent is 7 again, so the walk stops before repeating and gives
    // "Dos/Uno".
    EXPECT_EQ(F("ZONA").AsString(), "Dos/Uno");

    // Several nodes: the paths found are marked, and written back joined.
    Prop(F("ZONA"), "OjearMultiSelDelim", ";");
    registro.Edit();
    F("ZONA").SetAsString("Europa/España/Madrid;Asia;América/España");
    registro.Post();
    ASSERT_TRUE(Ojear(form, &F("ZONA"), false, ""));
    // The path for Asia matches no node, so only the two paths that were found are marked. The two
    // España rows are told apart by their full paths.
    ASSERT_EQ(Lista()->FilasSeleccionadas().size(), 2u);
    Lista()->AceptarForm();
    Cerrar();
    EXPECT_EQ(F("ZONA").AsString(), "Europa/España/Madrid;América/España");
}

TEST_F(ListaOjearTest, TheListOfTheEditedDataSourceHooksItAndGivesItBackWhenItGoes)
{
    TZvoDataSource fuente;
    fuente.SetDataSet(&registro);
    int cambios = 0;
    fuente.OnStateChange = [&](TDataSource &) { ++cambios; };
    auto *edit = new TZvoDBEdit(form);
    edit->SetDataSource(&fuente);
    edit->SetDataField("MES");
    edit->show();
    // AbrirListaSel returns null while no control has focus.
    EXPECT_EQ(AbrirListaSel(form), nullptr);  // no control active: nothing to list
    form->activateWindow();
    QApplication::setActiveWindow(form);
    edit->setFocus();
    QApplication::processEvents();
    TFormSelTab *lista = AbrirListaSel(form);
    ASSERT_NE(lista, nullptr);
    // The list opened from the focused edit works on the edit's own data source, is not modal and
    // has Lista1 disabled.
    EXPECT_EQ(lista->GridSel->DataSource(), &fuente);
    EXPECT_TRUE(lista->isVisible());
    EXPECT_FALSE(lista->EsModal());
    EXPECT_FALSE(lista->Lista1->isEnabled());
    // The list's own state handler runs first, then the one the source had.
    lista->GridSel->SetSelectedIndex(2);
    // Append goes through the list's state handler, which resets the grid to column 0, and then
    // through the source's own handler, which counts the change.
    registro.Append();
    EXPECT_EQ(lista->GridSel->SelectedIndex(), 0);
    EXPECT_GT(cambios, 0);
    registro.Cancel();
    lista->CancelarForm();
    Cerrar();
    const int antes = cambios;
    registro.Edit();
    registro.Cancel();
    // After the list is gone, the source's original handler still runs on state changes.
    EXPECT_GT(cambios, antes);
    delete edit;
}

TEST_F(ListaOjearTest, FromAModalFormTheListIsModalToo)
{
    TZvoDataSource fuente;
    fuente.SetDataSet(&registro);
    auto *edit = new TZvoDBEdit(form);
    edit->SetDataSource(&fuente);
    edit->SetDataField("MES");
    edit->show();
    form->hide();
    bool listaModal = false;
    // ShowModal runs its own event loop. This timer focuses the edit inside that loop. The inner
    // timer records whether the list is modal and cancels it. AbrirListaSel blocks until the list
    // closes, and then the modal result ends the form's loop.
    QTimer::singleShot(0, [&] {
        form->activateWindow();
        QApplication::setActiveWindow(form);
        edit->setFocus();
        QApplication::processEvents();
        QTimer::singleShot(0, [&] {
            auto *l = form->findChild<TFormSelTab *>();
            listaModal = l && l->EsModal();
            if (l)
                l->CancelarForm();
        });
        EXPECT_NE(AbrirListaSel(form), nullptr);  // returns once the list closed
        form->SetModalResult(mrOK);
    });
    EXPECT_EQ(form->ShowModal(), mrOK);
    EXPECT_TRUE(listaModal);
    QApplication::processEvents();
    EXPECT_EQ(form->findChild<TFormSelTab *>(), nullptr);
}

TEST_F(ListaOjearTest, F6OnAnEditLooksUpItsFieldFilteredByTheTypedText)
{
    TDMPrincipal dm;
    // The generic actions are created with the module as parent and provide DBOjear.
    new TZvoAccionesGenericas(&dm);
    form->SetDMPrincipal(&dm);
    TZvoDataSource fuente;
    fuente.SetDataSet(&registro);
    auto *edit = new TZvoDBEdit(form);
    edit->SetDataSource(&fuente);
    edit->SetDataField("MES");
    edit->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    edit->setFocus();
    // Typing "1" puts the record into edit state and becomes the seed, so only 10, 11 and 12 are
    // listed.
    QTest::keyClicks(edit, "1");
    ASSERT_EQ(registro.State(), dsEdit);
    EXPECT_TRUE(dm.EjecutarAccion(dm.Accion("DBOjear")));
    TFormSelTab *lista = Lista();
    ASSERT_NE(lista, nullptr);
    Visto().Last();
    EXPECT_EQ(Visto().RecordCount(), 3);
    ASSERT_TRUE(Visto().Locate("CODIGO", TZvoVariant("11")));
    lista->AceptarForm();
    Cerrar();
    EXPECT_EQ(F("MES").AsString(), "11");
    EXPECT_EQ(registro.State(), dsBrowse);
    registro.Edit();
    registro.Cancel();
    delete edit;
}
