#pragma once
#include "framework/controls/zvocelldelegate.h"

// Date and date-time cells: the date editor, exchanging the cell's text as the string
// editor does.
class TZvoDateCellDelegate : public TZvoCellDelegate {
    Q_OBJECT
public:
    explicit TZvoDateCellDelegate(TZvoDBGrid *grid);

protected:
    QWidget *CrearEditor(QWidget *parent) const override;
    void PonerTexto(QWidget *editor, const std::string &text) const override;
    std::string LeerTexto(QWidget *editor) const override;
};
