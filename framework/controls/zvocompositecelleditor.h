#pragma once
#include <QWidget>

class TZvoButtonCellEditor;
class TZvoDBGrid;
class TZvoStringCellEditor;

// The text of a lookup column with its "..." button at the right ("ZvoButtonTextEditor").
// The text editor fills the cell and holds the focus; the button asks for the lookup.
class TZvoCompositeCellEditor : public QWidget {
public:
    TZvoCompositeCellEditor(QWidget *parent, TZvoDBGrid *grid, int column);
    TZvoStringCellEditor *Texto() const { return texto_; }
    TZvoButtonCellEditor *Boton() const { return boton_; }

private:
    TZvoStringCellEditor *texto_;
    TZvoButtonCellEditor *boton_;
};
