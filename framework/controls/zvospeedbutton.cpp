/*
 * Paints a flat tool button by laying out the glyph and caption with CalcularDisposicionBoton and
 * drawing each piece itself. Each setter stores a value only when it changes and calls Cambio,
 * which requests a new layout when the size may change and always repaints. Medidas gathers the
 * current properties into the measures that both sizeHint and painting pass to the layout
 * calculation. The glyph strip is built from Picture for the cell size the layout gives and cached
 * in glifo_. It is rebuilt when the picture, style, glyph count or cell size changes.
 */
#include "framework/controls/zvospeedbutton.h"

#include <QPainter>
#include <QStyleOptionToolButton>

namespace {

// Measuring and drawing both use these flags, so the measured text box matches the drawn text.
int FlagsTexto(bool wordWrap) { return Qt::AlignCenter | Qt::TextShowMnemonic | (wordWrap ? Qt::TextWordWrap : 0); }

}  // namespace

TZvoSpeedButton::TZvoSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    resize(40, 40);
}

void TZvoSpeedButton::Cambio(bool geometria)
{
    if (geometria)
        updateGeometry();
    update();
}

void TZvoSpeedButton::SetBackgroundColor(const QColor &c)
{
    if (c != backgroundColor_)
        backgroundColor_ = c, Cambio(false);
}

void TZvoSpeedButton::SetGlyphStyle(int estilo)
{
    // Out-of-range styles are ignored and the old style is kept.
    if (estilo == glyphStyle_ || estilo < gsNone || estilo > gsFit)
        return;
    glyphStyle_ = estilo;
    glifo_ = QImage();
    Cambio(true);
}

void TZvoSpeedButton::SetLayoutGlyphCenter(bool v)
{
    if (v != layoutGlyphCenter_)
        layoutGlyphCenter_ = v, Cambio(true);
}

void TZvoSpeedButton::SetPicture(const QImage &picture)
{
    // Images are compared by cache key, so setting a copy of the current image does nothing.
    if (picture.cacheKey() == picture_.cacheKey())
        return;
    picture_ = picture;
    glifo_ = QImage();
    Cambio(true);
}

void TZvoSpeedButton::SetTitleMargin(int v)
{
    if (v != titleMargin_)
        titleMargin_ = v, Cambio(true);
}

void TZvoSpeedButton::SetWordWrap(bool v)
{
    if (v != wordWrap_)
        wordWrap_ = v, Cambio(true);
}

void TZvoSpeedButton::SetNumGlyphs(int n)
{
    // Counts of zero or less become 1.
    n = std::max(1, n);
    if (n != numGlyphs_)
        numGlyphs_ = n, glifo_ = QImage(), Cambio(true);
}

void TZvoSpeedButton::SetLayout(int v)
{
    // Values outside blGlyphLeft..blGlyphBottom are ignored.
    if (v != layout_ && v >= blGlyphLeft && v <= blGlyphBottom)
        layout_ = v, Cambio(true);
}

void TZvoSpeedButton::SetMargin(int v)
{
    if (v != margin_)
        margin_ = v, Cambio(true);
}

void TZvoSpeedButton::SetSpacing(int v)
{
    if (v != spacing_)
        spacing_ = v, Cambio(true);
}

void TZvoSpeedButton::SetShowCaption(bool v)
{
    if (v != showCaption_)
        showCaption_ = v, Cambio(true);
}

TBotonMedidas TZvoSpeedButton::Medidas(const QRect &r, bool dibujar) const
{
    TBotonMedidas m;
    m.Rect = r;
    m.Margin = margin_;
    m.Spacing = spacing_;
    m.TitleMargin = titleMargin_;
    m.Layout = TButtonLayout(layout_);
    m.GlyphStyle = TBtnGlyphStyle(glyphStyle_);
    m.LayoutGlyphCenter = layoutGlyphCenter_;
    m.Picture = picture_.size();
    m.NumGlyphs = numGlyphs_;
    m.HayTexto = showCaption_ && !text().isEmpty();
    m.Dibujando = dibujar;
    m.AnchoFijo = sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
    m.AltoFijo = sizePolicy().verticalPolicy() == QSizePolicy::Fixed;
    const QFontMetrics fm = fontMetrics();
    const QString t = text();
    const int flags = FlagsTexto(wordWrap_);
    // The caption is measured within the given width, or within 100000 when the width is zero or
    // less, which in practice leaves it unbounded. The lambda holds its own copies of the metrics,
    // text and flags.
    m.MedirTexto = [fm, t, flags](const QSize &caja) {
        return fm.boundingRect(QRect(0, 0, caja.width() > 0 ? caja.width() : 100000, 100000), flags, t).size();
    };
    return m;
}

void TZvoSpeedButton::ConstruirGlifoPara(const QSize &celda)
{
    const int n = std::max(1, numGlyphs_);
    // The strip holds n cells side by side; for example, 3 glyphs in a 16x16 cell need a 48x16
    // image. A cached strip of exactly that size is reused.
    if (glifo_.size() == QSize(n * celda.width(), celda.height()))
        return;
    glifo_ = ConstruirGlifo(picture_, n, TBtnGlyphStyle(glyphStyle_), celda);
}

TBotonDisposicion TZvoSpeedButton::MedirPintar(bool dibujar, const QRect &rect, QPainter *p)
{
    // An empty rectangle means the whole widget.
    const QRect r = rect.isEmpty() ? QRect(QPoint(0, 0), size()) : rect;
    const TBotonDisposicion d = CalcularDisposicionBoton(Medidas(r, dibujar));
    // When only measuring, or when there is no painter, the layout is returned without drawing.
    if (!dibujar || !p)
        return d;
    // The themed face, then the colour over it when one is set.
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.rect = r;
    // An auto-raised button shows its panel only while hovered, pressed or checked.
    if (!autoRaise() || (opt.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On)))
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, p, this);
    // The fill covers the whole rectangle over the panel, and only when the colour differs from
    // the palette's button colour.
    if (backgroundColor_.isValid() && backgroundColor_ != palette().color(QPalette::Button))
        p->fillRect(r, backgroundColor_);
    if (!d.Glifo.isEmpty()) {
        ConstruirGlifoPara(d.Glifo.size());
        const int n = std::max(1, numGlyphs_);
        // Chooses the cell of the strip to draw. Cell 1 is used when the button is disabled and
        // the strip has at least two cells. Cell 2 is used when the button is down or checked and
        // the strip has at least three. Otherwise cell 0 is used, so with 2 glyphs a pressed
        // button shows cell 0.
        int estado = 0;
        if (!isEnabled() && n > 1)
            estado = 1;
        else if ((isDown() || isChecked()) && n > 2)
            estado = 2;
        else if (isChecked() && n > 3)
            estado = 3;
        QImage img = glifo_.copy(estado * d.Glifo.width(), 0, d.Glifo.width(), d.Glifo.height());
        // A single-glyph strip has no disabled cell, so the style generates the disabled look from
        // it.
        if (!isEnabled() && n == 1)
            img = style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(img), &opt).toImage();
        p->drawImage(d.Glifo.topLeft(), img);
    }
    if (!d.Texto.isEmpty()) {
        int flags = FlagsTexto(wordWrap_);
        if (layoutDirection() == Qt::RightToLeft)
            flags |= Qt::TextForceRightToLeft;
        // The text box is widened by one pixel on each side before drawing.
        style()->drawItemText(p, d.Texto.adjusted(-1, 0, 1, 0), flags, palette(), isEnabled(), text(),
                              QPalette::ButtonText);
    }
    return d;
}

QSize TZvoSpeedButton::sizeHint() const
{
    // The preferred size comes from an empty rectangle and is never smaller than 1x1.
    return CalcularDisposicionBoton(Medidas(QRect(), false)).Preferido.expandedTo(QSize(1, 1));
}

void TZvoSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    MedirPintar(true, rect(), &p);
}
