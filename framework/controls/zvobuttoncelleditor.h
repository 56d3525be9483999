#pragma once
#include <QToolButton>

// The grid's "..." button: alone for a button column, or beside the text of a lookup column.
class TZvoButtonCellEditor : public QToolButton {
public:
    explicit TZvoButtonCellEditor(QWidget *parent) : QToolButton(parent)
    {
        setText(QStringLiteral("..."));
        setFixedWidth(25);
        setFocusPolicy(Qt::NoFocus);
    }
};
