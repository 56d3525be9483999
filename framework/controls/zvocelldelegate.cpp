/*
 * Shares the cell-editor behaviour over QStyledItemDelegate: createEditor asks the subclass for a
 * widget, names it and tells the grid; text moves through the grid's TextoCelda and EscribirCelda
 * rather than the model; rows are painted in ColorFila; and eventFilter decides which keys and
 * focus changes of an editor, or of a child watched by Vigilar, close it and go to the grid.
 */
#include "framework/controls/zvocelldelegate.h"

#include "framework/controls/datacontrolrules.h"
#include "framework/controls/zvodbgrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

TZvoCellDelegate::TZvoCellDelegate(TZvoDBGrid *grid, const char *editorName)
    : QStyledItemDelegate(grid), grid_(grid), editorName_(editorName)
{
}

QWidget *TZvoCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QWidget *editor = CrearEditor(parent);
    // A subclass may make no editor; nothing is named or reported then.
    if (editor) {
        editor->setObjectName(QString::fromLatin1(editorName_));
        grid_->AbrioEditor(editor);
    }
    return editor;
}

QChar TZvoCellDelegate::CaracterTecleado(const TField *field, QChar c)
{
    // With no field, or any character but an unaccepted '.', c comes back unchanged; a '.' becomes
    // ',' only when the field accepts ','.
    if (c == u'.' && field && !CampoAceptaCaracter(field, c) && CampoAceptaCaracter(field, u','))
        return u',';
    return c;
}

void TZvoCellDelegate::Vigilar(QWidget *child) const
{
    // The filter must be a non-const QObject, while this is reached from the const CrearEditor.
    child->installEventFilter(const_cast<TZvoCellDelegate *>(this));
}

void TZvoCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    PonerTexto(editor, grid_->TextoCelda(index));
}

void TZvoCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    // The model is bypassed: the grid writes the text into the field.
    grid_->EscribirCelda(index, LeerTexto(editor));
}

void TZvoCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void TZvoCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A selected row keeps the style's highlight; an invalid row colour leaves the default
    // background.
    if (option->state & QStyle::State_Selected)
        return;
    const QColor color = grid_->ColorFila(index.row());
    if (color.isValid())
        option->backgroundBrush = color;
}

void TZvoCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // The colour group follows whether the window is active, so highlight and text colours match
    // the inactive look when focus is elsewhere.
    const QPalette::ColorGroup grupo = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    // An unselected row with no colour gives an invalid fondo, and nothing is filled.
    const QColor fondo = selected ? option.palette.color(grupo, QPalette::Highlight) : grid_->ColorFila(index.row());
    if (fondo.isValid())
        painter->fillRect(option.rect, fondo);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        painter->setPen(option.palette.color(grupo, selected ? QPalette::HighlightedText : QPalette::Text));
        const QVariant align = index.data(Qt::TextAlignmentRole);
        // Without a TextAlignmentRole value the text is left and vertically centred;
        // TextSingleLine keeps it to one line, and 3-pixel insets keep it off the borders.
        const int flags = (align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine;
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), flags, text);
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = fondo.isValid() ? fondo : option.palette.color(grupo, QPalette::Base);
        const QWidget *w = option.widget;
        (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
    }
}

QWidget *TZvoCellDelegate::EditorDe(QObject *object) const
{
    // The editor is the widget the view placed on its viewport.
    auto *w = qobject_cast<QWidget *>(object);
    // A line edit inside a composite maps to the composite; a non-widget gives nullptr, and a
    // widget never under the viewport gives its topmost parent.
    while (w && w->parentWidget() && w->parentWidget() != grid_->viewport())
        w = w->parentWidget();
    return w;
}

bool TZvoCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    QWidget *editor = EditorDe(object);
    if (event->type() != QEvent::KeyPress) {
        // A child of a composite editor: focus moving between its parts closes nothing.
        // An editor the view is closing already: its focus leaving writes nothing again.
        if (event->type() == QEvent::FocusOut && editor != grid_->EditorAbierto())
            return false;
        // A watched child's events never stop here; a child's focus loss closes the editor only
        // when focus has left the whole editor and no popup is open.
        if (object != editor) {
            if (event->type() == QEvent::FocusOut && editor && !QApplication::activePopupWidget()) {
                for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                    if (w == editor)
                        return false;
                // commitData goes first so the text is written while the editor still exists.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    // Dropping the keypad flag makes keypad keys compare like the main ones.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    bool pasar = false;
    // Keys that leave the cell always pass; Delete only alone; Left and Right only with Ctrl; Home
    // and End only with InicioFinAlGrid and alone or with Ctrl; any other key stays in the editor.
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape: pasar = true; break;
    case Qt::Key_Delete: pasar = mods == Qt::NoModifier; break;  // clears the whole field
    case Qt::Key_Left:
    case Qt::Key_Right: pasar = mods & Qt::ControlModifier; break;
    case Qt::Key_Home:
    case Qt::Key_End: pasar = InicioFinAlGrid && (mods == Qt::NoModifier || mods == Qt::ControlModifier); break;
    default: break;
    }
    if (pasar) {
        // The key event dies with the editor: the grid gets a copy.
        QKeyEvent copia(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        static_cast<ushort>(key->count()));
        grid_->TeclaDesdeEditor(editor, &copia, key->key() == Qt::Key_Escape || key->key() == Qt::Key_Delete);
        // A passed key is eaten, so the editor never acts on it.
        return true;
    }
    const QString text = key->text();
    // Only one printable character (code above 31) is checked for the decimal comma.
    if (text.size() == 1 && text[0].unicode() > 31) {
        const QChar c = CaracterTecleado(grid_->SelectedField(), text[0]);
        if (c != text[0]) {
            // The comma goes as a new key press to the same object and the original is eaten; it
            // comes back through this filter, where CaracterTecleado leaves ',' alone, so it does
            // not loop.
            QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, key->modifiers(), QString(c));
            QCoreApplication::sendEvent(object, &coma);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
