#pragma once
#include <QComboBox>

// A column's fixed list of values, also typed ("ZvoPickListEditor").
class TZvoPickListCellEditor : public QComboBox {
public:
    explicit TZvoPickListCellEditor(QWidget *parent) : QComboBox(parent)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setFrame(false);
    }
};
