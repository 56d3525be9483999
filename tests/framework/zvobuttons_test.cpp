#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvobuttonlayout.h"
#include "framework/controls/zvospeedbutton.h"
#include "framework/forms/zvoformbase.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A caption of a fixed number of 10-pixel characters, wrapped in lines of 10 pixels.
TMedirTexto TextoDe(int caracteres)
{
    return [caracteres](const QSize &caja) {
        const int total = caracteres * 10;
        if (caja.width() <= 0 || caja.width() >= total)
            return QSize(total, 10);
        const int porLinea = std::max(1, caja.width() / 10);
        return QSize(porLinea * 10, (caracteres + porLinea - 1) / porLinea * 10);
    };
}

TBotonMedidas Medidas(QSize boton, QSize picture, int numGlyphs, TBtnGlyphStyle estilo)
{
    TBotonMedidas m;
    m.Rect = QRect(QPoint(0, 0), boton);
    m.Margin = 0;
    m.Spacing = 0;
    m.Picture = picture;
    m.NumGlyphs = numGlyphs;
    m.GlyphStyle = estilo;
    m.Dibujando = true;
    return m;
}

}  // namespace

TEST(ButtonLayoutTest, GlyphSizesByStyle)
{
    // Three states of 96 x 32 without style: one 32 x 32 state, centred in a 40 x 40 button.
    TBotonDisposicion d = CalcularDisposicionBoton(Medidas({40, 40}, {96, 32}, 3, gsNone));
    EXPECT_EQ(d.Glifo, QRect(4, 4, 32, 32));
    // Shrunk in proportion: 96 x 32 in 40 x 40 is 40 x 13.
    d = CalcularDisposicionBoton(Medidas({40, 40}, {96, 32}, 1, gsShrink));
    EXPECT_EQ(d.Glifo.size(), QSize(40, 13));
    EXPECT_EQ(d.Glifo.top(), 14);
    // Crop: never larger than a state; fit: the whole cell.
    EXPECT_EQ(CalcularDisposicionBoton(Medidas({40, 40}, {96, 32}, 3, gsCrop)).Glifo.size(), QSize(32, 32));
    EXPECT_EQ(CalcularDisposicionBoton(Medidas({40, 40}, {16, 16}, 1, gsFit)).Glifo.size(), QSize(40, 40));
    EXPECT_EQ(TamanoGlifo(gsShrink, {32, 96}, {40, 40}), QSize(13, 40));
}

TEST(ButtonLayoutTest, TitleMarginMinusOneIsZeroAndCaptionFollowsGlyph)
{
    TBotonMedidas m = Medidas({100, 30}, {16, 16}, 1, gsNone);
    m.Spacing = 4;
    m.HayTexto = true;
    m.MedirTexto = TextoDe(4);
    m.TitleMargin = -1;
    const TBotonDisposicion a = CalcularDisposicionBoton(m);
    m.TitleMargin = 0;
    const TBotonDisposicion b = CalcularDisposicionBoton(m);
    EXPECT_EQ(a.Glifo, b.Glifo);
    EXPECT_EQ(a.Texto, b.Texto);
    // 16 + 4 + 40 = 60 centred in 100: the glyph at 20, the caption 4 after it.
    EXPECT_EQ(a.Glifo, QRect(20, 7, 16, 16));
    EXPECT_EQ(a.Texto, QRect(40, 10, 40, 10));
    // A title margin of 3 puts 3 more between them and grows the preferred size by 6.
    m.TitleMargin = 3;
    m.Dibujando = false;
    const TBotonDisposicion c = CalcularDisposicionBoton(m);
    EXPECT_EQ(c.Texto.left() - c.Glifo.right() - 1, 4 + 3);
    m.TitleMargin = 0;
    EXPECT_EQ(c.Preferido.width(), CalcularDisposicionBoton(m).Preferido.width() + 6);

    // Glyph on top: the caption below it, both centred across.
    m.Layout = blGlyphTop;
    m.Rect = QRect(0, 0, 60, 60);
    m.Dibujando = true;
    const TBotonDisposicion t = CalcularDisposicionBoton(m);
    EXPECT_EQ(t.Glifo, QRect(22, 15, 16, 16));
    EXPECT_EQ(t.Texto, QRect(10, 35, 40, 10));
    EXPECT_EQ(CalcularDisposicionBoton(m).Preferido, QSize(40, 16 + 4 + 10));
}

TEST(ButtonLayoutTest, CaptionBesideAStyledGlyphWidensInStepsOfTenUpToNinetyPercent)
{
    // 200 x 15, 30 characters: half the room (100) wraps into 3 lines, higher than 15; it
    // widens by 10 and still needs 2 lines at 90 % = 180, where it stops, cut to the height.
    TBotonMedidas m = Medidas({200, 15}, {32, 32}, 1, gsFit);
    m.HayTexto = true;
    m.MedirTexto = TextoDe(30);
    TBotonDisposicion d = CalcularDisposicionBoton(m);
    EXPECT_EQ(d.Texto.size(), QSize(180, 15));
    EXPECT_EQ(d.Glifo.size(), QSize(20, 15));
    // 12 characters: two lines at 100 and 110, one at 120, where it stops.
    m.MedirTexto = TextoDe(12);
    d = CalcularDisposicionBoton(m);
    EXPECT_EQ(d.Texto.size(), QSize(120, 10));
    EXPECT_EQ(d.Glifo.size(), QSize(80, 15));
    // 8 characters fit in half the room: no widening, the picture takes the rest.
    m.MedirTexto = TextoDe(8);
    d = CalcularDisposicionBoton(m);
    EXPECT_EQ(d.Texto.size(), QSize(80, 10));
    EXPECT_EQ(d.Glifo.size(), QSize(120, 15));
}

TEST(ButtonLayoutTest, GlyphCenteredLayoutPutsCaptionOverThePicture)
{
    TBotonMedidas m = Medidas({40, 40}, {16, 16}, 1, gsNone);
    m.LayoutGlyphCenter = true;
    m.TitleMargin = 5;  // dropped by the centred layout
    m.HayTexto = true;
    m.MedirTexto = TextoDe(2);
    const TBotonDisposicion d = CalcularDisposicionBoton(m);
    EXPECT_EQ(d.Glifo, QRect(12, 12, 16, 16));
    EXPECT_EQ(d.Texto, QRect(10, 15, 20, 10));
    m.Dibujando = false;
    EXPECT_EQ(CalcularDisposicionBoton(m).Preferido, QSize(20, 16));
}

TEST(ButtonLayoutTest, BuiltGlyphHoldsEveryStateInItsCell)
{
    QImage pic(96, 32, QImage::Format_ARGB32);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.fillRect(0, 0, 32, 32, Qt::red);
    p.fillRect(32, 0, 32, 32, Qt::green);
    p.fillRect(64, 0, 32, 32, Qt::blue);
    p.end();
    const QImage g = ConstruirGlifo(pic, 3, gsFit, {20, 10});
    ASSERT_EQ(g.size(), QSize(60, 10));
    EXPECT_EQ(QColor(g.pixel(10, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(g.pixel(30, 5)), QColor(Qt::green));
    EXPECT_EQ(QColor(g.pixel(50, 5)), QColor(Qt::blue));
    // Without style the state is copied centred and cropped: the centre is red, the
    // cell's corner left transparent.
    const QImage c = ConstruirGlifo(pic, 3, gsNone, {40, 40});
    EXPECT_EQ(QColor(c.pixel(20, 20)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(c.pixel(1, 1)), 0);
}

TEST(ZvoBitBtnTest, ModalResultClickSetsTheFormsResultAndCaptionSitsBesideTheGlyph)
{
    auto *form = TZvoFormBase::Crear<TZvoFormBase>(nullptr);
    auto *btn = new TZvoBitBtn(QStringLiteral("Acep&tar"), form);
    btn->SetKind(bkOK);
    EXPECT_EQ(btn->ModalResult(), mrOK);
    EXPECT_FALSE(btn->Glyph().isNull());
    btn->setGeometry(10, 10, 120, 31);
    form->show();
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(form->ModalResult(), mrOK);

    btn->SetSpacing(8);
    const TBotonDisposicion d = btn->Disposicion(QRect(0, 0, 120, 31), true);
    EXPECT_EQ(d.Texto.left(), d.Glifo.right() + 1 + 8);
    // The content is centred: the margins left and right differ by at most one pixel.
    EXPECT_LE(std::abs(d.Glifo.left() - (120 - d.Texto.right() - 1)), 1);
    // Without a picture the caption alone is centred.
    btn->SetGlyph(QPixmap());
    const TBotonDisposicion s = btn->Disposicion(QRect(0, 0, 120, 31), true);
    EXPECT_TRUE(s.Glifo.isEmpty());
    EXPECT_LE(std::abs(s.Texto.left() - (120 - s.Texto.right() - 1)), 1);
    EXPECT_GT(btn->sizeHint().width(), s.Texto.width());
    delete form;
}

TEST(ZvoSpeedButtonTest, PictureChangeRepaintsAtOnceAndShrinksInProportion)
{
    QWidget padre;
    auto *b = new TZvoSpeedButton(&padre);
    EXPECT_EQ(b->size(), QSize(40, 40));
    b->SetMargin(0);
    b->SetGlyphStyle(gsShrink);
    QImage rojo(96, 32, QImage::Format_ARGB32);
    rojo.fill(Qt::red);
    b->SetPicture(rojo);
    padre.show();
    EXPECT_EQ(b->MedirPintar(false, QRect()).Glifo.size(), QSize(40, 13));
    QImage vista = b->grab().toImage();
    EXPECT_EQ(QColor(vista.pixel(20, 20)), QColor(Qt::red));
    EXPECT_EQ(b->GlifoConstruido().size(), QSize(40, 13));
    QImage azul(96, 32, QImage::Format_ARGB32);
    azul.fill(Qt::blue);
    b->SetPicture(azul);
    vista = b->grab().toImage();
    EXPECT_EQ(QColor(vista.pixel(20, 20)), QColor(Qt::blue));
    // A colour face under a picture that does not cover it.
    b->SetBackgroundColor(Qt::green);
    vista = b->grab().toImage();
    EXPECT_EQ(QColor(vista.pixel(20, 2)), QColor(Qt::green));
}
