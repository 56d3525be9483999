#include "framework/controls/camposgenerados.h"

#include "base/core/zvoexception.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/controls/zvolabel.h"
#include "platform/dataset/field.h"

#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An open one-record memory table with `n` string fields F0..Fn-1 (and a memo when asked).
struct TTablaCampos {
    TZvoMemoryTable tabla;
    TZvoDataSource fuente;
    TTablaCampos(int n, bool memo = false)
    {
        for (int i = 0; i < n; ++i)
            tabla.FieldDefs().emplace_back("F" + std::to_string(i), ftString, 10);
        if (memo)
            tabla.FieldDefs().emplace_back("NOTAS", ftMemo);
        tabla.Open();
        tabla.Append();
        tabla.Post();
        fuente.SetDataSet(&tabla);
    }
};

std::vector<TZvoDBEdit *> Edits(QWidget *k)
{
    auto v = k->findChildren<TZvoDBEdit *>();
    std::vector<TZvoDBEdit *> r(v.begin(), v.end());
    std::sort(r.begin(), r.end(), [](TZvoDBEdit *a, TZvoDBEdit *b) { return a->GetDataField() < b->GetDataField(); });
    return r;
}

}  // namespace

TEST(CamposGeneradosTest, ColumnEdges)
{
    EXPECT_EQ(IzquierdaColumna(0), 129);
    EXPECT_EQ(IzquierdaColumna(1), 266);
    EXPECT_EQ(IzquierdaColumna(2), 403);
    EXPECT_EQ(ColumnaDeX(266), 2);
    EXPECT_EQ(ColumnaDeX(128), 0);
}

TEST(CamposGeneradosTest, FieldsFillAColumnTopDownThenTheNext)
{
    // Free places for 20 short controls (no label room, 20 high) in a 240-pixel area: nine in
    // the first column from the top at 4, every one 24 lower, then the second at x = 266.
    QFrame k;
    k.resize(600, 240);
    std::vector<QRect> lugares;
    for (int i = 0; i < 20; ++i) {
        const THueco h = BuscarHueco(&k, 0, 40, 4, 6, 240, -1, 20);
        auto *w = new QLineEdit(&k);
        w->setGeometry(h.Izquierda, h.Arriba, 40, 20);
        lugares.emplace_back(h.Izquierda, h.Arriba, 40, 20);
        if (i == 9) {
            EXPECT_EQ(h.Columna, 1);
        }
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(lugares[i].topLeft(), QPoint(129, 4 + 24 * i)) << i;
    EXPECT_EQ(lugares[9].topLeft(), QPoint(266, 4));
    EXPECT_EQ(lugares[17].topLeft(), QPoint(266, 4 + 24 * 8));
    EXPECT_EQ(lugares[18].topLeft(), QPoint(403, 4));

    // A requested column fills downwards without limit.
    const THueco h = BuscarHueco(&k, 0, 40, 4, 6, 240, 0, 20);
    EXPECT_EQ(QPoint(h.Izquierda, h.Arriba), QPoint(129, 4 + 24 * 9));
}

TEST(CamposGeneradosTest, GeneratedEditsAreLabelledAndTheShortfallIsReported)
{
    TTablaCampos t(12);
    t.tabla.FieldByName("F3").Visible = false;
    QFrame k;
    QFont f = k.font();
    f.setPointSize(8);  // edits of 120 x 20
    k.setFont(f);
    k.resize(300, 150);
    int extraAncho = -1, extraAlto = -1;
    CrearCamposFromDataset(&t.fuente, &k, false, 1000, 240, extraAncho, extraAlto, true);
    const auto edits = Edits(&k);
    ASSERT_EQ(edits.size(), 11u);  // F3 is hidden
    EXPECT_EQ(edits[0]->geometry(), QRect(129, 4, 120, 20));
    EXPECT_EQ(edits[0]->GetDataSource(), &t.fuente);
    const auto labels = k.findChildren<TZvoLabel *>();
    ASSERT_EQ(labels.size(), 11);
    EXPECT_EQ(labels[0]->GetZvoDBEdit(), edits[0]);
    EXPECT_EQ(labels[0]->DBEditCaption(), "FieldName");
    EXPECT_LT(labels[0]->x(), edits[0]->x());
    // Nine rows of 24 from 4 need 4 + 9 x 24 = 220 of the 150; the label room makes the
    // second column start at 403 (the first's edits reach 249): 403 + 120 + 6 = 529 of 300.
    EXPECT_EQ(extraAlto, 220 - 150);
    EXPECT_EQ(extraAncho, 529 - 300);

    TTablaCampos cerrada(1);
    cerrada.tabla.Close();
    EXPECT_THROW(CrearCamposFromDataset(&cerrada.fuente, &k, false, 1000, 240, extraAncho, extraAlto, true),
                 EZvoError);
}

TEST(CamposGeneradosTest, ContainersByGroupOnATabWidget)
{
    QTabWidget tab;
    // No pages and no group: one page "General" with its tab hidden, then the same page.
    QWidget *general = GetInsWinCtl(&tab, nullptr, "");
    ASSERT_EQ(tab.count(), 1);
    EXPECT_EQ(tab.tabText(0), QStringLiteral("General"));
    EXPECT_FALSE(tab.isTabVisible(0));
    EXPECT_EQ(GetInsWinCtl(&tab, nullptr, ""), general);
    // A group makes its page once; a second field goes onto it, below the first.
    QWidget *importes = GetInsWinCtl(&tab, nullptr, "Importes");
    EXPECT_EQ(tab.count(), 2);
    EXPECT_EQ(tab.tabText(1), QStringLiteral("Importes"));
    THueco h = BuscarHueco(importes, 123, 120, 4, 6, 240, -1, 20);
    EXPECT_EQ(QPoint(h.Izquierda, h.Arriba), QPoint(129, 4));
    auto *primero = new QLineEdit(importes);
    primero->setGeometry(h.Izquierda, h.Arriba, 120, 20);
    EXPECT_EQ(GetInsWinCtl(&tab, nullptr, "Importes"), importes);
    h = BuscarHueco(importes, 123, 120, 4, 6, 240, -1, 20);
    EXPECT_EQ(QPoint(h.Izquierda, h.Arriba), QPoint(129, 28));
    // A memo field without group gets a page named after its label.
    TTablaCampos t(0, true);
    t.tabla.FieldByName("NOTAS").SetDisplayLabel("Observaciones");
    QWidget *notas = GetInsWinCtl(&tab, &t.tabla.FieldByName("NOTAS"), "");
    EXPECT_EQ(tab.tabText(tab.indexOf(notas)), QStringLiteral("Observaciones"));
    // A page and a panel are containers themselves; anything else is refused.
    EXPECT_EQ(GetInsWinCtl(importes, nullptr, "Otro"), importes);
    QFrame panel;
    EXPECT_EQ(GetInsWinCtl(&panel, nullptr, ""), &panel);
    QScrollArea sb;
    try {
        GetInsWinCtl(&sb, nullptr, "");
        FAIL() << "sin error";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "No se puede usar controles de tipo QScrollArea en la función GetInsWinCtl");
    }
}

TEST(CamposGeneradosTest, FreeNamesCountFromZero)
{
    QWidget form;
    auto *a = new TZvoBitBtn(&form);
    EXPECT_EQ(NombreLibre(a), "ZvoBitBtn0");
    a->setObjectName("ZvoBitBtn0");
    auto *b = new TZvoBitBtn(new QFrame(&form));
    EXPECT_EQ(NombreLibre(b), "ZvoBitBtn1");
    QWidget suelto;
    EXPECT_EQ(NombreLibre(&suelto), "");
    EXPECT_EQ(NombreLibre(nullptr), "");
}

TEST(CamposGeneradosTest, NeededSizeFollowsAlignment)
{
    QFrame p;
    p.resize(500, 400);
    auto *barra = new QFrame(&p);
    barra->setProperty(kPropiedadAlign, int(alTop));
    barra->setGeometry(0, 0, 500, 30);
    auto *lado = new QFrame(&p);
    lado->setProperty(kPropiedadAlign, int(alLeft));
    lado->setGeometry(0, 30, 50, 370);
    auto *centro = new QFrame(&p);
    centro->setProperty(kPropiedadAlign, int(alClient));
    centro->setGeometry(50, 30, 450, 370);
    auto *e = new QLineEdit(centro);
    e->setGeometry(200, 100, 120, 20);
    auto *oculto = new QLineEdit(centro);
    oculto->setGeometry(900, 900, 10, 10);
    oculto->hide();
    auto *enBarra = new QLineEdit(barra);
    enBarra->setGeometry(0, 5, 450, 20);
    // The centre needs its edit's right and bottom: 320 x 120; the side adds its width, the
    // bar its height and its content's width.
    EXPECT_EQ(TamanoNecesario(centro, true), QSize(320, 120));
    EXPECT_EQ(TamanoNecesario(&p, true), QSize(450, 30 + 120));
    enBarra->setGeometry(0, 5, 300, 20);
    EXPECT_EQ(TamanoNecesario(&p, true), QSize(50 + 320, 30 + 120));
    // Measured as a whole, a control without alignment keeps its own size.
    EXPECT_EQ(TamanoNecesario(&p, false), QSize(500, 400));
    p.setMinimumWidth(600);
    EXPECT_EQ(TamanoNecesario(&p, true).width(), 600);
}

TEST(CamposGeneradosTest, ScrollingShowsAnEditBelowTheVisiblePart)
{
    QScrollArea sb;
    sb.resize(200, 100);
    auto *contenido = new QWidget;
    contenido->resize(180, 600);
    auto *panel = new QFrame(contenido);
    panel->setGeometry(0, 200, 180, 300);
    auto *e = new QLineEdit(panel);
    e->setGeometry(10, 100, 100, 20);
    sb.setWidget(contenido);
    sb.show();
    const int alto = sb.viewport()->height();
    HacerVisibleEnScroll(e);
    // Just enough to show its bottom edge: 200 + 100 + 20 - the visible height.
    EXPECT_EQ(sb.verticalScrollBar()->value(), 320 - alto);
    EXPECT_EQ(e->mapTo(sb.viewport(), QPoint(0, e->height())).y(), alto);
    // Above the visible part: up to its top.
    auto *arriba = new QLineEdit(contenido);
    arriba->setGeometry(0, 50, 100, 20);
    HacerVisibleEnScroll(arriba);
    EXPECT_EQ(sb.verticalScrollBar()->value(), 50);
    // Outside any scroll area nothing happens.
    QWidget suelto;
    auto *x = new QLineEdit(&suelto);
    HacerVisibleEnScroll(x);
}

TEST(CamposGeneradosTest, MemoGetsItsPageAndGridModeMakesOneGrid)
{
    TTablaCampos t(2, true);
    QTabWidget tab;
    int extraAncho = 0, extraAlto = 0;
    CrearCamposFromDataset(&t.fuente, &tab, false, 1000, 240, extraAncho, extraAlto, true);
    ASSERT_EQ(tab.count(), 2);
    EXPECT_EQ(tab.tabText(1), QStringLiteral("NOTAS"));
    auto *memo = tab.widget(1)->findChild<TZvoDBMemo *>();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(AlineacionDe(memo), alClient);
    EXPECT_EQ(tab.widget(0)->findChildren<TZvoDBEdit *>().size(), 2);

    // As a grid: one grid over the container, named after its class, kept on a second call.
    QFrame panel;
    CrearCamposFromDataset(&t.fuente, &panel, true, 1000, 240, extraAncho, extraAlto, true);
    CrearCamposFromDataset(&t.fuente, &panel, true, 1000, 240, extraAncho, extraAlto, true);
    const auto grids = panel.findChildren<TZvoDBGrid *>();
    ASSERT_EQ(grids.size(), 1);
    EXPECT_EQ(grids[0]->objectName(), QStringLiteral("ZvoDBGrid0"));
    EXPECT_EQ(grids[0]->DataSource(), &t.fuente);
    auto *segunda = new TZvoDBGrid(&panel);
    EXPECT_EQ(NombreLibre(segunda), "ZvoDBGrid1");
}
