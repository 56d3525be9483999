/*
 * These tests cover the lookup helpers. PuedeOjearCampo says whether a field offers a lookup,
 * judging by its kind and its lookup properties. Ojear then picks the matching route: a colour
 * picker, a picture file, a date pop-up or dialog, the active edit's text pop-up, or the field's
 * own OnSeleccion. It writes the choice back and leaves the table in browse. TSelectoresDePrueba
 * supplies the pickers' answers and records start values, the control and the number of calls.
 * TEditDePrueba publishes a Field property and counts text pop-ups. The file also checks the
 * colour texts, path searches in a parent/child table, and the calendar pop-up's placement and
 * keys.
 */
#include "framework/lookup/ojear.h"

#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"
#include "framework/lookup/dlgseleccionarfecha.h"
#include "framework/lookup/zvocalendariopopup.h"
#include "selectoresdeprueba.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A data edit as the lookups see one: it publishes its field and offers its text pop-up.
class TEditDePrueba : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QObject *Field READ Campo)
public:
    using QLineEdit::QLineEdit;
    // Campo backs the Field property, through which the lookups find the field a control shows.
    QObject *Campo() const { return campo; }
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object system. popups counts
    // those calls.
    Q_INVOKABLE void EditarTextoCampo() { ++popups; }
    TField *campo = nullptr;
    int popups = 0;
};

// A memory table with one column of each kind the lookups tell apart, and one record.
std::unique_ptr<TZvoMemoryTable> TablaDePrueba()
{
    auto t = std::make_unique<TZvoMemoryTable>();
    t->FieldDefs() = {{"CODIGO", ftString, 10},  {"COLOR_FONDO", ftString, 8}, {"COLORES", ftString, 9},
                      {"TEXTO", ftString, 100},  {"NOTAS", ftMemo},            {"NUM", ftInteger},
                      {"FOTO", ftBlob},          {"CONSULTA_SQL", ftBlob},     {"FECHA", ftDate},
                      {"MOMENTO", ftDateTime},   {"HORA", ftTime},             {"IMPORTE", ftFloat}};
    // One empty record is appended and posted, so every field sits on a current record with no
    // value.
    t->Open();
    t->Append();
    t->Post();
    return t;
}

class OjearTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tabla = TablaDePrueba();
        form = TZvoFormBase::Crear<TFormBase>(nullptr);
        auto *lay = new QVBoxLayout(form);
        edit = new TEditDePrueba(form);
        lay->addWidget(edit);
        form->show();
        form->activateWindow();
        // The form is made the active window and the edit gets the focus, so the date picker finds
        // the edit as the control to drop under.
        QApplication::setActiveWindow(form);
        edit->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { delete form; }
    TField &F(const char *name) { return tabla->FieldByName(name); }

    std::unique_ptr<TZvoMemoryTable> tabla;
    TFormBase *form = nullptr;
    TEditDePrueba *edit = nullptr;
    TSelectoresDePrueba selectores;
};

}  // namespace

TEST_F(OjearTest, PuedeOjearAnswersByTheFieldsKindAndLookupSettings)
{
    auto &codigo = static_cast<TZvoIBStringField &>(F("CODIGO"));
    struct Caso {
        const char *campo;
        bool puede;
    } casos[] = {{"CODIGO", false},  {"COLOR_FONDO", true}, {"COLORES", false}, {"TEXTO", false},
                 {"NOTAS", false},   {"NUM", false},        {"FOTO", true},     {"CONSULTA_SQL", true},
                 {"FECHA", true},    {"MOMENTO", true},     {"HORA", false},    {"IMPORTE", false}};
    for (const auto &c : casos)
        EXPECT_EQ(PuedeOjearCampo(&F(c.campo)), c.puede) << c.campo;

    // The lookup settings of the framework's string, memo and integer fields.
    codigo.setProperty("OjearTabla", QVariant::fromValue(std::string("SII_MES")));
    EXPECT_TRUE(PuedeOjearCampo(&codigo));
    codigo.setProperty("OjearTabla", QVariant::fromValue(std::string()));
    codigo.OnSeleccion = [](TField &) {};
    EXPECT_TRUE(PuedeOjearCampo(&codigo));
    F("NOTAS").setProperty("OjearSQL", QVariant::fromValue(std::string("A=Uno\r\nB=Dos\r\n")));
    EXPECT_TRUE(PuedeOjearCampo(&F("NOTAS")));
    F("NUM").setProperty("OjearSQL", QVariant::fromValue(std::string("select 1 from RDB$DATABASE")));
    EXPECT_TRUE(PuedeOjearCampo(&F("NUM")));
    // An empty OjearSQL leaves the integer field without a lookup again.
    F("NUM").setProperty("OjearSQL", QVariant::fromValue(std::string()));
    EXPECT_FALSE(PuedeOjearCampo(&F("NUM")));

    // A control stands for the field it shows; anything else is no field.
    edit->campo = &F("FECHA");
    TDMPrincipal dm;
    EXPECT_TRUE(dm.PuedeOjear(edit));
    edit->campo = &F("IMPORTE");
    EXPECT_FALSE(dm.PuedeOjear(edit));
    EXPECT_FALSE(dm.PuedeOjear(form));
    EXPECT_FALSE(dm.PuedeOjear(nullptr));
}

// A colour text is hex whose lowest byte is red, so "000000ff" is red and "FF0000" is blue. A
// prefix, an empty text or nine digits give an invalid QColor. TextoDeColor writes eight digits as
// 00BBGGRR, so (0x12,0x34,0x56) becomes "00563412" and converts back to the same colour.
TEST_F(OjearTest, ColourTextsAreTheClassLibrarysColourValues)
{
    EXPECT_EQ(ColorDeTexto("000000ff"), QColor(255, 0, 0));
    EXPECT_EQ(ColorDeTexto("FF0000"), QColor(0, 0, 255));
    EXPECT_EQ(ColorDeTexto("0x12"), QColor());
    EXPECT_EQ(ColorDeTexto(""), QColor());
    EXPECT_EQ(ColorDeTexto("123456789"), QColor());
    EXPECT_EQ(TextoDeColor(QColor(0x12, 0x34, 0x56)), "00563412");
    EXPECT_EQ(ColorDeTexto(TextoDeColor(QColor(1, 2, 3))), QColor(1, 2, 3));
}

TEST_F(OjearTest, TheColourPickerStartsAtTheFieldsColourAndWritesEightHexDigits)
{
    TField &color = F("COLOR_FONDO");
    tabla->Edit();
    color.SetAsString("FF0000");
    tabla->Post();
    selectores.Color = QColor(0x11, 0x22, 0x33);
    EXPECT_TRUE(Ojear(form, &color, false, ""));
    // The stored "FF0000" starts the picker at blue. The chosen (0x11,0x22,0x33) is written as
    // "00332211".
    EXPECT_EQ(selectores.ColorInicial, QColor(0, 0, 255));
    EXPECT_EQ(color.AsString(), "00332211");
    EXPECT_EQ(tabla->State(), dsBrowse);

    // Cancelled: nothing written; a text that is no colour starts the dialog at white.
    tabla->Edit();
    color.SetAsString("rojo");
    tabla->Post();
    selectores.Aceptar = false;
    EXPECT_TRUE(Ojear(form, &color, false, ""));
    EXPECT_EQ(selectores.ColorInicial, QColor(Qt::white));
    EXPECT_EQ(color.AsString(), "rojo");
    EXPECT_EQ(tabla->State(), dsBrowse);
}

// A 3x2 PNG is stored as BMP bytes that begin with "BM". Read back, the image keeps the same size
// and pixel colour.
TEST_F(OjearTest, APictureFileIsStoredAsABitmapOfItsSize)
{
    QTemporaryDir dir;
    QImage png(3, 2, QImage::Format_ARGB32);
    png.fill(QColor(10, 200, 30));
    const QString fichero = dir.filePath("logo.png");
    ASSERT_TRUE(png.save(fichero));
    selectores.Fichero = fichero.toStdString();
    EXPECT_TRUE(Ojear(form, &F("FOTO"), false, ""));
    EXPECT_EQ(tabla->State(), dsBrowse);
    const std::string bytes = F("FOTO").AsString();
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    QImage leida = QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()), int(bytes.size()), "BMP");
    ASSERT_EQ(leida.size(), QSize(3, 2));
    EXPECT_EQ(leida.pixelColor(2, 1), QColor(10, 200, 30));

    // A file that is no picture: a clear error and the field as it was.
    const QString malo = dir.filePath("nota.png");
    QFile f(malo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no soy una imagen");
    f.close();
    selectores.Fichero = malo.toStdString();
    // A file that cannot be read as an image throws EZvoError. The field keeps the earlier bitmap
    // and the table is back in browse.
    EXPECT_THROW(Ojear(form, &F("FOTO"), false, ""), EZvoError);
    EXPECT_EQ(F("FOTO").AsString(), bytes);
    EXPECT_EQ(tabla->State(), dsBrowse);
}

TEST_F(OjearTest, TheDatePickerDropsUnderTheActiveControlAndWritesTheDay)
{
    // The chosen day is a leap day, 2024-02-29.
    selectores.Fecha = QDate(2024, 2, 29);
    EXPECT_TRUE(Ojear(form, &F("FECHA"), false, ""));
    EXPECT_EQ(selectores.Control, edit);
    EXPECT_EQ(selectores.FechaInicial, QDate::currentDate());  // a null field starts today
    EXPECT_EQ(DateTimeToQDate(F("FECHA").AsDateTime()), QDate(2024, 2, 29));
    EXPECT_EQ(tabla->State(), dsBrowse);
    EXPECT_TRUE(edit->hasFocus());

    // A cancelled pick starts at the stored day and leaves it as it is.
    selectores.Aceptar = false;
    EXPECT_TRUE(Ojear(form, &F("FECHA"), false, ""));
    EXPECT_EQ(selectores.FechaInicial, QDate(2024, 2, 29));
    EXPECT_EQ(DateTimeToQDate(F("FECHA").AsDateTime()), QDate(2024, 2, 29));

    // No form, so no control to drop under: the date dialog.
    selectores.Aceptar = true;
    selectores.Fecha = QDate(2025, 1, 31);
    // Without a form there is no control to drop under, so the date dialog is used and the
    // recorded control is null.
    EXPECT_TRUE(Ojear(nullptr, &F("MOMENTO"), false, ""));
    EXPECT_EQ(selectores.Control, nullptr);
    EXPECT_EQ(DateTimeToQDate(F("MOMENTO").AsDateTime()), QDate(2025, 1, 31));
}

TEST_F(OjearTest, TextFieldsOpenTheActiveControlsTextPopUp)
{
    // The text kinds go to the edit's EditarTextoCampo, one pop-up each, and no picker is called.
    EXPECT_TRUE(Ojear(form, &F("TEXTO"), false, ""));
    EXPECT_TRUE(Ojear(form, &F("NOTAS"), false, ""));
    EXPECT_TRUE(Ojear(form, &F("CONSULTA_SQL"), false, ""));
    EXPECT_EQ(edit->popups, 3);
    EXPECT_EQ(selectores.Llamadas, 0);
    // Nothing to offer: no picker and false.
    EXPECT_FALSE(Ojear(form, &F("CODIGO"), false, ""));
    EXPECT_FALSE(Ojear(form, &F("HORA"), false, ""));
    EXPECT_FALSE(Ojear(form, &F("IMPORTE"), false, ""));
    EXPECT_FALSE(Ojear(form, nullptr, false, ""));
    EXPECT_EQ(edit->popups, 3);
}

TEST_F(OjearTest, AFieldsOwnSelectionHandlerRunsWithTheModeInItsTag)
{
    auto &codigo = static_cast<TZvoIBStringField &>(F("CODIGO"));
    int veces = 0;
    QVariant tag;
    codigo.OnSeleccion = [&](TField &f) {
        ++veces;
        tag = f.property("Tag");
    };
    // OnSeleccion runs instead of any picker. Its Tag is -1 when the third argument is true and 0
    // when it is false.
    EXPECT_TRUE(Ojear(form, &codigo, true, ""));
    EXPECT_EQ(tag.toInt(), -1);
    EXPECT_TRUE(Ojear(form, &codigo, false, ""));
    EXPECT_EQ(tag.toInt(), 0);
    EXPECT_EQ(veces, 2);
    EXPECT_EQ(selectores.Llamadas, 0);
}

// With a separator, the path is matched from a root record, one with no ID_PADRE, down through the
// children's parent ID. It lands on the record of the last name, so "España" under América (ID 6's
// parent) is told apart from the one under Europa. With an empty separator, the whole text is
// matched in the column alone and the first match is taken: "Madrid" is found as ID 3.
TEST(LocalizarValor, FindsAValueOrAPathFromTheRoot)
{
    TZvoMemoryTable t;
    t.FieldDefs() = {{"ID", ftInteger}, {"ID_PADRE", ftInteger}, {"NOMBRE", ftString, 20}};
    t.Open();
    auto fila = [&](int id, int padre, const char *nombre) {
        t.Append();
        t.FieldByName("ID").SetAsInteger(id);
        if (padre)
            t.FieldByName("ID_PADRE").SetAsInteger(padre);
        t.FieldByName("NOMBRE").SetAsString(nombre);
        t.Post();
    };
    fila(1, 0, "Europa");
    fila(2, 1, "España");
    fila(3, 2, "Madrid");
    fila(4, 0, "América");
    fila(5, 4, "España");  // the same name under another parent
    fila(6, 5, "Madrid");
    EXPECT_TRUE(LocalizarValor(t, "América/España/Madrid", "/", "ID_PADRE", "ID", "NOMBRE"));
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 6);
    EXPECT_TRUE(LocalizarValor(t, "Europa/España", "/", "ID_PADRE", "ID", "NOMBRE"));
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(LocalizarValor(t, "España/Madrid", "/", "ID_PADRE", "ID", "NOMBRE"));  // not from the root
    EXPECT_FALSE(LocalizarValor(t, "Europa/Madrid", "/", "ID_PADRE", "ID", "NOMBRE"));
    // Without the tree: the column alone.
    EXPECT_TRUE(LocalizarValor(t, "Madrid", "", "", "", "NOMBRE"));
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
    // With no separator, "Europa/España" is a single name that no record has.
    EXPECT_FALSE(LocalizarValor(t, "Europa/España", "", "ID_PADRE", "ID", "NOMBRE"));
}

// Posicion puts the pop-up under the control's left edge and moves it to stay on the screen. With
// the control at x 900, 900+300 exceeds 1000, so x becomes 700. With the bottom at 724, 724+200
// exceeds 800, so it goes above: 700-200=500. x -50 is clamped to 0, and y is 10+24=34.
TEST(CalendarioPopup, DropsUnderTheControlAndStaysOnTheScreen)
{
    const QRect pantalla(0, 0, 1000, 800);
    const QSize tam(300, 200);
    struct Caso {
        QRect control;
        QPoint esperado;
    } casos[] = {
        {QRect(100, 100, 120, 24), QPoint(100, 124)},  // under its left edge
        {QRect(900, 100, 80, 24), QPoint(700, 124)},   // pulled left to fit
        {QRect(100, 700, 120, 24), QPoint(100, 500)},  // no room below: above it
        {QRect(-50, 10, 120, 24), QPoint(0, 34)},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TZvoCalendarioPopup::Posicion(c.control, tam, pantalla), c.esperado) << c.control.x();
}

TEST(CalendarioPopup, EnterChoosesTheDayAndEscapeGivesUp)
{
    QWidget ventana;
    auto *control = new QLineEdit(&ventana);
    ventana.resize(300, 80);
    ventana.show();
    TZvoCalendarioPopup popup(&ventana);
    QDate fecha(2024, 3, 15);
    // The timer fires once Ejecutar's event loop is running. Right then moves the day from the
    // 15th to the 16th, and Return accepts it.
    QTimer::singleShot(0, [&] {
        // The keys go where the user's go: the calendar's day table.
        auto *dias = popup.Calendario()->findChild<QAbstractItemView *>();
        QTest::keyClick(dias, Qt::Key_Right);  // to the 16th
        QTest::keyClick(dias, Qt::Key_Return);
    });
    EXPECT_TRUE(popup.Ejecutar(control, fecha));
    EXPECT_EQ(fecha, QDate(2024, 3, 16));
    // The pop-up's top lies at or below the control's bottom, with one pixel of slack.
    EXPECT_GE(popup.pos().y(), control->mapToGlobal(QPoint(0, control->height())).y() - 1);

    // Escape makes Ejecutar return false and leaves the date unchanged.
    QTimer::singleShot(0, [&] { QTest::keyClick(&popup, Qt::Key_Escape); });
    QDate otra(2020, 1, 1);
    EXPECT_FALSE(popup.Ejecutar(control, otra));
    EXPECT_EQ(otra, QDate(2020, 1, 1));
}

TEST(CalendarioPopup, InAGridItDropsUnderTheCurrentCell)
{
    QStandardItemModel modelo(20, 3);
    QTableView vista;
    vista.setModel(&modelo);
    vista.resize(400, 400);
    vista.show();
    // The current cell is row 5, column 1, and the pop-up must drop under that cell, not under the
    // whole grid.
    vista.setCurrentIndex(modelo.index(5, 1));
    TZvoCalendarioPopup popup(&vista);
    QPoint bajoCelda;
    QTimer::singleShot(0, [&] {
        const QRect celda = vista.visualRect(vista.currentIndex());
        bajoCelda = vista.viewport()->mapToGlobal(QPoint(celda.left(), celda.bottom() + 1));
        QTest::keyClick(&popup, Qt::Key_Escape);
    });
    QDate fecha(2024, 1, 1);
    EXPECT_FALSE(popup.Ejecutar(&vista, fecha));
    // Under the cell (the platform may add its popup margin), far above the grid's bottom.
    EXPECT_LE((popup.pos() - bajoCelda).manhattanLength(), 6) << popup.pos().y() << " " << bajoCelda.y();
}

TEST(DlgSeleccionarFecha, StartsAtTheDateAndAcceptsTheChoice)
{
    TDlgSeleccionarFecha dlg;
    EXPECT_EQ(dlg.windowTitle(), "Seleccionar fecha");
    // An invalid date opens the calendar at today. Accepting writes the choice, and rejecting
    // returns false and keeps the date.
    QDate fecha;  // not valid: today
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dlg.Calendario()->selectedDate(), QDate::currentDate());
        dlg.Calendario()->setSelectedDate(QDate(2023, 12, 31));
        dlg.accept();
    });
    EXPECT_TRUE(dlg.Ejecutar(fecha));
    EXPECT_EQ(fecha, QDate(2023, 12, 31));
    QTimer::singleShot(0, [&] { dlg.reject(); });
    EXPECT_FALSE(dlg.Ejecutar(fecha));
    EXPECT_EQ(fecha, QDate(2023, 12, 31));
}

#include "ojear_test.moc"
