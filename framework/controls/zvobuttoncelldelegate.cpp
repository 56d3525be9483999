/*
 * Makes a button column's editor, a lone "..." TZvoButtonCellEditor whose click goes to the grid,
 * pinned to the cell's right edge.
 */
#include "framework/controls/zvobuttoncelldelegate.h"

#include "framework/controls/zvobuttoncelleditor.h"
#include "framework/controls/zvodbgrid.h"

TZvoButtonCellDelegate::TZvoButtonCellDelegate(TZvoDBGrid *grid) : TZvoCellDelegate(grid, "ZvoButtonEditor") {}

QWidget *TZvoButtonCellDelegate::CrearEditor(QWidget *parent) const
{
    auto *boton = new TZvoButtonCellEditor(parent);
    boton->setFocusPolicy(Qt::StrongFocus);
    TZvoDBGrid *grid = Grid();
    // The column is read once and captured, so the click reports the column the editor opened on.
    const int column = grid->SelectedIndex();
    connect(boton, &QToolButton::clicked, grid, [grid, column] { grid->ClickBotonColumna(column); });
    return boton;
}

void TZvoButtonCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                  const QModelIndex &) const
{
    // Right-aligned in the cell, as wide as the button wants.
    QRect r = option.rect;
    // A cell from x 100 to 199 and the 25-pixel button give a left of 199 - 25 + 1 = 175; a cell
    // narrower than the button keeps its own left.
    r.setLeft(std::max(r.left(), r.right() - editor->width() + 1));
    editor->setGeometry(r);
}
