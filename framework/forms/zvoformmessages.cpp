/*
 * Delivers the private messages as Qt events: posted ones go on the target's queue and Qt frees
 * them after delivery, while sent ones live on the stack and return the Result the receiver wrote.
 */
#include "framework/forms/zvoformmessages.h"

#include <QCoreApplication>

void PostZvoMessage(QObject *target, TZvoMensaje msg, intptr_t wParam, QObject *objeto)
{
    QCoreApplication::postEvent(target, new TZvoMessageEvent(msg, wParam, objeto));
}

void PostZvoText(QObject *target, TZvoMensaje msg, const std::string &texto)
{
    auto e = std::make_unique<TZvoMessageEvent>(msg);
    e->Texto = texto;
    QCoreApplication::postEvent(target, e.release());
}

intptr_t SendZvoMessage(QObject *target, TZvoMensaje msg, intptr_t wParam, QObject *objeto)
{
    TZvoMessageEvent e(msg, wParam, objeto);
    QCoreApplication::sendEvent(target, &e);
    return e.Result;
}
