#pragma once
#include "framework/controls/zvocelldelegate.h"

// The string editor ("ZvoStringEditor"): text typed in place, at most the field's size.
class TZvoStringCellDelegate : public TZvoCellDelegate {
    Q_OBJECT
public:
    explicit TZvoStringCellDelegate(TZvoDBGrid *grid);

protected:
    QWidget *CrearEditor(QWidget *parent) const override;
    void PonerTexto(QWidget *editor, const std::string &text) const override;
    std::string LeerTexto(QWidget *editor) const override;
};
