/*
 * Keeps a data control's "..." button and caches the main form's answers about it; each question
 * goes through SendZvoMessage to TZvoFormBase::MainForm(), and with no main form nothing is asked.
 */
#include "framework/controls/zvobotonojear.h"

#include "framework/forms/zvoformbase.h"
#include "framework/forms/zvoformmessages.h"

#include <QToolButton>

TZvoBotonOjear::TZvoBotonOjear(QWidget *control, const std::function<void()> &alPulsar)
    : control_(control), button_(new QToolButton(control))
{
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    // The control is the connection's context, so the click stops reaching alPulsar once the
    // control is destroyed.
    QObject::connect(button_, &QToolButton::clicked, control, alPulsar);
}

bool TZvoBotonOjear::PreguntarEstado()
{
    // Only -1 asks; 0 or an answer already got stays until SetEstado changes it.
    if (estado_ != -1)
        return false;
    QWidget *main = TZvoFormBase::MainForm();
    if (!main)
        return false;
    estado_ = int(SendZvoMessage(main, UWM_PUEDEOJEAR, 0, control_));
    return true;
}

void TZvoBotonOjear::PreguntarSoloLectura()
{
    if (preguntadoSoloLectura_)
        return;
    // The window is made by now: the main form answers once.
    preguntadoSoloLectura_ = true;
    // The flag is already set, so a first show without a main form, or on the main form's own
    // window, is never asked again.
    if (QWidget *main = TZvoFormBase::MainForm(); main && main != control_->window())
        soloLecturaPorPrincipal_ = SendZvoMessage(main, UWM_SOLOLECTURA) < 0;
}

void TZvoBotonOjear::Ojear(bool comoFiltro) const
{
    if (QWidget *main = TZvoFormBase::MainForm())
        SendZvoMessage(main, UWM_OJEAR, comoFiltro ? 1 : 0, control_);
}
