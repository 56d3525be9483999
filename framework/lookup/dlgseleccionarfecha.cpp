/*
 * A dialog holding a calendar and OK and Cancel buttons. Ejecutar picks the starting day and
 * month, runs the dialog modally, and copies the selected day out only when the dialog is
 * accepted. A double click or Enter on a day accepts it just as OK does.
 */
#include "framework/lookup/dlgseleccionarfecha.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TDlgSeleccionarFecha::TDlgSeleccionarFecha(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DlgSeleccionarFecha"));
    setWindowTitle(QStringLiteral("Seleccionar fecha"));
    auto *lay = new QVBoxLayout(this);
    calendario_ = new QCalendarWidget(this);
    calendario_->setObjectName(QStringLiteral("Calendario"));
    calendario_->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    calendario_->setFirstDayOfWeek(Qt::Monday);
    calendario_->setGridVisible(true);
    calendario_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Room for the Spanish day names and six full weeks.
    calendario_->setMinimumSize(calendario_->sizeHint().expandedTo(QSize(290, 200)));
    lay->addWidget(calendario_);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The ampersands set the mnemonics Alt+T and Alt+L.
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Acep&tar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cance&lar"));
    lay->addWidget(botones);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated fires on a double click or on Return or Enter over a day, closing the dialog as
    // accepted.
    connect(calendario_, &QCalendarWidget::activated, this, &QDialog::accept);
}

bool TDlgSeleccionarFecha::Ejecutar(QDate &fecha)
{
    // A null or invalid date starts the calendar on today.
    const QDate inicio = fecha.isValid() ? fecha : QDate::currentDate();
    calendario_->setSelectedDate(inicio);
    calendario_->setCurrentPage(inicio.year(), inicio.month());
    if (exec() != QDialog::Accepted)
        return false;
    // On cancel the function returns before this line, so fecha stays as the caller passed it.
    fecha = calendario_->selectedDate();
    return true;
}
