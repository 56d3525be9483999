#pragma once
#include <QDate>
#include <QDialog>

class QCalendarWidget;

// The date dialog "Seleccionar fecha": a lookup's date picker when no control is there to
// drop the calendar under.
class TDlgSeleccionarFecha : public QDialog {
    Q_OBJECT
public:
    explicit TDlgSeleccionarFecha(QWidget *owner = nullptr);

    QCalendarWidget *Calendario() const { return calendario_; }
    // Starts at Fecha (today when not valid); true with the day chosen.
    bool Ejecutar(QDate &fecha);

private:
    QCalendarWidget *calendario_;
};
