/*
 * Implements the borderless text popup and the free functions that run it. EditarTextoSimple first
 * defers to a replaceable editor held in a function-local static. Only when none is installed does
 * it build the dialog, place it on the primary screen, load the text, caret, read-only state and
 * length limit, run it modally and read the text and caret back. Keys and double-clicks reach
 * FormKeyDown and Cerrar from the dialog itself and, through an event filter, from the text area
 * and its viewport, which would otherwise consume them. EditarTextoDeCampo wraps the call and
 * tightens the field's ReadOnly flag while the box is up.
 */
#include "framework/controls/zvodlgsimpletextbox.h"

#include "platform/dataset/field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
TEditorTextoSimple &Editor()
{
    // A function-local static: created on first use and shared by every caller in the process.
    static TEditorTextoSimple editor;
    return editor;
}

// Pulls a start coordinate back so the span ends before the limit, then clamps at 0. Example:
// p=900, tamano=300, limite=1024 gives 1024-300-1=723; a span wider than the limit ends up at 0.
int PosicionEnPantalla(int p, int tamano, int limite)
{
    if (p + tamano >= limite)
        p = limite - tamano - 1;
    return p < 0 ? 0 : p;
}
}  // namespace

TZvoDlgSimpleTextBox::TZvoDlgSimpleTextBox(QWidget *parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Editar texto"));
    setBackgroundRole(QPalette::Button);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    textBox_ = new QPlainTextEdit(this);
    textBox_->setObjectName(QStringLiteral("TextBox"));
    textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lay->addWidget(textBox_);
    // Both the editor and its viewport are filtered: key presses arrive at the editor and mouse
    // double-clicks at the viewport, and neither would otherwise reach the dialog's own handlers.
    textBox_->installEventFilter(this);
    textBox_->viewport()->installEventFilter(this);
    connect(textBox_, &QPlainTextEdit::textChanged, this, [this] { LimitarLongitud(); });
    // Room for four lines of an ordinary field's text.
    const int linea = textBox_->fontMetrics().lineSpacing();
    // Width is at least 257 pixels or 44 average characters; height is at least 47 pixels or four
    // lines plus 16, e.g. a line spacing of 16 gives 80.
    resize(qMax(257, textBox_->fontMetrics().averageCharWidth() * 44), qMax(47, linea * 4 + 16));
}

void TZvoDlgSimpleTextBox::LimitarLongitud()
{
    if (MaxLength <= 0)
        return;
    const QString t = textBox_->toPlainText();
    if (t.size() <= MaxLength)
        return;
    // Blocks textChanged while the text is rewritten, so this method is not re-entered by its own
    // setPlainText.
    const QSignalBlocker b(textBox_);
    const int caret = textBox_->textCursor().position();
    textBox_->setPlainText(t.left(MaxLength));
    QTextCursor c = textBox_->textCursor();
    // The caret keeps its place unless it fell past the cut, e.g. a caret at 12 with MaxLength 10
    // lands at 10.
    c.setPosition(qMin(caret, int(MaxLength)));
    textBox_->setTextCursor(c);
}

void TZvoDlgSimpleTextBox::Cerrar(int resultado)
{
    // A dialog run by exec must end with done so exec returns the result code; a modeless one is
    // simply closed.
    if (isModal())
        done(resultado);
    else
        close();
}

bool TZvoDlgSimpleTextBox::FormKeyDown(QKeyEvent *e)
{
    // With any modifier held the key is left to the text area, so Shift+Enter inserts a line break
    // instead of accepting.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (e->key() == Qt::Key_Escape) {
        Cerrar(QDialog::Rejected);
        return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Cerrar(QDialog::Accepted);
        return true;
    }
    return false;
}

bool TZvoDlgSimpleTextBox::eventFilter(QObject *o, QEvent *e)
{
    // Returning true stops the key before the editor sees it, so a plain Enter accepts and never
    // adds a line break.
    if (e->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent *>(e)))
        return true;
    if (e->type() == QEvent::MouseButtonDblClick) {
        Cerrar(QDialog::Accepted);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TZvoDlgSimpleTextBox::keyPressEvent(QKeyEvent *e)
{
    if (!FormKeyDown(e))
        QDialog::keyPressEvent(e);
}

void TZvoDlgSimpleTextBox::mouseDoubleClickEvent(QMouseEvent *) { Cerrar(QDialog::Accepted); }

TEditorTextoSimple SetEditorTextoSimple(TEditorTextoSimple editor)
{
    // The old editor is moved out before the new one goes in and is returned, so a test can put
    // the previous hook back afterwards.
    TEditorTextoSimple antes = std::move(Editor());
    Editor() = std::move(editor);
    return antes;
}

int EditarTextoSimple(int x, int y, std::string &texto, bool soloLectura, int &caret, int maxLength)
{
    if (Editor())
        return Editor()(x, y, texto, soloLectura, caret, maxLength);
    int resultado = mrCancel;
    TZvoDlgSimpleTextBox box;
    // Falls back to a 1024x768 area when there is no primary screen.
    const QRect pantalla = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    box.move(PosicionEnPantalla(x, box.width(), pantalla.width()), PosicionEnPantalla(y, box.height(), pantalla.height()));
    box.MaxLength = maxLength;
    box.TextBox()->setPlainText(QString::fromStdString(texto));
    QTextCursor c = box.TextBox()->textCursor();
    // The caller's caret is clamped to 0 through the loaded text's length, e.g. 50 in a
    // 20-character text lands at 20.
    c.setPosition(qBound(0, caret, int(box.TextBox()->toPlainText().size())));
    box.TextBox()->setTextCursor(c);
    box.TextBox()->setReadOnly(soloLectura);
    box.setModal(true);
    if (box.exec() == QDialog::Accepted)
        resultado = mrOK;
    // Read back whatever the result: callers act only on mrOK and a changed text.
    texto = box.TextBox()->toPlainText().toStdString();
    caret = box.TextBox()->textCursor().position();
    return resultado;
}

int EditarTextoDeCampo(TField &field, int x, int y, std::string &texto, bool soloLectura, int &caret, int maxLength)
{
    // The destructor puts the field's own ReadOnly back, so it is restored even when
    // EditarTextoSimple leaves by an exception.
    struct TRestaurar {
        TField &f;
        bool antes;
        ~TRestaurar() { f.ReadOnly = antes; }
    } restaurar{field, field.ReadOnly};
    // Only ever tightens the flag: a field already read-only stays so even when soloLectura is
    // false.
    field.ReadOnly = field.ReadOnly || soloLectura;
    return EditarTextoSimple(x, y, texto, soloLectura, caret, maxLength);
}
