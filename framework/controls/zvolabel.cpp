/*
 * Implements the caption label that binds to a labelled control: it registers itself in the
 * control's ZvoLabels list and reads its caption from the control's LabelCaptions. The control is
 * held through a QPointer, so a deleted control reads as null, and the label removes itself from
 * the list when it unbinds or is destroyed. Position is kept as offsets from the control:
 * AjustarPosicion applies them, and moveEvent captures them when something else moves the label.
 * The ajustando_ flag, set for a scope by TBandera, tells those two cases apart.
 */
#include "framework/controls/zvolabel.h"

#include "base/core/zvostringlist.h"
#include "framework/controls/zvocontroletiquetado.h"
#include "framework/controls/zvolabelitems.h"

#include <QMoveEvent>
#include <QResizeEvent>

// Null for a null widget and for any widget that does not implement the interface.
IZvoControlEtiquetado *ControlEtiquetado(QWidget *w) { return dynamic_cast<IZvoControlEtiquetado *>(w); }

namespace {
// Sets a flag for the length of a scope.
struct TBandera {
    explicit TBandera(bool &b) : b_(b), antes_(b) { b_ = true; }
    ~TBandera() { b_ = antes_; }
    bool &b_;
    bool antes_;
};
}  // namespace

TZvoLabel::TZvoLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

TZvoLabel::~TZvoLabel() { Desvincular(); }

IZvoControlEtiquetado *TZvoLabel::Etiquetado() const { return ControlEtiquetado(control_.data()); }

void TZvoLabel::Desvincular()
{
    if (IZvoControlEtiquetado *c = Etiquetado())
        c->ZvoLabels().Remove(this);
    control_ = nullptr;
}

void TZvoLabel::SetZvoDBEdit(QWidget *control)
{
    // A widget without the interface is treated as a request to unbind.
    if (control && !ControlEtiquetado(control))
        control = nullptr;
    if (control == control_)
        return;
    Desvincular();
    control_ = control;
    if (IZvoControlEtiquetado *c = Etiquetado()) {
        // Checked first, so binding to the same control twice adds no second entry.
        if (c->ZvoLabels().IndexOf(this) < 0)
            c->ZvoLabels().Add().SetZvoLabel(this);
        // A label that shares the control's parent becomes its own label automatically.
        if (esLabelMio_ || control->parentWidget() == parentWidget())
            HacerPropio();
    }
    AjustarPosicion();
    ActualizarCaption();
}

void TZvoLabel::HacerPropio()
{
    TBandera b(ajustando_);
    esLabelMio_ = true;
    // Own labels sit 123 pixels left and 6 down from the control, with width 123-3=120 leaving a
    // 3-pixel gap; a 24-pixel-high control gives an 18-pixel-high label.
    offsetX_ = -123;
    offsetY_ = 6;
    QWidget *c = control_.data();
    if (!c)
        return;
    const int alto = c->height() > 6 ? c->height() - 6 : height();
    resize(-offsetX_ - 3, alto);
    QFont f = font();
    f.setPointSizeF(c->font().pointSizeF());
    setFont(f);
}

void TZvoLabel::SetOffsetX(int value)
{
    offsetX_ = value;
    AjustarPosicion();
}

void TZvoLabel::SetOffsetY(int value)
{
    offsetY_ = value;
    AjustarPosicion();
}

void TZvoLabel::SetDBEditCaption(const std::string &value)
{
    dbEditCaption_ = value;
    ActualizarCaption();
}

void TZvoLabel::SetEsLabelMio(bool value)
{
    esLabelMio_ = value;
    if (value && control_) {
        HacerPropio();
        AjustarPosicion();
        ActualizarCaption();
    }
}

void TZvoLabel::AjustarPosicion()
{
    QWidget *c = control_.data();
    // Offsets only mean something when both widgets share a parent.
    if (!c || c->parentWidget() != parentWidget())
        return;
    TBandera b(ajustando_);
    move(c->x() + offsetX_, c->y() + offsetY_);
}

std::string TZvoLabel::Puntos()
{
    std::string s = ".";
    for (int i = 1; i < 28; ++i)
        s += "  .";
    return s;
}

void TZvoLabel::ActualizarCaption()
{
    IZvoControlEtiquetado *c = Etiquetado();
    if (!c || dbEditCaption_.empty())
        return;
    std::string t = c->LabelCaptions().Values(dbEditCaption_);
    // Turns each literal backslash-n pair into CR LF; the search resumes at at+2, past the
    // inserted pair.
    for (size_t at = t.find("\\n"); at != std::string::npos; at = t.find("\\n", at + 2))
        t.replace(at, 2, "\r\n");
    // The leader is added only for a non-empty caption on an own label that does not wrap.
    if (!t.empty() && esLabelMio_ && !wordWrap())
        t += Puntos();
    SetCaption(t);
}

void TZvoLabel::SetCaption(const std::string &caption)
{
    // Repeats are skipped only once some text is shown, so the first caption is always applied
    // even when it equals the stored one.
    if (caption == caption_ && !text().isEmpty())
        return;
    caption_ = caption;
    QString shown = QString::fromStdString(caption);
    shown.remove(QLatin1Char('\r'));
    setText(shown);
}

void TZvoLabel::moveEvent(QMoveEvent *e)
{
    QLabel::moveEvent(e);
    // Moved by someone else: the new place is kept as offsets from the control.
    QWidget *c = control_.data();
    if (ajustando_ || !c || c->parentWidget() != parentWidget())
        return;
    offsetX_ = x() - c->x();
    offsetY_ = y() - c->y();
}

void TZvoLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    // Only width changes of an own label are handled; a height change or the first sizing is left
    // alone.
    if (ajustando_ || !esLabelMio_ || !e->oldSize().isValid() || e->oldSize().height() != e->size().height())
        return;
    // Moving left by the growth keeps the right edge fixed, e.g. widening by 10 moves x back by
    // 10.
    const int dif = e->size().width() - e->oldSize().width();
    if (dif != 0) {
        // The right edge stays next to the control.
        move(x() - dif, y());
    }
}
