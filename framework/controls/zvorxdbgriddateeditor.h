#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;
class TZvoDBGrid;

// The date editor of date and date-time cells ("ZvoRxDbGridDateEditor"): the date typed as
// text, as the string editor takes it (so short dates and empty dates work the same), with a
// calendar to pick from.
class TZvoRxDBGridDateEditor : public QWidget {
public:
    TZvoRxDBGridDateEditor(QWidget *parent, TZvoDBGrid *grid);
    QLineEdit *Texto() const { return texto_; }
    // Shows the calendar on the date in the text (today when it holds none).
    void AbrirCalendario();

private:
    QLineEdit *texto_;
    QToolButton *boton_;
};
