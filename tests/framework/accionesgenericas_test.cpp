/*
 * Tests the generic actions that TZvoAccionesGenericas registers on a TDMPrincipal, and the
 * filter, zoom, export-result and window-selection dialogs they open. AccionesTest builds a
 * three-row memory table, binds it through a data source to two line edits on a shown form, and
 * Ejecutar reactivates that form before calling EjecutarAccion, so each action runs against the
 * focused control's dataset. Modal dialogs are driven by AlAbrirse, which polls the top-level
 * widgets from the event loop and runs a step on the first visible one of the wanted class. File
 * choosers are replaced through hooks that tests reset to null before returning, and
 * ComprobarAspecto checks that dialog controls fit.
 */
#include "framework/actions/zvoaccionesgenericas.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/core/dmprincipal.h"
#include "framework/dialogs/dlgexportresultado.h"
#include "framework/dialogs/dlgfiltro.h"
#include "framework/dialogs/dlgfiltros.h"
#include "framework/dialogs/dlgselventana.h"
#include "framework/dialogs/dlgzoom.h"
#include "framework/forms/formbase.h"

#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "base/text/variables.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "mensajesdeprueba.h"
#include "support/testdb.h"
#include "support/zipreader.h"
#include "base/core/zvodatetime.h"
#include "database/dataset/zvoibquery.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// A control that publishes its data binding, as the data-aware controls do.
class TEditDatos : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource MEMBER Fuente)
    Q_PROPERTY(QByteArray DataField MEMBER Campo)

public:
    using QLineEdit::QLineEdit;
    // Read and written through the DataSource property declared above; the fixture sets it
    // directly to bind the edit to ds, together with Campo for DataField.
    QObject *Fuente = nullptr;
    QByteArray Campo;
};

// Test form holding two TEditDatos in a vertical layout; the fixture binds them to the NOMBRE and
// IMPORTE fields after construction.
class TFormDatos : public TFormBase {
    Q_OBJECT
public:
    explicit TFormDatos(QWidget *owner) : TFormBase(owner)
    {
        setObjectName("FormDatos");
        setWindowTitle("Facturas recibidas");
        // Cleared before any child is created, as the fixture supplies an already opened table.
        AbrirDatasets = false;
        auto *l = new QVBoxLayout(this);
        Nombre = new TEditDatos(this);
        Importe = new TEditDatos(this);
        l->addWidget(Nombre);
        l->addWidget(Importe);
    }
    // Both edits are children of the form and are deleted with it.
    TEditDatos *Nombre, *Importe;
};

// Runs Paso on the first visible window of class T once the modal loop shows it.
template <class T>
void AlAbrirse(std::function<void(T *)> paso)
{
    // The retry function lives in a shared_ptr that its own lambda captures, so each rescheduled
    // timer keeps it alive until a match is found or the tries run out.
    auto intento = std::make_shared<std::function<void(int)>>();
    *intento = [paso, intento](int quedan) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                paso(d);
                return;
            }
        // With 300 tries 10 ms apart the search gives up after roughly three seconds, and the step
        // then never runs.
        if (quedan > 0)
            QTimer::singleShot(10, [intento, quedan] { (*intento)(quedan - 1); });
    };
    // A zero-delay timer fires only once control is back in an event loop, so the first look
    // happens after the caller has gone on to the call that opens the dialog.
    QTimer::singleShot(0, [intento] { (*intento)(300); });
}

// Reads the whole file as raw bytes; a missing file yields an empty string, which the polling
// loops below rely on.
std::string LeerFichero(const std::string &nombre)
{
    std::ifstream in(nombre, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates or truncates the file and writes the bytes as given, with no newline translation.
void EscribirFichero(const std::string &nombre, const std::string &texto)
{
    std::ofstream out(nombre, std::ios::binary);
    out << texto;
}

class AccionesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // dm points at the fixture's options before the actions module is created on it.
        dm.Opciones = &opciones;
        acciones = new TZvoAccionesGenericas(&dm);
        // FECHA is defined but never filled, so it stays empty in all three rows.
        mt.FieldDefs() = {{"NOMBRE", ftString, 20}, {"IMPORTE", ftFloat}, {"CANTIDAD", ftInteger}, {"FECHA", ftDate}};
        mt.Open();
        mt.FieldByName("NOMBRE").SetDisplayLabel("Nombre");
        mt.FieldByName("IMPORTE").SetDisplayLabel("Importe");
        mt.FieldByName("CANTIDAD").SetDisplayLabel("Cantidad");
        mt.FieldByName("FECHA").SetDisplayLabel("Fecha");
        const struct {
            const char *nombre;
            double importe;
            int cantidad;
        } filas[] = {{"Ana", 10.25, 1}, {"Luis", 2.5, 2}, {"MARIANA", -0.125, 3}};
        for (const auto &f : filas) {
            mt.Append();
            mt.FieldByName("NOMBRE").SetAsString(f.nombre);
            mt.FieldByName("IMPORTE").SetAsFloat(f.importe);
            mt.FieldByName("CANTIDAD").SetAsInteger(f.cantidad);
            mt.Post();
        }
        ds.SetDataSet(&mt);
        // OnClose turns every close into a hide, so the Esc test can check visibility and TearDown
        // can still delete the form.
        form = TZvoFormBase::Crear<TFormDatos>(nullptr);
        form->OnClose = [](TZvoFormBase &, TCloseAction &a) { a = caHide; };
        form->SetDMPrincipal(&dm);
        // TearDown clears this parent before deleting the form, because Qt deletes children with
        // their parent and ds is a fixture member.
        ds.setParent(form);
        form->Nombre->Fuente = &ds;
        form->Nombre->Campo = "NOMBRE";
        form->Importe->Fuente = &ds;
        form->Importe->Campo = "IMPORTE";
        form->show();
        form->activateWindow();
        // The form must be the active window before focus is set, since the actions look at the
        // focused control.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->Nombre->setFocus();
        // Case-insensitive filtering is offered but starts off; tests that change these variables
        // depend on this reset.
        SetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS", "S");
        SetVariable("FILTROS_IGNORAR_MAYUS_MINUS", "N");
    }
    void TearDown() override
    {
        ds.setParent(nullptr);
        delete form;
        // Export result dialogs are top-level windows that the export tests can leave behind, so
        // they are deleted here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TDlgExportResultado *>(w))
                delete w;
    }
    // The form active again with its control focused, as after a dialog closes.
    bool Ejecutar(const char *accion)
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        // Importe keeps the focus if it already has it; otherwise Nombre gets it, then the named
        // action runs and the result says whether the module took it.
        if (!form->Importe->hasFocus())
            form->Nombre->setFocus();
        return dm.EjecutarAccion(dm.Accion(accion));
    }
    // Counts the records that a First-to-Eof walk visits, which with filters active is the
    // filtered set; it leaves the cursor at the end.
    int Visibles()
    {
        int n = 0;
        for (mt.First(); !mt.Eof(); mt.Next())
            ++n;
        return n;
    }
    // Builds a path for a file inside the temporary directory.
    std::string Ruta(const std::string &nombre) const { return dir.filePath(QString::fromStdString(nombre)).toStdString(); }

    QTemporaryDir dir;
    TMensajesDePrueba mensajes;
    TZvoAppOpt opciones;
    TDMPrincipal dm;
    TZvoAccionesGenericas *acciones = nullptr;
    TZvoMemoryTable mt;
    TZvoDataSource ds;
    TFormDatos *form = nullptr;
};

TEST(AccionesGenericasTest, TheModuleGetsEveryActionInListOrderWithItsShortcut)
{
    TDMPrincipal dm;
    new TZvoAccionesGenericas(&dm);
    // 46 is the full count of registered actions; the first and last names pin down the list
    // order.
    ASSERT_EQ(dm.ZvoActions().size(), 46u);
    EXPECT_EQ(dm.ZvoActions().front()->objectName(), "DBInsertar");
    EXPECT_EQ(dm.ZvoActions().back()->objectName(), "GuardarComo");
    const struct {
        const char *accion, *texto;
        QKeySequence atajo;
    } casos[] = {
        {"DBInsertar", "Insertar", QKeySequence(Qt::Key_F3)},
        {"DBInsertarHijo", "Insertar hijo", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"DBMostrarTodo", "Mostrar todo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F7)},
        {"DBInformacionFiltro", "Informacion filtro", QKeySequence(Qt::CTRL | Qt::Key_F7)},
        {"DBOrdenarDESC", "Ordenar desc.", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F8)},
        {"Copiar", "Copiar", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"DBCopiarAnterior", "Copiar anterior", QKeySequence(Qt::Key_F8)},
        {"DBExportarExcel", "Exportar a hoja de cálculo", QKeySequence()},
        {"NavIntro", "Intro", QKeySequence()},
    };
    // Each listed action must exist with its text and shortcut; an empty QKeySequence means the
    // action has none.
    for (const auto &c : casos) {
        QAction *a = dm.Accion(c.accion);
        ASSERT_TRUE(a) << c.accion;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.texto)) << c.accion;
        EXPECT_EQ(a->shortcut(), c.atajo) << c.accion;
    }
    // With nothing to act on no action takes the key.
    for (QAction *a : dm.ZvoActions()) {
        // Salir and DBImportarExcel are left out; the latter throws EZvoError even with no target,
        // as checked next.
        if (a->objectName() != "Salir" && a->objectName() != "DBImportarExcel") {
            EXPECT_FALSE(dm.EjecutarAccion(a)) << a->objectName().toStdString();
        }
    }
    EXPECT_THROW(dm.EjecutarAccion(dm.Accion("DBImportarExcel")), EZvoError);
}

TEST_F(AccionesTest, NavigationSortingAndTotalsWorkOnTheFocusedControlsDataSet)
{
    // Focus on the Nombre edit makes its DataSource and DataField the module's current source and
    // field.
    EXPECT_EQ(dm.GetDataSource(), &ds);
    EXPECT_EQ(dm.GetCampoActual(), &mt.FieldByName("NOMBRE"));
    EXPECT_TRUE(Ejecutar("DBUltimo"));
    EXPECT_EQ(mt.FieldByName("NOMBRE").AsString(), "MARIANA");
    EXPECT_TRUE(Ejecutar("DBPrimero"));
    EXPECT_TRUE(Ejecutar("DBSiguiente"));
    EXPECT_EQ(mt.FieldByName("NOMBRE").AsString(), "Luis");

    EXPECT_TRUE(Ejecutar("DBOrdenarDESC"));
    EXPECT_EQ(ds.Orden.Count(), 1);
    EXPECT_TRUE(Ejecutar("DBOrdenarCLEAR"));
    EXPECT_EQ(ds.Orden.Count(), 0);

    // Moving to Luis before the totals lets the check below prove that the action restores the
    // position.
    mt.First();
    mt.Next();
    // Only the float field is summed: 10.25 + 2.5 - 0.125 = 12.625; the integer CANTIDAD is not,
    // and the action reports through a message while returning false.
    EXPECT_FALSE(Ejecutar("DBTotales"));
    ASSERT_EQ(mensajes.Mensajes.size(), 1u);
    EXPECT_EQ(mensajes.Mensajes[0], "Importe = 12.625\r\nNº de registros = 3");
    EXPECT_EQ(mt.FieldByName("NOMBRE").AsString(), "Luis") << "the position is kept";

    TZvoMemoryTable enteros;
    enteros.FieldDefs() = {{"N", ftInteger}};
    enteros.Open();
    enteros.Append();
    enteros.Post();
    // A table with only an integer field gives just the record count.
    EXPECT_EQ(TZvoAccionesGenericas::Totales(enteros), "Nº de registros = 1");
}

TEST_F(AccionesTest, InfoRegistroShowsTheCurrentRecord)
{
    mt.Last();
    int filas = 0;
    // The zoom list has one row per field, four here, and Aceptar closes it so the action can
    // return.
    AlAbrirse<TDlgZoom>([&filas](TDlgZoom *d) {
        filas = d->Lista->RecordCount();
        d->BtnAceptar->click();
    });
    EXPECT_TRUE(Ejecutar("DBInfoRegistro"));
    EXPECT_EQ(filas, 4) << "one row per field";
}

TEST_F(AccionesTest, InsertAndDeleteAskAndConsumeTheKey)
{
    EXPECT_TRUE(Ejecutar("DBInsertar"));
    EXPECT_EQ(mt.State(), dsInsert);
    EXPECT_TRUE(Ejecutar("DBEscape"));
    EXPECT_EQ(mt.State(), dsBrowse);
    // Respuestas scripts the answers to questions; false answers the delete prompt with No.
    mensajes.Respuestas = {false};
    EXPECT_TRUE(Ejecutar("DBBorrar")) << "answered No, the key still counts as used";
    EXPECT_EQ(mt.RecordCount(), 3);
    EXPECT_EQ(mensajes.Preguntas.back(), "¿Eliminar registro?");
    mensajes.Respuestas = {true};
    EXPECT_TRUE(Ejecutar("DBBorrar"));
    EXPECT_EQ(mt.RecordCount(), 2);
}

TEST_F(AccionesTest, AReadOnlyGridRefusesTheInsertAndCutCopiesWithoutDeleting)
{
    // The grid is a child of the form and goes with it in TearDown.
    auto *grid = new TZvoDBGrid(form);
    form->layout()->addWidget(grid);
    grid->SetDataSource(&ds);
    grid->SetReadOnly(true);
    grid->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    grid->setFocus();
    // Once the grid has focus the actions target it; read-only makes insert and delete decline,
    // while Cortar copies the rows.
    ASSERT_EQ(dm.GetControlActual(), grid);
    EXPECT_FALSE(dm.EjecutarAccion(dm.Accion("DBInsertar")));
    EXPECT_EQ(mt.State(), dsBrowse);
    EXPECT_FALSE(dm.EjecutarAccion(dm.Accion("DBBorrar")));
    // Cleared first, so the check below sees only what Cortar put on the clipboard.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(dm.EjecutarAccion(dm.Accion("Cortar")));
    EXPECT_EQ(mt.RecordCount(), 3);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("MARIANA")) << QApplication::clipboard()->text().toStdString();
}

TEST_F(AccionesTest, EscapeCancelsTheEditOrElseTheForm)
{
    // The first Esc cancels the edit; the second, with the table browsing, closes the form, which
    // OnClose turns into a hide.
    mt.Edit();
    EXPECT_TRUE(Ejecutar("DBEscape"));
    EXPECT_EQ(mt.State(), dsBrowse);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Ejecutar("DBEscape"));
    EXPECT_FALSE(form->isVisible()) << "browsing, Esc cancels the form";
}

TEST_F(AccionesTest, AMemoIsSavedToAFileAndLoadedBack)
{
    auto *memo = new QPlainTextEdit(form);
    form->layout()->addWidget(memo);
    memo->show();
    memo->setPlainText("línea 1\nlínea 2");
    const std::string fichero = Ruta("notas.txt");
    std::string extension;
    // The hook replaces the file chooser: it records the extension asked for and returns the same
    // path to both Guardar and Abrir.
    TZvoAccionesGenericas::Enlaces().PedirFichero = [&](QWidget *, bool, const std::string &ext, const std::string &) {
        extension = ext;
        return fichero;
    };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    memo->setFocus();
    EXPECT_TRUE(dm.EjecutarAccion(dm.Accion("Guardar")));
    EXPECT_EQ(extension, ".txt");
    EXPECT_EQ(LeerFichero(fichero), "línea 1\nlínea 2");
    // The file is rewritten behind the memo's back, so Abrir must reload the text from disk.
    EscribirFichero(fichero, "otro texto");
    EXPECT_TRUE(dm.EjecutarAccion(dm.Accion("Abrir")));
    EXPECT_EQ(memo->toPlainText(), "otro texto");
    // Reset to null so the hook does not outlive the locals its lambda captures by reference.
    TZvoAccionesGenericas::Enlaces().PedirFichero = nullptr;
}

TEST_F(AccionesTest, AFileLoadedIntoADataMemoIsPostedToItsField)
{
    TZvoMemoryTable notas;
    notas.FieldDefs() = {{"NOTA", ftMemo}};
    notas.Open();
    notas.Append();
    notas.FieldByName("NOTA").SetAsString("antes");
    notas.Post();
    TZvoDataSource fuente;
    fuente.SetDataSet(&notas);
    auto *memo = new TZvoDBMemo(form);
    form->layout()->addWidget(memo);
    // The binding goes through the memo's DataSource and DataField Qt properties.
    memo->setProperty("DataSource", QVariant::fromValue<QObject *>(&fuente));
    memo->setProperty("DataField", "NOTA");
    memo->show();
    const std::string fichero = Ruta("nota.txt");
    EscribirFichero(fichero, "desde el fichero");
    TZvoAccionesGenericas::Enlaces().PedirFichero = [&](QWidget *, bool, const std::string &, const std::string &) {
        return fichero;
    };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    memo->setFocus();
    EXPECT_TRUE(dm.EjecutarAccion(dm.Accion("Importar")));
    // The loaded text is posted, leaving the dataset browsing with the new value.
    EXPECT_EQ(notas.State(), dsBrowse);
    EXPECT_EQ(notas.FieldByName("NOTA").AsString(), "desde el fichero");
    TZvoAccionesGenericas::Enlaces().PedirFichero = nullptr;
    // The memo is deleted while fuente and notas, which it refers to, are still in scope.
    delete memo;
}

TEST_F(AccionesTest, PedirFiltroAnswersWhatTheUserDid)
{
    // Each case gives a field, what the dialog user does (null when no dialog should open), the
    // expected result code and the single list entry expected afterwards.
    struct Caso {
        const char *campo;
        std::function<void(TDlgFiltro *)> usuario;
        int resultado;
        const char *entrada;  // null: the list stays untouched
    };
    // An unknown field returns 0 with no dialog; Cancel and an empty Aceptar both leave NOMBRE= in
    // the list, and MostrarTodo returns kMrMostrarTodo while keeping the typed text.
    const Caso casos[] = {
        {"NO_EXISTE", nullptr, 0, nullptr},
        {"NOMBRE", [](TDlgFiltro *d) { d->EdtFiltro->setText("an"); d->BtnAceptar->click(); }, mrOK, "NOMBRE=an"},
        {"NOMBRE", [](TDlgFiltro *d) { d->EdtFiltro->clear(); d->BtnAceptar->click(); }, mrOK, "NOMBRE="},
        {"NOMBRE", [](TDlgFiltro *d) { d->EdtFiltro->setText("x"); d->BtnMostrarTodo->click(); }, kMrMostrarTodo,
         "NOMBRE=x"},
        {"NOMBRE", [](TDlgFiltro *d) { d->BtnCancelar->click(); }, mrCancel, "NOMBRE="},
        {"IMPORTE", [](TDlgFiltro *d) { d->EdtFiltro->setText(">=2"); d->BtnAceptar->click(); }, mrOK, "IMPORTE=>=2"},
    };
    for (const Caso &c : casos) {
        // The list starts with one placeholder, which PedirFiltro either replaces with one
        // FIELD=value line or leaves alone.
        TStringList lista;
        lista.Add("sin tocar");
        bool ignorar = false;
        if (c.usuario)
            AlAbrirse<TDlgFiltro>(c.usuario);
        EXPECT_EQ(PedirFiltro(&ds, c.campo, &lista, ignorar), c.resultado) << c.campo;
        ASSERT_EQ(lista.Count(), 1);
        EXPECT_EQ(lista[0], c.entrada ? c.entrada : "sin tocar") << c.campo;
    }
    TStringList lista;
    bool ignorar = true;
    // A null data source or a null list returns 0 at once, without opening the dialog.
    EXPECT_EQ(PedirFiltro(nullptr, "NOMBRE", &lista, ignorar), 0);
    EXPECT_EQ(PedirFiltro(&ds, "NOMBRE", nullptr, ignorar), 0);
}

TEST_F(AccionesTest, TheCaseChoiceIsOfferedOnlyForTextsWhenAllowedAndKeptEvenOnCancel)
{
    struct Caso {
        const char *campo, *puede;
        bool visible;
    };
    // The checkbox shows only for a text field when the variable is S; when it is hidden, ticking
    // it leaves the returned flag false.
    for (const Caso &c : {Caso{"NOMBRE", "S", true}, Caso{"IMPORTE", "S", false}, Caso{"NOMBRE", "N", false}}) {
        SetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS", c.puede);
        bool visto = false;
        AlAbrirse<TDlgFiltro>([&visto](TDlgFiltro *d) {
            visto = d->CBIgnorar->isVisible();
            d->CBIgnorar->setChecked(true);
            d->BtnAceptar->click();
        });
        TStringList lista;
        bool ignorar = false;
        EXPECT_EQ(PedirFiltro(&ds, c.campo, &lista, ignorar), mrOK);
        EXPECT_EQ(visto, c.visible) << c.campo << c.puede;
        EXPECT_EQ(ignorar, c.visible) << c.campo << c.puede;
    }
    SetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS", "S");
    SetVariable("FILTROS_IGNORAR_MAYUS_MINUS", "N");
    // Even on Cancel the checkbox state is saved to FILTROS_IGNORAR_MAYUS_MINUS, checked below.
    AlAbrirse<TDlgFiltro>([](TDlgFiltro *d) {
        d->CBIgnorar->setChecked(true);
        d->BtnCancelar->click();
    });
    TStringList lista;
    bool ignorar = false;
    EXPECT_EQ(PedirFiltro(&ds, "NOMBRE", &lista, ignorar), mrCancel);
    EXPECT_EQ(GetVariable("FILTROS_IGNORAR_MAYUS_MINUS"), "S");
}

TEST_F(AccionesTest, GridModeReturnsTheOwnFieldAndTheEditedRowsOnly)
{
    // An existing filter on CANTIDAD fills that field's row when the grid mode opens.
    ds.AddFiltro("CANTIDAD", "2", false);
    AlAbrirse<TDlgFiltro>([](TDlgFiltro *d) {
        // ZvoBitBtn2Click switches the dialog to grid mode, one row per field in table order, so
        // row 2 is Cantidad and row 1 is Importe.
        d->ZvoBitBtn2Click();
        ASSERT_TRUE(d->EnModoRejilla());
        ASSERT_EQ(d->GridFiltros->rowCount(), 4);
        EXPECT_EQ(d->GridFiltros->item(2, 0)->text(), "Cantidad");
        EXPECT_EQ(d->GridFiltros->item(2, 1)->text(), "2");
        d->GridFiltros->item(1, 1)->setText(">1");  // IMPORTE
        d->BtnAceptar->click();
    });
    TStringList lista;
    bool ignorar = false;
    EXPECT_EQ(PedirFiltro(&ds, "NOMBRE", &lista, ignorar), mrOK);
    // Only the dialog's own field and the rows edited in the grid come back, so the untouched
    // CANTIDAD row is not returned.
    EXPECT_EQ(lista.Text(), "NOMBRE=\nIMPORTE=>1\n");
}

TEST_F(AccionesTest, DBFiltrarAppliesTheAnswerAndShowAllClearsTheFilters)
{
    AlAbrirse<TDlgFiltro>([](TDlgFiltro *d) {
        // The typed value is stored upper-cased, with a non-null object marking ignore case, and
        // it leaves two of the three rows visible.
        d->EdtFiltro->setText("?ana");
        d->CBIgnorar->setChecked(true);
        d->BtnAceptar->click();
    });
    EXPECT_TRUE(Ejecutar("DBFiltrar"));
    ASSERT_EQ(ds.Filtros.Count(), 1);
    EXPECT_EQ(ds.Filtros[0], "NOMBRE=?ANA");
    EXPECT_NE(ds.Filtros.Objects(0), nullptr) << "ignores case";
    // The ticked checkbox is also saved in the interface options.
    EXPECT_TRUE(opciones.INTERFAZ()->IgnorarMayusMinus());
    EXPECT_EQ(Visibles(), 2);  // Ana, MARIANA

    // MostrarTodo removes every filter, so all three rows show again.
    AlAbrirse<TDlgFiltro>([](TDlgFiltro *d) { d->BtnMostrarTodo->click(); });
    EXPECT_TRUE(Ejecutar("DBFiltrar"));
    EXPECT_EQ(ds.Filtros.Count(), 0);
    EXPECT_EQ(Visibles(), 3);
}

// The case flag of each filter after MostrarFiltros is accepted.
TEST_F(AccionesTest, MostrarFiltrosKeepsEachRowsCaseChoice)
{
    // Runs once with the case choice offered and once without; its column is hidden when it is not
    // offered.
    for (const char *ofrecer : {"S", "N"}) {
        SetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS", ofrecer);
        const bool ofrecida = std::string(ofrecer) == "S";
        ds.BorrarFiltros();
        ds.AddFiltro("NOMBRE", "?ANA", true);
        ds.AddFiltro("CANTIDAD", "1", false);
        AlAbrirse<TDlgFiltros>([ofrecida](TDlgFiltros *d) {
            // The first two rows hold the existing filters and the later rows are free for new
            // ones.
            ASSERT_GE(d->Lista->rowCount(), 9);
            EXPECT_EQ(d->Campo(0), "Nombre");
            EXPECT_EQ(d->Lista->item(0, 1)->text(), "?ANA");
            EXPECT_EQ(d->Lista->item(0, 2)->checkState(), Qt::Checked);
            EXPECT_EQ(d->Lista->isColumnHidden(2), !ofrecida);
            d->Lista->item(1, 1)->setText("3");  // edited, shown without the case choice
            d->SetCampo(2, "Importe");           // a new row, its choice ticked
            d->Lista->item(2, 1)->setText("<0");
            d->Lista->item(2, 2)->setCheckState(Qt::Checked);
            d->BtnAceptar->click();
        });
        // DBInformacionFiltro opens the filters dialog driven above; its return value is not
        // checked.
        Ejecutar("DBInformacionFiltro");
        ASSERT_EQ(ds.Filtros.Count(), 3) << ds.Filtros.Text();
        EXPECT_EQ(ds.Filtros.Text(), "NOMBRE=?ANA\nCANTIDAD=3\nIMPORTE=<0\n");
        EXPECT_NE(ds.Filtros.Objects(0), nullptr) << "an untouched row keeps its flag (" << ofrecer << ")";
        EXPECT_EQ(ds.Filtros.Objects(1), nullptr);
        EXPECT_EQ(ds.Filtros.Objects(2) != nullptr, ofrecida) << "a new row takes the choice it shows";
    }
}

TEST_F(AccionesTest, MostrarFiltrosEmptyRowsRemoveFiltersAndEmptyingAFieldEmptiesItsFilter)
{
    ds.AddFiltro("NOMBRE", "Ana", false);
    ds.AddFiltro("CANTIDAD", "1", false);
    AlAbrirse<TDlgFiltros>([](TDlgFiltros *d) {
        // Emptying a row's field also empties its value, and rows with no field are dropped on
        // accept.
        d->SetCampo(0, "");
        EXPECT_EQ(d->Lista->item(0, 1)->text(), "");
        d->SetCampo(1, "");
        d->BtnAceptar->click();
    });
    MostrarFiltros(&ds);
    EXPECT_EQ(ds.Filtros.Count(), 0);
    // Two rows on one field: the later one stays; cancelling changes nothing.
    AlAbrirse<TDlgFiltros>([](TDlgFiltros *d) {
        d->SetCampo(0, "Nombre");
        d->Lista->item(0, 1)->setText("Ana");
        d->SetCampo(1, "Nombre");
        d->Lista->item(1, 1)->setText("Luis");
        d->BtnAceptar->click();
    });
    MostrarFiltros(&ds);
    EXPECT_EQ(ds.Filtros.Text(), "NOMBRE=Luis\n");
    AlAbrirse<TDlgFiltros>([](TDlgFiltros *d) {
        d->SetCampo(0, "");
        d->BtnCancelar->click();
    });
    MostrarFiltros(&ds);
    EXPECT_EQ(ds.Filtros.Text(), "NOMBRE=Luis\n");
}

TEST_F(AccionesTest, ExportWritesTheChosenFormatAndReportsOnlyWhatItWrote)
{
    // The export folder is the temporary directory, so the proposed name is the table name plus
    // .xlsx there, whatever format is then chosen.
    opciones.CARPETA()->SetExport(dir.path().toStdString());
    std::string propuesto, elegido;
    // The hook checks the filter string offered and returns elegido; an empty elegido acts as a
    // cancelled save dialog.
    TZvoAccionesGenericas::Enlaces().PedirFicheroExportar = [&](QWidget *, const std::string &p, const std::string &f) {
        propuesto = p;
        EXPECT_EQ(f, "Hoja de cálculo|*.xlsx|Fichero SYLK|*.slk|Comma separated values|*.csv|Todos los ficheros|*.*");
        return elegido;
    };
    mt.TableName = "FACTURAS_RECIBIDAS";
    // Each format is exported in turn; each time the result dialog must show the count and path,
    // and the form stays disabled until that dialog closes.
    for (const char *ext : {".xlsx", ".csv", ".slk"}) {
        elegido = Ruta(std::string("facturas") + ext);
        EXPECT_TRUE(Ejecutar("DBExportarExcel")) << ext;
        EXPECT_EQ(propuesto, Ruta("FACTURAS_RECIBIDAS.xlsx"));
        ASSERT_TRUE(QFile::exists(QString::fromStdString(elegido))) << ext;
        TDlgExportResultado *dlg = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TDlgExportResultado *>(w); d && d->isVisible())
                dlg = d;
        ASSERT_TRUE(dlg) << ext;
        EXPECT_EQ(dlg->Mensaje(), "3 registros exportados al fichero " + elegido);
        EXPECT_EQ(dlg->FicheroExportado, elegido);
        EXPECT_FALSE(form->isEnabled()) << "the opener waits for the result dialog";
        EXPECT_TRUE(dlg->isEnabled()) << "the result dialog itself answers";
        QPointer<TDlgExportResultado> cerrado(dlg);
        dlg->BtnAceptar->click();
        // Deferred deletes are flushed, so a dialog that deletes itself on close is gone before
        // the QPointer check; deleting a null pointer does nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(!cerrado || !cerrado->isVisible());
        delete cerrado.data();
        EXPECT_TRUE(form->isEnabled());
    }
    // The CSV uses semicolons, a decimal comma and CRLF, and the empty FECHA leaves each line
    // ending in a separator.
    EXPECT_NE(LeerFichero(Ruta("facturas.csv")).find("\"Ana\";10,25;1;\r\n"), std::string::npos);
    // The .xlsx is a zip archive; the sheet's XML must hold the text of a row.
    EXPECT_NE(ReadZipMember(Ruta("facturas.xlsx"), "xl/worksheets/sheet1.xml").find("MARIANA"), std::string::npos);

    // A format it does not write: the error, no report, the earlier file as it was.
    for (const char *nombre : {"facturas.xls", "facturas.odf"}) {
        elegido = Ruta(nombre);
        // The file is written first, to show that an unsupported extension throws without touching
        // an existing file.
        EscribirFichero(elegido, "anterior");
        EXPECT_THROW(Ejecutar("DBExportarExcel"), EZvoError);
        EXPECT_EQ(LeerFichero(elegido), "anterior");
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TDlgExportResultado *>(w) && w->isVisible()) << nombre;
    }
    // Cancelling the save dialog writes nothing.
    elegido.clear();
    EXPECT_TRUE(Ejecutar("DBExportarExcel"));
    EXPECT_EQ(mt.State(), dsBrowse);
    TZvoAccionesGenericas::Enlaces().PedirFicheroExportar = nullptr;
}

class ExportResultadoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A destino subfolder and a datos.xlsx file set up the move; PedirCarpeta answers with
        // carpeta as it is at call time, so each test sets it before clicking.
        ASSERT_TRUE(QDir(dir.path()).mkpath("destino"));
        fichero = dir.filePath("datos.xlsx").toStdString();
        EscribirFichero(fichero, "exportado");
        dlg = TZvoFormBase::Crear<TDlgExportResultado>(nullptr);
        dlg->Opciones = &opciones;
        dlg->FicheroExportado = fichero;
        dlg->SetMensaje("3 registros exportados al fichero " + fichero);
        TDlgExportResultado::PedirCarpeta = [this](QWidget *, const std::string &) { return carpeta; };
    }
    // The QPointer becomes null if the dialog is deleted elsewhere, so it is never deleted twice.
    void TearDown() override { delete dlg.data(); }
    std::string Destino() const { return dir.filePath("destino/datos.xlsx").toStdString(); }

    QTemporaryDir dir;
    TMensajesDePrueba mensajes;
    TZvoAppOpt opciones;
    QPointer<TDlgExportResultado> dlg;
    std::string fichero, carpeta;
};

TEST_F(ExportResultadoTest, CambiarAsksBeforeReplacingTheUsersOtherFile)
{
    carpeta = dir.filePath("destino").toStdString();
    EscribirFichero(Destino(), "del usuario");
    // Answering No to the overwrite question leaves both files and the dialog's path unchanged.
    mensajes.Respuestas = {false};
    dlg->BtnCambiarClick();
    ASSERT_EQ(mensajes.Preguntas.size(), 1u);
    EXPECT_NE(mensajes.Preguntas[0].find(Destino()), std::string::npos);
    EXPECT_EQ(LeerFichero(Destino()), "del usuario");
    EXPECT_EQ(LeerFichero(fichero), "exportado");
    EXPECT_EQ(dlg->FicheroExportado, fichero);

    // Answering Yes moves the file over the user's copy, removes the original, and updates the
    // path, the message and the saved export folder.
    mensajes.Respuestas = {true};
    dlg->BtnCambiarClick();
    EXPECT_EQ(LeerFichero(Destino()), "exportado");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fichero)));
    EXPECT_EQ(dlg->FicheroExportado, Destino());
    EXPECT_EQ(dlg->Mensaje(), "3 registros exportados al fichero " + Destino());
    EXPECT_EQ(opciones.CARPETA()->Export(), carpeta);
}

TEST_F(ExportResultadoTest, AFailedMoveLeavesBothFilesAndTheSameFolderDeletesNothing)
{
    // A missing folder makes the move throw, with the file name and folder in the message.
    carpeta = dir.filePath("no_existe").toStdString();
    try {
        dlg->BtnCambiarClick();
        ADD_FAILURE() << "the move should fail";
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()), "No se puede mover el fichero datos.xlsx a la carpeta " + carpeta);
    }
    EXPECT_EQ(LeerFichero(fichero), "exportado");
    EXPECT_EQ(dlg->FicheroExportado, fichero);

    // A directory in the way of the destination: the move fails, both stay.
    carpeta = dir.filePath("destino").toStdString();
    // A non-empty directory takes the destination's name, so even after Yes the move fails and
    // both remain.
    ASSERT_TRUE(QDir(dir.path()).mkpath("destino/datos.xlsx/dentro"));
    mensajes.Respuestas = {true};
    EXPECT_THROW(dlg->BtnCambiarClick(), EZvoError);
    EXPECT_EQ(LeerFichero(fichero), "exportado");
    EXPECT_TRUE(QDir(QString::fromStdString(Destino() + "/dentro")).exists());

    // Choosing the folder that already holds the file changes nothing and deletes nothing.
    carpeta = dir.path().toStdString();
    dlg->BtnCambiarClick();
    EXPECT_EQ(LeerFichero(fichero), "exportado");
    EXPECT_EQ(dlg->FicheroExportado, fichero);
}

TEST_F(ExportResultadoTest, AbrirPassesThePathWithBlanksAsOneParameter)
{
    const std::string conBlancos = dir.filePath("mis datos.xlsx").toStdString();
    ASSERT_TRUE(QFile::rename(QString::fromStdString(fichero), QString::fromStdString(conBlancos)));
    dlg->FicheroExportado = conBlancos;
    const std::string recibido = dir.filePath("recibido.txt").toStdString();
    const std::string programa = dir.filePath("hoja").toStdString();
    // The script writes its argument count and first argument, so 1|path shows that the blank did
    // not split the path.
    EscribirFichero(programa, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + recibido + "'\n");
    QFile::setPermissions(QString::fromStdString(programa), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    opciones.CARPETA()->SetAccesoExcel(programa);
    dlg->BtnAbrirClick();
    // The output file is polled up to 200 times at 10 ms intervals, until the program has written
    // it.
    for (int i = 0; i < 200 && LeerFichero(recibido).empty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(LeerFichero(recibido), "1|" + conBlancos);
}

TEST_F(ExportResultadoTest, WithoutASpreadsheetProgramTheDesktopOpensTheFile)
{
    // A stand-in for the desktop's opener, first on the PATH.
    const std::string recibido = dir.filePath("recibido.txt").toStdString();
    const std::string opener = dir.filePath("xdg-open").toStdString();
    EscribirFichero(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + recibido + "'\n");
    QFile::setPermissions(QString::fromStdString(opener), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The temporary directory goes first on PATH only while BtnAbrirClick runs, then the old PATH
    // is restored.
    qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
    // With no spreadsheet program set, the file must reach the xdg-open script found first on
    // PATH.
    opciones.CARPETA()->SetAccesoExcel("");
    dlg->BtnAbrirClick();
    qputenv("PATH", path);
    for (int i = 0; i < 200 && LeerFichero(recibido).empty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(LeerFichero(recibido), fichero);
    EXPECT_TRUE(mensajes.Mensajes.empty()) << "no error asks for the program";
}

// A company's code table from the demo database exported through the action: the proposed
// name from its table, every record, the values read back from the .csv and the .xlsx.
TEST(AccionesDemoTest, ExportOfADemoCodeTableReadsBackTheSameValues)
{
    // The schema scripts plus every demo .sql file, in name order, build the database.
    std::vector<std::string> scripts = TTestDB::DbScripts();
    for (const QString &f : QDir(ZVO_SOURCE_DIR "/db/demo").entryList({"*.sql"}, QDir::Files, QDir::Name))
        scripts.push_back(ZVO_SOURCE_DIR "/db/demo/" + f.toStdString());
    TTestDB db(scripts);
    QTemporaryDir dir;
    TMensajesDePrueba mensajes;
    TZvoAppOpt opciones;
    opciones.CARPETA()->SetExport(dir.path().toStdString());
    TDMPrincipal dm;
    dm.Opciones = &opciones;
    new TZvoAccionesGenericas(&dm);
    TZvoIBQuery q;
    q.SetTransaction(db.Transaction());
    // The query adds a float and a date column computed in SQL, so number and date formatting are
    // both exported, for codes A0 and A1 only.
    q.SetSQL("select CODIGO, DESCRIPCION, cast(case CODIGO when 'A1' then 1.25 else 0 end as double precision) IMPORTE, cast('2025-12-31' as date) FECHA "
             "from SII_TIPO_COMUNICACION where CODIGO in ('A0', 'A1') order by CODIGO");
    q.Open();
    TZvoDataSource ds;
    ds.SetDataSet(&q);
    auto *form = TZvoFormBase::Crear<TFormDatos>(nullptr);
    form->SetDMPrincipal(&dm);
    form->Nombre->Fuente = &ds;
    form->Nombre->Campo = "DESCRIPCION";
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    std::string propuesto;
    // The hook answers .xlsx first and .csv once the proposed .xlsx exists; p ends in .xlsx, five
    // characters, which substr cuts off.
    TZvoAccionesGenericas::Enlaces().PedirFicheroExportar = [&](QWidget *, const std::string &p, const std::string &) {
        propuesto = p;
        return p.substr(0, p.size() - 5) + (QFile::exists(QString::fromStdString(p)) ? ".csv" : ".xlsx");
    };
    for (int i = 0; i < 2; ++i) {
        // Result dialogs from the previous run are deleted and the form re-enabled, since an open
        // result dialog leaves the form disabled.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TDlgExportResultado *>(w))
                delete w;
        form->setEnabled(true);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->Nombre->setFocus();
        EXPECT_TRUE(dm.EjecutarAccion(dm.Accion("DBExportarExcel")));
    }
    TZvoAccionesGenericas::Enlaces().PedirFicheroExportar = nullptr;
    const std::string base = dir.filePath("SII_TIPO_COMUNICACION").toStdString();
    EXPECT_EQ(propuesto, base + ".xlsx");
    // Header and text values are quoted, 1.25 is written as 1,25 and the date as 31/12/2025, each
    // line ending in CRLF.
    EXPECT_EQ(LeerFichero(base + ".csv"), "\xEF\xBB\xBF\"CODIGO\";\"DESCRIPCION\";\"IMPORTE\";\"FECHA\"\r\n"
                                          "\"A0\";\"Alta de facturas/registro\";0;31/12/2025\r\n"
                                          "\"A1\";\"Modificación de facturas/registros\";1,25;31/12/2025\r\n");
    const std::string hoja = ReadZipMember(base + ".xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(hoja.find("<t>Modificación de facturas/registros</t>"), std::string::npos);
    EXPECT_NE(hoja.find("<v>1.25</v>"), std::string::npos);
    // In the sheet the date is stored as the integer that EncodeDate gives for that day.
    EXPECT_NE(hoja.find("<v>" + std::to_string(int(EncodeDate(2025, 12, 31))) + "</v>"), std::string::npos);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TDlgExportResultado *>(w))
            delete w;
    delete form;
    q.Close();
}

TEST(DlgSelVentanaTest, ListsEveryOtherWindowSortedByTitleWithoutItself)
{
    // Three plain windows, two of them sharing a title; the dialog must list them sorted by title
    // and leave itself out.
    std::vector<std::unique_ptr<QWidget>> ventanas;
    for (auto [nombre, titulo] : {std::pair{"FormB", "facturas"}, {"FormA", "Clientes"}, {"FormC", "facturas"}}) {
        ventanas.push_back(std::make_unique<QWidget>());
        ventanas.back()->setObjectName(nombre);
        ventanas.back()->setWindowTitle(titulo);
        ventanas.back()->show();
    }
    std::vector<std::pair<std::string, std::string>> filas;
    std::string elegida;
    auto *dlg = TZvoFormBase::Crear<TDlgSelVentana>(nullptr);
    // Moving to the last row and double-clicking chooses it and closes the dialog with OK.
    AlAbrirse<TDlgSelVentana>([](TDlgSelVentana *d) {
        d->MTCab->Last();
        d->ZvoDBGrid1DblClick();
    });
    // The choice and the listed rows are read inside the callback that EjecutarDialogo runs.
    const int r = EjecutarDialogo(dlg, [&](TDlgBase &, int) {
        elegida = dlg->VentanaElegida();
        for (dlg->MTCab->First(); !dlg->MTCab->Eof(); dlg->MTCab->Next())
            filas.emplace_back(dlg->MTCab->FieldByName("VENTANA_TITULO").AsString(),
                               dlg->MTCab->FieldByName("VENTANA_NOMBRE").AsString());
    });
    EXPECT_EQ(r, mrOK);
    ASSERT_EQ(filas.size(), 3u);
    EXPECT_EQ(filas[0], (std::pair<std::string, std::string>{"Clientes", "FormA"}));
    EXPECT_EQ(filas[1].first, "facturas");
    EXPECT_EQ(filas[2].first, "facturas");
    EXPECT_NE(filas[1].second, filas[2].second) << "both windows of one title, told apart by name";
    EXPECT_EQ(elegida, filas[2].second);
}

// Every visible control lies whole inside its dialog and shows something: grabbed as the user
// sees it (saved as PNG into $ZVO_CAPTURAS when set, to look at).
void ComprobarAspecto(QWidget *dlg, const char *nombre)
{
    // The 20 ms wait lets the dialog lay out and paint before it is grabbed.
    dlg->show();
    QTest::qWait(20);
    const QPixmap imagen = dlg->grab();
    ASSERT_FALSE(imagen.isNull());
    if (const QByteArray carpeta = qgetenv("ZVO_CAPTURAS"); !carpeta.isEmpty())
        imagen.save(QString::fromLocal8Bit(carpeta) + "/" + nombre + ".png");
    const QRect dentro = dlg->rect();
    for (QWidget *w : dlg->findChildren<QWidget *>()) {
        // Hidden controls, separate windows and children of combo boxes are skipped.
        if (!w->isVisibleTo(dlg) || w->isWindow() || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        const QRect r(w->mapTo(dlg, QPoint(0, 0)), w->size());
        // Buttons, labels, line edits and item views must lie wholly inside the dialog and be at
        // least 12 pixels high.
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) ||
            qobject_cast<QAbstractItemView *>(w)) {
            EXPECT_TRUE(dentro.contains(r)) << nombre << ": " << w->objectName().toStdString() << " is cut off";
            EXPECT_GE(r.height(), 12) << nombre << ": " << w->objectName().toStdString();
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // A button must be at least as wide as its text, with the & mnemonic markers removed.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
                << nombre << ": " << b->text().toStdString() << " does not fit its button";
        }
    }
}

TEST_F(AccionesTest, TheDialogsShowWholeControls)
{
    // The filter gives the filter dialogs a filled row to draw.
    ds.AddFiltro("NOMBRE", "?ana", true);
    {
        auto *d = TZvoFormBase::Crear<TDlgFiltro>(nullptr);
        d->SetTituloVentana("Filtro");
        d->SetEtiquetaFiltro("Nombre");
        d->SetNombreCampo("NOMBRE");
        d->SetDataSource(&ds);
        ComprobarAspecto(d, "dlgfiltro");
        // Switching to grid mode changes the layout, so the same dialog is checked a second time.
        d->ZvoBitBtn2Click();
        ComprobarAspecto(d, "dlgfiltro_rejilla");
        delete d;
    }
    {
        auto *d = TZvoFormBase::Crear<TDlgFiltros>(nullptr);
        d->Cargar({"Nombre", "Importe", "Cantidad", "Fecha"}, {"NOMBRE", "IMPORTE", "CANTIDAD", "FECHA"}, ds, true,
                  false);
        ComprobarAspecto(d, "dlgfiltros");
        delete d;
    }
    {
        auto *d = TZvoFormBase::Crear<TDlgExportResultado>(nullptr);
        d->SetMensaje("3 registros exportados al fichero /home/usuario/Documentos/exportaciones/"
                      "FACTURAS_RECIBIDAS.xlsx");
        ComprobarAspecto(d, "dlgexportresultado");
        delete d;
    }
    {
        auto *d = TZvoFormBase::Crear<TDlgSelVentana>(nullptr);
        ComprobarAspecto(d, "dlgselventana");
        delete d;
    }
}

}  // namespace

#include "accionesgenericas_test.moc"
