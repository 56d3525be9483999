/*
 * A window in which the user picks a record and, on closing with acceptance, writes a value from
 * it into a target field of another dataset. SetCampoDestino records the target field, its name
 * and its dataset. In multiple mode, Ctrl+click and Ctrl+Space collect cache rows in orden_, and
 * PintarMarcas shows them as the grid's selection. DoClose first checks that the record may be
 * chosen, then runs the base close, then TransferirSeleccion, and then the saved OnBeforeClose
 * handler. When the window has a form as parent, the post of the target is left to the destructor,
 * which sends UWM_POSTDATASET to that form with campoPendiente_.
 */
#include "framework/forms/formsel.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zvoformmessages.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <set>

namespace {

// The handler a string or memo field runs instead of taking the chosen value.
std::function<void(TField &)> OnSeleccionOkDe(TField &field)
{
    // Only the string and memo fields publish it.
    if (auto *s = qobject_cast<TZvoIBStringField *>(&field))
        return static_cast<TZvoLookupSettings *>(s)->OnSeleccionOk;
    if (auto *m = qobject_cast<TZvoIBMemoField *>(&field))
        return static_cast<TZvoLookupSettings *>(m)->OnSeleccionOk;
    // Any other field type gives an empty function, so TransferirSeleccion writes the value
    // itself.
    return {};
}

// The chosen record may not be taken when it says so.
void ComprobarSeleccionable(TDataSet &dataSet)
{
    // S_NO_F6 is looked for only when the dataset has no NO_F6. Only the exact text "S" blocks the
    // record, and the exception aborts whatever close or transfer is running.
    TField *noF6 = dataSet.FindField("NO_F6");
    if (!noF6)
        noF6 = dataSet.FindField("S_NO_F6");
    if (noF6 && noF6->AsString() == "S")
        throw EZvoError("Este elemento no puede seleccionarse, pruebe con otro o consulte con el administrador de su "
                        "sistema o con el servicio técnico");
}

TZvoDBGrid *GridDe(QWidget *control)
{
    // Walks up the parents and stops at the window boundary, so a grid in an enclosing window is
    // never returned.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (auto *g = qobject_cast<TZvoDBGrid *>(w))
            return g;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

}  // namespace

TFormSel::TFormSel(QWidget *owner) : TFormChild(owner)
{
    // The list fills the window: no side or top panels.
    for (QFrame *p : {PanelTop, PanelLeft, PanelRight}) {
        p->hide();
        p->setFixedSize(0, 0);
    }
}

TFormSel::~TFormSel()
{
    // The grid outlives this part of the window (it goes with the widgets): nothing of it
    // may call back into a half-destroyed form.
    if (TZvoDBGrid *g = GridSeleccion) {
        // Undoes both filters that SetSeleccionMultiple installs, and the modelReset connection
        // that PintarMarcas makes.
        g->removeEventFilter(this);
        g->viewport()->removeEventFilter(this);
        if (g->model())
            disconnect(g->model(), nullptr, this, nullptr);
    }
    // With multiple_ false, eventFilter passes every further event to the base during teardown.
    multiple_ = false;
    // The owner posts the target's record once this window is gone.
    if (TField *f = campoPendiente_.data())
        if (auto *owner = qobject_cast<TZvoFormBase *>(parentWidget()))
            PostZvoMessage(owner, UWM_POSTDATASET, 0, f);
}

void TFormSel::DoCreate()
{
    TFormChild::DoCreate();
    campoPendiente_ = nullptr;
}

void TFormSel::SetCampoDestino(TField *campo)
{
    // Setting the same field again keeps the stored name and dataset. The name lets
    // TransferirSeleccion find the field again in the dataset.
    if (campo == campoDestino_)
        return;
    campoDestino_ = campo;
    nombreCampoDestino_ = campo ? campo->FieldName() : std::string();
    datasetDestino_ = campo ? campo->DataSet() : nullptr;
}

void TFormSel::SetSeleccionMultiple(bool value)
{
    multiple_ = value;
    // Switching the mode either way drops all marks.
    orden_.clear();
    if (!GridSeleccion)
        return;
    // In multiple mode the grid makes no selection of its own, so PintarMarcas alone decides which
    // rows look selected.
    GridSeleccion->setSelectionMode(value ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
    if (value) {
        GridSeleccion->installEventFilter(this);
        GridSeleccion->viewport()->installEventFilter(this);
    } else {
        GridSeleccion->removeEventFilter(this);
        GridSeleccion->viewport()->removeEventFilter(this);
    }
    PintarMarcas();
}

void TFormSel::SeleccionarFilaActual(bool marcar)
{
    TDataSet *ds = GridSeleccion ? GridSeleccion->DataSet() : nullptr;
    // Does nothing outside multiple mode, without an active dataset, or when there is no current
    // row (negative).
    if (!multiple_ || !ds || !ds->Active() || ds->CurrentRow() < 0)
        return;
    const int fila = ds->CurrentRow();
    const auto it = std::find(orden_.begin(), orden_.end(), fila);
    // Each row appears in orden_ at most once and keeps the place of its first marking. Marking 5,
    // then 2, then 5 again leaves {5, 2}.
    if (marcar && it == orden_.end())
        orden_.push_back(fila);
    else if (!marcar && it != orden_.end())
        orden_.erase(it);
    PintarMarcas();
}

void TFormSel::AlternarFilaActual()
{
    TDataSet *ds = GridSeleccion ? GridSeleccion->DataSet() : nullptr;
    if (!ds)
        return;
    // Marks the row when orden_ lacks it and unmarks it otherwise.
    SeleccionarFilaActual(std::find(orden_.begin(), orden_.end(), ds->CurrentRow()) == orden_.end());
}

void TFormSel::PintarMarcas()
{
    if (!GridSeleccion || !GridSeleccion->model() || !GridSeleccion->selectionModel())
        return;
    // The grid makes its model again when its rows change: the marks follow each new one.
    connect(GridSeleccion->model(), &QAbstractItemModel::modelReset, this, &TFormSel::PintarMarcas,
            Qt::UniqueConnection);
    QItemSelection marcas;
    QAbstractItemModel *m = GridSeleccion->model();
    const int columnas = m->columnCount();
    // Each model row is mapped to its cache row through CacheRow and is highlighted across all
    // columns. The columnas check avoids index(r, -1).
    for (int r = 0; r < m->rowCount() && columnas > 0; ++r)
        if (std::find(orden_.begin(), orden_.end(), GridSeleccion->CacheRow(r)) != orden_.end())
            marcas.select(m->index(r, 0), m->index(r, columnas - 1));
    // ClearAndSelect replaces the old selection, so rows that were unmarked lose their highlight.
    GridSeleccion->selectionModel()->select(marcas, QItemSelectionModel::ClearAndSelect);
}

bool TFormSel::eventFilter(QObject *watched, QEvent *e)
{
    if (multiple_ && GridSeleccion) {
        // Only a Ctrl+left press on a cell is taken over: that cell becomes current, its row is
        // toggled, and returning true keeps the grid from handling the click. A press outside any
        // cell goes to the base.
        if (watched == GridSeleccion->viewport() && e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier)) {
                const QModelIndex i = GridSeleccion->indexAt(me->position().toPoint());
                if (i.isValid()) {
                    GridSeleccion->setCurrentIndex(i);
                    AlternarFilaActual();
                    return true;
                }
            }
        } else if (watched == GridSeleccion && e->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(e);
            if (ke->key() == Qt::Key_Space && (ke->modifiers() & Qt::ControlModifier)) {
                AlternarFilaActual();
                return true;
            }
        }
    }
    return TFormChild::eventFilter(watched, e);
}

void TFormSel::DoClose(TCloseAction &action)
{
    // Cleared first, so the destructor posts only a field left by this close's transfer.
    campoPendiente_ = nullptr;
    // A modal window closed by its frame was cancelled.
    if (EsModal() && ModalResult() == mrNone)
        SetModalResult(mrCancel);
    // A record that cannot be chosen leaves both windows as they were, the opener disabled.
    if (ModalResult() != mrCancel && campoDestino_)
        if (TDataSource *s = GetActiveDataSource(); s && s->DataSet() && s->DataSet()->Active())
            ComprobarSeleccionable(*s->DataSet());
    // The handler is held back while the base close runs and is restored afterwards, also when the
    // base throws. It is called only after the transfer.
    auto antes = std::move(OnBeforeClose);
    OnBeforeClose = nullptr;
    try {
        TFormChild::DoClose(action);
    } catch (...) {
        OnBeforeClose = std::move(antes);
        throw;
    }
    OnBeforeClose = antes;
    // caNone means the close was refused, so nothing is transferred.
    if (action == caNone)
        return;
    if (campoDestino_)
        TransferirSeleccion();
    if (antes)
        antes(*this);
}

std::string TFormSel::ValorRegistro(TDataSet &dataSet, TField &origen, const std::string &delimRuta,
                                    const std::string &campoClave, const std::string &campoPadre)
{
    // Without a path delimiter, or without both tree fields in the dataset, the plain value is
    // returned.
    if (delimRuta.empty() || campoPadre.empty() || !dataSet.FindField(campoPadre) || !dataSet.FindField(campoClave))
        return origen.AsString();
    std::string valor = origen.AsString();
    TField &padre = dataSet.FieldByName(campoPadre);
    // Up the parents; a loop in the data ends at the first node seen again.
    std::set<std::string> vistos{dataSet.FieldByName(campoClave).AsString()};
    // Locate makes the parent current, so padre and origen then read the parent's record. For a
    // leaf "C" under "B" under root "A" with "/" the result is "A/B/C". The dataset stays on the
    // last node reached.
    while (!padre.IsNull()) {
        const TZvoVariant idPadre = padre.Value();
        // vistos starts with the node's own key, so a record that is its own parent stops at once.
        // A parent that cannot be located ends the path there.
        if (!vistos.insert(idPadre.AsString()).second || !dataSet.Locate(campoClave, idPadre))
            break;
        valor = origen.AsString() + delimRuta + valor;
    }
    return valor;
}

void TFormSel::TransferirSeleccion()
{
    if (ModalResult() == mrCancel)
        return;
    TDataSource *fuente = GetActiveDataSource();
    TDataSet *ds = fuente ? fuente->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->FieldCount() == 0)
        return;
    // Takes the first field unless the target's OjearCampo names a field the dataset has.
    TField *origen = ds->Fields(0);
    ComprobarSeleccionable(*ds);
    TField *destino = campoDestino_;
    if (!destino)
        return;
    if (const std::string ojearCampo = StrProp(*destino, "OjearCampo"); !ojearCampo.empty())
        if (TField *f = ds->FindField(ojearCampo))
            origen = f;
    // A pending edit in the list is posted first, so the saved values are the ones read.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Post();
    // The field's handler receives the source field and replaces the whole write.
    if (auto ok = OnSeleccionOkDe(*destino)) {
        ok(*origen);
        return;
    }
    const std::string delim = StrProp(*destino, "OjearMultiSelDelim");
    std::string delimRuta = StrProp(*destino, "OjearMultiMultiSelDelim");
    std::string clave, padre, etiqueta;
    bool alLado = false, claveVisible = false;
    // Path mode needs the tree fields; when GetTreeViewFields finds none, the delimiter is
    // dropped.
    if (!delimRuta.empty() && !GetTreeViewFields(*ds, clave, padre, etiqueta, alLado, claveVisible))
        delimRuta.clear();

    TZvoVariant valor;
    // Multiple mode without a delimiter falls through to the current record's single value.
    if (!delim.empty() && multiple_) {
        std::string texto;
        bool primero = true;
        const std::vector<int> filas = orden_;
        for (int fila : filas) {
            // Cache rows start at 0 and record numbers at 1. Rows marked 4 then 1, with ";", give
            // "record 5's value;record 2's value".
            ds->SetRecNo(fila + 1);
            if (!primero)
                texto += delim;
            texto += ValorRegistro(*ds, *origen, delimRuta, clave, padre);
            primero = false;
        }
        valor = TZvoVariant(texto);
    } else if (!delimRuta.empty()) {
        valor = TZvoVariant(ValorRegistro(*ds, *origen, delimRuta, clave, padre));
    } else {
        valor = origen->Value();
    }

    TDataSet *dd = datasetDestino_;
    if (!dd)
        return;
    // When one Edit leaves the target dataset outside edit or insert, a second Edit is tried and
    // the field is looked up again by name. The write is given up if that name is missing.
    if (dd->State() != dsEdit && dd->State() != dsInsert) {
        dd->Edit();
        if (dd->State() != dsEdit && dd->State() != dsInsert) {
            dd->Edit();
            destino = dd->FindField(nombreCampoDestino_);
            if (!destino)
                return;
        }
    }
    // Strings go through SetAsString; any other value is set as a variant.
    if (valor.IsString())
        destino->SetAsString(valor.AsString());
    else
        destino->SetValue(valor);

    // With a form as parent, the post is left to the destructor. Otherwise the target is posted
    // here with its controls disabled, and they are enabled again even when Post throws.
    if (qobject_cast<TZvoFormBase *>(parentWidget())) {
        campoPendiente_ = destino;
    } else {
        dd->DisableControls();
        try {
            dd->Post();
        } catch (...) {
            dd->EnableControls();
            throw;
        }
        dd->EnableControls();
    }
}

void TFormSel::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                            bool &procesarMenus, bool &consumir)
{
    // Acts only on keys the base left unconsumed.
    TFormChild::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
    if (consumir)
        return;
    TZvoDBGrid *grid = GridDe(control);
    // Only a plain Return or Enter in a grid counts; the keypad modifier is ignored.
    if (!grid || (shift & ~Qt::KeypadModifier) != Qt::NoModifier || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return;
    TDataSet *ds = grid->DataSet();
    if (!ds || ds->FieldCount() == 0 || ds->State() == dsInsert)
        return;
    // The first visible field counts as the grid's first column. When none is visible, Fields(0)
    // is used.
    TField *primero = ds->Fields(0);
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i)->Visible) {
            primero = ds->Fields(i);
            break;
        }
    if (grid->SelectedField() != primero)
        return;
    // The key is consumed and kept from menus before the window accepts.
    consumir = true;
    procesar = false;
    procesarMenus = false;
    AceptarForm();
}
