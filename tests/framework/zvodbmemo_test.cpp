/*
 * Tests TZvoDBMemo on the data-control fixture's table, data source and window. The Memo and Edit
 * helpers place a memo and a plain edit, both bound to a field, in the window. The edit gives the
 * tests a second control to move the focus to. Each test shows the window, moves the focus and
 * types, then checks the memo's text and state and the table's field value and state.
 */
#include "datacontrolfixture.h"

#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbmemo.h"

#include <QToolButton>

namespace {

class ZvoDBMemoTest : public DataControlTest {
protected:
    // The window owns the memo, so it is freed with the window. The edit goes below the memo, so
    // the two never overlap.
    TZvoDBMemo *Memo(const char *campo)
    {
        auto *m = new TZvoDBMemo(&ventana);
        m->setGeometry(140, 10, 220, 80);
        m->SetDataSource(&fuente);
        m->SetDataField(campo);
        m->show();
        return m;
    }
    TZvoDBEdit *Edit(const char *campo)
    {
        auto *e = new TZvoDBEdit(&ventana);
        e->setGeometry(140, 120, 150, 24);
        e->SetDataSource(&fuente);
        e->SetDataField(campo);
        e->show();
        return e;
    }
};

TEST_F(ZvoDBMemoTest, EditsAMemoFieldAndWritesItWhenLeft)
{
    tabla.Edit();
    tabla.FieldByName("NOTA").SetAsString("línea 1\nlínea 2");
    tabla.Post();
    TZvoDBMemo *m = Memo("NOTA");
    TZvoDBEdit *e = Edit("CODIGO");
    Mostrar();
    // With the default automatic display, the stored text is loaded and shown as soon as the
    // window is shown.
    EXPECT_EQ(m->toPlainText(), QStringLiteral("línea 1\nlínea 2"));
    EXPECT_TRUE(m->Cargado());
    Enfocar(m);
    m->moveCursor(QTextCursor::End);
    // Return inserts a line break here because returns are allowed. The typing puts the record in
    // edit.
    QTest::keyClick(m, Qt::Key_Return);
    QTest::keyClicks(m, "fin");
    EXPECT_EQ(tabla.State(), dsEdit);
    Enfocar(e);
    // Leaving writes the text; the post is the form's, or PostCampo's.
    EXPECT_EQ(tabla.FieldByName("NOTA").AsString(), "línea 1\nlínea 2\nfin");
    EXPECT_EQ(tabla.State(), dsEdit);
    m->PostCampo();
    EXPECT_EQ(tabla.State(), dsBrowse);
    // Esc in edit state gives the field's value back and keeps the record in edit.
    Enfocar(m);
    QTest::keyClicks(m, "x");
    QTest::keyClick(m, Qt::Key_Escape);
    // Escape drops the typed "x" and shows the field's value again.
    EXPECT_EQ(m->toPlainText(), QStringLiteral("línea 1\nlínea 2\nfin"));
}

TEST_F(ZvoDBMemoTest, WithoutAutoDisplayShowsTheLabelUntilEnter)
{
    tabla.Edit();
    tabla.FieldByName("NOTA").SetAsString("texto");
    tabla.FieldByName("NOTA").SetDisplayLabel("Nota");
    tabla.Post();
    auto *m = new TZvoDBMemo(&ventana);
    m->SetAutoDisplay(false);
    m->SetDataSource(&fuente);
    m->SetDataField("NOTA");
    m->show();
    Mostrar();
    // Without automatic display the memo shows the field's display label in brackets and is not
    // loaded. Typed keys are ignored and the record stays in browse state until Return loads the
    // value.
    EXPECT_EQ(m->toPlainText(), QStringLiteral("(Nota)"));
    EXPECT_FALSE(m->Cargado());
    Enfocar(m);
    QTest::keyClicks(m, "zz");  // not loaded: nothing is typed
    EXPECT_EQ(m->toPlainText(), QStringLiteral("(Nota)"));
    EXPECT_EQ(tabla.State(), dsBrowse);
    QTest::keyClick(m, Qt::Key_Return);
    EXPECT_TRUE(m->Cargado());
    EXPECT_EQ(m->toPlainText(), QStringLiteral("texto"));
}

TEST_F(ZvoDBMemoTest, DirectInputOffMakesItReadOnlyWithTheButtonDisabled)
{
    // The test main form answers 1 when asked about a field.
    main.Ojear = 1;
    TZvoDBMemo *m = Memo("NOTA");
    // With direct input off, the memo is read-only and its button shows but is disabled, so typing
    // starts no edit. Turning it back on enables both, and a click records the memo and 0 in
    // Ojeos.
    m->SetDirectInput(false);
    Mostrar();
    Enfocar(m);
    EXPECT_TRUE(m->isReadOnly());
    EXPECT_TRUE(m->Button()->isVisible());
    EXPECT_FALSE(m->Button()->isEnabled());
    QTest::keyClicks(m, "abc");
    EXPECT_EQ(tabla.State(), dsBrowse);
    m->SetDirectInput(true);
    EXPECT_FALSE(m->isReadOnly());
    EXPECT_TRUE(m->Button()->isEnabled());
    QTest::mouseClick(m->Button(), Qt::LeftButton);
    ASSERT_EQ(main.Ojeos.size(), 1u);
    EXPECT_EQ(main.Ojeos[0], (std::pair<QObject *, int>(m, 0)));
}

TEST_F(ZvoDBMemoTest, TextFieldKeepsItsSizeAndEnterMovesOnWithoutReturns)
{
    TZvoDBMemo *m = Memo("CODIGO");
    TZvoDBEdit *e = Edit("N");
    m->WantReturns = false;
    Mostrar();
    // MaxLength comes from the size of the CODIGO field.
    EXPECT_EQ(m->MaxLength(), 10);
    Enfocar(m);
    m->moveCursor(QTextCursor::End);
    QTest::keyClicks(m, "123456789");
    // The text already begins with "C1", so only eight of the nine typed digits fit in the 10
    // characters.
    EXPECT_EQ(m->toPlainText(), QStringLiteral("C112345678"));
    // With WantReturns off, Return writes the field and moves the focus to the next control
    // instead of adding a line.
    QTest::keyClick(m, Qt::Key_Return);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(tabla.FieldByName("CODIGO").AsString(), "C112345678");
}

}  // namespace
