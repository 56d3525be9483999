#pragma once
#include <QDate>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>

class QCalendarWidget;
class QEventLoop;

// The date picker of a lookup: a calendar that drops down under the control being looked up,
// as a combo box's list does. A click, a double click or Enter on a day chooses it; Escape or
// a click elsewhere gives up.
class TZvoCalendarioPopup : public QFrame {
    Q_OBJECT
public:
    explicit TZvoCalendarioPopup(QWidget *owner = nullptr);
    ~TZvoCalendarioPopup() override;

    QCalendarWidget *Calendario() const { return calendario_; }
    // Shows the pop-up under Control starting at Fecha (today when not valid) and waits for
    // the choice; true with the day chosen.
    bool Ejecutar(QWidget *control, QDate &fecha);
    // Where a pop-up of size Tam goes for a control at ControlGlobal: under its left edge,
    // moved to stay inside Pantalla (above the control when there is no room below).
    static QPoint Posicion(const QRect &controlGlobal, const QSize &tam, const QRect &pantalla);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void Elegir(QDate fecha);

    QCalendarWidget *calendario_;
    QEventLoop *bucle_ = nullptr;
    bool aceptado_ = false;
    QDate elegida_;
};
