/*
 * A push button that draws its own glyph and caption. The glyph is a horizontal strip of equal
 * frames chosen by the button's state, and CalcularDisposicionBoton places glyph and text from
 * margin, spacing and layout. Each setter stores its value and calls updateGeometry and update, so
 * sizeHint and paintEvent recompute the layout through Disposicion. SetKind picks a standard style
 * icon and a modal result, which a click hands to the enclosing TZvoFormBase window.
 */
#include "framework/controls/zvobitbtn.h"

#include "base/core/trace.h"
#include "framework/forms/zvoformbase.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cstdio>

namespace {

// Measuring and drawing use the same flags, so the measured box matches the drawn text.
constexpr int kFlagsTexto = Qt::AlignCenter | Qt::TextShowMnemonic;

// Formats a value as eight upper-case hex digits; for example, 255 gives 000000FF.
std::string Hex8(unsigned v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%.8X", v);
    return b;
}

}  // namespace

TZvoBitBtn::TZvoBitBtn(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &TZvoBitBtn::AlPulsar);
}

TZvoBitBtn::TZvoBitBtn(const QString &caption, QWidget *parent) : TZvoBitBtn(parent) { setText(caption); }

void TZvoBitBtn::SetGlyph(const QPixmap &glyph)
{
    glyph_ = glyph;
    updateGeometry();
    update();
}

void TZvoBitBtn::SetNumGlyphs(int n)
{
    // Clamped to at least 1, because EstadoActual divides the glyph width by this count.
    n = std::max(1, n);
    if (n == numGlyphs_)
        return;
    numGlyphs_ = n;
    updateGeometry();
    update();
}

void TZvoBitBtn::SetKind(int kind)
{
    if (kind == kind_)
        return;
    // kind_ is stored before the switch, so an unrecognised kind is recorded but leaves the glyph
    // and modal result as they were.
    kind_ = kind;
    QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
    switch (kind) {
    case bkOK:
        sp = QStyle::SP_DialogOkButton, modalResult_ = mrOK;
        // An OK button also becomes the dialog's default button, and a Cancel button is marked as
        // the cancel button.
        setDefault(true);
        break;
    case bkCancel:
        sp = QStyle::SP_DialogCancelButton, modalResult_ = mrCancel, cancel_ = true;
        break;
    case bkHelp:
        sp = QStyle::SP_DialogHelpButton;
        break;
    case bkYes:
        sp = QStyle::SP_DialogYesButton, modalResult_ = 6;
        break;
    case bkNo:
        sp = QStyle::SP_DialogNoButton, modalResult_ = 7;
        break;
    case bkClose:
        sp = QStyle::SP_DialogCloseButton;
        break;
    default:
        return;
    }
    // Standard glyphs are rendered at the style's small icon size.
    const int lado = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    SetGlyph(style()->standardIcon(sp, nullptr, this).pixmap(lado, lado));
}

void TZvoBitBtn::SetLayout(int layout)
{
    // Values outside blGlyphLeft..blGlyphBottom are ignored.
    if (layout < blGlyphLeft || layout > blGlyphBottom || layout == layout_)
        return;
    layout_ = layout;
    updateGeometry();
    update();
}

void TZvoBitBtn::SetMargin(int margin)
{
    if (margin == margin_)
        return;
    margin_ = margin;
    updateGeometry();
    update();
}

void TZvoBitBtn::SetSpacing(int spacing)
{
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    updateGeometry();
    update();
}

TBotonDisposicion TZvoBitBtn::Disposicion(const QRect &r, bool dibujando) const
{
    TBotonMedidas m;
    m.Rect = r;
    m.Margin = margin_;
    m.Spacing = spacing_;
    m.Layout = TButtonLayout(layout_);
    m.GlyphStyle = gsNone;
    m.Picture = glyph_.isNull() ? QSize() : glyph_.deviceIndependentSize().toSize();
    m.NumGlyphs = numGlyphs_;
    m.HayTexto = !text().isEmpty();
    m.Dibujando = dibujando;
    const QFontMetrics fm = fontMetrics();
    const QString t = text();
    // The lambda holds copies of the font metrics and text. A box width of 0 means no width limit,
    // which is expressed as 100000.
    m.MedirTexto = [fm, t](const QSize &caja) {
        return fm.boundingRect(QRect(0, 0, caja.width() > 0 ? caja.width() : 100000, 100000), kFlagsTexto, t).size();
    };
    return CalcularDisposicionBoton(m);
}

QSize TZvoBitBtn::sizeHint() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // An empty rect with dibujando false asks only for the preferred content size; the style then
    // adds the bevel around it.
    const QSize contenido = Disposicion(QRect(), false).Preferido;
    return style()->sizeFromContents(QStyle::CT_PushButton, &opt, contenido, this);
}

QPixmap TZvoBitBtn::EstadoActual() const
{
    if (glyph_.isNull())
        return {};
    const int n = numGlyphs_;
    // Frames are equal slices of the strip: a 48-pixel glyph with 3 frames gives 16-pixel frames,
    // and the pressed frame 2 is taken from x 32.
    const int w = glyph_.width() / n;
    int estado = 0;
    if (!isEnabled() && n > 1)
        estado = 1;
    else if (isDown() && n > 2)
        estado = 2;
    QPixmap p = glyph_.copy(estado * w, 0, w, glyph_.height());
    // With a single frame, the disabled look comes from the style's generated disabled pixmap.
    if (!isEnabled() && n == 1) {
        QStyleOption opt;
        opt.initFrom(this);
        p = style()->generatedIconPixmap(QIcon::Disabled, p, &opt);
    }
    return p;
}

void TZvoBitBtn::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Text and icon are cleared so that the style draws only the bevel, and this method draws the
    // contents itself.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // While pressed, the contents shift by the style's button shift, like a standard push button.
    if (isDown())
        r.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    const TBotonDisposicion d = Disposicion(r, true);
    if (!d.Glifo.isEmpty())
        style()->drawItemPixmap(&p, d.Glifo, Qt::AlignCenter, EstadoActual());
    if (!d.Texto.isEmpty())
        style()->drawItemText(&p, d.Texto.adjusted(-1, 0, 1, 0), kFlagsTexto, palette(), isEnabled(), text(),
                              QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect f;
        f.initFrom(this);
        f.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, f);
    }
}

void TZvoBitBtn::keyPressEvent(QKeyEvent *e)
{
    // Each key is traced as key code and modifiers in hex, then handled as a normal push button.
    Trace(tlTrace, "BTN CN_KEYDOWN(" + Hex8(unsigned(e->key())) + "," + Hex8(unsigned(e->modifiers())) + ")");
    QPushButton::keyPressEvent(e);
}

void TZvoBitBtn::AlPulsar()
{
    // A modal result of 0 leaves the window alone; otherwise it is passed on only when the window
    // is a TZvoFormBase.
    if (modalResult_ == 0)
        return;
    if (auto *f = qobject_cast<TZvoFormBase *>(window()))
        f->SetModalResult(modalResult_);
}
