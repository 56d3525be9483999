#pragma once
#include "framework/forms/zvoformbase.h"

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;

// A borderless box with one text area, where a field's text is edited at a larger size:
// Enter or a double-click accepts, Esc cancels; with Shift, Ctrl or Alt held the keys go to
// the text (a line break with Shift+Enter).
class TZvoDlgSimpleTextBox : public QDialog {
    Q_OBJECT
public:
    explicit TZvoDlgSimpleTextBox(QWidget *parent = nullptr);
    QPlainTextEdit *TextBox() const { return textBox_; }
    // Text longer than this is cut as it is typed or set (0: no limit).
    int MaxLength = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    bool FormKeyDown(QKeyEvent *e);
    void Cerrar(int resultado);
    void LimitarLongitud();
    QPlainTextEdit *textBox_;
};

// Shows the box at (x, y), kept on the screen, with the text, caret, read-only state and
// maximum length given; the text and caret are read back whatever the result. Returns
// mrOK (1) or mrCancel (2).
int EditarTextoSimple(int x, int y, std::string &texto, bool soloLectura, int &caret, int maxLength);

// EditarTextoSimple for a field's text: while the box is up the field is read-only when
// SoloLectura says so, and afterwards its own flag is what it was, also when the box raises.
class TField;
int EditarTextoDeCampo(TField &field, int x, int y, std::string &texto, bool soloLectura, int &caret, int maxLength);

// What EditarTextoSimple runs; tests install one that answers for the user (null: the box).
using TEditorTextoSimple = std::function<int(int x, int y, std::string &texto, bool soloLectura, int &caret, int maxLength)>;
TEditorTextoSimple SetEditorTextoSimple(TEditorTextoSimple editor);
