#include "framework/controls/zvocelldelegate.h"

#include "framework/controls/campoaceptacaracter.h"
#include "framework/controls/zvodbgrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

TZvoCellDelegate::TZvoCellDelegate(TZvoDBGrid *grid, const char *editorName)
    : QStyledItemDelegate(grid), grid_(grid), editorName_(editorName)
{
}

QWidget *TZvoCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QWidget *editor = CrearEditor(parent);
    if (editor) {
        editor->setObjectName(QString::fromLatin1(editorName_));
        grid_->AbrioEditor(editor);
    }
    return editor;
}

void TZvoCellDelegate::Vigilar(QWidget *child) const
{
    child->installEventFilter(const_cast<TZvoCellDelegate *>(this));
}

void TZvoCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    PonerTexto(editor, grid_->TextoCelda(index));
}

void TZvoCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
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
    if (option->state & QStyle::State_Selected)
        return;
    const QColor color = grid_->ColorFila(index.row());
    if (color.isValid())
        option->backgroundBrush = color;
}

QWidget *TZvoCellDelegate::EditorDe(QObject *object) const
{
    // The editor is the widget the view placed on its viewport.
    auto *w = qobject_cast<QWidget *>(object);
    while (w && w->parentWidget() && w->parentWidget() != grid_->viewport())
        w = w->parentWidget();
    return w;
}

bool TZvoCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    QWidget *editor = EditorDe(object);
    if (event->type() != QEvent::KeyPress) {
        // A child of a composite editor: focus moving between its parts closes nothing.
        if (object != editor) {
            if (event->type() == QEvent::FocusOut && editor && !QApplication::activePopupWidget()) {
                for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                    if (w == editor)
                        return false;
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    bool pasar = false;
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
        if (key->key() == Qt::Key_Escape) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        } else {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        grid_->TeclaDesdeEditor(&copia);
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text[0].unicode() > 31) {
        const QChar c = CaracterParaCampo(grid_->SelectedField(), text[0]);
        if (c != text[0]) {
            QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, key->modifiers(), QString(c));
            QCoreApplication::sendEvent(object, &coma);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
