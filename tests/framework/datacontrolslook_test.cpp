/*
 * Checks the look of the data controls and of the simple text box dialog using the shared
 * fixture's table and source. The first test binds edits, a memo and a checkbox to the fixture's
 * source and gives each its own label. It then checks the geometry of labels, captions and lookup
 * buttons. With ZVO_GRAB_DIR set, both tests also save screenshots there.
 */
#include "datacontrolfixture.h"

#include "framework/controls/zvodbcheckbox.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/controls/zvodlgsimpletextbox.h"
#include "framework/controls/zvolabel.h"

#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// The controls as a user sees them: own labels to the left of their controls, captions
// readable up to the dotted leader, the lookup button inside the edit and beside its text.
// With ZVO_GRAB_DIR set the form is also saved as datacontrols.png there.
TEST_F(DataControlTest, AFormOfDataControlsReadsWell)
{
    // The main form answers yes to the lookup question, so the edits and the memo show their
    // lookup buttons.
    main.Ojear = 1;
    tabla.FieldByName("CODIGO").SetDisplayLabel("Código de cliente");
    tabla.FieldByName("IMPORTE").SetDisplayLabel("Importe");
    tabla.FieldByName("NOTA").SetDisplayLabel("Observaciones");
    tabla.FieldByName("ACTIVO").SetDisplayLabel("Activo");
    // Fills the remaining fields of the first record, where SetUp left the table, so every control
    // has a value.
    tabla.Edit();
    tabla.FieldByName("IMPORTE").SetAsFloat(1234.5);
    tabla.FieldByName("NOTA").SetAsString("Cliente de la zona norte.\nPaga a 30 días.");
    tabla.FieldByName("ACTIVO").SetAsString("S");
    tabla.Post();
    ventana.resize(420, 200);
    int y = 10;
    std::vector<std::pair<QWidget *, TZvoLabel *>> pares;
    // Ties a new label to a control and takes its caption from the field's display label, keeping
    // the pair for the layout checks.
    auto etiqueta = [&](QWidget *control) {
        auto *l = new TZvoLabel(&ventana);
        l->SetDBEditCaption("FieldName");
        l->SetZvoDBEdit(control);
        pares.push_back({control, l});
    };
    // Stacks each edit at x 140 in steps of 32 pixels. CODIGO sits at y 10, IMPORTE at 42, the
    // memo at 74, and the checkbox at 146.
    auto edit = [&](const char *campo) {
        auto *e = new TZvoDBEdit(&ventana);
        e->setGeometry(140, y, 180, 24);
        e->SetDataSource(&fuente);
        e->SetDataField(campo);
        etiqueta(e);
        y += 32;
        return e;
    };
    TZvoDBEdit *codigo = edit("CODIGO");
    edit("IMPORTE");
    auto *memo = new TZvoDBMemo(&ventana);
    memo->setGeometry(140, y, 260, 64);
    memo->SetDataSource(&fuente);
    memo->SetDataField("NOTA");
    etiqueta(memo);
    y += 72;
    auto *caja = new TZvoDBCheckBox(&ventana);
    // The field name given as caption is replaced by the display label "Activo" once the box is
    // bound. The stored "S" shows it checked.
    caja->setText(QStringLiteral("ACTIVO"));
    caja->SetValueChecked("S");
    caja->SetValueUnchecked("N");
    caja->SetDataSource(&fuente);
    caja->SetDataField("ACTIVO");
    caja->setGeometry(140, y, 180, 24);
    Mostrar();
    Enfocar(codigo);
    for (auto [control, label] : pares) {
        SCOPED_TRACE(label->Caption());
        EXPECT_LE(label->geometry().right(), control->x()) << "the label ends before its control";
        // The caption is cut at the dotted leader ".  ." and trimmed, so only the readable words
        // are measured against the label's width.
        const QString caption = QString::fromStdString(label->GetZvoDBEdit() ? label->Caption() : "")
                                    .section(QStringLiteral(".  ."), 0, 0)
                                    .trimmed();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(caption), label->width()) << "the caption is not cut";
        EXPECT_GE(label->height(), label->fontMetrics().height()) << "a whole line of text fits";
    }
    ASSERT_TRUE(codigo->Button()->isVisible());
    EXPECT_TRUE(codigo->rect().contains(codigo->Button()->geometry()));
    EXPECT_GE(codigo->Button()->height(), codigo->fontMetrics().height());
    // The right text margin is the button's width plus two pixels, so typed text stops before the
    // button.
    EXPECT_EQ(codigo->textMargins().right(), codigo->Button()->width() + 2) << "the text stops before the button";
    EXPECT_EQ(caja->text(), QStringLiteral("Activo"));
    EXPECT_EQ(caja->checkState(), Qt::Checked);
    EXPECT_GE(caja->width(), caja->sizeHint().width());
    // The memo's button sits beside its text, not over it.
    Enfocar(memo);
    ASSERT_TRUE(memo->Button()->isVisible());
    const QRect texto = memo->viewport()->geometry();
    EXPECT_LE(texto.right(), memo->Button()->x());
    EXPECT_TRUE(memo->rect().contains(memo->Button()->geometry()));
    if (const QByteArray dir = qgetenv("ZVO_GRAB_DIR"); !dir.isEmpty())
        ventana.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/datacontrols-memo.png"));
    Enfocar(codigo);
    const QPixmap foto = ventana.grab();
    EXPECT_FALSE(foto.isNull());
    if (const QByteArray dir = qgetenv("ZVO_GRAB_DIR"); !dir.isEmpty())
        foto.save(QString::fromLocal8Bit(dir) + QStringLiteral("/datacontrols.png"));
}

// The larger text box holds a few lines of an ordinary field's text.
TEST(ZvoDlgSimpleTextBoxLook, ShowsSeveralLines)
{
    TZvoDlgSimpleTextBox box;
    box.TextBox()->setPlainText(QStringLiteral("Primera línea del texto\nSegunda línea\nTercera"));
    box.show();
    const QFontMetrics fm = box.TextBox()->fontMetrics();
    // Three lines of the font's spacing and the longest line's width must fit in the text area.
    EXPECT_GE(box.TextBox()->viewport()->height(), fm.lineSpacing() * 3);
    EXPECT_GE(box.TextBox()->viewport()->width(), fm.horizontalAdvance(QStringLiteral("Primera línea del texto")));
    if (const QByteArray dir = qgetenv("ZVO_GRAB_DIR"); !dir.isEmpty())
        box.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/textbox.png"));
}

}  // namespace
