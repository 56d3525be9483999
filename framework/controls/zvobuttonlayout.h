#pragma once
#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>

// Where a button's picture sits beside its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// How a picture fills its cell.
enum TBtnGlyphStyle { gsNone, gsCrop, gsShrink, gsFit };

// The caption's size measured in a box (a height of 0 leaves the height free).
using TMedirTexto = std::function<QSize(const QSize &caja)>;

// What the arithmetic of a glyph-and-caption button is given. -1 margins count as 0.
struct TBotonMedidas {
    QRect Rect;               // the paint rectangle
    int Margin = -1;
    int Spacing = 4;
    int TitleMargin = -1;
    TButtonLayout Layout = blGlyphLeft;
    TBtnGlyphStyle GlyphStyle = gsNone;
    bool LayoutGlyphCenter = false;
    QSize Picture;            // the whole picture, NumGlyphs states side by side
    int NumGlyphs = 1;
    bool HayTexto = false;    // captions on and a caption to show
    bool Dibujando = false;   // painting (else measuring the preferred size)
    bool AnchoFijo = false;   // the control's width is fixed by anchors or alignment
    bool AltoFijo = false;
    TMedirTexto MedirTexto;   // needed when HayTexto
};

// Where the parts go, and the size the button would like.
struct TBotonDisposicion {
    QRect Glifo;   // empty without a picture
    QRect Texto;   // empty without a caption
    QSize Preferido;
};

// The layout of a button with a picture and a caption (measure and place in one pass).
TBotonDisposicion CalcularDisposicionBoton(const TBotonMedidas &m);

// The size a picture state of natural size gets in a cell by style.
QSize TamanoGlifo(TBtnGlyphStyle estilo, const QSize &estado, const QSize &celda);

// The glyph bitmap painted: each of max(1, numGlyphs) states of the picture in a cell of the
// given size, stretched unless the style is gsNone (then copied centred, cropped when larger).
QImage ConstruirGlifo(const QImage &picture, int numGlyphs, TBtnGlyphStyle estilo, const QSize &celda);
