#include "sii/siiteclasinterrupcion.h"

#include "sii/siiteclas.h"

#include <QCoreApplication>
#include <QKeyEvent>

TSiiTeclasInterrupcion::TSiiTeclasInterrupcion(std::function<bool()> activo, std::function<void()> alInterrumpir,
                                               QObject *parent)
    : QObject(parent), activo_(std::move(activo)), alInterrumpir_(std::move(alInterrumpir))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TSiiTeclasInterrupcion::~TSiiTeclasInterrupcion()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TSiiTeclasInterrupcion::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type t = e->type();
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride && t != QEvent::KeyRelease)
        return QObject::eventFilter(watched, e);
    // A key travels up the parents of its receiver, each time through this filter: it is
    // taken once, on its first receiver, as the widgets of a key are all widgets.
    if (!watched->isWidgetType() && !watched->isWindowType())
        return QObject::eventFilter(watched, e);
    auto *ke = static_cast<QKeyEvent *>(e);
    if (!SiiTeclas::EsInterrupcion(*ke) || !activo_ || !activo_())
        return QObject::eventFilter(watched, e);
    if (t == QEvent::KeyPress && !ke->isAutoRepeat() && alInterrumpir_)
        alInterrumpir_();
    // Claimed: no shortcut fires for it and no window sees it.
    e->accept();
    return true;
}
