/*
 * Runs OnIdle once whenever the main event loop is about to wait after some user activity. An
 * application-wide event filter arms the step on input, focus or activation events; the
 * dispatcher's aboutToBlock signal then runs OnIdle at most once and disarms it until something
 * arms it again.
 */
#include "framework/core/zvoappprops.h"

#include "base/core/trace.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

TZvoAppProps::TZvoAppProps()
{
    // Without an application instance nothing is hooked and OnIdle never runs.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(app->thread()))
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TZvoAppProps::AboutToBlock);
    }
}

TZvoAppProps::~TZvoAppProps() = default;

bool TZvoAppProps::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        armado_ = true;
        break;
    default:
        break;
    }
    // The filter only observes: every event still reaches its target.
    return QObject::eventFilter(watched, e);
}

void TZvoAppProps::AboutToBlock()
{
    // enIdle_ stops a nested run when OnIdle itself spins an event loop; armado_ starts true, so
    // one idle step follows start-up.
    if (!armado_ || enIdle_ || !OnIdle)
        return;
    // Disarmed before the call, so input handled during OnIdle arms the next step.
    armado_ = false;
    enIdle_ = true;
    ++idleCount_;
    try {
        OnIdle();
    } catch (const std::exception &e) {
        // Standard exceptions from OnIdle are traced and dropped so the loop continues.
        TraceException(&e);
    }
    enIdle_ = false;
}
