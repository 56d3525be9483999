#pragma once
#include "framework/controls/zvocelldelegate.h"

// The pick-list column's editor: the column's values to choose from, or any text typed.
class TZvoPickListCellDelegate : public TZvoCellDelegate {
    Q_OBJECT
public:
    explicit TZvoPickListCellDelegate(TZvoDBGrid *grid);

protected:
    QWidget *CrearEditor(QWidget *parent) const override;
    void PonerTexto(QWidget *editor, const std::string &text) const override;
    std::string LeerTexto(QWidget *editor) const override;
};
