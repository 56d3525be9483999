/*
 * Tests for TZvoDBGrid bound through a data source to a memory table of five rows and five fields.
 * The fixture shows the grid before each test. Tests drive it with key clicks and direct calls,
 * then check two sides together: the grid's current index and model, and the table's record
 * number, state and field values. Grid row r is record r + 1. The Editor helper flushes pending
 * deletions first, so the line edit it finds is the open cell editor and not one that has already
 * closed.
 */
#include "framework/controls/zvodbgrid.h"

#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvointegerfield.h"
#include "framework/controls/zvodlgsimpletextbox.h"
#include "database/dataset/zvomemorytable.h"
#include "datacontrolfixture.h"
#include "mensajesdeprueba.h"
#include "platform/dataset/datasetmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A memory table of the usual column kinds behind a data source, shown in a grid.
class ZvoDBGridTest : public ::testing::Test {
protected:
    // Builds five rows. Row i is "Fila<i>", N = i, IMPORTE = i * 1.5 (0, 1.5, 3, 4.5, 6) and
    // ACTIVO true for even i. The grid is bound only after First(), so it opens on row 0. It is
    // resized and exposed so that key clicks, geometry and scrolling behave as on screen.
    void SetUp() override
    {
        t.FieldDefs() = {{"NOMBRE", ftString, 20}, {"N", ftInteger}, {"IMPORTE", ftFloat}, {"FECHA", ftDate},
                         {"ACTIVO", ftBoolean}};
        t.Open();
        // Example: i = 3 gives "Fila3", 3, 4.5 and ACTIVO false, because 3 % 2 is 1.
        for (int i = 0; i < 5; ++i)
            Add("Fila" + std::to_string(i), i, i * 1.5, "01/02/2024", i % 2 == 0);
        t.First();
        ds.SetDataSet(&t);
        grid = std::make_unique<TZvoDBGrid>();
        grid->resize(600, 300);
        grid->SetDataSource(&ds);
        grid->show();
        // An ASSERT in SetUp stops the test before any key click reaches a grid that was never
        // shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override { grid.reset(); }
    // Each row is appended, filled and posted, so the table is back in browse state between rows.
    // FECHA is set through SetText, so the date is parsed from text.
    void Add(const std::string &nombre, int n, double importe, const char *fecha, bool activo)
    {
        t.Append();
        t.FieldByName("NOMBRE").SetAsString(nombre);
        t.FieldByName("N").SetAsInteger(n);
        t.FieldByName("IMPORTE").SetAsFloat(importe);
        t.FieldByName("FECHA").SetText(fecha);
        t.FieldByName("ACTIVO").SetAsBoolean(activo);
        t.Post();
    }
    // Row and column are zero-based model coordinates. The tests compare them with RecNo, which is
    // one-based: row 1 goes with RecNo 2.
    QModelIndex Cell(int row, int col) { return grid->model()->index(row, col); }
    // The open cell editor's text box (closed editors go once their deletion is due).
    QLineEdit *Editor()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid->viewport()->findChild<QLineEdit *>();
    }

    // The tests read the messages the grid shows from Mensajes.
    TMensajesDePrueba mensajes;
    TZvoMemoryTable t;
    TZvoDataSource ds;
    // Members are destroyed in reverse order, so the grid goes before the data source and the
    // table it reads. TearDown resets it earlier still.
    std::unique_ptr<TZvoDBGrid> grid;
};

}  // namespace

// Trace: MoveBy(3) from record 1 reaches record 4, which is row 3. Selecting row 1, column 2 moves
// the table to record 2 and makes IMPORTE the selected field. Down then moves to record 3.
TEST_F(ZvoDBGridTest, ShowsTheDatasetAndKeepsTheCurrentRecordInStep)
{
    ASSERT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->model()->columnCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // The dataset moves: the grid follows.
    t.MoveBy(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // The grid moves: the dataset follows.
    grid->setCurrentIndex(Cell(1, 2));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(grid->SelectedField(), t.FindField("IMPORTE"));
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(t.RecNo(), 3);
    t.Last();
    EXPECT_EQ(grid->currentIndex().row(), 4);
}

// F2 opens the editor on NOMBRE of row 1. selectAll makes the typed text replace "Fila1" instead
// of adding to it. After Return the record is posted, the table stays on record 2 and the current
// cell moves to column 1 of the same row.
TEST_F(ZvoDBGridTest, EditsACellIntoTheFieldAndPostsWhenTheCellIsLeft)
{
    grid->setCurrentIndex(Cell(1, 0));
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QLineEdit *e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), "Fila1");
    e->selectAll();
    QTest::keyClicks(e, "Otro");
    // Enter writes the text into the field and moves on to the next cell; the post follows.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "Otro");
    EXPECT_EQ(grid->currentIndex(), Cell(1, 1));
    EXPECT_EQ(grid->model()->data(Cell(1, 0)).toString(), "Otro");
}

// Traces of the four cases: column 1 with salto 3 gives 1 + 3 - 1 = 3. Salto 10 gives 10, capped
// at the last column, 4. Column 2 with -1 goes to row 1, column 1. Salto 0 goes to column 2. N and
// IMPORTE both get the salto because the cases start on column 1 (N) or column 2 (IMPORTE).
TEST_F(ZvoDBGridTest, EnterJumpsAsTheFieldsSaltoSays)
{
    struct TCase {
        int column, salto, expectRow, expectColumn;
    };
    // Salto n moves to column + n - 1, at most the last; -1 goes one row down and one column
    // left; 0 moves on to the next cell.
    const TCase cases[] = {{1, 3, 0, 3}, {1, 10, 0, 4}, {2, -1, 1, 1}, {1, 0, 0, 2}};
    auto *n = qobject_cast<TZvoIntegerField *>(t.FindField("N"));
    auto *importe = qobject_cast<TZvoFloatField *>(t.FindField("IMPORTE"));
    ASSERT_TRUE(n && importe);
    for (const TCase &c : cases) {
        n->Salto = importe->Salto = c.salto;
        grid->setCurrentIndex(Cell(0, c.column));
        QTest::keyClick(grid.get(), Qt::Key_Return);
        EXPECT_EQ(grid->currentIndex(), Cell(c.expectRow, c.expectColumn)) << "salto " << c.salto;
        // The table follows the grid, so the record number is always the expected row plus one.
        EXPECT_EQ(t.RecNo(), c.expectRow + 1);
    }
}

// A grid of selectable rows sits in a dialog. Its related field is CODIGO of another table, and
// OjearCampo names the column of the selection rows whose value is copied into CODIGO.
TEST_F(ZvoDBGridTest, EnterOnASelectionGridCopiesTheChosenValueAndAcceptsItsDialog)
{
    // The field being looked up, in a dataset of its own; it names the column to copy.
    TZvoMemoryTable rel;
    rel.FieldDefs() = {{"CODIGO", ftString, 20}};
    rel.Open();
    rel.Append();
    // One empty posted record, so CODIGO starts null and the test can check that a rejected choice
    // leaves it that way.
    rel.Post();
    auto *codigo = qobject_cast<TZvoIBStringField *>(rel.FindField("CODIGO"));
    codigo->OjearCampo = "NOMBRE";

    TZvoMemoryTable sel;
    sel.FieldDefs() = {{"NOMBRE", ftString, 20}, {"S_NO_F6", ftString, 1}};
    sel.Open();
    // Each string is cut at fixed positions: the first three characters become NOMBRE and the
    // fifth becomes S_NO_F6. "uno" is marked N and "dos" is marked S.
    for (const char *fila : {"uno|N", "dos|S"}) {
        sel.Append();
        sel.FieldByName("NOMBRE").SetAsString(std::string(fila).substr(0, 3));
        sel.FieldByName("S_NO_F6").SetAsString(std::string(fila).substr(4));
        sel.Post();
    }
    sel.First();
    TZvoDataSource fuente;
    fuente.SetDataSet(&sel);
    QDialog dlg;
    // The dialog owns the grid and the layout, so both go with it at the end of the test.
    auto *g = new TZvoDBGrid(&dlg);
    (new QVBoxLayout(&dlg))->addWidget(g);
    g->SetDataSource(&fuente);
    // Links the grid to the field it fills, which Return on a row uses.
    g->SetCampoRel(codigo);
    dlg.show();

    // A row marked S cannot be chosen: the message, nothing copied, the dialog stays.
    sel.Last();
    // Row 1 is "dos", the row marked S.
    g->setCurrentIndex(g->model()->index(1, 0));
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(mensajes.Mensajes.size(), 1u);
    EXPECT_NE(mensajes.Mensajes[0].find("Este elemento no puede seleccionarse"), std::string::npos);
    EXPECT_TRUE(codigo->IsNull());
    EXPECT_TRUE(dlg.isVisible());

    // One marked N can: the value goes into the field, posted, and the dialog accepts.
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_Return);
    // "uno" comes from NOMBRE of row 0, the column that OjearCampo names.
    EXPECT_EQ(codigo->AsString(), "uno");
    EXPECT_EQ(rel.State(), dsBrowse);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(ZvoDBGridTest, CopiesVisibleColumnsAsTabEndedLinesWithoutBooleans)
{
    // A zero width hides column 1 (N) from the copy list.
    grid->SetColumnWidth(1, 0);  // N hidden
    // The list keeps ACTIVO (column 4). The boolean is dropped later, by CopiarRejilla, as the
    // expected text shows.
    const std::vector<int> cols = grid->ColumnasACopiar(0);
    EXPECT_EQ(cols, (std::vector<int>{0, 2, 3, 4}));
    // With argument 2 only column 0 is returned. With -1 all five columns are returned, the hidden
    // one included.
    EXPECT_EQ(grid->ColumnasACopiar(2), (std::vector<int>{0}));
    EXPECT_EQ(grid->ColumnasACopiar(-1), (std::vector<int>{0, 1, 2, 3, 4}));
    t.SetRecNo(3);
    grid->CopiarRejilla(cols);
    // Every value, the header names included, is followed by a tab, and every line ends in CRLF.
    // Numbers use the decimal comma: 1.5 becomes "1,5".
    std::string expected = "NOMBRE\tIMPORTE\tFECHA\t\r\n";
    const char *importes[] = {"0", "1,5", "3", "4,5", "6"};
    for (int i = 0; i < 5; ++i)
        expected += "Fila" + std::to_string(i) + "\t" + importes[i] + "\t01/02/2024\t\r\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
    EXPECT_EQ(t.RecNo(), 3) << "the position is kept";
    // Only a browsing dataset is copied.
    QGuiApplication::clipboard()->clear();
    // While the table is in edit state CopiarRejilla puts nothing on the clipboard. Cancel
    // afterwards returns the table to browse state.
    t.Edit();
    grid->CopiarRejilla({});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    t.Cancel();
}

TEST_F(ZvoDBGridTest, TheFilterRowFiltersThroughTheDataSourceAndMostrarTodoClearsIt)
{
    EXPECT_FALSE(grid->FiltroVisible());
    grid->setCurrentIndex(Cell(0, 0));
    grid->FiltrarRapido();
    ASSERT_TRUE(grid->FiltroVisible());
    // The filter editors are children of the horizontal header, named "ZvoFiltro" plus the column
    // number.
    auto *editor = grid->horizontalHeader()->findChild<QLineEdit *>("ZvoFiltro0");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_GT(editor->height(), editor->fontMetrics().height());
    // Typing in the column's filter cell filters the dataset on that column.
    QTest::keyClicks(editor, "fila3");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(ds.GetFiltro("NOMBRE"), "fila3");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->data(Cell(0, 0)).toString(), "Fila3");
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "Fila3");
    // A second column narrows it further; an empty cell takes its filter off.
    grid->SetTextoFiltro(1, ">3");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    grid->SetTextoFiltro(1, "");
    EXPECT_EQ(grid->model()->rowCount(), 1);
    // Mostrar todo: the row goes and every record is back.
    grid->MostrarTodo();
    EXPECT_FALSE(grid->FiltroVisible());
    EXPECT_EQ(ds.Filtros.Count(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_TRUE(grid->TextoFiltro(0).empty());
    // A filter the data source loses elsewhere takes the row with it.
    grid->FiltrarRapido();
    grid->SetTextoFiltro(0, "Fila1");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    ds.BorrarFiltros();
    EXPECT_FALSE(grid->FiltroVisible());
    EXPECT_EQ(grid->model()->rowCount(), 5);
}

TEST_F(ZvoDBGridTest, SyncGridScrollsBothOnceNeverInALoop)
{
    // Both tables get 205 rows (5 + 200 in the fixture table, 205 in the other), so both can
    // scroll to 50.
    for (int i = 0; i < 200; ++i)
        Add("Mas" + std::to_string(i), i, 0, "01/01/2024", false);
    TZvoDataSource otra;
    TZvoMemoryTable t2;
    t2.FieldDefs() = {{"X", ftInteger}};
    t2.Open();
    for (int i = 0; i < 205; ++i) {
        t2.Append();
        t2.FieldByName("X").SetAsInteger(i);
        t2.Post();
    }
    otra.SetDataSet(&t2);
    TZvoDBGrid g2;
    g2.resize(300, 300);
    g2.SetDataSource(&otra);
    g2.show();
    // Each grid syncs with the other. The signal spies below check that one scroll does not bounce
    // back and forth between them.
    grid->SetSyncGrid(&g2);
    g2.SetSyncGrid(grid.get());
    // The models fetch rows in batches. Fetching them all gives each scroll bar a range that
    // reaches 50.
    while (grid->Model()->canFetchMore())
        grid->Model()->fetchMore();
    while (g2.Model()->canFetchMore())
        g2.Model()->fetchMore();
    QSignalSpy uno(grid->verticalScrollBar(), &QScrollBar::valueChanged);
    QSignalSpy dos(g2.verticalScrollBar(), &QScrollBar::valueChanged);
    grid->verticalScrollBar()->setValue(50);
    // One valueChanged on each bar: the grid's own move and the single one passed to the other
    // grid.
    EXPECT_EQ(uno.count(), 1);
    EXPECT_EQ(dos.count(), 1);
    EXPECT_EQ(g2.verticalScrollBar()->value(), 50);
    // Only the vertical scroll is passed when so set.
    g2.SyncAction = ssaHorizontal;
    g2.verticalScrollBar()->setValue(10);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 50);
}

TEST_F(ZvoDBGridTest, ADotTypedIntoANumberCellBecomesTheDecimalComma)
{
    grid->setCurrentIndex(Cell(1, 2));
    grid->setFocus();
    // Typing opens the editor with the first character; the rest go to the editor.
    QTest::keyClicks(grid.get(), "2");
    QLineEdit *e = Editor();
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, ".75");
    // On a float field the typed dot becomes a comma: "2" + ".75" gives "2,75", which is stored as
    // 2.75.
    EXPECT_EQ(e->text(), "2,75");
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(t.FieldByName("IMPORTE").AsFloat(), 2.75);
    EXPECT_EQ(t.State(), dsBrowse);
    // A text field keeps its dot.
    grid->setCurrentIndex(Cell(1, 0));
    QTest::keyClicks(grid.get(), "a");
    // Editor() is called again for each step, because the earlier editor was closed when the
    // current cell changed.
    QTest::keyClicks(Editor(), ".b");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "a.b");
}

// With DelayPost on NOMBRE, Tab to the next cell leaves the record in edit. Down to the next row
// posts it. The grid then sits on row 3 (record 4), and going back to record 3 shows the "X" that
// was typed.
TEST_F(ZvoDBGridTest, DelayPostKeepsTheRowInEditUntilItIsLeft)
{
    auto *nombre = qobject_cast<TZvoIBStringField *>(t.FindField("NOMBRE"));
    nombre->DelayPost = true;
    grid->setCurrentIndex(Cell(2, 0));
    QTest::keyClicks(grid.get(), "X");
    QTest::keyClick(Editor(), Qt::Key_Tab);
    EXPECT_EQ(t.State(), dsEdit) << "DelayPost: leaving the cell posts nothing";
    EXPECT_EQ(grid->currentIndex(), Cell(2, 1));
    // Leaving the row posts it, and the grid stays on the row it moved to.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(grid->currentIndex(), Cell(3, 1));
    EXPECT_EQ(t.RecNo(), 4);
    t.SetRecNo(3);
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "X");
}

// Delete on N of row 1 puts the record in edit, sets N to null and keeps the record count at 5.
// Escape cancels, so N returns to 1. A read-only grid ignores Delete and the table stays in browse
// state.
TEST_F(ZvoDBGridTest, EscCancelsAndDeleteClearsTheCellNotTheRow)
{
    grid->setCurrentIndex(Cell(1, 1));
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_TRUE(t.FieldByName("N").IsNull());
    EXPECT_EQ(t.RecordCount(), 5);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 1);
    // A read-only grid clears nothing.
    grid->SetReadOnly(true);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(t.State(), dsBrowse);
}

// SetEditorTextoSimple swaps the pop-up text editor for a lambda and returns the previous one,
// which is restored at the end. The first lambda records that both the field's ReadOnly flag and
// the read-only argument are true while the pop-up is open, then throws. The test checks that the
// field's own flag is false again after the exception.
TEST_F(ZvoDBGridTest, TheTextPopUpRestoresTheFieldsReadOnlyFlagAlsoWhenItRaises)
{
    TField &nombre = t.FieldByName("NOMBRE");
    grid->setCurrentIndex(Cell(1, 0));
    bool soloLecturaVisto = false;
    TEditorTextoSimple previo = SetEditorTextoSimple(
        [&](int, int, std::string &, bool soloLectura, int &, int) -> int {
            soloLecturaVisto = nombre.ReadOnly && soloLectura;
            throw std::runtime_error("caída");
        });
    grid->SetReadOnly(true);
    EXPECT_THROW(grid->EditarTextoCampo(), std::runtime_error);
    EXPECT_TRUE(soloLecturaVisto);
    EXPECT_FALSE(nombre.ReadOnly) << "the field's own flag is back";

    // An editable grid writes the accepted text into the field.
    grid->SetReadOnly(false);
    int maximo = -1;
    // The lambda records the maximum it is given and returns 1 with new text. The grid writes that
    // text into the field and leaves the table in edit state.
    SetEditorTextoSimple([&](int, int, std::string &texto, bool, int &, int max) -> int {
        maximo = max;
        texto = "Texto largo";
        return 1;
    });
    grid->EditarTextoCampo();
    // 20 is the size given to NOMBRE in FieldDefs.
    EXPECT_EQ(maximo, 20);
    EXPECT_EQ(nombre.AsString(), "Texto largo");
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_FALSE(nombre.ReadOnly);
    // Cancel undoes the edit the pop-up left open before the old editor is restored.
    t.Cancel();
    SetEditorTextoSimple(previo);
}

TEST_F(ZvoDBGridTest, RowsArePaintedByTheirMarkerFieldsRedWinning)
{
    // The table is closed so that two marker fields can be added to its definitions, then
    // reopened. The four appended rows are the ones ColorFila looks at for indexes 0 to 3.
    t.Close();
    t.FieldDefs().push_back({"ROJO", ftString, 1});
    t.FieldDefs().push_back({"AZUL", ftString, 1});
    t.Open();
    for (const char *marcas : {"NN", "SN", "NS", "SS"}) {
        t.Append();
        t.FieldByName("ROJO").SetAsString(std::string(1, marcas[0]));
        t.FieldByName("AZUL").SetAsString(std::string(1, marcas[1]));
        t.Post();
    }
    // The grid reads the row colour from the fields these names give.
    grid->NombreCampoRojo = "ROJO";
    grid->NombreCampoAzul = "AZUL";
    // NN gives no valid colour. SN and NS give two different colours. SS gives the same colour as
    // SN, so the ROJO marker takes precedence over AZUL.
    EXPECT_FALSE(grid->ColorFila(0).isValid());
    EXPECT_EQ(grid->ColorFila(1), QColor(0xFF, 0xCC, 0xCC));
    EXPECT_EQ(grid->ColorFila(2), QColor(0xCC, 0xCC, 0xFF));
    EXPECT_EQ(grid->ColorFila(3), QColor(0xFF, 0xCC, 0xCC));
}

TEST_F(ZvoDBGridTest, ColumnsAndTheFilterRowLeaveRoomForTheirTexts)
{
    grid->FiltrarRapido();
    QHeaderView *h = grid->horizontalHeader();
    const QFontMetrics fm = grid->fontMetrics();
    // For each column, the width must fit the title plus 8 and the widest shown value plus 6. Each
    // filter editor must be nearly as tall as its size hint, fit inside the header and match the
    // column's width.
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const QString titulo = QString::fromStdString(grid->ColumnField(c)->DisplayLabel());
        EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(titulo) + 8) << titulo.toStdString();
        // The widest value of the column shows whole.
        int ancho = 0;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            ancho = std::max(ancho, fm.horizontalAdvance(grid->model()->data(Cell(r, c)).toString()));
        EXPECT_GE(grid->columnWidth(c), ancho + 6) << titulo.toStdString();
        QLineEdit *filtro = h->findChild<QLineEdit *>(QStringLiteral("ZvoFiltro%1").arg(c));
        ASSERT_NE(filtro, nullptr);
        EXPECT_GE(filtro->height(), filtro->sizeHint().height() - 4);
        EXPECT_LE(filtro->geometry().bottom(), h->height());
        EXPECT_EQ(filtro->width(), grid->columnWidth(c));
    }
    EXPECT_GE(grid->verticalHeader()->defaultSectionSize(), fm.height() + 4);
    // When the ZVO_GRID_CAPTURA environment variable holds a path, the grid is saved there as an
    // image after a short wait so painting can finish.
    if (const QByteArray png = qgetenv("ZVO_GRID_CAPTURA"); !png.isEmpty()) {
        QTest::qWait(50);
        grid->grab().save(QString::fromLocal8Bit(png));
    }
}

TEST_F(ZvoDBGridTest, LookupColumnsAskTheMainFormAndSpaceAsksForTheLookupAsAFilter)
{
    // The test main form answers 2 to every field's question. ConfigurarColumnas asks it once for
    // each of the five fields, and column 0 gets the ellipsis style.
    TMainFormPrueba main;
    TZvoFormBase::SetMainForm(&main);
    main.Ojear = 2;
    grid->ConfigurarColumnas();
    EXPECT_EQ(main.Preguntas, 5) << "once per field";
    EXPECT_EQ(grid->Column(0).Style, TZvoColumnStyle::Ellipsis);
    // The "..." button of the open editor asks for the plain lookup.
    grid->setCurrentIndex(Cell(0, 0));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // The open editor carries a tool button. Clicking it records the grid and 0 in Ojeos.
    auto *boton = grid->viewport()->findChild<QToolButton *>();
    ASSERT_NE(boton, nullptr);
    boton->click();
    ASSERT_EQ(main.Ojeos.size(), 1u);
    EXPECT_EQ(main.Ojeos[0], (std::pair<QObject *, int>{grid.get(), 0}));
    // Space on a column whose field answered 2 asks for it as a filter.
    QTest::keyClick(grid.get(), Qt::Key_Space);
    ASSERT_EQ(main.Ojeos.size(), 2u);
    EXPECT_EQ(main.Ojeos[1].second, 1);
    // The main form is a local object, so it is unset before the test ends and no later code sees
    // a dangling pointer.
    TZvoFormBase::SetMainForm(nullptr);
}

TEST_F(ZvoDBGridTest, CopiarAnteriorRepeatsThePreviousRecordsValueButNotWhileInserting)
{
    // Row 3 is record 4. The previous record has N = 2, so N becomes 2, the table stays on record
    // 4 and the edit is posted.
    grid->setCurrentIndex(Cell(3, 1));
    grid->CopiarAnterior();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 2);
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_EQ(t.State(), dsBrowse) << "the grid put it in edit, so it posts";
    // The first record has none before it.
    grid->setCurrentIndex(Cell(0, 1));
    grid->CopiarAnterior();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 0);
    // While a row is being appended, CopiarAnterior only shows the message. Cancel drops the new
    // row.
    t.Append();
    grid->CopiarAnterior();
    EXPECT_EQ(mensajes.Mensajes, (std::vector<std::string>{"No se puede repetir un dato cuando se está insertando una fila"}));
    t.Cancel();
}

TEST_F(ZvoDBGridTest, WhileFocusedTheCurrentCellsEditorStaysShown)
{
    // The fixture's grid is dropped, so the only grid is this one. It shares a window with a
    // second line edit that can take the focus away.
    grid.reset();
    QWidget ventana;
    auto *g = new TZvoDBGrid(&ventana);
    auto *otro = new QLineEdit(&ventana);
    auto *layout = new QVBoxLayout(&ventana);
    layout->addWidget(g);
    layout->addWidget(otro);
    g->SetDataSource(&ds);
    ventana.resize(600, 300);
    ventana.show();
    ventana.activateWindow();
    // Keyboard focus only reaches a widget in an active window, so the test waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    auto celda = [g](int r, int c) { return g->model()->index(r, c); };
    g->setCurrentIndex(celda(1, 0));
    g->setFocus();
    QApplication::processEvents();
    ASSERT_NE(g->EditorAbierto(), nullptr);
    // The editor opens by itself on the focused grid and covers the current cell exactly.
    EXPECT_EQ(g->EditorAbierto()->geometry(), g->visualRect(celda(1, 0)));
    // Keys go to the editor; moving on shows the editor on the next cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(t.RecNo(), 3);
    ASSERT_NE(g->EditorAbierto(), nullptr);
    EXPECT_EQ(g->EditorAbierto()->geometry(), g->visualRect(celda(2, 0)));
    // When ZVO_GRID_CAPTURA_EDITOR holds a path, the window is saved there as an image with the
    // filter row shown.
    if (const QByteArray png = qgetenv("ZVO_GRID_CAPTURA_EDITOR"); !png.isEmpty()) {
        g->FiltrarRapido();
        g->setFocus();
        QApplication::processEvents();
        ventana.grab().save(QString::fromLocal8Bit(png));
    }
    // Typing "Nuevo" replaces the text the editor selected when it opened. Up posts it and moves
    // to record 2, and going back to record 3 confirms the value.
    QTest::keyClicks(QApplication::focusWidget(), "Nuevo");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(t.RecNo(), 2);
    t.SetRecNo(3);
    EXPECT_EQ(t.FieldByName("NOMBRE").AsString(), "Nuevo") << "the typed text replaced the selected one";
    // Out of the grid no editor is shown.
    otro->setFocus();
    QApplication::processEvents();
    g->setCurrentIndex(celda(4, 0));
    EXPECT_EQ(g->EditorAbierto(), nullptr);
}
