/*
 * Builds the date cell editor: a string cell editor with a drop-down button beside it. The button
 * opens a popup calendar that starts on the date typed in the text. The picked date is written
 * back in the same format, and any time part after the first space is kept.
 */
#include "framework/controls/zvorxdbgriddateeditor.h"

#include "framework/controls/zvostringcelleditor.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
}

TZvoRxDBGridDateEditor::TZvoRxDBGridDateEditor(QWidget *parent, TZvoDBGrid *grid)
    : QWidget(parent), texto_(new TZvoStringCellEditor(this, grid)), boton_(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(texto_, 1);
    layout->addWidget(boton_);
    boton_->setArrowType(Qt::DownArrow);
    boton_->setFixedWidth(20);
    // The button never takes focus, and the widget hands its own focus to the text, so keyboard
    // editing stays in the line edit.
    boton_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(texto_);
    setAutoFillBackground(true);
    connect(boton_, &QToolButton::clicked, this, &TZvoRxDBGridDateEditor::AbrirCalendario);
}

void TZvoRxDBGridDateEditor::AbrirCalendario()
{
    auto *calendario = new QCalendarWidget(this);
    calendario->setWindowFlags(Qt::Popup);
    // The popup is deleted when it closes, whether by a pick or by a click outside it.
    calendario->setAttribute(Qt::WA_DeleteOnClose);
    const QString texto = texto_->text().trimmed();
    // Only the first space-separated word is parsed, so a date followed by a time still parses.
    // Text that does not match dd/MM/yyyy gives an invalid date, and the calendar then shows
    // today.
    const QDate fecha = QDate::fromString(texto.section(u' ', 0, 0), kFormato);
    calendario->setSelectedDate(fecha.isValid() ? fecha : QDate::currentDate());
    connect(calendario, &QCalendarWidget::clicked, this, [this, calendario](QDate elegida) {
        // A date-time keeps the time it had.
        const QString resto = texto_->text().trimmed().section(u' ', 1);
        texto_->setText(elegida.toString(kFormato) + (resto.isEmpty() ? QString() : u' ' + resto));
        calendario->close();
        texto_->setFocus();
    });
    // The popup opens just below the editor's bottom-left corner, in screen coordinates.
    calendario->move(mapToGlobal(QPoint(0, height())));
    calendario->show();
}
