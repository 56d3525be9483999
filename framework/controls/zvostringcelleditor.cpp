/*
 * A line edit for grid cells that first handles its own double-click, then emits the grid's
 * doubleClicked for the grid's current index.
 */
#include "framework/controls/zvostringcelleditor.h"

#include "framework/controls/zvodbgrid.h"

TZvoStringCellEditor::TZvoStringCellEditor(QWidget *parent, TZvoDBGrid *grid) : QLineEdit(parent), grid_(grid)
{
    setFrame(false);
}

void TZvoStringCellEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit grid_->doubleClicked(grid_->currentIndex());
}
