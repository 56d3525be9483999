/*
 * Tests TZvoDBCheckBox against the fixture's memory table through its data source: how the field's
 * text becomes a check state, how a click writes a list value and posts, how a DelayPost dataset
 * holds that post, and how caption and read-only font follow the field. Caja builds a new box
 * bound to one field with its checked and unchecked lists, Valor changes ACTIVO through an edit
 * and a post, and Clic clicks where the mark is drawn.
 */
#include "datacontrolfixture.h"

#include "database/dataset/zvoibstringfield.h"
#include "framework/controls/zvodbcheckbox.h"
#include "framework/controls/zvodbedit.h"

namespace {

// A memory table that publishes DelayPost, as the application's editable dataset does.
class TTablaConDelay : public TZvoMemoryTable {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
public:
    // Published by MEMBER as a Qt property so it can be read by name; the test flips it between
    // clicks.
    bool DelayPost = false;
};

class ZvoDBCheckBoxTest : public DataControlTest {
protected:
    TZvoDBCheckBox *Caja(const char *campo, const char *si, const char *no)
    {
        auto *c = new TZvoDBCheckBox(&ventana);
        c->setGeometry(140, 10, 200, 24);
        c->SetValueChecked(si);
        c->SetValueUnchecked(no);
        c->SetDataSource(&fuente);
        c->SetDataField(campo);
        c->show();
        return c;
    }
    // Where the user clicks: on the box's mark.
    static void Clic(TZvoDBCheckBox *caja) { QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(8, caja->height() / 2)); }
    // A null text clears the field, to reach the null case; the post leaves the table in browse
    // before any box reads it.
    void Valor(const char *texto)
    {
        tabla.Edit();
        if (texto)
            tabla.FieldByName("ACTIVO").SetAsString(texto);
        else
            tabla.FieldByName("ACTIVO").Clear();
        tabla.Post();
    }
};

// Every entry of a list counts, trimmed and without regard to case; a text in neither list
// or a null shows the third state.
TEST_F(ZvoDBCheckBoxTest, StateOfTheFieldsText)
{
    struct Caso {
        const char *si, *no, *texto;
        Qt::CheckState estado;
    };
    // " S" and "si" match "S; SI" because entries and text are trimmed and compared without case;
    // "SS" is grey because only a whole entry matches, never a part of one.
    const Caso casos[] = {
        {"S; SI", "N", "si", Qt::Checked},
        {"S; SI", "N", " S", Qt::Checked},
        {"SI;S", "N", "S", Qt::Checked},
        {"SI;S", "NO;N", "n", Qt::Unchecked},
        {"S", "N", "X", Qt::PartiallyChecked},
        {"S", "N", "SS", Qt::PartiallyChecked},
        {"S", "N", nullptr, Qt::PartiallyChecked},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.si) + " / " + (c.texto ? c.texto : "null"));
        Valor(c.texto);
        TZvoDBCheckBox *caja = Caja("ACTIVO", c.si, c.no);
        EXPECT_EQ(caja->checkState(), c.estado);
        // AllowGrayed stays false although the box shows the third state: that state comes from
        // the field, not from the user.
        EXPECT_FALSE(caja->AllowGrayed());
        // Each case gets a fresh box that is bound after Valor has set the field.
        delete caja;
    }
}

TEST_F(ZvoDBCheckBoxTest, AClickWritesTheListsFirstValueAndPosts)
{
    Valor("N");
    // The padded entries check trimming on write: a click stores "SI" and "NO", never " SI " or
    // "NO".
    TZvoDBCheckBox *caja = Caja("ACTIVO", " SI ;S", "NO; N");
    Mostrar();
    EXPECT_EQ(caja->checkState(), Qt::Unchecked);
    Clic(caja);
    EXPECT_EQ(caja->checkState(), Qt::Checked);
    // The plain memory table has no DelayPost, so the click posts at once.
    EXPECT_EQ(tabla.State(), dsBrowse);
    EXPECT_EQ(tabla.FieldByName("ACTIVO").AsString(), "SI");
    Clic(caja);
    EXPECT_EQ(tabla.FieldByName("ACTIVO").AsString(), "NO");
    // From the third state, without AllowGrayed, a click checks.
    Valor("?");
    EXPECT_EQ(caja->checkState(), Qt::PartiallyChecked);
    Clic(caja);
    EXPECT_EQ(caja->checkState(), Qt::Checked);
    EXPECT_EQ(tabla.FieldByName("ACTIVO").AsString(), "SI");
    // A read-only box goes back to the field's state.
    caja->SetReadOnly(true);
    Clic(caja);
    EXPECT_EQ(caja->checkState(), Qt::Checked);
    EXPECT_EQ(tabla.FieldByName("ACTIVO").AsString(), "SI");
}

TEST_F(ZvoDBCheckBoxTest, DelayPostWhileTheActiveControlEditsTheSameDataset)
{
    TTablaConDelay t;
    t.FieldDefs() = {{"ACTIVO", ftString, 1}, {"CODIGO", ftString, 5}};
    t.Open();
    t.Append();
    t.FieldByName("ACTIVO").SetAsString("N");
    t.Post();
    fuente.SetDataSet(&t);
    TZvoDBCheckBox *caja = Caja("ACTIVO", "S", "N");
    Mostrar();
    // With delay the click leaves t in edit and the test posts it by hand; the two clicks take N
    // to S and back, hence N at the end.
    for (bool delay : {true, false}) {
        SCOPED_TRACE(delay);
        t.DelayPost = delay;
        Clic(caja);
        EXPECT_EQ(t.State(), delay ? dsEdit : dsBrowse);
        if (delay)
            t.Post();
    }
    EXPECT_EQ(t.FieldByName("ACTIVO").AsString(), "N");
    // The source goes back to the fixture's table before t is destroyed at the end of this scope,
    // so it never points at a dead dataset.
    fuente.SetDataSet(&tabla);
}

TEST_F(ZvoDBCheckBoxTest, CaptionFollowsTheDisplayLabelAndReadOnlyIsItalic)
{
    tabla.FieldByName("ACTIVO").SetDisplayLabel("Activo");
    auto *caja = new TZvoDBCheckBox(&ventana);
    // The caption equals the field name, so binding replaces it with the display label; "Propio"
    // differs from the name and is kept.
    caja->setText(QStringLiteral("ACTIVO"));
    caja->SetDataSource(&fuente);
    caja->SetDataField("ACTIVO");
    EXPECT_EQ(caja->text(), QStringLiteral("Activo"));
    // A caption the user gave stays.
    caja->setText(QStringLiteral("Propio"));
    caja->SetDataField("CODIGO");
    EXPECT_EQ(caja->text(), QStringLiteral("Propio"));
    caja->SetReadOnly(true);
    // Read-only alone does not change the font; only once a ReadOnlyColor is set does it turn
    // italic.
    EXPECT_FALSE(caja->font().italic());
    caja->SetReadOnlyColor(QColor(Qt::gray));
    EXPECT_TRUE(caja->font().italic());
    caja->SetReadOnly(false);
    EXPECT_FALSE(caja->font().italic());
}

}  // namespace

#include "zvodbcheckbox_test.moc"
