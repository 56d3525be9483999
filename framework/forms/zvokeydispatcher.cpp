/*
 * An application-wide event filter sends each ShortcutOverride and KeyPress aimed at a widget
 * inside a TFormBase to that form's FormKeyDown. The result of the ShortcutOverride is kept in
 * pendiente_, so the KeyPress that follows for the same receiver, key and modifiers reuses it
 * instead of dispatching twice. A result of zero swallows the key. A different key is sent to the
 * receiver as a new press, and the same key lets the event go on.
 */
#include "framework/forms/zvokeydispatcher.h"

#include "framework/forms/formbase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace {

// Walks from the object up through its parents and returns the nearest TFormBase, or null when
// none is found.
TFormBase *FormDe(QObject *o)
{
    for (; o; o = o->parent())
        if (auto *f = qobject_cast<TFormBase *>(o))
            return f;
    return nullptr;
}

}  // namespace

void TZvoKeyDispatcher::Instalar()
{
    // Held in a QPointer, so the check sees a dispatcher that was destroyed along with qApp as
    // gone. Nothing is installed before a QApplication exists.
    static QPointer<TZvoKeyDispatcher> instancia;
    if (instancia || !qApp)
        return;
    instancia = new TZvoKeyDispatcher;
    instancia->setParent(qApp);
    qApp->installEventFilter(instancia);
}

bool TZvoKeyDispatcher::Despachar(TFormBase *form, QKeyEvent *ke, int &resultado, bool &guardada)
{
    try {
        // On entry resultado holds the key itself; FormKeyDown's return replaces it and may set
        // guardada.
        resultado = form->FormKeyDown(ke->key(), ke->modifiers(), &guardada);
        return true;
    } catch (const std::exception &e) {
        resultado = 0;  // the key goes nowhere else
        TZvoFormBase::ManejarExcepcion(e);
        return true;
    }
}

bool TZvoKeyDispatcher::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type t = e->type();
    if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress)
        return false;
    if (!watched->isWidgetType())
        return false;
    TFormBase *form = FormDe(watched);
    if (!form)
        return false;
    // A key a control ignored travels up to its parents: it was dispatched already.
    auto *w = static_cast<QWidget *>(watched);
    // The filter sees an event again at each parent it propagates to. When the watched widget is
    // an ancestor of the focus widget, the focus widget has already been dispatched.
    if (QWidget *fw = form->focusWidget(); fw && fw != w && w->isAncestorOf(fw))
        return false;
    auto *ke = static_cast<QKeyEvent *>(e);
    if (t == QEvent::ShortcutOverride) {
        int resultado = ke->key();
        bool guardada = false;
        Despachar(form, ke, resultado, guardada);
        // Stored even when the key is not claimed, so the KeyPress that follows reuses this
        // result.
        pendiente_ = {watched, ke->key(), int(ke->modifiers()), resultado, true};
        // Accepting ShortcutOverride tells Qt the widget wants the key, so no shortcut fires. This
        // happens when the key is swallowed (0), kept for the control, or mapped to another key.
        if (resultado == 0 || guardada || resultado != ke->key()) {
            ke->accept();
            return true;
        }
        return false;
    }
    int resultado = ke->key();
    // Cleared whether or not it matches, so a stale result never applies to a later press.
    if (pendiente_.valido && pendiente_.receptor == watched && pendiente_.key == ke->key() &&
        pendiente_.modifiers == int(ke->modifiers())) {
        resultado = pendiente_.resultado;
        pendiente_.valido = false;
    } else {
        pendiente_.valido = false;
        bool guardada = false;
        Despachar(form, ke, resultado, guardada);
    }
    if (resultado == 0)
        return true;
    if (resultado != ke->key()) {
        // Enter that moves on: the same as Tab in the control.
        QKeyEvent tab(QEvent::KeyPress, resultado, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
    return false;
}
