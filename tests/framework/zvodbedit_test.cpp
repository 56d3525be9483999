/*
 * Tests TZvoDBEdit on the fixture's memory table: field text shown and posted on focus changes,
 * the lookup button and Space driven by the main form's answer, read-only set by the main form or
 * by a protecting dataset, typing in number fields, key-violation messages, DelayPost, keys that
 * move or post, colours, design-time placement, captions and labels from the dictionary, and the
 * larger text box. Edit builds bound controls; the fixture's main object records lookup requests
 * in Ojeos and the errors shown land in errores.
 */
#include "datacontrolfixture.h"

#include "base/core/zvoexception.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dictionary/dicinterno.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodlgsimpletextbox.h"
#include "framework/controls/zvolabel.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

class ZvoDBEditTest : public DataControlTest {
protected:
    // Every control starts at x 140 with the given y; a second one at y 40 gives each test a place
    // to move the focus to when leaving the first.
    TZvoDBEdit *Edit(const char *campo, int y = 10)
    {
        auto *e = new TZvoDBEdit(&ventana);
        e->setGeometry(140, y, 150, 24);
        e->SetDataSource(&fuente);
        e->SetDataField(campo);
        e->show();
        return e;
    }
};

TEST_F(ZvoDBEditTest, ShowsTheFieldAndWritesWhatIsTypedWhenLeaving)
{
    TZvoDBEdit *codigo = Edit("CODIGO");
    TZvoDBEdit *otro = Edit("N", 40);
    Mostrar();
    EXPECT_EQ(codigo->text().toStdString(), "C1");
    // The limit follows the length of CODIGO, the same 10 the larger text box gets as its maximum.
    EXPECT_EQ(codigo->maxLength(), 10);
    Enfocar(codigo);
    codigo->selectAll();
    QTest::keyClicks(codigo, "X9");
    // Typing puts the record in edit at once, but the post waits until the focus leaves.
    EXPECT_EQ(tabla.State(), dsEdit);
    Enfocar(otro);
    EXPECT_EQ(tabla.State(), dsBrowse);
    EXPECT_EQ(tabla.FieldByName("CODIGO").AsString(), "X9");
    // Moving the record shows the new one.
    tabla.Next();
    EXPECT_EQ(codigo->text().toStdString(), "C2");
    // A change from the context menu puts the record in edit and keeps the new text; a menu
    // or another window taking the focus for a while does not post it.
    Enfocar(codigo);
    // end(false) puts the caret last without selecting, so insert appends as a menu paste would,
    // with no key events.
    codigo->end(false);
    codigo->insert(QStringLiteral("Z"));
    EXPECT_EQ(tabla.State(), dsEdit);
    EXPECT_EQ(codigo->text(), QStringLiteral("C2Z"));
    // Focus lost to a popup or to another window neither posts nor reverts the text.
    for (Qt::FocusReason r : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent fuera(QEvent::FocusOut, r);
        QCoreApplication::sendEvent(codigo, &fuera);
        EXPECT_EQ(tabla.State(), dsEdit);
        EXPECT_EQ(codigo->text(), QStringLiteral("C2Z"));
    }
    // A real move to another control is what posts C2Z.
    Enfocar(otro);
    EXPECT_EQ(tabla.FieldByName("CODIGO").AsString(), "C2Z");
}

// The button shows on the focused control only when the main form answers above 0; Space
// asks for the lookup as a filter only in state 2 and only in an empty or selected box.
TEST_F(ZvoDBEditTest, LookupStateButtonAndSpace)
{
    // respuesta is the main form's answer, boton whether the button shows, espacioOjea whether
    // Space asks for a lookup.
    struct Caso {
        intptr_t respuesta;
        bool boton;
        bool espacioOjea;
    };
    // Answers 0, 1 and 2: only above 0 shows the button, only 2 turns Space into a request.
    for (const Caso &c : {Caso{0, false, false}, Caso{1, true, false}, Caso{2, true, true}}) {
        SCOPED_TRACE(c.respuesta);
        main.Ojear = c.respuesta;
        main.Ojeos.clear();
        TZvoDBEdit *e = Edit("CODIGO");
        TZvoDBEdit *otro = Edit("N", 40);
        Mostrar();
        // The state is asked for on entry, so before the focus it is 0 and the button is hidden.
        EXPECT_EQ(e->EstadoOjear(), 0);
        EXPECT_FALSE(e->Button()->isVisible());
        Enfocar(e);
        EXPECT_EQ(e->EstadoOjear(), c.respuesta);
        EXPECT_EQ(e->Button()->isVisible(), c.boton);
        EXPECT_EQ(e->Button()->text(), QStringLiteral("..."));
        // With everything selected, Space in state 2 becomes a request whose second value is 1 and
        // the text stays C1; otherwise it replaces the selection with a blank.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Space);
        if (c.espacioOjea) {
            ASSERT_EQ(main.Ojeos.size(), 1u);
            EXPECT_EQ(main.Ojeos[0].first, e);
            EXPECT_EQ(main.Ojeos[0].second, 1);
            EXPECT_EQ(e->text(), QStringLiteral("C1"));
        } else {
            EXPECT_TRUE(main.Ojeos.empty());
            EXPECT_EQ(e->text(), QStringLiteral(" "));
        }
        // Not empty nor selected: Space is typed even in state 2.
        e->end(false);
        QTest::keyClick(e, Qt::Key_Space);
        EXPECT_TRUE(e->text().endsWith(QLatin1Char(' ')));
        // Cancel drops the typed edit, so the next case starts from C1 in browse.
        tabla.Cancel();
        Enfocar(otro);
        EXPECT_EQ(e->EstadoOjear(), 0);
        EXPECT_FALSE(e->Button()->isVisible());
        // Both controls are deleted so the next case's pair, built at the same places, stands
        // alone.
        delete e;
        delete otro;
    }
}

TEST_F(ZvoDBEditTest, ButtonCaptionAndClick)
{
    main.Ojear = 1;
    // A multi-selection delimiter on CODIGO makes its caption ":::"; N has none and keeps "...".
    qobject_cast<TZvoIBStringField *>(&tabla.FieldByName("CODIGO"))->OjearMultiSelDelim = ";";
    TZvoDBEdit *multi = Edit("CODIGO");
    TZvoDBEdit *simple = Edit("N", 40);
    Mostrar();
    Enfocar(multi);
    EXPECT_EQ(multi->Button()->text(), QStringLiteral(":::"));
    QTest::mouseClick(multi->Button(), Qt::LeftButton);
    ASSERT_EQ(main.Ojeos.size(), 1u);
    // A button click sends the request with 0 as its second value, where Space sends 1.
    EXPECT_EQ(main.Ojeos[0], (std::pair<QObject *, int>(multi, 0)));
    Enfocar(simple);
    EXPECT_EQ(simple->Button()->text(), QStringLiteral("..."));
    // A handler replaces the request; a read-only box does nothing.
    int clics = 0;
    // With a handler, the request is not sent: clics reaches 1 and Ojeos stays at 1; the second
    // click, on a read-only box, does neither.
    simple->OnButtonClick = [&clics](TZvoDBEdit &) { ++clics; };
    QTest::mouseClick(simple->Button(), Qt::LeftButton);
    simple->SetReadOnly(true);
    QTest::mouseClick(simple->Button(), Qt::LeftButton);
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(main.Ojeos.size(), 1u);
}

TEST_F(ZvoDBEditTest, NoMainFormNoButton)
{
    // With no main form EstadoOjear is -1 and the button stays hidden.
    TZvoFormBase::SetMainForm(nullptr);
    TZvoDBEdit *e = Edit("CODIGO");
    Mostrar();
    Enfocar(e);
    EXPECT_EQ(e->EstadoOjear(), -1);
    EXPECT_FALSE(e->Button()->isVisible());
}

// A main form that answers below 0 to 0x1405 makes data controls read-only while entered.
TEST_F(ZvoDBEditTest, ReadOnlyByTheMainForm)
{
    // Below 0: the control reports SoloLecturaPorFormPrincipal but is read-only only while
    // focused, so typed keys do not edit and leaving still works.
    main.SoloLectura = -1;
    TZvoDBEdit *e = Edit("CODIGO");
    TZvoDBEdit *otro = Edit("N", 40);
    Mostrar();
    EXPECT_TRUE(e->SoloLecturaPorFormPrincipal());
    Enfocar(otro);
    EXPECT_FALSE(e->isReadOnly());
    Enfocar(e);
    EXPECT_TRUE(e->isReadOnly());
    QTest::keyClicks(e, "x");
    EXPECT_EQ(tabla.State(), dsBrowse);
    Enfocar(otro);
    EXPECT_TRUE(otro->hasFocus());
    EXPECT_FALSE(e->hasFocus());
    EXPECT_FALSE(e->isReadOnly());
}

// '.' becomes the decimal comma where the field takes a comma; other rejected characters
// are dropped.
TEST_F(ZvoDBEditTest, TypedCharactersOfNumberFields)
{
    struct Caso {
        const char *campo;
        const char *tecleado;
        const char *queda;
    };
    TZvoDBEdit *importe = Edit("IMPORTE");
    TZvoDBEdit *n = Edit("N", 40);
    TZvoDBEdit *codigo = Edit("CODIGO", 70);
    Mostrar();
    ASSERT_NE(qobject_cast<TZvoFloatField *>(&tabla.FieldByName("IMPORTE")), nullptr);
    // The float field turns '.' into ',' and drops 'a', so "1a.2" gives "1,2"; N drops both '.'
    // and 'x', giving "123"; the string field keeps everything.
    for (const Caso &c : {Caso{"IMPORTE", "12.5", "12,5"}, Caso{"IMPORTE", "1a.2", "1,2"}, Caso{"N", "1.2x3", "123"},
                          Caso{"CODIGO", "a.b", "a.b"}}) {
        SCOPED_TRACE(c.tecleado);
        TZvoDBEdit *e = std::string(c.campo) == "IMPORTE" ? importe : std::string(c.campo) == "N" ? n : codigo;
        Enfocar(e);
        e->selectAll();
        QTest::keyClicks(e, c.tecleado);
        EXPECT_EQ(e->text().toStdString(), c.queda);
    }
    // IMPORTE was posted when the focus moved on to N, so its last text "1,2" reads back as 1.2.
    Enfocar(codigo);
    EXPECT_DOUBLE_EQ(tabla.FieldByName("IMPORTE").AsFloat(), 1.2);
}

TEST_F(ZvoDBEditTest, KeyViolationIsReportedWithFieldAndValue)
{
    // A throwing BeforePost stands for the engine's message; the control turns it into field name
    // and value.
    tabla.BeforePost = [](TDataSet &) { throw EZvoError("Key violation."); };
    TZvoDBEdit *e = Edit("CODIGO");
    TZvoDBEdit *otro = Edit("N", 40);
    Mostrar();
    tabla.Edit();
    tabla.FieldByName("CODIGO").SetAsString("7");
    try {
        // PostCampo lets the error reach the caller.
        e->PostCampo();
        FAIL() << "no error";
    } catch (const EZvoError &err) {
        EXPECT_EQ(std::string(err.what()), "Clave no válida\rProbablemente CODIGO: 7 ya exista");
    }
    // Leaving the field: the record goes back, the user stays in the field, the error is shown.
    Enfocar(e);
    // The unposted "7" is still shown, so the typed 8 makes "78", the value the message names.
    QTest::keyClicks(e, "8");
    Enfocar(otro);
    EXPECT_EQ(tabla.State(), dsBrowse);
    EXPECT_EQ(tabla.FieldByName("CODIGO").AsString(), "C1");
    EXPECT_TRUE(e->hasFocus());
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_EQ(errores[0], "Clave no válida\rProbablemente CODIGO: 78 ya exista");
}

// DelayPost: moving between two controls of the same dataset keeps the record in edit;
// leaving for a control of another dataset posts it.
TEST_F(ZvoDBEditTest, DelayPostBetweenTwoEditsOfOneDataset)
{
    // A second table and source so that ajeno belongs to another dataset.
    TZvoMemoryTable otraTabla;
    otraTabla.FieldDefs() = {{"X", ftString, 5}};
    otraTabla.Open();
    TZvoDataSource otraFuente;
    otraFuente.SetDataSet(&otraTabla);
    TZvoDBEdit *codigo = Edit("CODIGO");
    TZvoDBEdit *n = Edit("N", 40);
    auto *ajeno = new TZvoDBEdit(&ventana);
    ajeno->setGeometry(140, 70, 150, 24);
    ajeno->SetDataSource(&otraFuente);
    ajeno->SetDataField("X");
    Mostrar();
    for (bool delay : {false, true}) {
        SCOPED_TRACE(delay);
        // Here DelayPost is set on the field, not on the dataset; the typed value is in the field
        // even while the post waits.
        qobject_cast<TZvoIBStringField *>(&tabla.FieldByName("CODIGO"))->DelayPost = delay;
        Enfocar(codigo);
        codigo->selectAll();
        QTest::keyClicks(codigo, delay ? "D" : "P");
        Enfocar(n);
        EXPECT_EQ(tabla.State(), delay ? dsEdit : dsBrowse);
        EXPECT_EQ(tabla.FieldByName("CODIGO").AsString(), delay ? "D" : "P");
        Enfocar(ajeno);
        EXPECT_EQ(tabla.State(), dsBrowse);
    }
}

TEST_F(ZvoDBEditTest, EnterMovesOnOrPostsWhereItCannot)
{
    TZvoDBEdit *codigo = Edit("CODIGO");
    TZvoDBEdit *n = Edit("N", 40);
    Mostrar();
    Enfocar(codigo);
    QTest::keyClicks(codigo, "Z");
    // Return moves to the next control, and leaving posts.
    QTest::keyClick(codigo, Qt::Key_Return);
    EXPECT_TRUE(n->hasFocus());
    EXPECT_EQ(tabla.State(), dsBrowse);
    // With N unable to take the focus, Return cannot move on and posts in place: "C1" plus "Z"
    // plus "Y" gives "C1ZY".
    n->setFocusPolicy(Qt::NoFocus);
    codigo->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(codigo, "Y");
    QTest::keyClick(codigo, Qt::Key_Return);
    EXPECT_EQ(tabla.State(), dsBrowse);
    EXPECT_EQ(tabla.FieldByName("CODIGO").AsString(), "C1ZY");
    // PgDn and PgUp move the record; Esc in edit state gives the value back.
    QTest::keyClick(codigo, Qt::Key_PageDown);
    EXPECT_EQ(codigo->text(), QStringLiteral("C2"));
    QTest::keyClicks(codigo, "Q");
    // Esc cancels the typed Q, the text returns to C2 and the record to browse.
    QTest::keyClick(codigo, Qt::Key_Escape);
    EXPECT_EQ(tabla.State(), dsBrowse);
    EXPECT_EQ(codigo->text(), QStringLiteral("C2"));
    QTest::keyClick(codigo, Qt::Key_PageUp);
    EXPECT_EQ(codigo->text(), QStringLiteral("C1ZY"));
}

TEST_F(ZvoDBEditTest, ReadOnlyAndHighlightColours)
{
    TZvoDBEdit *e = Edit("CODIGO");
    const QColor antes = e->Color();
    e->SetHighlighted(true);
    tabla.FieldByName("CODIGO").ReadOnly = true;
    e->ActualizarColor();
    // The highlight is set first, to show that a read-only field with the default ReadOnlyColor
    // keeps its colour either way.
    EXPECT_EQ(e->Color(), antes);  // ReadOnlyColor at its default: never changes
    e->SetReadOnlyColor(QColor(Qt::lightGray));
    // Highlighted and read-only, the highlight colour wins over the read-only one.
    EXPECT_EQ(e->Color(), QColor(0xF0, 0x80, 0x80));
    e->SetHighlighted(false);
    EXPECT_EQ(e->Color(), QColor(Qt::lightGray));
    tabla.FieldByName("CODIGO").ReadOnly = false;
    // Once the field can be written again, the control's own colour comes back.
    e->SetColor(QColor(Qt::yellow));
    e->ActualizarColor();
    EXPECT_EQ(e->Color(), QColor(Qt::yellow));
}

TEST_F(ZvoDBEditTest, DesignTimeColumnAndWidth)
{
    TZvoDBEdit *e = Edit("CODIGO");
    e->SetColumna(2);
    EXPECT_EQ(e->x(), 140);  // only while designing
    e->Disenando = true;
    e->SetColumna(2);
    EXPECT_EQ(e->x(), 403);
    // A negative column leaves the position as column 2 set it.
    e->SetColumna(-1);
    EXPECT_EQ(e->x(), 403);
    e->SetAnchoEstandar(3);
    EXPECT_EQ(e->width(), 240);
    // 9 is not applied; the width stays what 3 gave.
    e->SetAnchoEstandar(9);
    EXPECT_EQ(e->width(), 240);
}

TEST_F(ZvoDBEditTest, CaptionsFromTheDictionaryAndTheOwnLabel)
{
    auto dic = std::make_shared<TDicInterno>();
    TCampo *campo = dic->Add();
    campo->SetCampo("CODIGO");
    // The first line becomes DESC1 and TITULO becomes its own entry; the third line, with a blank
    // in its key, is kept whole under DESC3.
    campo->Descripcion = "Código del cliente\nTITULO=Importe\nNO VALE=x";
    tabla.SetDicInterno(dic);
    tabla.FieldByName("CODIGO").SetDisplayLabel("Código");
    auto *e = new TZvoDBEdit(&ventana);
    e->setGeometry(140, 10, 150, 24);
    // "DESC7" without '=' is stored as an empty value; the escaped "\n" in OTRO later becomes a
    // line break.
    e->LabelCaptions().SetText("DESC7\nOTRO=dos\\npalabras");
    e->SetDataSource(&fuente);
    e->SetDataField("CODIGO");
    EXPECT_EQ(e->LabelCaptions().Values("DESC7"), "");
    EXPECT_GE(e->LabelCaptions().IndexOf("DESC7="), 0);
    EXPECT_EQ(e->LabelCaptions().Values("DESC1"), "Código del cliente");
    EXPECT_EQ(e->LabelCaptions().Values("TITULO"), "Importe");
    EXPECT_EQ(e->LabelCaptions().Values("DESC3"), "NO VALE=x");
    EXPECT_EQ(e->LabelCaptions().Values("FieldName"), "Código");

    auto *propia = new TZvoLabel(&ventana);
    // Attaching makes the label the control's own and places it at its left: x 140 - 123, y 10 +
    // 6, width 120, height 24 - 6.
    propia->SetDBEditCaption("FieldName");
    propia->SetZvoDBEdit(e);
    EXPECT_TRUE(propia->EsLabelMio());
    EXPECT_EQ(propia->geometry(), QRect(140 - 123, 10 + 6, 120, 24 - 6));
    // The caption is the display label followed by the dots of Puntos, which hold 82 characters.
    EXPECT_EQ(propia->Caption(), "Código" + TZvoLabel::Puntos());
    Mostrar();
    EXPECT_EQ(TZvoLabel::Puntos().size(), 82u);
    // The control moves: its labels follow.
    e->move(200, 50);
    EXPECT_EQ(propia->pos(), QPoint(200 - 123, 56));
    // Moved by someone else, the label keeps its new place relative to the control; made
    // wider, its right edge stays next to the control.
    propia->move(propia->x() - 10, propia->y() + 2);
    EXPECT_EQ(propia->OffsetX(), -133);
    EXPECT_EQ(propia->OffsetY(), 8);
    const int derecha = propia->geometry().right();
    propia->resize(propia->width() + 20, propia->height());
    EXPECT_EQ(propia->geometry().right(), derecha);
    e->move(210, 50);
    EXPECT_EQ(propia->pos(), QPoint(210 - 153, 58));

    auto *otra = new TZvoLabel(&ventana);
    otra->SetDBEditCaption("OTRO");
    otra->setWordWrap(true);
    otra->SetZvoDBEdit(e);
    // Caption holds "\r\n" while the shown text has "\n".
    EXPECT_EQ(otra->Caption(), "dos\r\npalabras");
    EXPECT_EQ(otra->text(), QStringLiteral("dos\npalabras"));
    // The control counts its labels: deleting one drops the count, and deleting the control clears
    // the remaining label's link.
    EXPECT_EQ(e->ZvoLabels().Count(), 2);
    delete otra;
    EXPECT_EQ(e->ZvoLabels().Count(), 1);
    delete e;
    EXPECT_EQ(propia->GetZvoDBEdit(), nullptr);
}

// A table whose dictionary has warnings: the field's warning becomes the hint and its
// highlight mark the control's, once the link is active.
TEST_F(ZvoDBEditTest, DictionaryWarningBecomesTheHint)
{
    auto dic = std::make_shared<TDicInterno>();
    TCampo *campo = dic->Add();
    campo->SetCampo("CODIGO");
    campo->Advertencia = "Revise el código";
    campo->Resaltado = true;
    dic->Add()->SetCampo("N");
    dic->CalcularAdvertencias();
    tabla.SetDicInterno(dic);
    auto *e = new TZvoDBEdit(&ventana);
    // The field is set before the source; the hint and highlight appear once the link is active.
    e->SetDataField("CODIGO");
    e->SetDataSource(&fuente);
    EXPECT_EQ(e->toolTip(), QStringLiteral("Revise el código"));
    EXPECT_TRUE(e->Highlighted());
    auto *n = new TZvoDBEdit(&ventana);
    n->SetDataField("N");
    n->SetDataSource(&fuente);
    EXPECT_TRUE(n->toolTip().isEmpty());
    EXPECT_FALSE(n->Highlighted());
}

// The field's text in the larger box: written back when the control may edit it; a
// read-only control leaves the field as it was, read-only flag included, also when the box
// raises.
TEST_F(ZvoDBEditTest, TextPopupRestoresTheFieldsReadOnlyFlag)
{
    TZvoDBEdit *e = Edit("CODIGO");
    TField &f = tabla.FieldByName("CODIGO");
    bool vistoSoloLectura = false;
    // SetEditorTextoSimple replaces the box and returns the previous one, restored at the end for
    // later tests.
    TEditorTextoSimple antes = SetEditorTextoSimple(
        [&](int, int, std::string &texto, bool soloLectura, int &, int maximo) {
            vistoSoloLectura = soloLectura;
            EXPECT_EQ(maximo, 10);
            if (texto == "boom")
                throw EZvoError("fallo del cuadro");
            texto = "NUEVO";
            return mrOK;
        });
    // On a writable control the box is told it may edit and NUEVO goes into the field, which is
    // left in edit and posted below.
    e->EditarTextoCampo();
    EXPECT_FALSE(vistoSoloLectura);
    EXPECT_EQ(f.AsString(), "NUEVO");
    EXPECT_FALSE(f.ReadOnly);
    tabla.Post();

    // Read-only: the box is told so, the field keeps NUEVO, and its ReadOnly flag is false again
    // afterwards.
    e->SetReadOnly(true);
    e->EditarTextoCampo();
    EXPECT_TRUE(vistoSoloLectura);
    EXPECT_EQ(f.AsString(), "NUEVO");
    EXPECT_FALSE(f.ReadOnly);

    // The box gets the control's text, so "boom" makes it raise; the flag is still false after the
    // exception.
    e->setText(QStringLiteral("boom"));
    EXPECT_THROW(e->EditarTextoCampo(), EZvoError);
    EXPECT_FALSE(f.ReadOnly);
    SetEditorTextoSimple(antes);
}

TEST(ZvoDlgSimpleTextBoxTest, KeysAndPlacement)
{
    struct Caso {
        int x;
        Qt::Key tecla;
        int resultado;
    };
    const int ancho = QApplication::primaryScreen()->geometry().width();
    // -40 is pulled to x 0; a place past the screen's width is pulled back to width minus the
    // box's width minus 1.
    for (const Caso &c : {Caso{-40, Qt::Key_Return, mrOK}, Caso{ancho + 10, Qt::Key_Escape, mrCancel}}) {
        QPoint pos;
        int anchoCaja = 0;
        // EditarTextoSimple blocks in the modal box, so the zero timer runs inside its loop, types
        // and closes it.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<TZvoDlgSimpleTextBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            pos = box->pos();
            anchoCaja = box->width();
            QTest::keyClicks(box->TextBox(), "xy");
            QTest::keyClick(box->TextBox(), c.tecla);
        });
        std::string texto = "ab";
        int caret = 2;
        // Maximum 3: "ab" plus "xy" is cut to "abx", and it is read back even after Escape.
        EXPECT_EQ(EditarTextoSimple(c.x, 5, texto, false, caret, 3), c.resultado);
        // The text is read back whatever the answer, cut at the maximum length.
        EXPECT_EQ(texto, "abx");
        if (c.x < 0)
            EXPECT_EQ(pos.x(), 0);
        else
            EXPECT_EQ(pos.x(), ancho - anchoCaja - 1);
    }
}

}  // namespace

namespace {

// A memory table with the application dataset's protection of filled-in fields.
class TTablaProtegida : public TZvoMemoryTable {
    Q_OBJECT
    Q_PROPERTY(bool PProtegerNoNulo MEMBER PProtegerNoNulo)
public:
    // Published as a Qt property so the control can read it by name; true protects fields that
    // already hold a value.
    bool PProtegerNoNulo = true;
};

TEST_F(ZvoDBEditTest, AFilledInFieldOfAProtectingDatasetIsReadOnlyWhileFocused)
{
    TTablaProtegida t;
    t.FieldDefs() = {{"CODIGO", ftString, 10}, {"NOMBRE", ftString, 20}};
    t.Open();
    t.Append();
    t.FieldByName("CODIGO").SetAsString("A");
    t.Post();
    // Only CODIGO is filled in, so it alone is protected.
    fuente.SetDataSet(&t);
    TZvoDBEdit *lleno = Edit("CODIGO");
    TZvoDBEdit *vacio = Edit("NOMBRE", 40);
    Mostrar();
    Enfocar(lleno);
    EXPECT_TRUE(lleno->isReadOnly());
    QTest::keyClicks(lleno, "x");
    EXPECT_EQ(t.State(), dsBrowse);
    Enfocar(vacio);
    EXPECT_FALSE(lleno->isReadOnly());
    EXPECT_FALSE(vacio->isReadOnly());
    QTest::keyClicks(vacio, "y");
    EXPECT_EQ(t.State(), dsEdit);
    t.PProtegerNoNulo = false;
    Enfocar(lleno);
    EXPECT_FALSE(lleno->isReadOnly());
    // The fixture's source goes back to its own table before t is destroyed.
    fuente.SetDataSet(&tabla);
}

}  // namespace

#include "zvodbedit_test.moc"
