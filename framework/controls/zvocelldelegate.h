#pragma once
#include <QStyledItemDelegate>

#include <string>

class TField;
class TZvoDBGrid;

// What every cell editor of the grid shares: the editor starts with the field's text and
// writes its text back into the field (the dataset in edit state, posted when the cell is
// left); a '.' typed into a number field becomes the decimal comma; the keys that move
// between cells close the editor and go on to the grid; rows are painted by their marker
// fields. A kind of editor says how its widget is made and how it holds its text.
class TZvoCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TZvoCellDelegate(TZvoDBGrid *grid, const char *editorName);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // A cell is one line of text clipped to the cell, as the grid always showed it: drawn
    // straight, without the item style's text layout, which is most of a page's painting.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    TZvoDBGrid *Grid() const { return grid_; }
    // What a typed character becomes in a field: a '.' the field does not take becomes the
    // decimal comma when the field takes that.
    static QChar CaracterTecleado(const TField *field, QChar c);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;
    virtual QWidget *CrearEditor(QWidget *parent) const = 0;
    virtual void PonerTexto(QWidget *editor, const std::string &text) const = 0;
    virtual std::string LeerTexto(QWidget *editor) const = 0;
    // Home and End go to the grid instead of moving the caret (the string editor's rule).
    bool InicioFinAlGrid = false;
    // Routes the keys of a child of the editor (the line edit of a composite) here too.
    void Vigilar(QWidget *child) const;

private:
    QWidget *EditorDe(QObject *object) const;
    TZvoDBGrid *grid_;
    const char *editorName_;
};
