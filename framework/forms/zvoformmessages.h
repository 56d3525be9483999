#pragma once
#include <QEvent>

#include <cstdint>
#include <memory>
#include <string>

// The private window messages through which forms, data modules and data controls ask each
// other for work after the current event has finished. Each is a Qt event type; the numbers
// keep their old identifiers above QEvent::User so traces stay readable.
enum TZvoMensaje : int {
    UWM_COMANDODIFERIDO = 0x1400,
    UWM_CERRAR = 0x1401,
    UWM_OJEAR = 0x1402,
    UWM_PUEDEOJEAR = 0x1403,
    UWM_SOLOLECTURA = 0x1405,
    UWM_NOTIFICACIONDM = 0x1406,
    UWM_POSTDATASET = 0x1408,
    UWM_DESPUESDECREAR = 0x1409,
    UWM_FICHA = 0x140A,
    UWM_REFRESCARTABLAS = 0x140B,
    UWM_DMPRINCIPALLISTO = 0x140C,
    UWM_ENFOCARCONTROL = 0x140D,
};

inline QEvent::Type ZvoEventType(TZvoMensaje msg) { return QEvent::Type(int(QEvent::User) + int(msg)); }

// One private message. WParam and LParam as the sender fills them; an object argument (a
// control, dataset or field) travels in Objeto, a text in Texto, which the event owns, so the
// receiver's copy is freed whatever happens. Synchronous messages (sent) give back Result.
class TZvoMessageEvent : public QEvent {
public:
    TZvoMessageEvent(TZvoMensaje msg, intptr_t wParam = 0, QObject *objeto = nullptr)
        : QEvent(ZvoEventType(msg)), Mensaje(msg), WParam(wParam), Objeto(objeto)
    {
    }
    TZvoMensaje Mensaje;
    intptr_t WParam;
    QObject *Objeto;
    std::string Texto;
    intptr_t Result = 0;

    static bool Es(const QEvent *e, TZvoMensaje msg) { return e->type() == ZvoEventType(msg); }
};

// Posts a message (the receiver runs it once the current event has finished).
void PostZvoMessage(QObject *target, TZvoMensaje msg, intptr_t wParam = 0, QObject *objeto = nullptr);
// Posts a message carrying a text (0x140B).
void PostZvoText(QObject *target, TZvoMensaje msg, const std::string &texto);
// Sends a synchronous message and returns its result (0x1402, 0x1403, 0x1405).
intptr_t SendZvoMessage(QObject *target, TZvoMensaje msg, intptr_t wParam = 0, QObject *objeto = nullptr);
