#pragma once
// Finding a modal dialog from a test and acting on it while its loop runs.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// The visible dialog of class T, if any.
template <class T>
T *DialogoVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Runs `accion` on the dialog of class T once it is showing (the modal loop is running).
template <class T>
void AlMostrarse(std::function<void(T *)> accion)
{
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, accion] {
        if (T *d = DialogoVisible<T>()) {
            t->stop();
            t->deleteLater();
            accion(d);
        }
    });
    t->start();
}
