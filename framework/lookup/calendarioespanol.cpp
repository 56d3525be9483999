/*
 * Creates a calendar child of parent with fixed Spanish names, Monday as the first day, a grid and
 * no week-number column.
 */
#include "framework/lookup/calendarioespanol.h"

#include <QCalendarWidget>
#include <QLocale>

QCalendarWidget *CrearCalendarioEspanol(QWidget *parent)
{
    auto *calendario = new QCalendarWidget(parent);
    calendario->setObjectName(QStringLiteral("Calendario"));
    calendario->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    calendario->setFirstDayOfWeek(Qt::Monday);
    calendario->setGridVisible(true);
    calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Room for the Spanish day names and six full weeks.
    calendario->setMinimumSize(calendario->sizeHint().expandedTo(QSize(290, 200)));
    return calendario;
}
