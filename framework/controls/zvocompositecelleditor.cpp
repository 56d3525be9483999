/*
 * Lays out a lookup cell's line edit and "..." button edge to edge in one row, the text taking all
 * spare width.
 */
#include "framework/controls/zvocompositecelleditor.h"

#include "framework/controls/zvobuttoncelleditor.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvostringcelleditor.h"

#include <QHBoxLayout>

TZvoCompositeCellEditor::TZvoCompositeCellEditor(QWidget *parent, TZvoDBGrid *grid, int column)
    : QWidget(parent), texto_(new TZvoStringCellEditor(this, grid)), boton_(new TZvoButtonCellEditor(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(texto_, 1);
    layout->addWidget(boton_);
    // Focus given to the composite goes to its line edit.
    setFocusProxy(texto_);
    // An opaque background keeps the cell's painted text from showing through.
    setAutoFillBackground(true);
    connect(boton_, &QToolButton::clicked, grid, [grid, column] { grid->ClickBotonColumna(column); });
}
