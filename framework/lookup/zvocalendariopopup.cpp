/*
 * Wraps a calendar in a Qt::Popup frame. Ejecutar places it under the control, or under the
 * current cell of an item view, shows it, and runs a local event loop until the frame hides.
 * Elegir, reached by a click, activation or Enter, records the day and hides the frame. Escape, or
 * Qt closing the popup after a click elsewhere, hides it without choosing. hideEvent quits the
 * loop, so every way of hiding ends Ejecutar, which then reads aceptado_ and elegida_.
 */
#include "framework/lookup/zvocalendariopopup.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

TZvoCalendarioPopup::TZvoCalendarioPopup(QWidget *owner) : QFrame(owner, Qt::Popup)
{
    setObjectName(QStringLiteral("ZvoCalendarioPopup"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The popup is a top-level window; this attribute passes the owner's font and palette on to
    // it.
    setAttribute(Qt::WA_WindowPropagation);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    calendario_ = new QCalendarWidget(this);
    calendario_->setObjectName(QStringLiteral("Calendario"));
    // Spanish names and Monday first, whatever the machine's locale.
    calendario_->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    calendario_->setFirstDayOfWeek(Qt::Monday);
    calendario_->setGridVisible(true);
    calendario_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Room for the Spanish day names and six full weeks.
    calendario_->setMinimumSize(calendario_->sizeHint().expandedTo(QSize(290, 200)));
    lay->addWidget(calendario_);
    connect(calendario_, &QCalendarWidget::clicked, this, &TZvoCalendarioPopup::Elegir);
    connect(calendario_, &QCalendarWidget::activated, this, &TZvoCalendarioPopup::Elegir);
    // Focus given to the frame goes to the calendar, so its arrow keys work at once.
    setFocusProxy(calendario_);
}

TZvoCalendarioPopup::~TZvoCalendarioPopup() = default;

QPoint TZvoCalendarioPopup::Posicion(const QRect &controlGlobal, const QSize &tam, const QRect &pantalla)
{
    int x = controlGlobal.left();
    // QRect's bottom() is the last row inside the rectangle, hence the +1.
    int y = controlGlobal.bottom() + 1;
    // With a screen 0..767 high, a control from 700 to 719 and a 200-high popup: y = 720 overflows
    // (920 > 768), and 700 - 200 = 500 fits, so y = 500.
    if (y + tam.height() > pantalla.bottom() + 1 && controlGlobal.top() - tam.height() >= pantalla.top())
        y = controlGlobal.top() - tam.height();
    if (x + tam.width() > pantalla.right() + 1)
        x = pantalla.right() + 1 - tam.width();
    x = std::max(x, pantalla.left());
    // Final clamp: when the popup is taller than the screen, the top edge wins.
    y = std::max(std::min(y, pantalla.bottom() + 1 - tam.height()), pantalla.top());
    return {x, y};
}

bool TZvoCalendarioPopup::Ejecutar(QWidget *control, QDate &fecha)
{
    const QDate inicio = fecha.isValid() ? fecha : QDate::currentDate();
    calendario_->setSelectedDate(inicio);
    calendario_->setCurrentPage(inicio.year(), inicio.month());
    // Resized before size() is read for placement.
    adjustSize();
    QRect zona;
    QScreen *pantalla = nullptr;
    if (control) {
        zona = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
        // In a grid the day drops under the cell being looked up, not the whole grid.
        if (auto *vista = qobject_cast<QAbstractItemView *>(control); vista && vista->currentIndex().isValid()) {
            const QRect celda = vista->visualRect(vista->currentIndex());
            if (!celda.isEmpty())
                zona = QRect(vista->viewport()->mapToGlobal(celda.topLeft()), celda.size());
        }
        pantalla = control->screen();
    }
    if (!pantalla)
        pantalla = screen();
    // Falls back to a 1024x768 area when no screen is known.
    const QRect disponible = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
    if (!control)
        zona = QRect(disponible.center(), QSize(0, 0));
    move(Posicion(zona, size(), disponible));
    // Reset so that a choice from an earlier run is never reused.
    aceptado_ = false;
    QEventLoop bucle;
    bucle_ = &bucle;
    QPointer<TZvoCalendarioPopup> vivo(this);
    show();
    calendario_->setFocus();
    bucle.exec();
    // If the popup was destroyed while the loop ran, its members are not touched again.
    if (!vivo)
        return false;
    // The loop is a local about to go away. Clearing the pointer first keeps the hide below from
    // quitting it.
    bucle_ = nullptr;
    hide();
    if (control)
        control->setFocus();
    if (!aceptado_)
        return false;
    fecha = elegida_;
    return true;
}

void TZvoCalendarioPopup::Elegir(QDate fecha)
{
    elegida_ = fecha;
    aceptado_ = true;
    // Hiding fires hideEvent, which ends the loop in Ejecutar.
    hide();
}

void TZvoCalendarioPopup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Hides without setting aceptado_, so Ejecutar returns false.
        hide();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Elegir(calendario_->selectedDate());
        return;
    }
    QFrame::keyPressEvent(e);
}

void TZvoCalendarioPopup::hideEvent(QHideEvent *e)
{
    QFrame::hideEvent(e);
    if (bucle_)
        bucle_->quit();
}
