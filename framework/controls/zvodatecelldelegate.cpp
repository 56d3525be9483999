/*
 * Builds a date editor for a grid cell and moves the cell's text in and out through that editor's
 * text box, which CrearEditor also passes to Vigilar.
 */
#include "framework/controls/zvodatecelldelegate.h"

#include "framework/controls/zvorxdbgriddateeditor.h"

#include <QLineEdit>

TZvoDateCellDelegate::TZvoDateCellDelegate(TZvoDBGrid *grid) : TZvoCellDelegate(grid, "ZvoRxDbGridDateEditor")
{
    InicioFinAlGrid = true;
}

QWidget *TZvoDateCellDelegate::CrearEditor(QWidget *parent) const
{
    auto *editor = new TZvoRxDBGridDateEditor(parent, Grid());
    Vigilar(editor->Texto());
    return editor;
}

void TZvoDateCellDelegate::PonerTexto(QWidget *editor, const std::string &text) const
{
    // The editor must be one that CrearEditor made, since the cast is not checked.
    static_cast<TZvoRxDBGridDateEditor *>(editor)->Texto()->setText(QString::fromStdString(text));
}

std::string TZvoDateCellDelegate::LeerTexto(QWidget *editor) const
{
    return static_cast<TZvoRxDBGridDateEditor *>(editor)->Texto()->text().toStdString();
}
