/*
 * Holds the arithmetic of a picture-and-caption button with no state between calls: TamanoGlifo
 * sizes one picture state in a cell by style, CalcularDisposicionBoton splits a rectangle between
 * picture and caption and reports a preferred size, and ConstruirGlifo paints the states into
 * equal cells. The caption is known only through the MedirTexto callback, which one layout may
 * call several times.
 */
#include "framework/controls/zvobuttonlayout.h"

#include <QPainter>

#include <algorithm>

namespace {

// Negative margins, spacings and room all count as 0 below.
int Cero(int v) { return v < 0 ? 0 : v; }

}  // namespace

QSize TamanoGlifo(TBtnGlyphStyle estilo, const QSize &estado, const QSize &celda)
{
    switch (estilo) {
    case gsCrop:
        return {std::min(estado.width(), celda.width()), std::min(estado.height(), celda.height())};
    case gsShrink: {
        if (estado.width() <= 0 || estado.height() <= 0 || celda.width() <= 0 || celda.height() <= 0)
            return {0, 0};
        // The larger of the two scales that still fits, in integers so that 96 x 32 in 40 x 40
        // is 40 x 13 and not 40 x 14.
        const long long w = celda.width(), h = celda.height();
        // Cross-multiplying compares the two scales without floats: for 96 x 32 in 40 x 40, 40 *
        // 32 = 1280 is at most 40 * 96 = 3840, so the width limits and the height is 1280 / 96 =
        // 13.
        if (w * estado.height() <= h * estado.width())
            return {int(w), int(w * estado.height() / estado.width())};
        return {int(h * estado.width() / estado.height()), int(h)};
    }
    case gsFit:
        // gsFit stretches to the cell whatever the picture's proportions.
        return celda;
    case gsNone:
        break;
    }
    // gsNone keeps the state's natural size.
    return estado;
}

TBotonDisposicion CalcularDisposicionBoton(const TBotonMedidas &m)
{
    TBotonDisposicion r;
    const QRect R = m.Rect;
    const int M = Cero(m.Margin);
    int S = Cero(m.Spacing);
    // A centred layout ignores TitleMargin; below, Spacing only counts when both parts show and
    // the layout is not centred, and the title margin only with a caption.
    int T = m.LayoutGlyphCenter ? 0 : Cero(m.TitleMargin);
    // At least 1, so the state width Picture.width() / n never divides by zero.
    const int n = std::max(1, m.NumGlyphs);
    const bool glifo = m.Picture.width() > 0 && m.Picture.height() > 0;
    // A caption without a MedirTexto callback lays out as no caption.
    const bool texto = m.HayTexto && m.MedirTexto;
    if (!(glifo && texto) || m.LayoutGlyphCenter)
        S = 0;
    if (!texto)
        T = 0;
    const bool horizontal = m.Layout == blGlyphLeft || m.Layout == blGlyphRight;

    const QSize A(Cero(R.width() - 2 * M), Cero(R.height() - 2 * M));
    // The caption's box: shrinks to what it measures, and grows to it only when measuring a
    // free dimension.
    QSize tb(0, 0);
    if (texto) {
        tb = QSize(A.width() - 2 * T, A.height() - 2 * T);
        const QSize med = m.MedirTexto(QSize(Cero(tb.width()), Cero(tb.height())));
        // A smaller measure shrinks the box; a larger one widens it only while measuring a side
        // not fixed by anchors. Box 60, measured 80: measuring a free width gives 80, painting
        // gives 60.
        auto ajusta = [&m](int caja, int medido, bool fijo) {
            if (medido < caja)
                return medido;
            if (medido > caja && !m.Dibujando && !fijo)
                return medido;
            return caja;
        };
        tb = QSize(ajusta(tb.width(), med.width(), m.AnchoFijo), ajusta(tb.height(), med.height(), m.AltoFijo));
        if (tb.width() <= 0 || tb.height() <= 0)
            tb = QSize(0, 0);
    }

    const QSize estado = glifo ? QSize(m.Picture.width() / n, m.Picture.height()) : QSize(0, 0);
    QSize gb;
    // gsNone keeps the state size, clipped to the room only when painting or when that side is
    // fixed; other styles start with the whole room and give the caption's part away below.
    if (m.GlyphStyle == gsNone) {
        gb = estado;
        if (m.Dibujando || m.AnchoFijo)
            gb.setWidth(std::min(gb.width(), A.width()));
        if (m.Dibujando || m.AltoFijo)
            gb.setHeight(std::min(gb.height(), A.height()));
    } else {
        gb = A;
    }

    // With a stretching style the caption is measured first and the picture cell gets what is
    // left.
    if (glifo && texto && m.GlyphStyle != gsNone && !m.LayoutGlyphCenter) {
        if (horizontal) {
            // The caption starts at half of the room and widens in steps of 10 while it wraps
            // higher than the button, up to 90 %.
            const int libre = Cero(A.width() - S - 2 * T);
            const int tope = libre * 9 / 10;
            const int altoMax = A.height() - 2 * T;
            int ancho = libre / 2;
            QSize med = m.MedirTexto(QSize(ancho, 0));
            // With libre 200, tope is 180 and ancho starts at 100; while the caption fills its
            // width and wraps taller than altoMax it tries 110, 120 and so on, the last step
            // trimmed to land on 180.
            while (med.width() >= ancho && med.height() > altoMax && ancho < tope) {
                ancho += std::min(10, tope - ancho);
                med = m.MedirTexto(QSize(ancho, 0));
            }
            int cw = std::min(med.width(), tope);
            int ch = med.height();
            // Still too tall at the widest: the height is cut to the room, so the caption is
            // clipped rather than overflowing.
            if (ancho >= tope && ch > altoMax)
                ch = Cero(altoMax);
            tb = QSize(cw, ch);
            gb = QSize(Cero(A.width() - cw - S - 2 * T), A.height());
        } else {
            const int ancho = Cero(A.width() - 2 * T);
            const QSize med = m.MedirTexto(QSize(ancho, 0));
            // Vertically the caption takes its measured width within the room and at most 90 % of
            // the height left after spacing and title margins.
            const int tope = Cero(A.height() - S - 2 * T) * 9 / 10;
            tb = QSize(std::min(med.width(), ancho), std::min(med.height(), tope));
            gb = QSize(A.width(), Cero(A.height() - tb.height() - S - 2 * T));
        }
    } else if (glifo && texto && m.Dibujando && !m.LayoutGlyphCenter) {
        // gsNone: the caption takes what the picture leaves.
        if (horizontal)
            tb.setWidth(std::min(tb.width(), Cero(A.width() - gb.width() - S - 2 * T)));
        else
            tb.setHeight(std::min(tb.height(), Cero(A.height() - gb.height() - S - 2 * T)));
    }

    // With no picture every later sum treats it as 0 x 0.
    const QSize g = glifo ? TamanoGlifo(m.GlyphStyle, estado, gb) : QSize(0, 0);
    const int gw = g.width(), gh = g.height(), cw = tb.width(), ch = tb.height();

    // Preferred size.
    auto lado = [M, T](int glifoDim, int textoDim) { return 2 * M + (textoDim < glifoDim ? glifoDim : 2 * T + textoDim); };
    QSize pref;
    if (m.LayoutGlyphCenter)
        pref = QSize(lado(gw, cw), lado(gh, ch));
    else if (horizontal)
        pref = QSize(2 * M + gw + S + 2 * T + cw, 2 * M + std::max(gh, 2 * T + ch));
    else
        pref = QSize(2 * M + std::max(gw, 2 * T + cw), 2 * M + gh + S + 2 * T + ch);
    // A fixed side reports the current size, so the preferred size never asks to change it.
    if (m.AnchoFijo)
        pref.setWidth(R.width());
    if (m.AltoFijo)
        pref.setHeight(R.height());
    r.Preferido = pref;

    // Placement: the content centred along the layout axis, each part centred across it.
    auto centro = [](int origen, int tam, int parte) { return origen + (tam - parte + 1) / 2; };
    if (m.LayoutGlyphCenter) {
        if (glifo)
            r.Glifo = QRect(centro(R.left(), R.width(), gw), centro(R.top(), R.height(), gh), gw, gh);
        if (texto && cw > 0)
            r.Texto = QRect(centro(R.left(), R.width(), cw), centro(R.top(), R.height(), ch), cw, ch);
        return r;
    }
    const int contenido = horizontal ? gw + S + 2 * T + cw : gh + S + 2 * T + ch;
    // Content larger than the rectangle gives 0, so it starts at the leading edge and overflows
    // the far one.
    const int margen = Cero(((horizontal ? R.width() : R.height()) - contenido) / 2);
    QRect gr, tr;
    switch (m.Layout) {
    case blGlyphLeft:
        gr = QRect(R.left() + margen, centro(R.top(), R.height(), gh), gw, gh);
        tr = QRect(gr.left() + gw + S + T, centro(R.top(), R.height(), ch), cw, ch);
        break;
    case blGlyphRight:
        // Mirrored layouts measure from the far edge: the picture ends margen before it and the
        // caption sits before the picture.
        gr = QRect(R.left() + R.width() - margen - gw, centro(R.top(), R.height(), gh), gw, gh);
        tr = QRect(gr.left() - S - T - cw, centro(R.top(), R.height(), ch), cw, ch);
        break;
    case blGlyphTop:
        gr = QRect(centro(R.left(), R.width(), gw), R.top() + margen, gw, gh);
        tr = QRect(centro(R.left(), R.width(), cw), gr.top() + gh + S + T, cw, ch);
        break;
    case blGlyphBottom:
        gr = QRect(centro(R.left(), R.width(), gw), R.top() + R.height() - margen - gh, gw, gh);
        tr = QRect(centro(R.left(), R.width(), cw), gr.top() - S - T - ch, cw, ch);
        break;
    }
    if (glifo)
        r.Glifo = gr;
    // A caption measured to no width keeps an empty rectangle, like a missing part.
    if (texto && cw > 0)
        r.Texto = tr;
    return r;
}

// Gives a null image for a null picture or an empty cell.
QImage ConstruirGlifo(const QImage &picture, int numGlyphs, TBtnGlyphStyle estilo, const QSize &celda)
{
    const int n = std::max(1, numGlyphs);
    if (picture.isNull() || celda.width() <= 0 || celda.height() <= 0)
        return {};
    QImage res(celda.width() * n, celda.height(), QImage::Format_ARGB32_Premultiplied);
    res.fill(Qt::transparent);
    // The state width truncates: a 50-wide picture of 3 states takes 16-wide states at x 0, 16 and
    // 32, and its last 2 columns are never drawn.
    const int sw = picture.width() / n;
    QPainter p(&res);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < n; ++i) {
        const QImage estado = picture.copy(i * sw, 0, sw, picture.height());
        const QRect cel(i * celda.width(), 0, celda.width(), celda.height());
        // The clip keeps a gsNone state larger than its cell out of the neighbouring cell.
        p.setClipRect(cel);
        if (estilo != gsNone)
            p.drawImage(cel, estado);
        else
            p.drawImage(cel.left() + (celda.width() - sw) / 2, (celda.height() - estado.height()) / 2, estado);
    }
    return res;
}
