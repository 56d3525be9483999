#pragma once
#include "framework/controls/zvocelldelegate.h"

// A lookup column's editor: the text with a "..." button that asks for the lookup.
class TZvoButtonTextCellDelegate : public TZvoCellDelegate {
    Q_OBJECT
public:
    explicit TZvoButtonTextCellDelegate(TZvoDBGrid *grid);

protected:
    QWidget *CrearEditor(QWidget *parent) const override;
    void PonerTexto(QWidget *editor, const std::string &text) const override;
    std::string LeerTexto(QWidget *editor) const override;
};
