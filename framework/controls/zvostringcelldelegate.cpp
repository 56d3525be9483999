/*
 * Builds the plain text editor for a grid cell and copies cell text into and out of its line edit.
 */
#include "framework/controls/zvostringcelldelegate.h"

#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvostringcelleditor.h"

TZvoStringCellDelegate::TZvoStringCellDelegate(TZvoDBGrid *grid) : TZvoCellDelegate(grid, "ZvoStringEditor")
{
    InicioFinAlGrid = true;
}

QWidget *TZvoStringCellDelegate::CrearEditor(QWidget *parent) const
{
    auto *editor = new TZvoStringCellEditor(parent, Grid());
    TField *field = Grid()->SelectedField();
    // The length is capped only for string fields with a positive size. Other types, or a size of
    // zero, leave the line edit's default limit.
    if (field && field->DataType() == ftString && field->Size > 0)
        editor->setMaxLength(field->Size);
    return editor;
}

void TZvoStringCellDelegate::PonerTexto(QWidget *editor, const std::string &text) const
{
    static_cast<QLineEdit *>(editor)->setText(QString::fromStdString(text));
}

std::string TZvoStringCellDelegate::LeerTexto(QWidget *editor) const
{
    return static_cast<QLineEdit *>(editor)->text().toStdString();
}
