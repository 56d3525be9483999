#pragma once
#include <QObject>
#include <QPointer>

class TFormBase;
class QKeyEvent;

// The one key dispatcher of the program: an event filter on the application that sends each
// key pressed in a framework window through its form's FormKeyDown before anything else, in
// the form's order (key filter, database menu shortcuts, main module actions, fixed keys).
// Qt would fire a shortcut before any key handler, so the dispatch runs on ShortcutOverride:
// a key it used, or one the form's filter keeps for its control, is claimed there, and Qt
// fires no shortcut of its own for it.
class TZvoKeyDispatcher : public QObject {
    Q_OBJECT
public:
    // Installs the dispatcher once (on the first framework form).
    static void Instalar();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The dispatch of the last ShortcutOverride, for the KeyPress that follows it.
    struct TPendiente {
        QPointer<QObject> receptor;
        int key = 0;
        int modifiers = 0;
        int resultado = 0;
        bool valido = false;
    } pendiente_;
    bool Despachar(TFormBase *form, QKeyEvent *ke, int &resultado, bool &guardada);
};
