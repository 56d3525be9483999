#pragma once
#include "framework/controls/zvocelldelegate.h"

// A button column: the cell shows its text and, while being edited, only the "..." button,
// whose click is the grid's edit-button click.
class TZvoButtonCellDelegate : public TZvoCellDelegate {
    Q_OBJECT
public:
    explicit TZvoButtonCellDelegate(TZvoDBGrid *grid);

    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    QWidget *CrearEditor(QWidget *parent) const override;
    void PonerTexto(QWidget *, const std::string &) const override {}
    std::string LeerTexto(QWidget *) const override { return {}; }
};
