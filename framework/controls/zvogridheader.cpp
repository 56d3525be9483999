/*
 * Implements the filter row by raising the header's height and placing one QLineEdit per section
 * inside the viewport, below the titles. Ajustar keeps editores_ and aplicados_ the same length as
 * the section count, and Colocar places or hides each editor whenever sections are resized or
 * moved or the geometry is updated. aplicados_ holds the last text reported for each column, so
 * FiltroCambiado fires only on a real change. PonerTextoFiltro and BorrarTextos update both
 * vectors together, so texts set in code are never reported later.
 */
#include "framework/controls/zvogridheader.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <algorithm>

TZvoGridHeader::TZvoGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QHeaderView::sectionResized, this, &TZvoGridHeader::Colocar);
    connect(this, &QHeaderView::sectionMoved, this, &TZvoGridHeader::Colocar);
    connect(this, &QHeaderView::sectionCountChanged, this, &TZvoGridHeader::Ajustar);
}

// One line of the header font plus 8 pixels; 0 when the row is hidden, so sizeHint and Colocar
// then leave the header as Qt sizes it.
int TZvoGridHeader::AltoFiltro() const { return filtroVisible_ ? fontMetrics().height() + 8 : 0; }

QSize TZvoGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(s.height() + AltoFiltro());
    return s;
}

void TZvoGridHeader::SetFiltroVisible(bool value)
{
    if (filtroVisible_ == value)
        return;
    filtroVisible_ = value;
    Ajustar();
    updateGeometry();
    viewport()->update();
}

std::string TZvoGridHeader::TextoFiltro(int column) const
{
    if (column < 0 || column >= static_cast<int>(editores_.size()))
        return {};
    return editores_[static_cast<size_t>(column)]->text().toStdString();
}

void TZvoGridHeader::PonerTextoFiltro(int column, const std::string &text)
{
    // Ajustar runs first, so the editor for a column the header already counts exists before its
    // text is set.
    Ajustar();
    if (column < 0 || column >= static_cast<int>(editores_.size()))
        return;
    editores_[static_cast<size_t>(column)]->setText(QString::fromStdString(text));
    // Recording the text as applied keeps the editor's next editingFinished from reporting it.
    aplicados_[static_cast<size_t>(column)] = QString::fromStdString(text);
}

void TZvoGridHeader::BorrarTextos()
{
    for (size_t i = 0; i < editores_.size(); ++i) {
        editores_[i]->clear();
        aplicados_[i].clear();
    }
}

QLineEdit *TZvoGridHeader::EditorFiltro(int column) const
{
    if (column < 0 || column >= static_cast<int>(editores_.size()))
        return nullptr;
    return editores_[static_cast<size_t>(column)];
}

void TZvoGridHeader::Ajustar()
{
    const int n = count();
    // Editors are removed only from the end, so index i always stays matched to column i.
    while (static_cast<int>(editores_.size()) > n) {
        delete editores_.back();
        editores_.pop_back();
        aplicados_.pop_back();
    }
    while (static_cast<int>(editores_.size()) < n) {
        const int column = static_cast<int>(editores_.size());
        auto *e = new QLineEdit(viewport());
        e->setObjectName(QStringLiteral("ZvoFiltro%1").arg(column));
        e->setPlaceholderText(QStringLiteral("Filtro"));
        e->setClearButtonEnabled(false);
        // Each editor captures its column once, which stays correct because only trailing editors
        // are ever deleted. One Enter can fire both returnPressed and editingFinished; the
        // comparison with aplicados_ makes the second call do nothing.
        auto informar = [this, e, column] {
            QString &antes = aplicados_[static_cast<size_t>(column)];
            if (e->text() == antes)
                return;
            antes = e->text();
            emit FiltroCambiado(column, antes);
        };
        connect(e, &QLineEdit::returnPressed, this, informar);
        connect(e, &QLineEdit::editingFinished, this, informar);
        editores_.push_back(e);
        aplicados_.emplace_back();
    }
    Colocar();
}

void TZvoGridHeader::Colocar()
{
    const int alto = AltoFiltro();
    // The editors start just below the title height Qt computes without the filter row.
    const int arriba = QHeaderView::sizeHint().height();
    for (int i = 0; i < static_cast<int>(editores_.size()); ++i) {
        QLineEdit *e = editores_[static_cast<size_t>(i)];
        // Hidden or zero-width sections hide their editor instead of leaving it at a stale place.
        const bool ver = filtroVisible_ && !isSectionHidden(i) && sectionSize(i) > 0;
        if (ver)
            e->setGeometry(sectionViewportPosition(i), arriba, sectionSize(i), alto);
        e->setVisible(ver);
    }
}

void TZvoGridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    Colocar();
}

void TZvoGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect titulo = rect;
    // Titles are painted only in the top part, leaving the filter row's area to the editors.
    titulo.setHeight(std::min(rect.height(), QHeaderView::sizeHint().height()));
    QHeaderView::paintSection(painter, titulo, logicalIndex);
}

bool TZvoGridHeader::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && Pista) {
        auto *he = static_cast<QHelpEvent *>(e);
        const QString texto = Pista(logicalIndexAt(he->pos()));
        if (!texto.isEmpty()) {
            // The hint stays up to 10000 ms and returning true suppresses Qt's default tooltip; an
            // empty hint falls through to the default handling.
            QToolTip::showText(he->globalPos(), texto, this, QRect(), 10000);
            return true;
        }
    }
    return QHeaderView::viewportEvent(e);
}
