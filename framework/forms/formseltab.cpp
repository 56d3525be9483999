/*
 * A ready-made selection list: a grid over either its own table (IBTab through DS) or a data
 * source passed in by the opener. CrearLista builds it and ties it to an opening form;
 * AbrirListaSel finds the opener's data source. DoCreate wraps the source's OnStateChange and the
 * dataset's AfterOpen handlers, keeps the previous ones and chains to them; the destructor puts
 * them back. On show, PosicionarColumna moves to a description column and starts the main data
 * module's filter.
 */
#include "framework/forms/formseltab.h"

#include "base/core/trace.h"
#include "base/text/strutils.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibtable.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/core/zvodm.h"
#include "framework/forms/formcablindet.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/ibcustomdataset.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool EsModalOSinBorde(QWidget *w)
{
    auto *f = qobject_cast<TZvoFormBase *>(w);
    // True for a modal form or any frameless window; a null widget gives false.
    return (f && f->EsModal()) || (w && (w->windowFlags() & Qt::FramelessWindowHint));
}

}  // namespace

TFormSelTab::TFormSelTab(QWidget *owner) : TFormSel(owner) { CrearComponentes(nullptr); }

TFormSelTab::TFormSelTab(QWidget *owner, TDataSource *dataSource) : TFormSel(owner) { CrearComponentes(dataSource); }

void TFormSelTab::CrearComponentes(TDataSource *dataSource)
{
    setObjectName(QStringLiteral("FormSelTab"));
    // A list belongs to its opener, not to the main window's children.
    EsMDIChild = false;
    resize(640, 420);
    IBTab = new TZvoIBTable;
    IBTab->setParent(this);
    IBTab->setObjectName(QStringLiteral("IBTab"));
    IBTab->SetTransaction(IBT());
    DS = new TZvoDataSource;
    DS->setParent(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->SetDataSet(IBTab);
    // Reuses PanelCenter's layout when it is a vertical box; otherwise a margin-free one is made.
    auto *lay = qobject_cast<QVBoxLayout *>(PanelCenter->layout());
    if (!lay) {
        lay = new QVBoxLayout(PanelCenter);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    GridSel = new TZvoDBGrid(PanelCenter);
    GridSel->setObjectName(QStringLiteral("GridSel"));
    lay->addWidget(GridSel);
    // The description takes the width the codes leave.
    GridSel->horizontalHeader()->setStretchLastSection(true);
    PanelBottom->show();
    // A double click acts as Aceptar.
    connect(GridSel, &QAbstractItemView::doubleClicked, this, [this] { BtnAceptar->click(); });
    if (dataSource) {
        // Kept as a QPointer, so the destructor restores handlers only while the source still
        // exists.
        dataSourceInit_ = dataSource;
        connect(dataSource, &QObject::destroyed, this, [] { Trace(tlTrace, "Liberar FDataSourceInit"); });
        GridSel->SetDataSource(dataSource);
    } else {
        GridSel->SetDataSource(DS);
    }
}

TFormSelTab::~TFormSelTab()
{
    // The data source is not ours and stays: the grid lets it go while it is still whole
    // (its model, freed with it, would otherwise report a reset to a grid being destroyed).
    GridSel->SetDataSource(nullptr);
    // Restores only what DoCreate replaced, as marked by enganchado_.
    if (TDataSource *s = dataSourceInit_.data(); s && enganchado_) {
        s->OnStateChange = stateChangeGuardado_;
        if (TDataSet *d = dataSetVisto_.data())
            d->AfterOpen = afterOpenGuardado_;
    }
}

TFormSelTab *TFormSelTab::CrearLista(QWidget *owner, TDataSource *dataSource)
{
    auto *lista = TZvoFormBase::Crear<TFormSelTab>(owner, dataSource);
    // FormPadre and window modality are set only for a form owner. A modal or frameless owner gets
    // no show here; AbrirListaSel shows the list modally instead.
    if (qobject_cast<TZvoFormBase *>(owner)) {
        lista->FormPadre = owner;
        if (!EsModalOSinBorde(owner)) {
            // The opener waits for the list. Disabling it would disable the list too, a window
            // of its own; a window-modal list blocks the opener's input instead.
            lista->setWindowModality(Qt::WindowModal);
            lista->show();
        }
    }
    return lista;
}

void TFormSelTab::DoCreate()
{
    TFormSel::DoCreate();
    // Points TFormSel's marking and keys at this grid.
    GridSeleccion = GridSel;
    TDataSource *fuente = GetActiveDataSource();
    TDataSet *ds = fuente ? fuente->DataSet() : nullptr;
    if (!ds)
        return;
    if (qobject_cast<TIBCustomDataSet *>(ds)) {
        // Grid settings are kept per table.
        std::string tabla;
        GetDatasetTableName(ds, tabla);
        // Keeps settings per table: with object name "FormSelTab" and table "A$B", the root is
        // "FormSelTabA_B".
        std::replace(tabla.begin(), tabla.end(), '$', '_');
        RaizPosicion = objectName().toStdString() + tabla;
    }
    QPointer<TFormSelTab> self(this);
    stateChangeGuardado_ = fuente->OnStateChange;
    auto guardadoEstado = stateChangeGuardado_;
    // The wrappers hold a QPointer. Once the form is gone they call the saved handler directly, so
    // the source keeps working even when the destructor's restore is skipped.
    fuente->OnStateChange = [self, guardadoEstado](TDataSource &s) {
        if (self)
            self->DSStateChange(s);
        else if (guardadoEstado)
            guardadoEstado(s);
    };
    dataSetVisto_ = ds;
    afterOpenGuardado_ = ds->AfterOpen;
    auto guardadoApertura = afterOpenGuardado_;
    ds->AfterOpen = [self, guardadoApertura](TDataSet &d) {
        if (self)
            self->IBTabAfterOpen(d);
        else if (guardadoApertura)
            guardadoApertura(d);
    };
    enganchado_ = true;
    // An already open dataset gets the after-open work at once.
    if (ds->Active())
        IBTabAfterOpen(*ds);
}

void TFormSelTab::DoAbrirDatasets()
{
    if (TDataSource *s = GetActiveDataSource(); s && s->DataSet() && !s->DataSet()->Active())
        s->DataSet()->Open();
}

void TFormSelTab::IBTabAfterOpen(TDataSet &dataSet)
{
    CrearArbolCategorias(GridSel);
    CrearPanelFiltro(GridSel);
    if (afterOpenGuardado_)
        afterOpenGuardado_(dataSet);
}

void TFormSelTab::DSStateChange(TDataSource &source)
{
    // Entering insert moves the grid to its first column.
    if (source.DataSet() && source.DataSet()->State() == dsInsert)
        GridSel->SetSelectedIndex(0);
    if (stateChangeGuardado_)
        stateChangeGuardado_(source);
}

void TFormSelTab::showEvent(QShowEvent *e)
{
    TFormSel::showEvent(e);
    // Runs a positioning that was requested before the window was visible.
    PosicionarColumna(ColumnaPendiente);
}

TDataSource *TFormSelTab::GetActiveDataSource() const { return GridSel ? GridSel->DataSource() : nullptr; }

std::string TFormSelTab::GetTitulo() const
{
    std::string titulo = "Selección";
    TDataSource *s = GetActiveDataSource();
    if (TDataSet *d = s ? s->DataSet() : nullptr; d && d->Active()) {
        titulo = StrProp(*d, "Titulo");
        if (titulo.empty())
            titulo = d->objectName().toStdString();
    }
    // Prefixes the company's short name, e.g. "[ABC] Clientes".
    if (auto *dm = GetDM(); dm && !dm->EmpresaNombreCorto.empty())
        titulo = "[" + dm->EmpresaNombreCorto + "] " + titulo;
    return titulo;
}

bool TFormSelTab::CancelDataSets()
{
    TDataSource *s = GetActiveDataSource();
    TDataSet *d = s ? s->DataSet() : nullptr;
    // Returns true only when a pending edit or insert was cancelled.
    if (d && (d->State() == dsEdit || d->State() == dsInsert)) {
        d->Cancel();
        return true;
    }
    return false;
}

void TFormSelTab::PosicionarColumna(bool filtrar)
{
    // While hidden, the request is kept for showEvent; a false request clears any pending one.
    if (!isVisible() || !filtrar) {
        ColumnaPendiente = filtrar;
        return;
    }
    ColumnaPendiente = false;
    TDataSource *s = GetActiveDataSource();
    TDataSet *d = s ? s->DataSet() : nullptr;
    if (!d || !d->Active())
        return;
    TField *campo = nullptr;
    // Choice order: the field named by OjearDescCampo of the grid's relation field, then the first
    // of the fixed names found, then the selected field.
    if (TField *rel = GridSel->CampoRel())
        if (const std::string desc = StrProp(*rel, "OjearDescCampo"); !desc.empty())
            campo = d->FindField(desc);
    for (const char *nombre : {"RAZON_SOCIAL", "NOMBRE", "DESCRIPCION", "DENOMINACION"})
        if (!campo)
            campo = d->FindField(nombre);
    if (!campo)
        campo = GridSel->SelectedField();
    if (campo) {
        // Hidden fields before the field shift the grid column: field 3 with field 1 hidden is
        // column 2.
        int columna = d->IndexOfField(campo);
        for (int i = 0; i < d->IndexOfField(campo); ++i)
            if (!d->Fields(i)->Visible)
                --columna;
        GridSel->SetSelectedIndex(columna);
    }
    GridSel->setFocus();
    EjecutarAccionDM("DBFiltrar");
}

TFormSelTab *AbrirListaSel(TFormBase *form)
{
    if (!form)
        return nullptr;
    TDataSource *fuente = nullptr;
    // A header/lines form gives its edit data source. Any other form gives its active control's
    // source, unless that control is an item view.
    if (auto *cld = qobject_cast<TFormCabLinDet *>(form)) {
        fuente = cld->GetEditDataSource();
    } else {
        // The active control's data source, unless it is a list of its own.
        QWidget *c = GetControlActivo(form);
        if (c && !qobject_cast<QAbstractItemView *>(c))
            fuente = GetDataSourceDeControl(c);
    }
    if (!fuente)
        return nullptr;
    TFormSelTab *lista = TFormSelTab::CrearLista(form, fuente);
    lista->Lista1->setEnabled(false);
    // For a modal or frameless opener the list runs modally and is closed when it returns.
    if (EsModalOSinBorde(form)) {
        lista->ShowModal();
        lista->close();
    }
    return lista;
}
