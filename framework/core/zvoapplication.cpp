/*
 * Routes every Qt event through a guard so standard exceptions reach the form layer's handler and
 * any other exception is traced.
 */
#include "framework/core/zvoapplication.h"

#include "base/core/trace.h"
#include "framework/forms/zvoformbase.h"

bool TZvoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        TZvoFormBase::ManejarExcepcion(e);
    } catch (...) {
        TraceException(nullptr);
    }
    // Reached only after a caught exception; the event then counts as unhandled.
    return false;
}
