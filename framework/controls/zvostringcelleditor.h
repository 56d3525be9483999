#pragma once
#include <QLineEdit>

class TZvoDBGrid;

// The grid's text editor: a line edit whose double-click is the grid's.
class TZvoStringCellEditor : public QLineEdit {
public:
    TZvoStringCellEditor(QWidget *parent, TZvoDBGrid *grid);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TZvoDBGrid *grid_;
};
