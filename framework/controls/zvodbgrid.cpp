/*
 * Binds a Qt table view to a dataset through a data link and a TDataSetModel, and keeps the view's
 * current cell and the dataset's current record in step in both directions. TLink reports
 * activation, scrolling and data changes, and the grid answers by rebuilding the model, setting
 * each column's width, editor delegate, checkbox values and title hint, and moving the current
 * cell to the dataset's row. In the other direction, currentChanged moves the dataset to the row
 * the user picks and posts the edited field when a cell is left. The flags sincronizando_,
 * reseteando_, cerrando_, cambiandoFiltro_ and destruyendo_ stop each direction from feeding back
 * into the other. Key handling, a header filter row, lookup selection, clipboard copy, row
 * colouring and scroll coupling with another grid are built on top.
 */
#include "framework/controls/zvodbgrid.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvoappdataset.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dictionary/dicinterno.h"
#include "framework/controls/datacontrolrules.h"
#include "framework/controls/zvobuttoncelldelegate.h"
#include "framework/controls/zvobuttontextcelldelegate.h"
#include "framework/controls/zvocheckboxcelldelegate.h"
#include "framework/controls/zvodatecelldelegate.h"
#include "framework/controls/zvodlgsimpletextbox.h"
#include "framework/controls/zvogridheader.h"
#include "framework/controls/zvopicklistcelldelegate.h"
#include "framework/controls/zvostringcelldelegate.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformbase.h"
#include "framework/forms/zvoformmessages.h"
#include "platform/dataset/datalink.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/dataset/memofield.h"
#include "platform/firebird/ibtransaction.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

// The selection handler a field publishes (OnSeleccionOk of the application's field classes).
std::function<void(TField &)> *SeleccionOk(TField *f)
{
    // Returns a pointer to the member rather than a copy, so the caller can test whether a handler
    // is set and call it in place. Any other field class gives nullptr.
    if (auto *z = qobject_cast<TZvoIBStringField *>(f))
        return &z->OnSeleccionOk;
    if (auto *z = qobject_cast<TZvoFloatField *>(f))
        return &z->OnSeleccionOk;
    if (auto *z = qobject_cast<TZvoIBMemoField *>(f))
        return &z->OnSeleccionOk;
    return nullptr;
}

// What CopiarRejilla copies: no Boolean, memo or blob column.
bool TipoCopiable(TFieldType t)
{
    // TextoRejilla drops fields rejected here before it writes the title line, so titles and cells
    // stay in the same columns.
    switch (t) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: return true;
    default: return false;
    }
}

// Whether the field may be cleared or edited in place.
bool CampoEditable(const TField *f)
{
    // Calculated and lookup fields (any kind other than fkData) are never editable. A blob field
    // is editable only when it has an OnSetText handler to turn the typed text into its content.
    if (!f || f->ReadOnly || f->FieldKind != fkData)
        return false;
    if ((f->DataType() == ftBlob) && !f->OnSetText)
        return false;
    return true;
}

}  // namespace

// The grid's link to its data source: the columns when the dataset opens, the current row
// when it moves, the open editor's text when the dataset asks its controls for their edits.
class TZvoDBGrid::TLink : public TDataLink {
public:
    // The grid owns the link through link_ and detaches it in its destructor, so grid_ never
    // outlives the grid.
    explicit TLink(TZvoDBGrid *grid) : grid_(grid) {}

protected:
    // Activation and layout changes both go through EnlaceActivo, which swaps the model when the
    // dataset changed and sets up the columns again.
    void ActiveChanged() override { grid_->EnlaceActivo(); }
    // The model rebuilds on the same change through a link of its own, which may be told after
    // this one: it is rebuilt first, so the row is never looked for among its old rows.
    void DataSetChanged() override
    {
        if (grid_->model_)
            grid_->model_->Rebuild();
        grid_->SincronizarFila();
        grid_->SincronizarFiltro();
    }
    void DataSetScrolled(int) override { grid_->SincronizarFila(); }
    void LayoutChanged() override { grid_->EnlaceActivo(); }
    // Changes to single fields inside a record are left to the model; the grid has nothing to redo
    // for them.
    void RecordChanged(TField *) override {}
    // Closing the editor commits its text into the field, so the dataset gets the typed value
    // before it reads its controls.
    void UpdateData() override { grid_->CerrarEditor(); }
    // The dataset is about to leave the record: the open editor writes into it first.
    void CheckBrowseMode() override { grid_->CerrarEditor(); }

private:
    TZvoDBGrid *grid_;
};

TZvoDBGrid::TZvoDBGrid(QWidget *parent) : QTableView(parent), link_(std::make_unique<TLink>(this))
{
    // The custom header carries the filter row, and its signals drive AplicarFiltro and the column
    // menu.
    header_ = new TZvoGridHeader(this);
    setHorizontalHeader(header_);
    connect(header_, &TZvoGridHeader::FiltroCambiado, this,
            [this](int column, const QString &text) { AplicarFiltro(column, text.toStdString()); });
    connect(header_, &QWidget::customContextMenuRequested, this, &TZvoDBGrid::MenuColumna);
    // Tooltip text for a header section comes from the column's TitleHint. An index outside
    // columns_, which is possible before the columns are assigned, gives an empty string.
    header_->Pista = [this](int column) {
        return column >= 0 && column < static_cast<int>(columns_.size())
                   ? QString::fromStdString(columns_[static_cast<size_t>(column)].TitleHint)
                   : QString();
    };
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // SetReadOnly(false) restores this same set of triggers.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    // Rows have a fixed height of the font height plus 6 pixels; for example, a 16-pixel font
    // gives 22-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps each delegate in delegates_ and returns the raw pointer for its member. The grid is
    // also each delegate's Qt parent, which is why the destructor releases the smart pointers.
    auto nuevo = [this](TZvoCellDelegate *d) {
        delegates_.emplace_back(d);
        return d;
    };
    stringDelegate_ = nuevo(new TZvoStringCellDelegate(this));
    buttonTextDelegate_ = nuevo(new TZvoButtonTextCellDelegate(this));
    pickListDelegate_ = nuevo(new TZvoPickListCellDelegate(this));
    dateDelegate_ = nuevo(new TZvoDateCellDelegate(this));
    checkBoxDelegate_ = nuevo(new TZvoCheckBoxCellDelegate(this));
    buttonDelegate_ = nuevo(new TZvoButtonCellDelegate(this));
    // The string delegate serves any column that AplicarDelegados has not yet given a delegate of
    // its own.
    setItemDelegate(stringDelegate_);
    // Scroll positions are passed on to syncGrid_; SyncScroll decides which orientations follow.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int v) { SyncScroll(Qt::Vertical, v); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int v) { SyncScroll(Qt::Horizontal, v); });
    // The main form may keep every data control read-only.
    if (QWidget *main = TZvoFormBase::MainForm())
        soloLecturaPrincipal_ = SendZvoMessage(main, UWM_SOLOLECTURA, 0) < 0;
}

TZvoDBGrid::~TZvoDBGrid()
{
    // Set first so that EnlaceActivo and focusOutEvent do nothing while the link and the model are
    // torn down.
    destruyendo_ = true;
    // Detaching the link here, while the grid is still whole, stops further link callbacks from
    // reaching a half-destroyed grid.
    link_->SetDataSource(nullptr);
    // The view lets go of the model before model_ is destroyed along with the other members.
    setModel(nullptr);
    // The delegates are QObject children too: release them from the smart pointers first.
    for (auto &d : delegates_)
        (void)d.release();
}

TDataSet *TZvoDBGrid::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TZvoDBGrid::SetDataSource(TDataSource *source)
{
    // Setting the same source again does nothing, so the model and the columns are not rebuilt for
    // it.
    if (source == dataSource_)
        return;
    if (dataSource_)
        disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = source;
    if (source)
        connect(source, &QObject::destroyed, this, [this] {
            dataSource_ = nullptr;
            RecrearModelo();
        });
    // The order matters: the link is attached first, then the model is made for its dataset, and
    // only then are the columns configured.
    link_->SetDataSource(source);
    RecrearModelo();
    EnlaceActivo();
}

void TZvoDBGrid::RecrearModelo()
{
    // Keeps the model when it already serves the same dataset. Otherwise it builds a model for the
    // new dataset, or none when there is no dataset.
    TDataSet *ds = link_->DataSource() ? link_->DataSource()->DataSet() : nullptr;
    if (model_ && model_->DataSet() == ds)
        return;
    // `old` keeps the previous model alive until the view has switched to the new one, so the view
    // never points at a destroyed model.
    std::unique_ptr<TDataSetModel> old = std::move(model_);
    if (ds)
        model_ = std::make_unique<TDataSetModel>(ds);
    setModel(model_.get());
    // After the view's own reset, which forgets the current cell.
    if (model_) {
        // Meanwhile the view has no current cell, and picks one the dataset must not follow.
        connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { reseteando_ = true; });
        connect(model_.get(), &QAbstractItemModel::modelReset, this, &TZvoDBGrid::DespuesDeReset);
        connect(model_.get(), &TDataSetModel::editFailed, this,
                [](const QString &m) { MostrarMensaje(m.toStdString()); });
    }
    // Every column gets default settings again, one entry per model column, so widths and styles
    // set earlier are lost.
    columns_.assign(static_cast<size_t>(model_ ? model_->columnCount() : 0), TZvoGridColumn{});
}

void TZvoDBGrid::EnlaceActivo()
{
    if (destruyendo_)
        return;
    TDataSetModel *antes = model_.get();
    RecrearModelo();
    // The same model: its own link may hear of the change after this one.
    if (model_ && model_.get() == antes)
        model_->Rebuild();
    // Columns are configured and the row synchronised only while the link is active. An inactive
    // link leaves the columns at their defaults.
    if (link_->Active()) {
        ConfigurarColumnas();
        SincronizarFila();
    }
}

void TZvoDBGrid::DespuesDeReset()
{
    // Clearing the flag lets currentChanged move the dataset again.
    reseteando_ = false;
    const size_t n = static_cast<size_t>(model_ ? model_->columnCount() : 0);
    // columns_ is reset only when the column count changed; a reset with the same columns keeps
    // their settings.
    if (columns_.size() != n)
        columns_.assign(n, TZvoGridColumn{});
    AplicarAnchos();
    AplicarDelegados();
    SincronizarFila();
}

TField *TZvoDBGrid::ColumnField(int column) const
{
    // Bounds-checked, so -1 from SelectedIndex and any other out-of-range index give nullptr.
    if (!model_ || column < 0 || column >= model_->columnCount())
        return nullptr;
    return model_->ColumnField(column);
}

int TZvoDBGrid::ColumnCount() const { return model_ ? model_->columnCount() : 0; }

TZvoGridColumn &TZvoDBGrid::Column(int column)
{
    // Unlike ColumnField, an index outside the columns is an error here rather than a null result.
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        throw EZvoError("Columna fuera de rango: " + std::to_string(column));
    return columns_[static_cast<size_t>(column)];
}

void TZvoDBGrid::SetColumnWidth(int column, int width)
{
    // AplicarAnchos reads Width as follows: a negative value means compute it, 0 means hidden, and
    // a positive value is a width in pixels.
    Column(column).Width = width;
    AplicarAnchos();
}

TField *TZvoDBGrid::SelectedField() const { return ColumnField(SelectedIndex()); }

int TZvoDBGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    // -1 when there is no current cell.
    return i.isValid() ? i.column() : -1;
}

void TZvoDBGrid::SetSelectedIndex(int column)
{
    if (!model_ || column < 0 || column >= model_->columnCount())
        return;
    // Keeps the current row. Without one, it uses the view row of the dataset's current record;
    // with no dataset, -2 makes FilaDeCache return -1. If that record is not shown either, it
    // falls back to row 0.
    int row = currentIndex().isValid() ? currentIndex().row() : FilaDeCache(DataSet() ? DataSet()->CurrentRow() : -2);
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    if (row >= 0)
        setCurrentIndex(model_->index(row, column));
}

void TZvoDBGrid::SetReadOnly(bool value)
{
    // readOnly_ also blocks edit(), the always-shown editor, Delete, CopiarAnterior and writes
    // from the text dialog, not only the edit triggers.
    readOnly_ = value;
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TZvoDBGrid::AplicarAnchos()
{
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        TZvoGridColumn &c = columns_[static_cast<size_t>(i)];
        // A width that is computed is stored in the column, so later calls keep it until the
        // column is reset or set back to -1.
        if (c.Width < 0) {
            // Wide enough for the title and the field's width in characters, within reason.
            TField *f = ColumnField(i);
            // For example, a DisplayWidth of 60 is clamped to 40 and one of 2 is raised to 4. A
            // column without a field assumes 10 characters.
            int chars = f ? std::clamp(f->DisplayWidth(), 4, 40) : 10;
            // A date needs its ten characters, a date-time with its time nineteen.
            if (f && f->DataType() == ftDate)
                chars = std::min(chars, 10);
            else if (f && f->DataType() == ftDateTime)
                chars = std::min(chars, 19);
            const int titulo = f ? fm.horizontalAdvance(QString::fromStdString(f->DisplayLabel())) + 16 : 0;
            // For example, if '0' is 7 pixels wide and the column needs 10 characters, it is
            // 7*10+12 = 82 pixels wide. A title 100 pixels wide needs 116 pixels, and that larger
            // value wins.
            c.Width = std::max(fm.horizontalAdvance(QLatin1Char('0')) * chars + 12, titulo);
        }
        // A width of 0 hides the column; a hidden column keeps its stored 0.
        setColumnHidden(i, c.Width == 0);
        if (c.Width > 0)
            setColumnWidth(i, c.Width);
    }
}

void TZvoDBGrid::AplicarDelegados()
{
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        TField *f = ColumnField(i);
        TZvoCellDelegate *d = stringDelegate_;
        // Auto picks the date delegate for date and date-time fields and the string delegate
        // otherwise. Every other style uses its own delegate, whatever the field type.
        switch (columns_[static_cast<size_t>(i)].Style) {
        case TZvoColumnStyle::Auto:
            if (f && (f->DataType() == ftDate || f->DataType() == ftDateTime))
                d = dateDelegate_;
            break;
        case TZvoColumnStyle::Ellipsis: d = buttonTextDelegate_; break;
        case TZvoColumnStyle::PickList: d = pickListDelegate_; break;
        case TZvoColumnStyle::CheckBox: d = checkBoxDelegate_; break;
        case TZvoColumnStyle::Button: d = buttonDelegate_; break;
        }
        setItemDelegateForColumn(i, d);
    }
}

// Counts every dataset field, including fields not shown as columns.
int TZvoDBGrid::GetNumCampos() { return DataSet() ? DataSet()->FieldCount() : 0; }

void TZvoDBGrid::ConfigurarColumnas()
{
    TDataSet *ds = DataSet();
    if (!ds || !model_)
        return;
    // False while the columns are being set up, and set true on both the normal and the failing
    // path.
    columnasListas_ = false;
    try {
        const size_t n = static_cast<size_t>(model_->columnCount());
        if (columns_.size() != n)
            columns_.assign(n, TZvoGridColumn{});
        // Worked out again on each configuration: it is true when the main form answers above 1
        // for any field, and it lets Space open a lookup as a filter in ManejarTecla.
        respuesta2_ = false;
        TDicInterno *dic = nullptr;
        // The dictionary is used only for application datasets of the IB kind; other datasets skip
        // the checkbox and hint rules.
        if (AppStateOf(*ds))
            if (auto *ib = qobject_cast<TIBCustomDataSet *>(ds))
                dic = ib->DicInterno();
        const bool advertencias = dic && dic->HayAdvertencias();
        QWidget *main = TZvoFormBase::MainForm();
        // The main form answers per field; the columns are the visible fields in order.
        for (int c = 0; c < static_cast<int>(n); ++c) {
            TField *f = model_->ColumnField(c);
            TZvoGridColumn &col = columns_[static_cast<size_t>(c)];
            // A positive answer turns an Auto column into Ellipsis, a button that opens a lookup;
            // a style set already is left alone.
            const intptr_t r = main ? SendZvoMessage(main, UWM_PUEDEOJEAR, 0, f) : 0;
            if (r > 0 && col.Style == TZvoColumnStyle::Auto)
                col.Style = TZvoColumnStyle::Ellipsis;
            if (r > 1)
                respuesta2_ = true;
            if (dic && (advertencias || UsarCheckBox))
                if (TCampo *campo = dic->FindCampo(f->FieldName())) {
                    // A yes/no field becomes a checkbox storing "S" when checked and "N" when not.
                    // This overrides whatever style the column had, including Ellipsis.
                    if (UsarCheckBox && campo->Sino) {
                        col.Style = TZvoColumnStyle::CheckBox;
                        col.ValueChecked = "S";
                        col.ValueUnchecked = "N";
                    }
                    if (advertencias)
                        col.TitleHint = campo->Advertencia;
                }
        }
    } catch (...) {
        // If setup fails, widths, delegates and the filter state are still applied before the
        // error is rethrown, so the grid stays usable with the settings made so far.
        columnasListas_ = true;
        AplicarAnchos();
        AplicarDelegados();
        SincronizarFiltro();
        throw;
    }
    columnasListas_ = true;
    // An editor opened before the columns changed kind is made again.
    const bool editor = editor_ != nullptr;
    // The open editor writes its text before the delegates change under it.
    CerrarEditor();
    AplicarAnchos();
    AplicarDelegados();
    SincronizarFiltro();
    if (editor)
        MostrarEditorSiempre();
}

int TZvoDBGrid::CacheRow(int viewRow) const
{
    // -2 means no such view row, which keeps it apart from -1, the record being inserted.
    if (!model_ || viewRow < 0 || viewRow >= model_->rowCount())
        return -2;
    return model_->CacheRow(viewRow);
}

int TZvoDBGrid::FilaDeCache(int cacheRow)
{
    // Returns the view row showing a cache row, or -1 when it is not found. Any value below -1,
    // such as -2 from a missing dataset, gives -1 at once.
    if (!model_ || cacheRow < -1)
        return -1;
    for (;;) {
        const int n = model_->rowCount();
        if (cacheRow == -1) {
            // The record being inserted is searched for from the bottom up.
            for (int i = n - 1; i >= 0; --i)
                if (model_->CacheRow(i) == -1)
                    return i;
        } else {
            // Rows are shown in cache order; the record being inserted (-1) sits among them.
            int lo = 0, hi = n - 1;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                int m = mid;
                int v = model_->CacheRow(m);
                // When mid lands on the inserting row, a neighbour is compared instead, and the
                // new bounds leave out both. Example: with cache rows [0,1,-1,2,3] and a target of
                // 2, mid=2 holds -1, m becomes 3, which holds 2, so row 3 is returned.
                if (v == -1) {
                    if (m + 1 <= hi)
                        v = model_->CacheRow(++m);
                    else if (m - 1 >= lo)
                        v = model_->CacheRow(--m);
                    else
                        break;
                }
                if (v == cacheRow)
                    return m;
                if (v < cacheRow)
                    lo = std::max(mid, m) + 1;
                else
                    hi = std::min(mid, m) - 1;
            }
        }
        // Not shown yet: the model fetches more until it is, or there is no more.
        if (!model_->canFetchMore())
            return -1;
        // Rows come in cache order, so once the last loaded row already has a higher cache number,
        // the target can never appear further down.
        if (cacheRow >= 0 && n > 0 && model_->CacheRow(n - 1) > cacheRow)
            return -1;
        // Each fetch makes rowCount larger, and the search runs again over the longer list.
        model_->fetchMore();
    }
}

void TZvoDBGrid::SincronizarFila()
{
    TDataSet *ds = DataSet();
    // Does nothing while controls are disabled, for example while CopiarAnterior or CopiarRejilla
    // move through records, and does nothing while the grid itself is moving the dataset.
    if (!model_ || sincronizando_ || !ds || !ds->Active() || ds->ControlsDisabled())
        return;
    const int target = ds->State() == dsInsert ? -1 : ds->CurrentRow();
    const QModelIndex cur = currentIndex();
    // If the current cell is already on the dataset's record, nothing changes, so the column the
    // user chose is kept.
    if (cur.isValid() && cur.row() < model_->rowCount() && model_->CacheRow(cur.row()) == target)
        return;
    const int row = FilaDeCache(target);
    if (row < 0)
        return;
    int col = cur.isValid() ? cur.column() : PrimeraColumnaVisible();
    if (col < 0)
        return;
    // Guards currentChanged so that this move neither posts nor moves the dataset back.
    sincronizando_ = true;
    setCurrentIndex(model_->index(row, col));
    sincronizando_ = false;
    MostrarEditorSiempre();
}

void TZvoDBGrid::MoverDataSet(int viewRow)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int cache = CacheRow(viewRow);
    // View rows outside the model, the inserting row and the record already current all leave the
    // dataset where it is.
    if (cache < 0 || cache == ds->CurrentRow())
        return;
    if (ds->State() == dsInsert && cache == -1)
        return;
    sincronizando_ = true;
    try {
        // SetRecNo counts from 1, so a view row holding cache row 4 moves the dataset to record
        // number 5.
        ds->SetRecNo(cache + 1);
    } catch (...) {
        // The flag is cleared on both the failing and the normal path, so a failed move does not
        // leave currentChanged blocked.
        sincronizando_ = false;
        throw;
    }
    sincronizando_ = false;
}

bool TZvoDBGrid::EstaEditando() const
{
    TDataSet *ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

int TZvoDBGrid::PrimeraColumnaVisible() const
{
    // A column counts as visible when it is not hidden and its width is above 0; the scan gives -1
    // when no column qualifies.
    for (int i = 0; i < ColumnCount(); ++i)
        if (!isColumnHidden(i) && columnWidth(i) > 0)
            return i;
    return -1;
}

int TZvoDBGrid::UltimaColumnaVisible() const
{
    for (int i = ColumnCount() - 1; i >= 0; --i)
        if (!isColumnHidden(i) && columnWidth(i) > 0)
            return i;
    return -1;
}

void TZvoDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Changes the grid makes itself, and any made during a model reset, must not move the dataset.
    if (sincronizando_ || reseteando_ || !model_)
        return;
    try {
        TDataSet *ds = DataSet();
        const int row = current.isValid() ? current.row() : -1;
        const int col = current.isValid() ? current.column() : -1;
        const bool otraFila = previous.isValid() && row != previous.row();
        // Moving to another cell while editing posts the field of the column being left. PostCampo
        // itself skips fields marked DelayPost.
        if (previous.isValid() && current.isValid() && previous != current && EstaEditando()) {
            // Tab wrapping a row being inserted posts nothing.
            const bool vuelta = ds->State() == dsInsert && !otraFila &&
                                previous.column() == UltimaColumnaVisible() && col == PrimeraColumnaVisible();
            if (!vuelta)
                PostCampo(ColumnField(previous.column()));
        }
        // A post shows the rows again: the view row stays what the user moved to.
        if (row >= 0 && row < model_->rowCount()) {
            // Moving the dataset may post or reload the rows, so the view's current cell is
            // checked again afterwards.
            MoverDataSet(row);
            const QModelIndex now = currentIndex();
            if (!now.isValid() || now.row() != row || now.column() != col) {
                sincronizando_ = true;
                // The cell goes back onto whatever record the dataset is on now, in the column the
                // user chose.
                setCurrentIndex(model_->index(FilaDeCache(DataSet()->State() == dsInsert ? -1 : DataSet()->CurrentRow()),
                                              col));
                sincronizando_ = false;
            }
        }
    } catch (const std::exception &e) {
        // After an error the message is shown and the cell returns to the dataset's current
        // record.
        sincronizando_ = false;
        TZvoFormBase::ManejarExcepcion(e);
        SincronizarFila();
    }
    // Reopens the editor on the new cell when the always-shown editor mode is on.
    MostrarEditorSiempre();
}

std::string TZvoDBGrid::TextoCelda(const QModelIndex &index) const
{
    if (!model_ || !index.isValid())
        return {};
    // The edit-role text, the same text an editor starts from, or an empty string for an invalid
    // index.
    return model_->data(index, Qt::EditRole).toString().toStdString();
}

bool TZvoDBGrid::PuedeEditar()
{
    TField *f = SelectedField();
    const int c = SelectedIndex();
    // Every check must pass first; only then is link_->Edit() called, and its result becomes the
    // answer.
    if (readOnly_ || !link_->Active() || link_->ReadOnly || c < 0 || columns_[static_cast<size_t>(c)].ReadOnly ||
        !f || !DataSet()->CanModify() || !CampoEditable(f))
        return false;
    return link_->Edit();
}

bool TZvoDBGrid::EscribirCelda(const QModelIndex &index, const std::string &text)
{
    // Writes an editor's text into the field of the given cell. It returns true when there was
    // nothing to write or the text was written, and false otherwise.
    TField *f = ColumnField(index.column());
    TDataSet *ds = DataSet();
    if (!f || !ds || !ds->Active())
        return false;
    try {
        // Opening and leaving an editor without typing changes nothing (and moves nothing).
        if (!EstaEditando() && TextoCelda(index) == text)
            return true;
        // The dataset is moved to the edited row first when its current record is another one.
        if (CacheRow(index.row()) != (ds->State() == dsInsert ? -1 : ds->CurrentRow()))
            MoverDataSet(index.row());
        if (currentIndex() != index)
            setCurrentIndex(index);
        if (!PuedeEditar())
            return false;
        // SetText may throw while converting or validating the text; the handler below reports the
        // error and returns false.
        f->SetText(text);
        return true;
    } catch (const std::exception &e) {
        TZvoFormBase::ManejarExcepcion(e);
        return false;
    }
}

void TZvoDBGrid::CerrarEditor()
{
    // An editor the view let go of (a reset) is hidden on its way out.
    if (editor_ && editor_->isHidden())
        editor_ = nullptr;
    if (!editor_)
        return;
    // commitData can trigger a reset that destroys the editor, so a QPointer tracks whether it
    // still exists.
    QPointer<QWidget> e = editor_;
    // editor_ is cleared before the commit, so a nested call, such as UpdateData from a post,
    // finds no editor to close.
    editor_ = nullptr;
    const bool antes = cerrando_;
    // The earlier value is saved and restored so that nested closes keep it set. While it is set,
    // MostrarEditorSiempre does not reopen an editor.
    cerrando_ = true;
    commitData(e);
    // Writing may have shown the rows again, and the view let go of the editor on the way.
    if (e && !e->isHidden())
        closeEditor(e, QAbstractItemDelegate::NoHint);
    cerrando_ = antes;
}

bool TZvoDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (readOnly_ || soloLecturaPrincipal_)
        return false;
    // The field and column checks apply only to a user trigger on the current cell; any other call
    // is passed straight to the base view.
    if (trigger != QAbstractItemView::NoEditTriggers && index.isValid() && index == currentIndex()) {
        TField *f = ColumnField(index.column());
        if (!f || !CampoEditable(f) || !DataSet() || !DataSet()->CanModify() ||
            columns_[static_cast<size_t>(index.column())].ReadOnly)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TZvoDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Clears editor_ whenever the view closes that editor, however the close came about.
    if (editor == editor_)
        editor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

void TZvoDBGrid::PostCampo(TField *field)
{
    // A field whose DelayPost property is true is never posted from here.
    if (!field || PropiedadBool(field, "DelayPost"))
        return;
    TDataSet *ds = field->DataSet();
    if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    try {
        // After the post, an application IB dataset commits its transaction with CommitRetaining,
        // and a dataset with InsercionManual reopens on the same record.
        ds->Post();
        if (AppStateOf(*ds)) {
            if (auto *ib = qobject_cast<TIBCustomDataSet *>(ds))
                if (ib->Transaction() && ib->Transaction()->InTransaction())
                    ib->Transaction()->CommitRetaining();
            if (PropiedadBool(ds, "InsercionManual"))
                ReopenKeepingPosition(*ds, true);
        }
    } catch (const std::exception &e) {
        // A key violation becomes a message naming the field; any other error passes through
        // unchanged.
        if (IsKeyViolation(e))
            throw EZvoError(TextoClaveNoValida(*field));
        throw;
    }
}

bool TZvoDBGrid::AceptaCaracter(QChar c)
{
    TField *f = SelectedField();
    // Only while the link is active and a field is selected; the field's own rule decides the
    // rest.
    return link_->Active() && f && CampoAceptaCaracter(f, c);
}

void TZvoDBGrid::PedirOjear(bool comoFiltro)
{
    // Sends 1 for a lookup used as a filter and 0 for a plain selection, with the grid as the last
    // argument.
    if (QWidget *main = TZvoFormBase::MainForm())
        SendZvoMessage(main, UWM_OJEAR, comoFiltro ? 1 : 0, this);
}

void TZvoDBGrid::ClickBotonColumna(int column)
{
    // The editor writes its text first, before the lookup or the handler runs.
    CerrarEditor();
    if (column < 0 || column >= ColumnCount())
        return;
    if (columns_[static_cast<size_t>(column)].Style == TZvoColumnStyle::Ellipsis) {
        SetSelectedIndex(column);
        PedirOjear(false);
    } else if (OnEditButtonClick) {
        OnEditButtonClick(*this, column);
    }
}

TField *TZvoDBGrid::GetCampoSeleccion()
{
    TDataSet *ds = DataSet();
    if (!ds || ds->FieldCount() == 0)
        return nullptr;
    // The field named by the OjearCampo property of campoRel_ is used; an empty or unknown name
    // falls back to the first field.
    const std::string nombre = PropiedadTexto(campoRel_, "OjearCampo");
    if (!nombre.empty())
        if (TField *f = ds->FindField(nombre))
            return f;
    return ds->Fields(0);
}

// Copies the chosen record's value into campoRel_ and posts it, then closes the window as
// accepted. When campoRel_ is missing or read-only, nothing is copied and the window still closes.
void TZvoDBGrid::SeleccionarRegistro()
{
    TField *sel = nullptr;
    if (campoRel_ && !campoRel_->ReadOnly && (sel = GetCampoSeleccion())) {
        TDataSet *ds = DataSet();
        // A row with "S" in NO_F6, or in S_NO_F6 when NO_F6 is absent, cannot be selected.
        TField *marca = ds->FindField("NO_F6");
        if (!marca)
            marca = ds->FindField("S_NO_F6");
        if (marca && marca->Text() == "S")
            throw EZvoError("Este elemento no puede seleccionarse, pruebe con otro o consulte con el administrador "
                            "de su sistema o con el servicio técnico");
        if (sel->DataSet() && (sel->DataSet()->State() == dsEdit || sel->DataSet()->State() == dsInsert))
            PostCampo(sel);
        TDataSet *rel = campoRel_->DataSet();
        if (rel) {
            try {
                if (rel->State() != dsEdit && rel->State() != dsInsert)
                    rel->Edit();
                if (rel->State() != dsEdit && rel->State() != dsInsert)
                    rel->Edit();
            } catch (const std::exception &) {
            }
        }
        // A selection handler on the field replaces the direct copy of the value.
        std::function<void(TField &)> *ok = SeleccionOk(campoRel_);
        if (ok && *ok)
            (*ok)(*campoRel_);
        else
            campoRel_->SetValue(sel->Value());
        PostCampo(campoRel_);
    }
    QWidget *w = window();
    // A grid that is its own top-level window closes nothing.
    if (w == this)
        return;
    if (auto *form = qobject_cast<TZvoFormBase *>(w))
        form->AceptarForm();
    else if (auto *dlg = qobject_cast<QDialog *>(w))
        dlg->accept();
    else
        w->close();
}

// Copies the selected field's value from the previous record into the current one. DisableControls
// stops the grid from following the temporary moves.
void TZvoDBGrid::CopiarAnterior()
{
    TDataSet *ds = DataSet();
    TField *f = SelectedField();
    if (readOnly_ || !ds || !ds->Active() || ds->IsEmpty() || !f || f->ReadOnly)
        return;
    ds->DisableControls();
    try {
        TZvoVariant valor;
        bool hay = false;
        if (ds->State() == dsInsert) {
            MostrarMensaje("No se puede repetir un dato cuando se está insertando una fila");
            // This early exit re-enables the controls itself, because the enable at the end is
            // skipped.
            ds->EnableControls();
            return;
        }
        // After Prior, a bookmark different from the saved one means a previous record exists. On
        // the first record nothing is copied.
        const TBookmark marca = ds->GetBookmark();
        ds->Prior();
        if (!ds->Bof() || ds->GetBookmark() != marca) {
            if (ds->GetBookmark() != marca) {
                valor = f->Value();
                hay = true;
            }
        }
        ds->GotoBookmark(marca);
        if (hay) {
            // Edit and Post happen only when this method put the record into edit; an edit that
            // was already open stays open.
            const bool entro = ds->State() != dsEdit;
            if (entro)
                ds->Edit();
            if (valor.IsNull())
                f->Clear();
            else
                f->SetValue(valor);
            if (entro)
                ds->Post();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

// Returns dataset field indexes. -1 gives every field; 0, or a count above the column total, gives
// every visible column; n gives the visible columns among the first n. For example, 3 with column
// 1 hidden gives the fields of columns 0 and 2.
std::vector<int> TZvoDBGrid::ColumnasACopiar(int count)
{
    std::vector<int> r;
    TDataSet *ds = DataSet();
    if (!ds)
        return r;
    if (count == -1) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            r.push_back(i);
        return r;
    }
    const int n = ColumnCount();
    const int hasta = (count == 0 || count > n) ? n : count;
    for (int c = 0; c < hasta; ++c) {
        TField *f = ColumnField(c);
        if (f && f->Visible && !isColumnHidden(c) && columnWidth(c) > 0)
            r.push_back(ds->IndexOfField(f));
    }
    return r;
}

std::string TZvoDBGrid::TextoRejilla(const std::vector<int> &fieldIndexes)
{
    TDataSet *ds = DataSet();
    // Outside browse state nothing is built, so a pending edit is never copied.
    if (!ds || ds->State() != dsBrowse)
        return {};
    std::vector<TField *> campos;
    // An empty list means every field flagged Visible; indexes outside the field list are skipped.
    if (fieldIndexes.empty()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible)
                campos.push_back(ds->Fields(i));
    } else {
        for (int i : fieldIndexes)
            if (i >= 0 && i < ds->FieldCount())
                campos.push_back(ds->Fields(i));
    }
    campos.erase(std::remove_if(campos.begin(), campos.end(), [](TField *f) { return !TipoCopiable(f->DataType()); }),
                 campos.end());
    // Tab-separated text: each title and each cell is followed by a tab, and each line ends with
    // "\r\n".
    std::string texto;
    for (TField *f : campos)
        texto += f->DisplayLabel() + "\t";
    texto += "\r\n";
    // Every record from the first: the rows are read from the cache, not by moving to them.
    ds->FetchRows(-1);
    const int n = ds->RecordCount();
    QByteArray celda;
    for (int row = 0; row < n; ++row) {
        // Rows the dataset does not show are left out.
        if (!ds->RowVisible(row))
            continue;
        for (TField *f : campos) {
            celda = f->CellText(row, false).toUtf8();
            texto.append(celda.constData(), static_cast<size_t>(celda.size()));
            texto += '\t';
        }
        texto += "\r\n";
    }
    return texto;
}

void TZvoDBGrid::CopiarRejilla(const std::vector<int> &fieldIndexes)
{
    TDataSet *ds = DataSet();
    if (!ds || ds->State() != dsBrowse)
        return;
    // The bookmark, the disabled controls and the wait cursor are all undone by deshacer, on
    // success and on failure alike. The bookmark is restored only if it is still valid.
    const TBookmark marca = ds->GetBookmark();
    ds->DisableControls();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto deshacer = [&] {
        QGuiApplication::restoreOverrideCursor();
        if (ds->BookmarkValid(marca))
            ds->GotoBookmark(marca);
        ds->EnableControls();
    };
    try {
        const std::string texto = TextoRejilla(fieldIndexes);
        QGuiApplication::clipboard()->setText(QString::fromStdString(texto));
    } catch (...) {
        deshacer();
        throw;
    }
    deshacer();
}

bool TZvoDBGrid::FiltroVisible() const { return header_->FiltroVisible(); }

std::string TZvoDBGrid::TextoFiltro(int column) const { return header_->TextoFiltro(column); }

void TZvoDBGrid::SetTextoFiltro(int column, const std::string &text)
{
    // Puts the text in the header's filter cell and applies it, just as if it had been typed
    // there.
    header_->PonerTextoFiltro(column, text);
    AplicarFiltro(column, text);
}

void TZvoDBGrid::AplicarFiltro(int column, const std::string &text)
{
    // Filters apply only through a TZvoDataSource; a column without a field does nothing. The text
    // is trimmed first.
    TField *f = ColumnField(column);
    auto *zds = qobject_cast<TZvoDataSource *>(dataSource_);
    if (!f || !zds)
        return;
    // The dataset reopens on the way: the row is not taken for cleared meanwhile.
    cambiandoFiltro_ = true;
    try {
        zds->AddFiltro(f->FieldName(), Trim(text), true);
    } catch (const std::exception &e) {
        // A rejected filter clears its header cell, and the flag is worked out again from the
        // filters that remain.
        header_->PonerTextoFiltro(column, "");
        cambiandoFiltro_ = false;
        filtroAplicado_ = zds->Filtros.Count() > 0;
        TZvoFormBase::ManejarExcepcion(e);
        SincronizarFiltro();
        return;
    }
    cambiandoFiltro_ = false;
    // Stays true while any filter remains on the source; SincronizarFiltro uses it to tell a used
    // filter row from one that is only open.
    filtroAplicado_ = zds->Filtros.Count() > 0;
    SincronizarFiltro();
}

void TZvoDBGrid::FiltrarRapido()
{
    // The row filters through the form's data source; another source has no filters.
    if (cambiandoFiltro_ || !FiltroRapidoPermitido || !qobject_cast<TZvoDataSource *>(dataSource_))
        return;
    cambiandoFiltro_ = true;
    header_->SetFiltroVisible(true);
    updateGeometries();
    cambiandoFiltro_ = false;
    // The filter editor of the selected column gets the focus, or column 0 when no cell is
    // selected.
    if (QLineEdit *e = header_->EditorFiltro(std::max(0, SelectedIndex())))
        e->setFocus();
    SincronizarFiltro();
}

void TZvoDBGrid::MostrarTodo()
{
    // Only a visible filter row can be cleared. It is hidden, its texts are cleared and every
    // filter is removed; a source other than TZvoDataSource just turns dataset filtering off.
    if (cambiandoFiltro_ || !header_->FiltroVisible())
        return;
    cambiandoFiltro_ = true;
    try {
        header_->SetFiltroVisible(false);
        header_->BorrarTextos();
        updateGeometries();
        filtroAplicado_ = false;
        if (auto *zds = qobject_cast<TZvoDataSource *>(dataSource_))
            zds->BorrarFiltros();
        else if (TDataSet *ds = DataSet())
            ds->SetFiltered(false);
    } catch (...) {
        cambiandoFiltro_ = false;
        throw;
    }
    cambiandoFiltro_ = false;
    SincronizarFiltro();
}

void TZvoDBGrid::SincronizarFiltro()
{
    TDataSet *ds = DataSet();
    if (cambiandoFiltro_ || !ds)
        return;
    // The header's visibility is mirrored into the GridFiltered property of application datasets
    // that have it.
    if (AppStateOf(*ds) && TienePropiedad(ds, "GridFiltered"))
        ds->setProperty("GridFiltered", header_->FiltroVisible());
    // The row filtered the dataset and someone took the filter off: the row goes too.
    auto *zds = qobject_cast<TZvoDataSource *>(dataSource_);
    const bool filtrado = ds->Filtered() || (zds && zds->Filtros.Count() > 0);
    // filtroAplicado_ keeps an opened but unused filter row up.
    if (header_->FiltroVisible() && filtroAplicado_ && !filtrado)
        MostrarTodo();
}

void TZvoDBGrid::EditarTextoCampo()
{
    // Only string and memo fields open the text dialog.
    TField *f = SelectedField();
    if (!f || !(f->DataType() == ftString || f->DataType() == ftMemo))
        return;
    // A read-only grid shows the text read-only; the field gets its own flag back afterwards.
    const bool soloLecturaAntes = f->ReadOnly;
    if (readOnly_)
        f->ReadOnly = true;
    try {
        const QModelIndex cur = currentIndex();
        // The dialog is placed at the current cell's top-left corner on screen, or at the grid's
        // corner when there is no current cell.
        QPoint pos = mapToGlobal(QPoint(0, 0));
        if (cur.isValid())
            pos += visualRect(cur).topLeft() + viewport()->pos();
        auto *linea = qobject_cast<QLineEdit *>(editor_.data());
        if (!linea && editor_)
            linea = editor_->findChild<QLineEdit *>();
        std::string texto;
        int caret = 0, maximo = 0;
        // A string field being edited starts from the editor's text and caret, and Size limits its
        // length. A memo starts from the field's text with no limit (0).
        if (f->DataType() == ftString) {
            if (linea && state() == QAbstractItemView::EditingState) {
                texto = linea->text().toStdString();
                caret = linea->cursorPosition();
            } else {
                texto = f->Text();
            }
            maximo = f->Size;
        } else {
            texto = f->Text();
        }
        const std::string antes = texto;
        const int r = EditarTextoSimple(pos.x(), pos.y(), texto, readOnly_, caret, maximo);
        // Writes only when the dialog returns 1, the text changed and the grid is editable.
        if (r == 1 && texto != antes && !readOnly_) {
            if (!EstaEditando() && !link_->Edit())
                throw EZvoError("No se puede modificar " + f->DisplayLabel());
            if (f->DataType() == ftString && linea && editor_) {
                linea->setText(QString::fromStdString(texto));
                linea->setCursorPosition(caret);
            }
            // Empty text clears the field to null instead of storing an empty string.
            if (texto.empty())
                f->Clear();
            else
                f->SetText(texto);
        }
    } catch (...) {
        f->ReadOnly = soloLecturaAntes;
        throw;
    }
    f->ReadOnly = soloLecturaAntes;
}

QColor TZvoDBGrid::ColorFila(int viewRow) const
{
    // An invalid QColor means the default colour. It is also returned when neither field name is
    // set or the row is not a cached record.
    if (NombreCampoRojo.empty() && NombreCampoAzul.empty())
        return {};
    TDataSet *ds = DataSet();
    const int row = CacheRow(viewRow);
    if (!ds || row < 0)
        return {};
    QColor color;
    auto marca = [&](const std::string &nombre) {
        if (nombre.empty())
            return false;
        try {
            TField *f = ds->FindField(nombre);
            // A missing field or a read error counts as not marked.
            return f && f->CellText(row, false) == QLatin1String("S");
        } catch (const std::exception &) {
            return false;
        }
    };
    if (marca(NombreCampoAzul))
        color = QColor(0xCC, 0xCC, 0xFF);
    // Checked after blue, so red wins when both fields hold "S".
    if (marca(NombreCampoRojo))
        color = QColor(0xFF, 0xCC, 0xCC);
    return color;
}

void TZvoDBGrid::SyncScroll(Qt::Orientation orientation, int value)
{
    // desplazando_ on both grids stops the two from echoing each other's scroll. SyncAction
    // chooses which orientations follow.
    if (desplazando_ || !syncGrid_ || syncGrid_->desplazando_)
        return;
    const bool pasa = SyncAction == ssaBoth || (orientation == Qt::Vertical ? SyncAction == ssaVertical
                                                                             : SyncAction == ssaHorizontal);
    if (!pasa)
        return;
    desplazando_ = true;
    QScrollBar *bar = orientation == Qt::Vertical ? syncGrid_->verticalScrollBar() : syncGrid_->horizontalScrollBar();
    bar->setValue(value);
    desplazando_ = false;
}

QModelIndex TZvoDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex r = QTableView::moveCursor(cursorAction, modifiers);
    // Only sideways and next/previous moves are adjusted; up, down, page and home/end moves are
    // kept as they are.
    if (!r.isValid() || !(cursorAction == MoveLeft || cursorAction == MoveRight || cursorAction == MoveNext ||
                          cursorAction == MovePrevious))
        return r;
    // Hidden and zero-wide columns are passed over to the right; with none there, the move stands.
    int c = r.column();
    while (c < ColumnCount() && (isColumnHidden(c) || columnWidth(c) == 0))
        ++c;
    // For example, with columns 2 and 3 hidden, a move that lands on 2 becomes a move to 4.
    return c < ColumnCount() ? model_->index(r.row(), c) : r;
}

// Called when an editor passes on a key it does not handle itself. The editor is committed or
// reverted, closed, and the key is replayed on the grid.
void TZvoDBGrid::TeclaDesdeEditor(QWidget *editor, QKeyEvent *event, bool revertir)
{
    // The editor is back once the key has been handled, on whatever cell it leads to.
    const bool siempre = editorSiempreAnadido_;
    // Cleared so the close and the key cannot reopen the editor before the key has been handled.
    editorSiempreAnadido_ = false;
    QPointer<QWidget> e = editor;
    if (editor == editor_)
        editor_ = nullptr;
    const bool antes = cerrando_;
    cerrando_ = true;
    if (!revertir)
        commitData(e);
    // A post shows the rows again: the view may have let go of the editor already.
    if (e && !e->isHidden())
        closeEditor(e, revertir ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::NoHint);
    cerrando_ = antes;
    setFocus();
    keyPressEvent(event);
    // The mode comes back only if the focus is still inside the grid after the key.
    editorSiempreAnadido_ = siempre && FocoDentro();
    MostrarEditorSiempre();
}

// Returns true when the key has been handled; false lets keyPressEvent pass the key to the base
// view.
bool TZvoDBGrid::ManejarTecla(QKeyEvent *event)
{
    TDataSet *ds = DataSet();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Escape cancels an edit or insert in progress; otherwise it closes the window that holds the
    // grid.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (EstaEditando()) {
            ds->Cancel();
        } else if (QWidget *w = window(); w != this) {
            w->close();
        }
        return true;
    }
    // Delete clears the field to null, entering edit first if needed. The key is consumed even
    // when nothing was cleared.
    if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        TField *f = SelectedField();
        if (!f || !ds || readOnly_ || !CampoEditable(f))
            return true;
        if (!EstaEditando() && !link_->Edit())
            return true;
        f->Clear();
        return true;
    }
    // Tab posts the field but is not consumed, so the base view still moves to the next cell.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && link_->Editing())
        PostCampo(SelectedField());
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter on the first column of a lookup grid selects the record, except while a row is
        // being inserted.
        if (campoRel_ && SelectedIndex() == 0 && !(ds && ds->State() == dsInsert)) {
            SeleccionarRegistro();
            return true;
        }
        if (link_->Editing())
            PostCampo(SelectedField());
        TField *f = SelectedField();
        // The Salto property decides where Enter goes. A positive n jumps to column current+n-1,
        // capped at the last column, so from column 2 a Salto of 3 goes to column 4. -1 moves one
        // row down and one column left, staying on the same row when it is the last. Anything else
        // acts as Tab.
        const int salto = TienePropiedad(f, "Salto") ? f->property("Salto").toInt() : 0;
        if (salto > 0) {
            SetSelectedIndex(std::min(SelectedIndex() + salto - 1, ColumnCount() - 1));
            return true;
        }
        if (salto == -1) {
            const QModelIndex cur = currentIndex();
            if (cur.isValid() && cur.row() + 1 < model_->rowCount())
                setCurrentIndex(model_->index(cur.row() + 1, std::max(0, cur.column() - 1)));
            else if (cur.isValid())
                setCurrentIndex(model_->index(cur.row(), std::max(0, cur.column() - 1)));
            return true;
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QTableView::keyPressEvent(&tab);
        return true;
    }
    // Ctrl with an arrow posts the field and moves the focus to the neighbouring control in that
    // direction.
    if (mods == Qt::ControlModifier &&
        (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Right)) {
        if (EstaEditando())
            PostCampo(SelectedField());
        if (key == Qt::Key_Down)
            IrControlAbajo(this);
        else if (key == Qt::Key_Up)
            IrControlArriba(this);
        else if (key == Qt::Key_Left)
            IrControlIzquierda(this);
        else
            IrControlDerecha(this);
        return true;
    }
    // Ctrl+End is refused on datasets with GranTabla set.
    if (key == Qt::Key_End && mods == Qt::ControlModifier && PropiedadBool(ds, "GranTabla")) {
        MostrarMensaje("La tabla es demasiado grande.\rUtilice filtros y AvPág en lugar de Ctrl+Fin");
        return true;
    }
    if (key == Qt::Key_Home && mods == Qt::NoModifier) {
        SetSelectedIndex(PrimeraColumnaVisible());
        return true;
    }
    // Space on an Ellipsis column asks for a lookup used as a filter, but only when respuesta2_ is
    // set.
    if (key == Qt::Key_Space && mods == Qt::NoModifier && respuesta2_) {
        const int c = SelectedIndex();
        if (c >= 0 && columns_[static_cast<size_t>(c)].Style == TZvoColumnStyle::Ellipsis) {
            PedirOjear(true);
            return true;
        }
    }
    return false;
}

void TZvoDBGrid::keyPressEvent(QKeyEvent *event)
{
    // Typing meant for the open cell editor (the key dispatcher may hand it to the grid) goes
    // there; any other key first closes the editor, which writes its text.
    if (editor_ && !editor_->isHidden() && state() == QAbstractItemView::EditingState) {
        const QString text = event->text();
        const bool ctrlAlt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const int k = event->key();
        if (!ctrlAlt && ((text.size() == 1 && text[0].unicode() > 31) || k == Qt::Key_Backspace ||
                         k == Qt::Key_Left || k == Qt::Key_Right)) {
            QWidget *destino = editor_->focusProxy() ? editor_->focusProxy() : editor_.data();
            QCoreApplication::sendEvent(destino, event);
            return;
        }
        // Any other key closes the editor, writing its text, and is then handled by the grid.
        CerrarEditor();
    }
    try {
        if (ManejarTecla(event))
            return;
        const QString text = event->text();
        if (text.size() == 1 && text[0].unicode() > 31) {
            // When the delegate turns the typed character into another one, a new key event
            // carrying that character as its text replaces the original, so editing starts with
            // the character the delegate chose.
            const QChar c = TZvoCellDelegate::CaracterTecleado(SelectedField(), text[0]);
            if (c != text[0]) {
                QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, event->modifiers(), QString(c));
                QTableView::keyPressEvent(&coma);
                return;
            }
        }
        QTableView::keyPressEvent(event);
    } catch (const std::exception &e) {
        // Errors are reported here and do not leave the event handler.
        TZvoFormBase::ManejarExcepcion(e);
    }
}

void TZvoDBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // The right and middle handlers first make the clicked cell current, and the base view never
    // receives these presses.
    if (i.isValid() && event->button() == Qt::RightButton && onRBtnCellClick_) {
        setCurrentIndex(i);
        onRBtnCellClick_(*this, i.column());
        return;
    }
    if (i.isValid() && event->button() == Qt::MiddleButton && onMBtnCellClick_) {
        setCurrentIndex(i);
        onMBtnCellClick_(*this, i.column());
        return;
    }
    QTableView::mousePressEvent(event);
}

void TZvoDBGrid::focusInEvent(QFocusEvent *event)
{
    // A read-only main form makes the grid read-only the first time it gets focus; it is never
    // made editable again from here.
    if (soloLecturaPrincipal_ && !readOnly_)
        SetReadOnly(true);
    QTableView::focusInEvent(event);
    // AlwaysShowEditor opens the editor as soon as the grid gets focus.
    if (AlwaysShowEditor && !readOnly_) {
        editorSiempreAnadido_ = true;
        MostrarEditorSiempre();
    }
}

bool TZvoDBGrid::FocoDentro() const
{
    // The focus counts as inside when it is on the grid or on any widget within it, such as a cell
    // editor.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void TZvoDBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // The focus going into the cell's own editor is still the grid's.
    if (editorSiempreAnadido_ && !destruyendo_ && !FocoDentro())
        editorSiempreAnadido_ = false;
}

void TZvoDBGrid::MostrarEditorSiempre()
{
    // Opens an editor on the current cell only when the mode is on, the model is editable, no
    // close, reset or synchronisation is under way, no editor is already open and the focus is
    // inside the grid.
    if (!editorSiempreAnadido_ || !model_ || readOnly_ || cerrando_ || reseteando_ || sincronizando_ ||
        state() == QAbstractItemView::EditingState || !FocoDentro())
        return;
    const QModelIndex cur = currentIndex();
    // Checkbox columns never get an always-shown editor.
    if (!cur.isValid() || !(model_->flags(cur) & Qt::ItemIsEditable) ||
        columns_[static_cast<size_t>(cur.column())].Style == TZvoColumnStyle::CheckBox)
        return;
    // The EditKeyPressed trigger sends the request through edit()'s field and column checks.
    edit(cur, QAbstractItemView::EditKeyPressed, nullptr);
}

void TZvoDBGrid::MenuColumna(const QPoint &pos)
{
    const int column = header_->logicalIndexAt(pos);
    QMenu menu(this);
    auto *zds = qobject_cast<TZvoDataSource *>(dataSource_);
    // Sorting and filter entries appear only for a TZvoDataSource and a real column; the column
    // list always appears.
    if (zds && column >= 0) {
        TField *f = ColumnField(column);
        // Each sort entry clears the previous order first, so a sort is always by this column
        // alone.
        menu.addAction(QStringLiteral("Ordenar por esta columna"), this, [zds, f] {
            try {
                zds->BorrarOrden();
                zds->AddOrden(f->FieldName(), true);
            } catch (const std::exception &e) {
                TZvoFormBase::ManejarExcepcion(e);
            }
        });
        menu.addAction(QStringLiteral("Orden descendente"), this, [zds, f] {
            try {
                zds->BorrarOrden();
                zds->AddOrden(f->FieldName(), false);
            } catch (const std::exception &e) {
                TZvoFormBase::ManejarExcepcion(e);
            }
        });
        menu.addSeparator();
        if (FiltroRapidoPermitido)
            menu.addAction(QStringLiteral("Filtro rápido"), this, [this, column] {
                SetSelectedIndex(column);
                FiltrarRapido();
            });
        QAction *todo = menu.addAction(QStringLiteral("Mostrar todo"), this, [this] { MostrarTodo(); });
        // Enabled only while the filter row is shown, because MostrarTodo does nothing otherwise.
        todo->setEnabled(FiltroVisible());
        menu.addSeparator();
    }
    QMenu *columnas = menu.addMenu(QStringLiteral("Columnas"));
    for (int c = 0; c < ColumnCount(); ++c) {
        QAction *a = columnas->addAction(QString::fromStdString(ColumnField(c)->DisplayLabel()));
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            TZvoGridColumn &col = Column(c);
            // Checking a column sets its width to -1 so it is computed again, and unchecking sets
            // it to 0, which hides it.
            col.Width = on ? -1 : 0;
            AplicarAnchos();
        });
    }
    menu.exec(header_->mapToGlobal(pos));
}
