/*
 * Builds the base dialog's frame of panels and its button pair, and routes the keyboard. Esc, or
 * Enter on Cancelar, cancels; Enter on another button clicks it; Enter elsewhere accepts, except
 * in a memo. EjecutarDialogo runs a dialog's life: antes, centring, the modal run, then despues
 * while the dialog still exists. It frees the dialog through a guard whose destructor also runs
 * when something throws. AceptarDespues defers acceptance to the event loop through a guarded
 * pointer.
 */
#include "framework/dialogs/dlgbase.h"

#include "framework/controls/zvobitbtn.h"
#include "framework/forms/zovrautilswin.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QFrame *Panel(QWidget *padre, const char *nombre)
{
    auto *p = new QFrame(padre);
    p->setObjectName(QLatin1String(nombre));
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

bool EsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TZvoBitBtn *TDlgBase::CrearBoton(QWidget *padre, const char *nombre, const char *caption)
{
    auto *b = new TZvoBitBtn(QString::fromUtf8(caption), padre);
    b->setObjectName(QLatin1String(nombre));
    QFont f = b->font();
    f.setBold(true);
    f.setPointSize(10);
    b->setFont(f);
    b->SetSpacing(8);
    b->setMinimumSize(89, 31);
    b->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    return b;
}

TDlgBase::TDlgBase(QWidget *owner) : TFormBase(owner)
{
    setObjectName(QStringLiteral("DlgBase"));
    setWindowTitle(QStringLiteral("DlgBase"));
    // CustomizeWindowHint with only the title hint leaves the title bar without close, minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    resize(453, 288);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PanelBase = Panel(this, "PanelBase");
    raiz->addWidget(PanelBase);
    auto *base = new QVBoxLayout(PanelBase);
    base->setContentsMargins(0, 0, 0, 0);
    base->setSpacing(0);
    PanelTop = Panel(PanelBase, "PanelTop");
    PanelTop->setFixedHeight(56);
    base->addWidget(PanelTop);
    auto *medio = new QHBoxLayout;
    medio->setSpacing(0);
    PanelLeft = Panel(PanelBase, "PanelLeft");
    PanelLeft->setFixedWidth(56);
    PanelCenter = Panel(PanelBase, "PanelCenter");
    PanelCenter->setFrameShape(QFrame::Box);
    PanelCenter->setFrameShadow(QFrame::Plain);
    // The plain Box frame is drawn in the palette's Mid colour.
    PanelCenter->setForegroundRole(QPalette::Mid);
    PanelRight = Panel(PanelBase, "PanelRight");
    PanelRight->setFixedWidth(56);
    medio->addWidget(PanelLeft);
    medio->addWidget(PanelCenter, 1);
    medio->addWidget(PanelRight);
    base->addLayout(medio, 1);
    PanelBottom = Panel(PanelBase, "PanelBottom");
    PanelBottom->setFixedHeight(47);
    PanelBottom->setBackgroundRole(QPalette::Button);
    PanelBottom->setAutoFillBackground(true);
    base->addWidget(PanelBottom);

    // The pair sits at the right edge, as anchored to it.
    BtnAceptar = CrearBoton(PanelBottom, "BtnAceptar", "Acep&tar");
    BtnAceptar->setDefault(true);
    BtnCancelar = CrearBoton(PanelBottom, "BtnCancelar", "Cance&lar");
    auto *botones = new QHBoxLayout(PanelBottom);
    botones->setContentsMargins(8, 8, 12, 8);
    botones->setSpacing(15);
    // The stretch before the pair pushes both buttons to the right edge.
    botones->addStretch(1);
    botones->addWidget(BtnAceptar);
    botones->addWidget(BtnCancelar);
    // Shown from the start (they appear with the window), so that the layout places them
    // before the window is shown and a dialog can fit its contents to its panels.
    for (QWidget *w : std::initializer_list<QWidget *>{PanelBase, PanelTop, PanelLeft, PanelCenter, PanelRight,
                                                       PanelBottom, BtnAceptar, BtnCancelar})
        w->setVisible(true);
    connect(BtnAceptar, &QAbstractButton::clicked, this, &TDlgBase::BtnAceptarClick);
    connect(BtnCancelar, &QAbstractButton::clicked, this, &TDlgBase::BtnCancelarClick);
}

TDlgBase::~TDlgBase() = default;

void TDlgBase::BtnCancelarClick() { CancelarForm(); }

void TDlgBase::BtnAceptarClick() { AceptarForm(); }

void TDlgBase::Centrar()
{
    // The owner's top-level window counts only while it is visible; otherwise the primary screen's
    // available area is used, and without a screen a fixed 1024 x 768.
    QWidget *dueno = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (dueno && dueno->isVisible())
        area = dueno->frameGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    else
        area = QRect(0, 0, 1024, 768);
    // Worked: on a 1024 x 768 area Qt puts the centre at (511, 383), so a 400 x 300 frame moves to
    // (312, 234).
    QRect g(QPoint(0, 0), frameGeometry().size());
    g.moveCenter(area.center());
    move(g.topLeft());
}

void TDlgBase::AplicarDisposicion()
{
    // Recursion goes through the std::function captured by reference. Each layout is activated and
    // given its widget's whole rect, and hidden children and separate windows are skipped.
    std::function<void(QWidget *)> aplicar = [&aplicar](QWidget *w) {
        if (QLayout *l = w->layout()) {
            l->activate();
            l->setGeometry(w->rect());
        }
        for (QObject *o : w->children())
            if (auto *h = qobject_cast<QWidget *>(o); h && !h->isWindow() && !h->isHidden())
                aplicar(h);
    };
    aplicar(this);
}

void TDlgBase::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                            bool &procesarMenus, bool &consumir)
{
    // Keypad is ignored so the keypad's Enter counts; with Shift, Ctrl or Alt held the key passes
    // through untouched.
    const bool sinShift = (shift & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (sinShift && (key == Qt::Key_Escape || (EsEnter(key) && control && control == BtnCancelar))) {
        // A visible button is clicked so its connected handlers run; a hidden Cancelar falls back
        // to CancelarForm.
        if (BtnCancelar && BtnCancelar->isVisible())
            BtnCancelar->click();
        else
            CancelarForm();
        consumir = true;
    } else if (sinShift && EsEnter(key)) {
        // In a memo Enter is not consumed and goes on to TFormBase's filter.
        if (qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control)) {
            // A memo takes Enter as a line break.
        } else if (auto *b = qobject_cast<QAbstractButton *>(control)) {
            b->click();
        } else {
            if (BtnAceptar && BtnAceptar->isVisible())
                BtnAceptar->click();
            else
                AceptarForm();
            consumir = true;
        }
    }
    // Once consumed, neither the form's processing nor its menus see the key, and the base filter
    // is skipped.
    if (consumir) {
        procesar = false;
        procesarMenus = false;
        return;
    }
    TFormBase::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

int EjecutarDialogo(TDlgBase *dialogo, const std::function<void(TDlgBase &, int)> &despues,
                    const std::function<void()> &antes)
{
    // The QPointer empties itself if the dialog is deleted during the modal run, and the later
    // checks rely on that.
    QPointer<TDlgBase> d(dialogo);
    // Whatever happens, the dialog is freed here once: a close already freed it (its pointer
    // is empty), otherwise it goes now, with any deletion its close had queued.
    struct TLiberar {
        QPointer<TDlgBase> &d;
        // Deleting null does nothing, so a dialog that its close already freed is not deleted
        // again.
        ~TLiberar() { delete d.data(); }
    } liberar{d};
    if (antes)
        antes();
    d->Centrar();
    const int r = d->ShowModal();
    // r is still returned when the dialog is gone; only despues is skipped.
    if (d && despues)
        despues(*d, r);
    return r;
}

void TDlgBase::AceptarDespues()
{
    QPointer<TDlgBase> self(this);
    // The call runs after the current event; the guarded copy turns it into nothing if the dialog
    // was deleted first.
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->AceptarForm();
    }, Qt::QueuedConnection);
}
