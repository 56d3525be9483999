/*
 * Shows a yes/no column as a check-box indicator centred over the normal item background and
 * toggles the value on a left click or Space without any editor; the cell's trimmed text is
 * compared by SameText with the column's ValueChecked and ValueUnchecked, and writes go through
 * the grid's EscribirCelda.
 */
#include "framework/controls/zvocheckboxcelldelegate.h"

#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "framework/controls/zvodbgrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TZvoCheckBoxCellDelegate::TZvoCheckBoxCellDelegate(TZvoDBGrid *grid) : TZvoCellDelegate(grid, "ZvoCheckBox") {}

void TZvoCheckBoxCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem fondo = option;
    initStyleOption(&fondo, index);
    // The text is cleared so the item style draws only background, selection and focus.
    fondo.text.clear();
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &fondo, painter, w);

    const TZvoGridColumn &col = Grid()->Column(index.column());
    const std::string text = Trim(Grid()->TextoCelda(index));
    QStyleOptionButton check;
    const QRect indicador = style->subElementRect(QStyle::SE_CheckBoxIndicator, &check, w);
    // The indicator rectangle of a default option is moved so its centre lands on the cell's
    // centre.
    check.rect = QRect(option.rect.center() - indicador.center(), indicador.size());
    check.state = QStyle::State_Enabled;
    // Text matching neither value draws the third, NoChange state.
    if (SameText(text, col.ValueChecked))
        check.state |= QStyle::State_On;
    else if (SameText(text, col.ValueUnchecked))
        check.state |= QStyle::State_Off;
    else
        check.state |= QStyle::State_NoChange;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, w);
}

bool TZvoCheckBoxCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                                           const QModelIndex &index)
{
    bool cambiar = false;
    if (event->type() == QEvent::MouseButtonRelease)
        cambiar = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    else if (event->type() == QEvent::KeyPress)
        cambiar = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    // Other events, cells that are not editable and a read-only grid fall through to the default
    // handling.
    if (!cambiar || !(index.flags() & Qt::ItemIsEditable) || Grid()->ReadOnly())
        return false;
    const TZvoGridColumn &col = Grid()->Column(index.column());
    // Anything but ValueChecked, the third state included, becomes ValueChecked.
    const bool marcado = SameText(Trim(Grid()->TextoCelda(index)), col.ValueChecked);
    Grid()->EscribirCelda(index, marcado ? col.ValueUnchecked : col.ValueChecked);
    return true;
}
