#pragma once
#include <QHeaderView>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;

// The grid's column titles with the filter row under them: one filter editor per column,
// kept under its section as columns are resized, moved, hidden or scrolled. Enter (or
// leaving an editor whose text changed) reports the column's filter.
class TZvoGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TZvoGridHeader(QWidget *parent);

    bool FiltroVisible() const { return filtroVisible_; }
    void SetFiltroVisible(bool value);
    std::string TextoFiltro(int column) const;
    // Sets a column's text without reporting it.
    void PonerTextoFiltro(int column, const std::string &text);
    void BorrarTextos();
    QLineEdit *EditorFiltro(int column) const;
    QSize sizeHint() const override;
    // A column's title hint (the dictionary's warning), shown for ten seconds.
    std::function<QString(int column)> Pista;

signals:
    void FiltroCambiado(int column, const QString &text);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *e) override;

private:
    void Ajustar();
    void Colocar();
    int AltoFiltro() const;

    bool filtroVisible_ = false;
    std::vector<QLineEdit *> editores_;
    std::vector<QString> aplicados_;
};
