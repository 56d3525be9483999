/*
 * Makes a lookup column's editor, a TZvoCompositeCellEditor whose line edit holds the cell text
 * and whose button goes to the grid; the text moves in and out only through that line edit.
 */
#include "framework/controls/zvobuttontextcelldelegate.h"

#include "framework/controls/zvocompositecelleditor.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvostringcelleditor.h"

TZvoButtonTextCellDelegate::TZvoButtonTextCellDelegate(TZvoDBGrid *grid)
    : TZvoCellDelegate(grid, "ZvoButtonTextEditor")
{
    InicioFinAlGrid = true;
}

QWidget *TZvoButtonTextCellDelegate::CrearEditor(QWidget *parent) const
{
    auto *editor = new TZvoCompositeCellEditor(parent, Grid(), Grid()->SelectedIndex());
    TField *field = Grid()->SelectedField();
    // Only string fields with a positive size cap the typed length.
    if (field && field->DataType() == ftString && field->Size > 0)
        editor->Texto()->setMaxLength(field->Size);
    // The view filters only the composite, so the inner line edit is watched too for the key and
    // focus rules.
    Vigilar(editor->Texto());
    return editor;
}

void TZvoButtonTextCellDelegate::PonerTexto(QWidget *editor, const std::string &text) const
{
    static_cast<TZvoCompositeCellEditor *>(editor)->Texto()->setText(QString::fromStdString(text));
}

std::string TZvoButtonTextCellDelegate::LeerTexto(QWidget *editor) const
{
    return static_cast<TZvoCompositeCellEditor *>(editor)->Texto()->text().toStdString();
}
