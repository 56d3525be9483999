/*
 * Builds the pick-list cell editor from the selected grid column's values and moves cell text into
 * and out of the combo box's edit text.
 */
#include "framework/controls/zvopicklistcelldelegate.h"

#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvopicklistcelleditor.h"

#include <QLineEdit>

TZvoPickListCellDelegate::TZvoPickListCellDelegate(TZvoDBGrid *grid) : TZvoCellDelegate(grid, "ZvoPickListEditor") {}

QWidget *TZvoPickListCellDelegate::CrearEditor(QWidget *parent) const
{
    auto *editor = new TZvoPickListCellEditor(parent);
    // With no selected column (-1), the editor opens with an empty list but still accepts typed
    // text.
    const int column = Grid()->SelectedIndex();
    if (column >= 0)
        for (const std::string &value : Grid()->Column(column).PickList)
            editor->addItem(QString::fromStdString(value));
    Vigilar(editor->lineEdit());
    return editor;
}

void TZvoPickListCellDelegate::PonerTexto(QWidget *editor, const std::string &text) const
{
    // setEditText shows the text even when it is not one of the list's items.
    static_cast<QComboBox *>(editor)->setEditText(QString::fromStdString(text));
}

std::string TZvoPickListCellDelegate::LeerTexto(QWidget *editor) const
{
    return static_cast<QComboBox *>(editor)->currentText().toStdString();
}
