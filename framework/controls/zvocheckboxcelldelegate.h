#pragma once
#include "framework/controls/zvocelldelegate.h"

// A yes/no column shown as a check box: ticked when the field's text is the column's
// checked value; a click or Space writes the other value.
class TZvoCheckBoxCellDelegate : public TZvoCellDelegate {
    Q_OBJECT
public:
    explicit TZvoCheckBoxCellDelegate(TZvoDBGrid *grid);

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    QWidget *CrearEditor(QWidget *) const override { return nullptr; }
    void PonerTexto(QWidget *, const std::string &) const override {}
    std::string LeerTexto(QWidget *) const override { return {}; }
};
