/*
 * Builds the message dialog and runs it. A picture label and a scrollable plain-text label share
 * one grid cell over the centre panel. Mostrar and Preguntar create the dialog on the active
 * window, set its text and mode, size it with AjustarATexto and run it through EjecutarDialogo.
 * When the dialog is shown, the layout is activated before ZvoFormBaseShow measures the wrapped
 * text against the viewport, so a tall text starts at the top and scrolls. mensajeActual remembers
 * the dialog shown in message mode, and the destructor clears it.
 */
#include "framework/dialogs/dlgmsg.h"

#include "framework/controls/zvobitbtn.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QGridLayout>

namespace {

// The QPointer drops to null once the dialog's QObject is destroyed, so MensajeActual never hands
// out a dead dialog.
QPointer<TDlgMsg> mensajeActual;

constexpr int kFlagsTexto = Qt::AlignCenter | Qt::TextWordWrap;
// What the frame takes around the label: the centre's border of 10 and its line, and the
// button panel below.
constexpr int kMarcoAncho = 2 * 10 + 2;
constexpr int kMarcoAlto = 2 * 10 + 2 + 47;

}  // namespace

TDlgMsg::TDlgMsg(QWidget *owner) : TDlgBase(owner)
{
    setObjectName(QStringLiteral("DlgMsg"));
    setWindowTitle(QStringLiteral("Mensaje"));
    for (QFrame *p : {PanelTop, PanelLeft, PanelRight})
        p->hide();
    // The picture under the text, both over the whole centre inside its border of 10.
    auto *pila = new QGridLayout(PanelCenter);
    pila->setContentsMargins(10, 10, 10, 10);
    Imagen = new QLabel(PanelCenter);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setAlignment(Qt::AlignCenter);
    SBCenter = new QScrollArea(PanelCenter);
    SBCenter->setObjectName(QStringLiteral("SBCenter"));
    SBCenter->setFrameShape(QFrame::NoFrame);
    SBCenter->setWidgetResizable(true);
    SBCenter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no fill on the viewport or on the label, the picture in the same cell shows through
    // behind the text.
    SBCenter->viewport()->setAutoFillBackground(false);
    LblMsg = new QLabel;
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setTextFormat(Qt::PlainText);  // texts come from databases and datagrams
    LblMsg->setAlignment(Qt::AlignCenter);
    LblMsg->setWordWrap(true);
    LblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblMsg->setAutoFillBackground(false);
    QFont f = LblMsg->font();
    f.setPointSize(12);
    LblMsg->setFont(f);
    SBCenter->setWidget(LblMsg);
    pila->addWidget(Imagen, 0, 0);
    // Both widgets sit in cell 0,0. The scroll box is added last and raised, so it lies over the
    // picture.
    pila->addWidget(SBCenter, 0, 0);
    SBCenter->raise();
}

TDlgMsg::~TDlgMsg()
{
    if (mensajeActual == this)
        mensajeActual = nullptr;
}

void TDlgMsg::SetModo(uint8_t modo)
{
    // A new dialog already holds mdPregunta, so SetModo(mdPregunta) returns here without touching
    // BtnCancelar. That is why Preguntar sets the button visible itself.
    if (modo == modo_)
        return;
    modo_ = modo;
    // Cancel shows only in question mode. A message or a text has Accept alone.
    BtnCancelar->setVisible(modo == mdPregunta);
}

void TDlgMsg::AjustarATexto()
{
    const QString t = LblMsg->text();
    if (t.isEmpty())
        return;
    // If there is no primary screen, a 1024 by 768 area is assumed.
    const QRect pantalla = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                            : QRect(0, 0, 1024, 768);
    // A text's lines keep their width up to most of the screen; a message or a question wraps
    // sooner, as a box of a few lines reads better than one long line.
    const int anchoMax = modo_ == mdTexto ? pantalla.width() * 4 / 5 : std::min(640, pantalla.width() * 4 / 5);
    const int altoMax = pantalla.height() * 4 / 5;
    const QFontMetrics fm(LblMsg->font());
    const int barra = SBCenter->verticalScrollBar()->sizeHint().width();
    // The very wide rectangle and the absence of wrapping give the width of the longest line and
    // the unwrapped height.
    const QSize natural = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, t).size();
    // For example, on a screen 1920 wide in message mode, anchoMax is min(640, 1536) = 640. A
    // natural width of 900 with a bar of 17 asks for 900 + 17 + 8 + 22 = 947, which is clamped to
    // 640. The window never narrows below its current width, and the max keeps the upper bound at
    // or above the lower one, as std::clamp needs.
    const int ancho = std::clamp(natural.width() + barra + 8 + kMarcoAncho, width(), std::max(width(), anchoMax));
    // The text is wrapped again at the width left for it, here 640 - 22 - 17 - 8 = 593, to get its
    // real height.
    const int envuelto = fm.boundingRect(QRect(0, 0, ancho - kMarcoAncho - barra - 8, 100000), kFlagsTexto, t).height();
    // The height adds 12 of slack and the frame's 69. Beyond four fifths of the screen height, the
    // text scrolls.
    const int alto = std::clamp(envuelto + 12 + kMarcoAlto, height(), std::max(height(), altoMax));
    resize(ancho, alto);
}

void TDlgMsg::ZvoFormBaseShow()
{
    const QString t = LblMsg->text();
    if (t.isEmpty())
        return;
    // Measured where the scroll bar may have to go, so that a wrapped line is never cut.
    const int ancho = SBCenter->viewport()->width() - SBCenter->verticalScrollBar()->sizeHint().width();
    // The width is at least 1 so the measurement still works while the viewport has no width yet.
    const int h = QFontMetrics(LblMsg->font()).boundingRect(QRect(0, 0, std::max(1, ancho), 100000), kFlagsTexto, t).height();
    // Only a text taller than the box is changed. Its top alignment shows the first line, and the
    // larger minimum height makes the resizable scroll area scroll.
    if (SBCenter->viewport()->height() < h) {
        LblMsg->setAlignment((LblMsg->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        LblMsg->setMinimumHeight(h + 6);
    }
}

void TDlgMsg::showEvent(QShowEvent *e)
{
    TDlgBase::showEvent(e);
    // Activating the layout first gives the viewport its real size before it is measured.
    if (QLayout *l = layout())
        l->activate();
    ZvoFormBaseShow();
}

void TDlgMsg::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                           bool &procesarMenus, bool &consumir)
{
    TDlgBase::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
    // Nothing happens if the base class consumed the key or any modifier other than the keypad one
    // is held.
    if (consumir || (shift & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    if (key == Qt::Key_N)
        BtnCancelar->click();
    else if (key == Qt::Key_S)
        BtnAceptar->click();
    else
        return;
    // A handled key goes no further, neither to other processing nor to the menus.
    consumir = true;
    procesar = false;
    procesarMenus = false;
}

void TDlgMsg::Mostrar(const std::string &texto, uint8_t modo)
{
    auto *d = TZvoFormBase::Crear<TDlgMsg>(QApplication::activeWindow());
    d->LblMsg->setText(QString::fromStdString(texto));
    d->SetModo(modo);
    // A text's lines (an answer, a list) read from the left.
    if (modo == mdTexto)
        d->LblMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    d->AjustarATexto();
    // Only message mode is recorded, so MensajeActual returns a dialog only while one of those is
    // shown.
    if (modo == mdMensaje)
        mensajeActual = d;
    EjecutarDialogo(d);
}

bool TDlgMsg::Preguntar(const std::string &texto)
{
    auto *d = TZvoFormBase::Crear<TDlgMsg>(QApplication::activeWindow());
    d->LblMsg->setText(QString::fromStdString(texto));
    d->SetModo(mdPregunta);
    d->BtnCancelar->setVisible(true);
    d->BtnCancelar->setText(QStringLiteral("No"));
    d->BtnAceptar->setText(QStringLiteral("Si"));
    d->AjustarATexto();
    // Any result other than mrOK, closing included, counts as "No".
    return EjecutarDialogo(d) == mrOK;
}

TDlgMsg *TDlgMsg::MensajeActual() { return mensajeActual.data(); }
