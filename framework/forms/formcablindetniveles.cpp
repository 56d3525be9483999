// The levels of a header-lines-detail form: which datasets a level holds, opening them in
// order, their parameters from the records above, the timers that reopen a level after the
// record above changed, the master's key copied into a new record, and the event handlers
// the form takes over from its datasets (running theirs first).
#include "framework/forms/formcablindet.h"

#include "base/core/trace.h"
#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/rels.h"
#include "framework/core/zvocomando.h"
#include "framework/controls/zvodbgrid.h"
#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibsql.h"

#include <QGuiApplication>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Returns null when the object is not a TZvoDBGrid, so callers must check the result before using
// it.
TZvoDBGrid *Rejilla(QObject *o) { return qobject_cast<TZvoDBGrid *>(o); }

// Shows the wait cursor for the lifetime of the object and restores it in the destructor, so the
// cursor is put back even when opening a level throws; Qt stacks override cursors, so nested
// AbrirNivel calls each push and pop their own.
struct TRelojArena {
    TRelojArena() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TRelojArena() { QGuiApplication::restoreOverrideCursor(); }
};

// Decides whether a dataset can be opened: a query needs non-empty SQL and an IB dataset needs a
// non-empty SelectSQL. A memory table always counts, and any other kind never does.
bool TieneSentencia(TDataSet *d)
{
    if (auto *q = qobject_cast<TIBQuery *>(d))
        return !q->SQL().empty();
    if (auto *s = qobject_cast<TIBDataSet *>(d))
        return !s->SelectSQL().empty();
    return qobject_cast<TZvoMemoryTable *>(d) != nullptr;
}

}  // namespace

// The level comes from the Level property of IB and memory-table datasets; every other kind gets
// -1, which keeps it out of the level lists, out of parameter lookup and out of synchronization.
int TFormCabLinDet::GetNivel(TDataSet *dataSet)
{
    if (auto *ib = qobject_cast<TIBCustomDataSet *>(dataSet))
        return ib->Level;
    if (auto *m = qobject_cast<TZvoMemoryTable *>(dataSet))
        return m->Level;
    return -1;
}

// A nivel of -1 selects the datasets of every level; the count returned always equals the size of
// the cleared and refilled vector.
int TFormCabLinDet::GetDatasetsNivel(int nivel, std::vector<TDataSet *> &datasets)
{
    datasets.clear();
    // Component order: the form's direct children in the order they were made.
    for (QObject *o : children()) {
        auto *d = qobject_cast<TDataSet *>(o);
        if (d && (nivel == -1 || GetNivel(d) == nivel) && TieneSentencia(d))
            datasets.push_back(d);
    }
    return int(datasets.size());
}

// NumNiveles is reset so that AbrirNivel can lower it again once it meets an empty level. When
// level 0 holds no datasets, level 1 is opened in its place; deeper levels are not opened here.
void TFormCabLinDet::DoAbrirDatasets()
{
    AjustePendiente = true;
    NumNiveles = 100;
    if (AbrirNivel(0, true) == 0)
        AbrirNivel(1, true);
}

// The first pass lets OnAbrirDataset veto the opening by clearing continuar; the command's filters
// are applied to vetoed datasets too. The second pass builds controls once per registered dataset
// whose source still has Tag -1, then marks the source 0 so later reopenings keep the controls
// they have. After that, a level with datasets but no next level lays out the panels. An empty
// level caps NumNiveles: with levels 0 and 1 filled, AbrirNivel(2) returns 0 and sets NumNiveles
// to 2, so scrolling on level 1 schedules nothing more.
int TFormCabLinDet::AbrirNivel(int nivel, bool aplicarFiltrosComando)
{
    TRelojArena reloj;
    std::vector<TDataSet *> lista;
    const int n = GetDatasetsNivel(nivel, lista);
    for (TDataSet *d : lista) {
        bool continuar = true;
        if (OnAbrirDataset)
            OnAbrirDataset(*d, continuar);
        if (continuar)
            AbrirDataset(*d);
        if (aplicarFiltrosComando)
            AplicarFiltrosComando(d);
    }
    for (TDataSet *d : lista) {
        const auto it = std::find(datasets_.begin(), datasets_.end(), d);
        if (it == datasets_.end())
            continue;
        // datasets_ and dataSources_ share indexes, so the position found in one picks the source
        // in the other.
        TZvoDataSource *src = dataSources_[size_t(it - datasets_.begin())];
        // A dataset kept closed (vetoed) gets its controls when it opens: they are made from
        // its open fields.
        if (src->property("Tag").toInt() != -1 || !src->DataSet() || !d->Active())
            continue;
        src->setProperty("Tag", 0);
        // Only IB datasets carry a Zone; any other kind goes to the header tabs.
        const int zona = qobject_cast<TIBCustomDataSet *>(d) ? qobject_cast<TIBCustomDataSet *>(d)->Zone : zonaCAB;
        QTabWidget *pc = PCDeZona(zona);
        const bool rejilla = d->property("Tag").toInt() == tipoREJILLA;
        int extraAlto = 0, extraAncho = 0;
        CrearCamposDataset(src, pc, extraAlto, extraAncho, rejilla);
        // The header's share of the height follows in AjustarPaneles.
        if (extraAncho != 0 || (extraAlto != 0 && pc == PCCab))
            resize(width() + extraAncho, height() + extraAlto);
        // Grid datasets are opened once more through the base class version, skipping this form's
        // override.
        if (rejilla)
            TFormChild::AbrirDataset(*d);
    }
    std::vector<TDataSet *> siguiente;
    if (n > 0 && GetDatasetsNivel(nivel + 1, siguiente) == 0)
        AjustarPaneles();
    if (n == 0)
        NumNiveles = nivel;
    return n;
}

// Searches the widget tree depth first for any control whose DataSource property is bound to a
// dataset. IB queries and datasets count only when they have a statement; other dataset kinds
// always count. A null container returns false.
bool TFormCabLinDet::TieneDatos(QWidget *contenedor)
{
    if (!contenedor)
        return false;
    for (QObject *o : contenedor->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            continue;
        if (w->metaObject()->indexOfProperty("DataSource") >= 0) {
            auto *s = qobject_cast<TDataSource *>(w->property("DataSource").value<QObject *>());
            if (s && s->DataSet()) {
                TDataSet *d = s->DataSet();
                const bool conSql = qobject_cast<TIBQuery *>(d) || qobject_cast<TIBDataSet *>(d)
                                        ? TieneSentencia(d)
                                        : true;
                if (conSql)
                    return true;
            }
        }
        if (TieneDatos(w))
            return true;
    }
    return false;
}

// With AutoRefreshDatasets off, moving the record reopens nothing below it.
void TFormCabLinDet::DataSetScrolled(TDataSet &dataSet)
{
    if (autoRefresh_)
        IniciarSincronizacion(&dataSet);
}

// Nothing is scheduled while the form is being destroyed, in list mode, for datasets without a
// level, or when the level below lies at or past NumNiveles. Timers are made on demand, one per
// level, and each timer's Tag holds its level: the first scroll on level 2 with no timers yet
// makes timers 0, 1 and 2. Exceptions are caught inside the slot, so ManejarExcepcion handles them
// instead of the Qt event loop.
void TFormCabLinDet::IniciarSincronizacion(TDataSet *dataSet)
{
    if (destruyendo_ || GetModoLista() || !dataSet)
        return;
    const int nivel = GetNivel(dataSet);
    if (nivel < 0 || nivel + 1 >= NumNiveles)
        return;
    while (int(timersSinc_.size()) <= nivel) {
        auto *t = new QTimer(this);
        t->setInterval(300);
        t->setSingleShot(false);
        t->setTimerType(Qt::PreciseTimer);
        t->setProperty("Tag", int(timersSinc_.size()));
        connect(t, &QTimer::timeout, this, [this, t] {
            try {
                TimSincTimer(t);
            } catch (const std::exception &e) {
                ManejarExcepcion(e);
            }
        });
        timersSinc_.push_back(t);
    }
    // A timer already running is not restarted: a burst of moves reopens the level below once.
    QTimer *t = timersSinc_[size_t(nivel)];
    if (!t->isActive())
        t->start();
}

// The timer repeats, so it is stopped before the level opens; otherwise a failing AbrirNivel would
// run again every 300 ms. A timer tagged 1 reopens level 2, without the command's filters.
void TFormCabLinDet::TimSincTimer(QTimer *timer)
{
    timer->stop();
    AbrirNivel(timer->property("Tag").toInt() + 1, false);
}

// Turning the flag off only records it. Turning it on enables the controls of every suspended
// dataset again and empties that list.
void TFormCabLinDet::SetAutoRefreshDatasets(bool value)
{
    if (value == autoRefresh_)
        return;
    autoRefresh_ = value;
    if (!value)
        return;
    for (TDataSet *d : datasetsSuspendidos_)
        d->EnableControls();
    datasetsSuspendidos_.clear();
    // The form's own hooks never have DataSetScrolled as a dataset's handler: nothing more.
}

// A quoted name loses its first and last characters, so a lone quote becomes an empty name. A
// plain name is looked up in order: active datasets of a lower level in child order, the form's
// parameters, the command's parameters, and the company variables. Empty text counts as not found.
// A dotted name such as Cab.CODIGO checks only the first child named Cab, ignoring case and level.
// A null field gives Null, which differs from the unassigned value returned when nothing matches.
TZvoVariant TFormCabLinDet::ValorParametro(const std::string &nombreParam, int nivel)
{
    std::string nombre = nombreParam;
    if (!nombre.empty() && nombre[0] == '"')
        nombre = nombre.size() >= 2 ? nombre.substr(1, nombre.size() - 2) : std::string();
    TZvoVariant valor;  // unassigned
    const size_t punto = nombre.find('.');
    if (punto == std::string::npos) {
        for (QObject *o : children()) {
            auto *d = qobject_cast<TDataSet *>(o);
            if (!d || !d->Active())
                continue;
            const int n = GetNivel(d);
            if (n < 0 || n >= nivel)
                continue;
            if (TField *f = d->FindField(nombre))
                return f->IsNull() ? TZvoVariant::Null() : f->Value();
        }
        std::string texto = Parametros().Values(nombre);
        if (texto.empty() && comando_)
            texto = comando_->Parametros().Values(nombre);
        if (!texto.empty())
            return TZvoVariant(texto);
        if (Variables) {
            texto = Variables->Values(nombre);
            if (!texto.empty())
                return TZvoVariant(texto);
        }
        return valor;
    }
    const QString componente = QString::fromStdString(nombre.substr(0, punto));
    for (QObject *o : children()) {
        auto *d = qobject_cast<TDataSet *>(o);
        if (!d || o->objectName().compare(componente, Qt::CaseInsensitive) != 0)
            continue;
        if (d->Active())
            if (TField *f = d->FindField(nombre.substr(punto + 1)))
                return f->IsNull() ? TZvoVariant::Null() : f->Value();
        break;
    }
    return valor;
}

// Only IB datasets take parameters. The select is prepared first so that its parameter list
// exists. A parameter whose value is unassigned or null is cleared rather than left with its
// previous value.
void TFormCabLinDet::AsignarParametros(TDataSet *dataSet)
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(dataSet);
    if (!ib)
        return;
    const int nivel = GetNivel(dataSet);
    TIBSQL &select = ib->QSelect();
    if (!select.Prepared())
        ib->Prepare();
    TIBXSQLDA &params = select.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TIBXSQLVAR &p = params[i];
        const TZvoVariant v = ValorParametro(p.Name(), nivel);
        if (!v.IsEmpty() && !v.IsNull())
            p.SetAsVariant(v);
        else
            p.Clear();
    }
}

// Each name=value line of the form's parameters whose name is a field of the dataset adds a
// filter. It is added to every TZvoDataSource bound to that dataset, searched recursively. Lines
// without a name are skipped.
void TFormCabLinDet::AplicarFiltrosComando(TDataSet *dataSet)
{
    if (!dataSet)
        return;
    const TStringList &lista = Parametros();
    for (int i = 0; i < lista.Count(); ++i) {
        const std::string nombre = lista.Names(i);
        if (nombre.empty() || !dataSet->FindField(nombre))
            continue;
        const std::string valor = lista.ValueFromIndex(i);
        for (TZvoDataSource *s : findChildren<TZvoDataSource *>())
            if (s->DataSet() == dataSet)
                s->AddFiltro(nombre, valor, false, false);
    }
}

// The first active dataset one level up whose table name equals tablaRel exactly is returned. When
// the dataset is a TZvoIBDataSet with a DataSetCabecera, only that dataset can qualify.
TDataSet *TFormCabLinDet::BuscarMaestro(TDataSet *dataSet, const std::string &tablaRel, int nivel)
{
    auto *z = qobject_cast<TZvoIBDataSet *>(dataSet);
    for (QObject *o : children()) {
        auto *d = qobject_cast<TDataSet *>(o);
        if (!d || !d->Active() || GetNivel(d) != nivel - 1)
            continue;
        std::string tabla;
        GetDatasetTableName(d, tabla);
        if (tabla != tablaRel)
            continue;
        if (z && z->DataSetCabecera && z->DataSetCabecera != d)
            continue;
        return d;
    }
    return nullptr;
}

// Relations are grouped by consecutive NomIndex. A group is used only if all its fields are key
// fields and it names an index and a table. The first group whose master is found fills only the
// fields still null, then stops. With rels (FK1,EMPRESA), (FK1,PEDIDO), (FK2,ARTICULO), FK1 covers
// entries 0 and 1; if its master is found, FK2 is never looked at.
void TFormCabLinDet::EnlazarMaestro(TDataSet *dataSet)
{
    auto *z = qobject_cast<TZvoIBDataSet *>(dataSet);
    if (!z)
        return;
    const int nivel = GetNivel(dataSet);
    const TRels &rels = z->Rels();
    for (int i = 0; i < rels.Count();) {
        // A group: the consecutive entries of one foreign key.
        int fin = i;
        while (fin < rels.Count() && rels.GetItem(fin)->NomIndex == rels.GetItem(i)->NomIndex)
            ++fin;
        bool usable = true;
        for (int k = i; k < fin && usable; ++k)
            usable = z->KeyFields.IndexOf(rels.GetItem(k)->Campo) >= 0;
        const TRel *primero = rels.GetItem(i);
        if (usable && !primero->NomIndex.empty() && !primero->TablaRel.empty()) {
            if (TDataSet *maestro = BuscarMaestro(dataSet, primero->TablaRel, nivel)) {
                for (int k = i; k < fin; ++k) {
                    const TRel *r = rels.GetItem(k);
                    TField *propio = z->FindField(r->Campo);
                    TField *delMaestro = maestro->FindField(r->CampoRel);
                    if (propio && delMaestro && propio->IsNull())
                        propio->SetValue(delMaestro->Value());
                }
                return;
            }
        }
        i = fin;
    }
}

// Keeps one entry per dataset, and a repeated call overwrites it with the current handlers. It
// must run before EngancharEventos; afterwards it would store the form's own hooks, and those
// would then call themselves through LlamarEventoGuardado. Datasets other than TZvoIBDataSet keep
// OnInicRegistro empty.
void TFormCabLinDet::GuardarEventos(TDataSet *dataSet)
{
    if (!dataSet)
        return;
    auto it = std::find_if(eventosGuardados_.begin(), eventosGuardados_.end(),
                           [dataSet](const auto &e) { return e->DataSet == dataSet; });
    if (it == eventosGuardados_.end()) {
        eventosGuardados_.push_back(std::make_unique<TDSetSavedEvents>());
        it = eventosGuardados_.end() - 1;
    }
    TDSetSavedEvents &e = **it;
    e.DataSet = dataSet;
    e.AfterDelete = dataSet->AfterDelete;
    e.AfterInsert = dataSet->AfterInsert;
    e.BeforePost = dataSet->BeforePost;
    e.AfterScroll = dataSet->AfterScroll;
    e.AfterOpen = dataSet->AfterOpen;
    if (auto *z = qobject_cast<TZvoIBDataSet *>(dataSet))
        e.OnInicRegistro = z->OnInicRegistro;
}

// Returns true only when a saved, non-empty handler ran. Unknown datasets, unknown codes and empty
// handlers return false.
bool TFormCabLinDet::LlamarEventoGuardado(TDataSet &dataSet, const char *tipo)
{
    const auto it = std::find_if(eventosGuardados_.begin(), eventosGuardados_.end(),
                                 [&dataSet](const auto &e) { return e->DataSet == &dataSet; });
    if (it == eventosGuardados_.end())
        return false;
    const std::string t = tipo;
    const TDSetSavedEvents &e = **it;
    const TDataSet::TNotifyEvent *h = t == "AD"   ? &e.AfterDelete
                                      : t == "AI" ? &e.AfterInsert
                                      : t == "BP" ? &e.BeforePost
                                      : t == "AS" ? &e.AfterScroll
                                      : t == "AO" ? &e.AfterOpen
                                      : t == "IR" ? &e.OnInicRegistro
                                                  : nullptr;
    if (!h || !*h)
        return false;
    // A copy: the handler may replace what the entry holds.
    TDataSet::TNotifyEvent copia = *h;
    copia(dataSet);
    return true;
}

// The new handlers capture this and send every event to the form's virtual methods.
void TFormCabLinDet::EngancharEventos(TDataSet *d)
{
    if (!d)
        return;
    d->AfterDelete = [this](TDataSet &x) { DataSetAfterDelete(x); };
    d->AfterInsert = [this](TDataSet &x) { DataSetAfterInsert(x); };
    d->BeforePost = [this](TDataSet &x) { DataSetBeforePost(x); };
    d->AfterScroll = [this](TDataSet &x) { DataSetAfterScroll(x); };
    d->AfterOpen = [this](TDataSet &x) { DataSetAfterOpen(x); };
    if (auto *z = qobject_cast<TZvoIBDataSet *>(d))
        z->OnInicRegistro = [this](TDataSet &x) { DataSetInicRegistro(x); };
}

// A delete moves the current record, so the level below is scheduled to reopen.
void TFormCabLinDet::DataSetAfterDelete(TDataSet &dataSet)
{
    LlamarEventoGuardado(dataSet, "AD");
    DataSetScrolled(dataSet);
}

// In list mode, inserting into the list's own dataset switches to the record view without
// accepting the form.
void TFormCabLinDet::DataSetAfterInsert(TDataSet &dataSet)
{
    LlamarEventoGuardado(dataSet, "AI");
    TDataSource *s = Rejilla(GridLista)->DataSource();
    if (GetModoLista() && s && s->DataSet() == &dataSet)
        MostrarFicha(false);
}

// AfterScroll skips records being inserted, so a new record reopens the level below here, just
// before it is posted.
void TFormCabLinDet::DataSetBeforePost(TDataSet &dataSet)
{
    LlamarEventoGuardado(dataSet, "BP");
    if (dataSet.State() == dsInsert)
        DataSetScrolled(dataSet);
}

void TFormCabLinDet::DataSetAfterScroll(TDataSet &dataSet)
{
    LlamarEventoGuardado(dataSet, "AS");
    if (dataSet.State() != dsInsert)
        DataSetScrolled(dataSet);
}

void TFormCabLinDet::DataSetAfterOpen(TDataSet &dataSet) { LlamarEventoGuardado(dataSet, "AO"); }

// A saved OnInicRegistro replaces the master-key copy entirely; EnlazarMaestro runs only when no
// such handler ran.
void TFormCabLinDet::DataSetInicRegistro(TDataSet &dataSet)
{
    if (!qobject_cast<TZvoIBDataSet *>(&dataSet))
        return;
    if (!LlamarEventoGuardado(dataSet, "IR"))
        EnlazarMaestro(&dataSet);
}
