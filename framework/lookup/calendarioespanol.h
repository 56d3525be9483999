#pragma once
class QCalendarWidget;
class QWidget;

// The calendar of the date pickers, "Calendario": Spanish names and Monday first whatever the
// machine's locale, a grid without week numbers, and room for six full weeks.
QCalendarWidget *CrearCalendarioEspanol(QWidget *parent);
