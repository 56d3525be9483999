/*
 * A generic header, lines and detail form: a header area above a splitter holding the lines and
 * the detail, each area with its own tab pages, plus a list view stacked in PanelCenter's place.
 * The constructor builds these widgets and three fixed datasets on the form's transaction.
 * AsignarCode reads a command: either a form code, whose Z_FORM_TABLA rows each create a dataset,
 * or a statement or table name that creates one. CrearDataset gives each dataset a level, zone and
 * Tag type, keeping datasets_ and dataSources_ index-aligned, and LimpiarDatasets deletes them
 * again. AbrirDataset reopens selects at their bookmark but executes other statements. Accept,
 * cancel, double-click and Enter move between the record and list views, and ImprimirForm builds a
 * query command for the GenFormConsulta hook.
 */
#include "framework/forms/formcablindet.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/formatsettings.h"
#include "base/text/strutils.h"
#include "database/dataset/datasetfromsql.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibquery.h"
#include "database/dictionary/dicinterno.h"
#include "database/metadata/ibfbtable.h"
#include "database/metadata/ibfbfield.h"
#include "database/dataset/zvomemorytable.h"
#include "database/session/zvodb.h"
#include "database/session/zvoquery.h"
#include "framework/core/zvocomando.h"
#include "framework/core/zvodm.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/controls/camposgenerados.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformplacement.h"
#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TZvoDBGrid *Rejilla(QObject *o) { return qobject_cast<TZvoDBGrid *>(o); }

TZvoDBGrid *CrearRejilla(QWidget *parent, const QString &nombre)
{
    auto *g = new TZvoDBGrid(parent);
    g->setObjectName(nombre);
    return g;
}

// The page gets a zero-margin vertical layout. When pestanaVisible is false, only its tab button
// is hidden; the page itself stays in the tab widget.
QWidget *Pagina(QTabWidget *pc, const char *nombre, const QString &titulo, bool pestanaVisible)
{
    auto *p = new QWidget;
    p->setObjectName(QString::fromLatin1(nombre));
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    pc->addTab(p, titulo);
    pc->setTabVisible(pc->indexOf(p), pestanaVisible);
    return p;
}

// The panel must already have a layout, because the tab widget is appended to it.
QTabWidget *PageControl(QWidget *panel, const char *nombre)
{
    auto *pc = new QTabWidget(panel);
    pc->setObjectName(QString::fromLatin1(nombre));
    pc->setDocumentMode(true);
    pc->setProperty(kPropiedadAlign, int(alClient));
    panel->layout()->addWidget(pc);
    return pc;
}

QFrame *PanelZona(QWidget *parent, const char *nombre)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(nombre));
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return p;
}

// The hourglass for a block, put back also when the block raises.
struct TRelojArena {
    TRelojArena() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TRelojArena() { QGuiApplication::restoreOverrideCursor(); }
};

// Compares the first seven characters, trimmed and uppercased. For example, "select * from T"
// gives "select ", then "SELECT", so the result is true.
bool EsSelect(const std::string &sql) { return UpperCase(Trim(sql.substr(0, 7))) == "SELECT"; }

// The statement of a dataset (a query's SQL, a dataset's select); empty for other kinds.
std::string Sentencia(TDataSet *d)
{
    if (auto *q = qobject_cast<TIBQuery *>(d))
        return q->SQL();
    if (auto *s = qobject_cast<TIBDataSet *>(d))
        return s->SelectSQL();
    return {};
}

}  // namespace

// Set from outside this class. ImprimirForm throws when it is empty.
std::function<void(TFormCabLinDet &, const std::string &, TDicInterno *, const std::vector<TZvoVariant> &)>
    TFormCabLinDet::GenFormConsulta;

TFormCabLinDet::TFormCabLinDet(QWidget *owner) : TFormChild(owner)
{
    // AsignarCode compares against this name. Only a form that keeps it derives its placement root
    // from the command.
    setObjectName(QStringLiteral("FormCabLinDet"));
    PanelTop->hide();
    PanelLeft->hide();
    PanelRight->hide();
    PanelCenter->setFrameShape(QFrame::NoFrame);

    // Record view and list view take turns in PanelCenter's place.
    Vistas = new QStackedWidget(PanelBase);
    Vistas->setObjectName(QStringLiteral("Vistas"));
    // replaceWidget returns the layout item that held PanelCenter. Deleting that item does not
    // delete PanelCenter, which becomes the stack's first page.
    delete PanelBase->layout()->replaceWidget(PanelCenter, Vistas);
    Vistas->addWidget(PanelCenter);

    auto *centro = new QVBoxLayout(PanelCenter);
    centro->setContentsMargins(0, 0, 0, 0);
    centro->setSpacing(0);
    // The header above the lines and the detail, each border movable.
    SplitterCab = new QSplitter(Qt::Vertical, PanelCenter);
    SplitterCab->setObjectName(QStringLiteral("SplitterCab"));
    // Stops the panes from being dragged down to zero size.
    SplitterCab->setChildrenCollapsible(false);
    centro->addWidget(SplitterCab, 1);
    PanelCab = PanelZona(SplitterCab, "PanelCab");
    PanelCab->setAutoFillBackground(true);
    SplitterCab->addWidget(PanelCab);
    SplitterDet = new QSplitter(Qt::Vertical, SplitterCab);
    SplitterDet->setObjectName(QStringLiteral("SplitterDet"));
    SplitterDet->setChildrenCollapsible(false);
    SplitterCab->addWidget(SplitterDet);
    // Extra height goes to the lower splitter, not to the header. Inside that splitter, it goes to
    // the lines rather than the detail.
    SplitterCab->setStretchFactor(0, 0);
    SplitterCab->setStretchFactor(1, 1);
    PanelLin = PanelZona(SplitterDet, "PanelLin");
    PanelDet = PanelZona(SplitterDet, "PanelDet");
    SplitterDet->addWidget(PanelLin);
    SplitterDet->addWidget(PanelDet);
    SplitterDet->setStretchFactor(0, 1);
    SplitterDet->setStretchFactor(1, 0);
    // Lines, detail and their splitter start hidden. AjustarPaneles shows the ones that get data.
    PanelLin->hide();
    PanelDet->hide();
    SplitterDet->hide();

    for (QWidget *w : {static_cast<QWidget *>(PanelLin), static_cast<QWidget *>(PanelDet)})
        w->setProperty(kPropiedadAlign, int(alClient));
    PanelCab->setProperty(kPropiedadAlign, int(alTop));
    PCCab = PageControl(PanelCab, "PCCab");
    // Neither the header's tab widget nor its tab bar takes focus, so keyboard focus goes to the
    // fields.
    PCCab->setFocusPolicy(Qt::NoFocus);
    PCCab->tabBar()->setFocusPolicy(Qt::NoFocus);
    TSCabGeneral = Pagina(PCCab, "TSCabGeneral", QStringLiteral("General"), true);
    PCLin = PageControl(PanelLin, "PCLin");
    // Hidden single tabs let AjustarPaneles and MostrarLista lift the page's contents straight
    // into the panel.
    TSLinGeneral = Pagina(PCLin, "TSLinGeneral", QStringLiteral("General"), false);
    PCDet = PageControl(PanelDet, "PCDet");
    TSDetGeneral = Pagina(PCDet, "TSDetGeneral", QStringLiteral("General"), false);
    // Changing the lines tab moves focus into the newly shown page.
    connect(PCLin, &QTabWidget::currentChanged, this, [this] { PCChange(PCLin); });

    // Made without a parent; adding it to the stack reparents it.
    PanelLista = PanelZona(nullptr, "PanelLista");
    Vistas->addWidget(PanelLista);
    PCLista = PageControl(PanelLista, "PCLista");
    TSListaGeneral = Pagina(PCLista, "TSListaGeneral", QStringLiteral("General"), false);

    GridLinGeneral = CrearRejilla(TSLinGeneral, QStringLiteral("GridLinGeneral"));
    TSLinGeneral->layout()->addWidget(GridLinGeneral);
    GridDetGeneral = CrearRejilla(TSDetGeneral, QStringLiteral("GridDetGeneral"));
    TSDetGeneral->layout()->addWidget(GridDetGeneral);
    GridLista = CrearRejilla(TSListaGeneral, QStringLiteral("GridLista"));
    TSListaGeneral->layout()->addWidget(GridLista);
    QPalette lp = GridLista->palette();
    // The list grid uses the button colour as its background and accepts no edits.
    lp.setColor(QPalette::Base, lp.color(QPalette::Button));  // clBtnFace
    GridLista->setPalette(lp);
    GridLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The slot must not throw into Qt, so exceptions go to ManejarExcepcion.
    connect(GridLista, &QAbstractItemView::doubleClicked, this, [this] {
        try {
            GridListaDblClick();
        } catch (const std::exception &e) {
            ManejarExcepcion(e);
        }
    });

    struct TDef {
        TZvoIBDataSet **ds;
        TZvoDataSource **src;
        const char *nombre;
        int nivel;
    };
    // Cab, Lin and Det sit at levels 0, 1 and 2 on the form's transaction, each with a source
    // named "DS" plus its own name. Only the Lin and Det grids are bound here; DSCab has no grid.
    for (const TDef &d : {TDef{&Cab, &DSCab, "Cab", 0}, TDef{&Lin, &DSLin, "Lin", 1}, TDef{&Det, &DSDet, "Det", 2}}) {
        auto *ds = new TZvoIBDataSet;
        ds->setParent(this);
        ds->setObjectName(QString::fromLatin1(d.nombre));
        ds->SetTransaction(IBT());
        ds->Level = d.nivel;
        auto *src = new TZvoDataSource;
        src->setParent(this);
        src->setObjectName(QStringLiteral("DS") + QString::fromLatin1(d.nombre));
        src->SetDataSet(ds);
        *d.ds = ds;
        *d.src = src;
    }
    Rejilla(GridLinGeneral)->SetDataSource(DSLin);
    Rejilla(GridDetGeneral)->SetDataSource(DSDet);

    // What the form starts with; derived forms change it in their constructors.
    NumNiveles = 100;
    TamanoCab[0] = TamanoCab[1] = -1;
    AltoInicial = 0;
    autoRefresh_ = true;
    AutoConfirmar = false;
    ListaAlMostrar = true;
    ListaPermitida = true;
    AjustePendiente = false;
}

TFormCabLinDet::~TFormCabLinDet()
{
    destruyendo_ = true;
    // Stops the synchronisation timers so that none fires while the form is being destroyed.
    for (QTimer *t : timersSinc_)
        t->stop();
    // The grids let go of the sources before these go.
    for (TZvoDBGrid *g : findChildren<TZvoDBGrid *>())
        g->SetDataSource(nullptr);
    // The datasets outlive this part of the form (the base still posts them): they get their
    // own handlers back, so none of them calls into a form half gone.
    for (TDataSet *d : findChildren<TDataSet *>()) {
        // A dataset with no saved entry gets empty handlers. CrearDataset hooks its datasets
        // without saving, so its datasets fall in this case.
        const auto it = std::find_if(eventosGuardados_.begin(), eventosGuardados_.end(),
                                     [d](const auto &e) { return e->DataSet == d; });
        const TDSetSavedEvents vacio;
        const TDSetSavedEvents &e = it == eventosGuardados_.end() ? vacio : **it;
        d->AfterDelete = e.AfterDelete;
        d->AfterInsert = e.AfterInsert;
        d->BeforePost = e.BeforePost;
        d->AfterScroll = e.AfterScroll;
        d->AfterOpen = e.AfterOpen;
        if (auto *z = qobject_cast<TZvoIBDataSet *>(d))
            z->OnInicRegistro = e.OnInicRegistro;
    }
}

void TFormCabLinDet::DoCreate()
{
    TDM *dm = GetDM();
    // The command is built without text here, so comando_ exists before any AsignarCode call.
    // Without a module, no menus are passed.
    comando_ = std::make_unique<TZvoComando>(dm ? dm->AppMenus() : nullptr);
    LimpiarDatasets();
    TFormChild::DoCreate();
}

void TFormCabLinDet::Loaded()
{
    TFormChild::Loaded();
    // Only IB and memory datasets are handled. Their own handlers are saved before the form's are
    // hooked, so the destructor can put the originals back.
    for (TDataSet *d : findChildren<TDataSet *>()) {
        if (!qobject_cast<TIBCustomDataSet *>(d) && !qobject_cast<TZvoMemoryTable *>(d))
            continue;
        GuardarEventos(d);
        EngancharEventos(d);
    }
}

int TFormCabLinDet::ZonaDeNombre(const std::string &nombre) const
{
    // Exact, case-sensitive match. The index 0 to 2 is the range CrearDataset accepts as a zone;
    // -1 makes it take the zone from the level.
    static const char *const zonas[] = {"CAB", "LIN", "DET"};
    for (int i = 0; i < 3; ++i)
        if (nombre == zonas[i])
            return i;
    return -1;
}

int TFormCabLinDet::TipoDeNombre(const std::string &nombre) const
{
    // Any other text gives -1, and CrearDataset then chooses the type from the zone.
    if (nombre == "REJILLA")
        return tipoREJILLA;
    if (nombre == "FORMULARIO")
        return tipoFORMULARIO;
    return -1;
}

void TFormCabLinDet::AsignarCode(const std::string &text)
{
    // The same code again rebuilds nothing.
    if (text == Code())
        return;
    TFormChild::AsignarCode(text);
    comando_ = std::make_unique<TZvoComando>(GetDM() ? GetDM()->AppMenus() : nullptr, text);
    // A parameter of the command: the form's own list, then the stored command's.
    auto parametro = [this](const std::string &nombre) {
        std::string v = Parametros().Values(nombre);
        if (v.empty())
            v = comando_->Parametros().Values(nombre);
        return v;
    };
    const bool generico = objectName() == QLatin1String("FormCabLinDet");
    // A form code takes priority over a statement or a table name in the same command.
    if (!comando_->Form().empty()) {
        LimpiarDatasets();
        if (generico) {
            // Each command form keeps its own placement, for example "FormCabLinDet" plus the
            // form's code.
            RaizPosicion = objectName().toStdString() + comando_->Form();
            RestaurarPosicion();
        }
        // The hourglass lasts until the end of this branch, so it covers loading but not
        // DoAbrirDatasets.
        TRelojArena reloj;
        CargarFormTabla(comando_->Form());
    } else if (!comando_->SQL().empty() || !comando_->NombreTabla().empty()) {
        LimpiarDatasets();
        if (generico) {
            std::string tabla = comando_->NombreTabla();
            if (tabla.empty())
                TableNameFromSQL(comando_->SQL(), tabla);
            // A '$' in the table name becomes '_' in the root. For example, "A$B" gives
            // "FormCabLinDetA_B".
            std::replace(tabla.begin(), tabla.end(), '$', '_');
            RaizPosicion = objectName().toStdString() + tabla;
            RestaurarPosicion();
        }
        int nivel = -1;
        // An empty or non-numeric NIVEL gives -1, which CrearDataset turns into level 0.
        if (!TryStrToInt(parametro("NIVEL"), nivel))
            nivel = -1;
        TRelojArena reloj;
        // One dataset with no refresh, update, delete or insert statements. Type and zone come
        // from the TIPO_FORM and ZONA parameters.
        CrearDataset(comando_->SQL(), comando_->NombreTabla(), "", "", "", "", nivel, TipoDeNombre(parametro("TIPO_FORM")),
                     ZonaDeNombre(parametro("ZONA")), comando_->SoloLectura(), comando_->NombreTabla());
    }
    // Runs after either branch, and also when the command names neither a form nor a statement.
    DoAbrirDatasets();
}

void TFormCabLinDet::CargarFormTabla(const std::string &codForm)
{
    TDM *dm = GetDM();
    if (!dm)
        throw EZvoError("TFormCabLinDet.CargarFormTabla: el formulario no tiene módulo de datos.");
    std::shared_ptr<TIBTransaction> tr = IBT();
    // The query comes from the database's pool on the form's transaction. It is returned to the
    // pool on both the normal and the failing path.
    TIBQuery *q = dm->DB().GetRWQueryTr(tr);
    try {
        q->SetSQL("select * from Z_FORM_TABLA where COD_FORM = :COD_FORM ");
        q->ParamByName("COD_FORM").SetAsString(codForm);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            auto texto = [q](const char *campo) { return q->FieldByName(campo).AsString(); };
            // A null NIVEL gives level 0.
            const TField &nivel = q->FieldByName("NIVEL");
            CrearDataset(texto("SQL"), texto("NOMBRE_TABLA"), texto("SQL_REFRESH"), texto("SQL_UPDATE"),
                         texto("SQL_DELETE"), texto("SQL_INSERT"), nivel.IsNull() ? 0 : nivel.AsInteger(),
                         TipoDeNombre(texto("COD_FORM_TABLA_TIPO")), ZonaDeNombre(texto("COD_FORM_POSICION")),
                         texto("SOLO_LECTURA") == "S", texto("CODIGO"));
        }
    } catch (...) {
        dm->DB().FreeRWQueryTr(q);
        throw;
    }
    dm->DB().FreeRWQueryTr(q);
}

TDataSet *TFormCabLinDet::CrearDataset(const std::string &sql, const std::string &nombreTabla,
                                       const std::string &sqlRefresh, const std::string &sqlUpdate,
                                       const std::string &sqlDelete, const std::string &sqlInsert, int nivel, int tipo,
                                       int zona, bool soloLectura, const std::string &codigo)
{
    (void)soloLectura;  // for derived forms that override this
    // With neither a statement nor a table, nothing is created or registered.
    if (sql.empty() && nombreTabla.empty())
        return nullptr;
    // The table name stands in for the statement when there is no SQL.
    const std::string texto = sql.empty() ? nombreTabla : sql;
    TDataSet *d = CrearDatasetDeSQL(this, IBT(), texto, ukInsert | ukModify | ukDelete, codigo, sqlInsert, sqlDelete,
                                    sqlUpdate, sqlRefresh);
    EngancharEventos(d);
    const int n = nivel < 0 ? 0 : nivel;
    // An explicit zone from 0 to 2 is kept; otherwise the level decides. For example, zone -1 with
    // level 2 gives zonaDET, and level 5 gives zonaCAB.
    const int z = zona >= 0 && zona <= 2 ? zona : n == 1 ? zonaLIN : n == 2 ? zonaDET : zonaCAB;
    if (auto *ib = qobject_cast<TIBCustomDataSet *>(d)) {
        ib->Level = n;
        ib->Zone = z;
    } else if (auto *m = qobject_cast<TZvoMemoryTable *>(d)) {
        m->Level = n;
    }
    // An explicit grid or form type is kept. Otherwise a header dataset is shown as a form and any
    // other zone as a grid.
    d->setProperty("Tag", tipo == tipoREJILLA || tipo == tipoFORMULARIO ? tipo : z == zonaCAB ? tipoFORMULARIO : tipoREJILLA);
    datasets_.push_back(d);
    auto *src = new TZvoDataSource;
    src->setParent(this);
    src->setObjectName(QStringLiteral("DS") + d->objectName());
    // Only a table name or a select is bound to its source. Other statements get an unbound
    // source, since AbrirDataset executes them instead of opening them.
    if ((sql.empty() && !nombreTabla.empty()) || EsSelect(texto))
        src->SetDataSet(d);
    src->setProperty("Tag", -1);
    dataSources_.push_back(src);
    // Dataset i belongs with dataSources_[i]; the two vectors must grow together.
    if (dataSources_.size() != datasets_.size())
        throw EZvoError("Error interno en UnitFormCabLinDet.CrearDataset");
    return d;
}

void TFormCabLinDet::LimpiarDatasets()
{
    // Timers are deleted first, so none fires on a dataset about to be deleted.
    for (QTimer *t : timersSinc_)
        delete t;
    timersSinc_.clear();
    // Only grids bound to the sources being deleted are cleared. Grids on DSCab, DSLin or DSDet
    // keep their sources.
    for (TZvoDBGrid *g : findChildren<TZvoDBGrid *>())
        if (std::find(dataSources_.begin(), dataSources_.end(), g->DataSource()) != dataSources_.end())
            g->SetDataSource(nullptr);
    for (TZvoDataSource *s : dataSources_)
        delete s;
    dataSources_.clear();
    for (TDataSet *d : datasets_) {
        // Entries pointing at the dataset are removed from both lists before it is deleted, so
        // neither list keeps a pointer to it.
        eventosGuardados_.erase(std::remove_if(eventosGuardados_.begin(), eventosGuardados_.end(),
                                               [d](const auto &e) { return e->DataSet == d; }),
                                eventosGuardados_.end());
        datasetsSuspendidos_.erase(std::remove(datasetsSuspendidos_.begin(), datasetsSuspendidos_.end(), d),
                                   datasetsSuspendidos_.end());
        delete d;
    }
    datasets_.clear();
}

void TFormCabLinDet::AbrirDataset(TDataSet &dataSet)
{
    const bool memoria = qobject_cast<TZvoMemoryTable *>(&dataSet) != nullptr;
    const std::string sql = Sentencia(&dataSet);
    auto *ib = qobject_cast<TIBCustomDataSet *>(&dataSet);
    // A dataset that is neither a memory table nor an IB dataset with a statement is left entirely
    // to the base.
    if (!memoria && (sql.empty() || !ib)) {
        TFormChild::AbrirDataset(dataSet);
        return;
    }
    if (ib && !EsSelect(sql)) {
        // A statement of another kind runs each time its level opens.
        AsignarParametros(ib);
        // Starts the transaction when it is inactive, so the statement can run.
        if (ib->Transaction() && !ib->Transaction()->Active())
            ib->Transaction()->StartTransaction();
        ib->QSelect().ExecQuery();
        ib->QSelect().Close();
        // AutoConfirmar commits without asking. Otherwise the question quotes the first 50
        // characters of the trimmed statement: yes commits and posts a close request, no rolls
        // back.
        if (AutoConfirmar) {
            ib->Transaction()->CommitRetaining();
        } else if (Preguntar("¡Instrucción ejecutada!\r\n(" + Trim(sql).substr(0, 50) +
                             "...)\r\n¿Quiere guardar los cambios?")) {
            ib->Transaction()->CommitRetaining();
            PostZvoMessage(this, UWM_CERRAR);
        } else {
            ib->Transaction()->RollbackRetaining();
        }
    } else {
        dataSet.DisableControls();
        bool marca = false;
        TBookmark b = 0;
        try {
            // A bookmark is taken only from an active, non-empty dataset. It is restored after the
            // reopen only if it is still valid, and also when Open throws.
            if (dataSet.Active() && !dataSet.IsEmpty()) {
                b = dataSet.GetBookmark();
                marca = true;
            }
            dataSet.Close();
            AsignarParametros(&dataSet);
            dataSet.Open();
        } catch (...) {
            if (marca && dataSet.Active() && dataSet.BookmarkValid(b))
                dataSet.GotoBookmark(b);
            dataSet.EnableControls();
            throw;
        }
        if (marca && dataSet.Active() && dataSet.BookmarkValid(b))
            dataSet.GotoBookmark(b);
        dataSet.EnableControls();
        // A command with MostrarTodo makes every field visible, including those hidden by default.
        if (comando_ && comando_->MostrarTodo())
            for (int i = 0; i < dataSet.FieldCount(); ++i)
                dataSet.Fields(i)->Visible = true;
        IniciarSincronizacion(&dataSet);
    }
    // Every path except the early return also runs the base opening.
    TFormChild::AbrirDataset(dataSet);
}

bool TFormCabLinDet::CrearCamposDataset(TDataSource *fuente, QWidget *contenedor, int &extraAlto, int &extraAncho,
                                        bool comoRejilla)
{
    // A form layout marks the panels for AjustarPaneles; a grid layout does not.
    if (!comoRejilla)
        AjustePendiente = true;
    CrearCamposFromDataset(fuente, contenedor, comoRejilla, 1, 240, extraAncho, extraAlto, false);
    return true;
}

QTabWidget *TFormCabLinDet::PCDeZona(int zona) const
{
    return zona == zonaLIN ? PCLin : zona == zonaDET ? PCDet : PCCab;
}

void TFormCabLinDet::SubirControles(QFrame *panel, QTabWidget *pc)
{
    // Moves the first page's non-window children into the panel itself, then hides the tab widget,
    // so a single hidden tab leaves no tab frame.
    QWidget *pagina = pc->widget(0);
    for (QObject *o : pagina->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow()) {
            w->setParent(panel);
            panel->layout()->addWidget(w);
            w->show();
        }
    pc->hide();
}

void TFormCabLinDet::AjustarPaneles()
{
    // The flag is cleared first, so each request adjusts the panels once.
    if (!AjustePendiente)
        return;
    AjustePendiente = false;
    struct TZona {
        QFrame *panel;
        QTabWidget *pc;
    };
    for (const TZona &z : {TZona{PanelLin, PCLin}, TZona{PanelDet, PCDet}}) {
        if (z.panel->isHidden() && TieneDatos(z.panel))
            z.panel->show();
        if (!z.panel->isHidden() && !z.pc->isHidden() && z.pc->count() == 1 && !z.pc->isTabVisible(0))
            SubirControles(z.panel, z.pc);
    }
    // The lower splitter is visible only when the lines or the detail are.
    SplitterDet->setVisible(!PanelLin->isHidden() || !PanelDet->isHidden());
    // Keeps a shown detail at least one pixel tall.
    if (!PanelDet->isHidden() && PanelDet->height() < 1)
        PanelDet->resize(PanelDet->width(), 1);
    // Only the first adjustment records the window height.
    if (AltoInicial == 0)
        AltoInicial = height();
    const bool linConDatos = TieneDatos(PanelLin);
    // A header without data gives way to lines that have data.
    if (!PanelCab->isHidden() && linConDatos && !TieneDatos(PanelCab))
        PanelCab->hide();
    if (!PanelCab->isHidden()) {
        const QSize necesario = TamanoNecesario(PanelCab, true);
        TamanoCab[0] = necesario.width();
        TamanoCab[1] = necesario.height();
        // The window widens by the shortfall plus a 6-pixel margin. For example, a need of 500 in
        // a 400-wide panel widens it by 106.
        if (PanelCab->width() < necesario.width() + 6)
            resize(width() + necesario.width() + 6 - PanelCab->width(), height());
        if (!SplitterDet->isHidden()) {
            // The header keeps what its fields need, a grid its first height; the rest below.
            const bool rejilla = !PanelCab->findChildren<TZvoDBGrid *>().isEmpty();
            // A header with a grid gets at least 216 pixels. For example, a need of 150 with no
            // grid and a 600-pixel splitter gives sizes {156, 444}; the lower part never gets less
            // than 100.
            const int alto = rejilla ? std::max(216, necesario.height() + 6) : necesario.height() + 6;
            const int total = std::max(SplitterCab->height(), height() / 2);
            SplitterCab->setSizes({alto, std::max(total - alto, 100)});
        }
        EnfocarContenedor(PCCab);
    } else if (!PanelDet->isHidden()) {
        EnfocarContenedor(PCDet);
    }
}

bool TFormCabLinDet::GetModoLista() const { return Vistas->currentWidget() == PanelLista; }

void TFormCabLinDet::SetModoLista(bool lista)
{
    if (lista == GetModoLista())
        return;
    if (lista)
        MostrarLista();
    else
        MostrarFicha(false);
}

bool TFormCabLinDet::MostrarLista()
{
    // Returns false when the list is not allowed, and true when the list is already showing.
    if (!ListaPermitida || GetModoLista())
        return ListaPermitida;
    TDataSource *src = GetEditDataSource();
    if (!src || !src->DataSet())
        return ListaPermitida;
    // Cleared once a list is attempted for a source, before the checks below.
    ListaAlMostrar = false;
    // When another grid already shows this source, no list is made. False makes AceptarForm and
    // CancelarForm fall back to the base accept.
    for (TZvoDBGrid *g : findChildren<TZvoDBGrid *>())
        if (g != GridLista && g->DataSource() == src)
            return false;
    // A visible first tab keeps the tab widget. Otherwise the grid moves straight into PanelLista
    // and the tabs hide.
    if (PCLista->isTabVisible(0)) {
        PCLista->show();
    } else if (GridLista->parentWidget() != PanelLista) {
        GridLista->setParent(PanelLista);
        PanelLista->layout()->addWidget(GridLista);
        GridLista->show();
        PCLista->hide();
    }
    Vistas->setCurrentWidget(PanelLista);
    Rejilla(GridLista)->SetDataSource(src);
    GridLista->setFocus();
    CrearPanelFiltro(GridLista);
    return true;
}

void TFormCabLinDet::MostrarFicha(bool aceptar)
{
    // The record view is shown first. With aceptar, AceptarForm then runs from the record view and
    // tries the list again.
    Vistas->setCurrentWidget(PanelCenter);
    if (aceptar) {
        AceptarForm();
        return;
    }
    if (!PanelCab->isHidden())
        EnfocarContenedor(PCCab);
    else if (!PanelDet->isHidden())
        EnfocarContenedor(PCDet);
    // Synchronisation restarts for the dataset the list was showing.
    if (TDataSource *s = Rejilla(GridLista)->DataSource())
        IniciarSincronizacion(s->DataSet());
}

void TFormCabLinDet::GridListaDblClick()
{
    TDataSource *s = Rejilla(GridLista)->DataSource();
    // With data, a double-click opens the record view. With no data, it goes through
    // MostrarFicha(true) to AceptarForm.
    const bool conDatos = s && s->DataSet() && s->DataSet()->Active() && !s->DataSet()->IsEmpty();
    MostrarFicha(!conDatos);
}

void TFormCabLinDet::AceptarForm()
{
    // In the list, accepting opens the record view only when there is data. In the record view, it
    // tries the list and falls back to the base accept.
    if (GetModoLista()) {
        TDataSource *s = Rejilla(GridLista)->DataSource();
        if (s && s->DataSet() && s->DataSet()->Active() && !s->DataSet()->IsEmpty())
            MostrarFicha(false);
        return;
    }
    if (!MostrarLista())
        TFormChild::AceptarForm();
}

void TFormCabLinDet::CancelarForm()
{
    // When CancelDataSets returns true, cancelling stops there. Otherwise the list closes through
    // the base accept, and the record view tries the list first.
    if (CancelDataSets())
        return;
    if (GetModoLista()) {
        TFormChild::AceptarForm();
        return;
    }
    if (!MostrarLista())
        TFormChild::AceptarForm();
}

void TFormCabLinDet::DespuesDeCrear()
{
    TFormChild::DespuesDeCrear();
    // Only a form that still wants the list at showing, and may have one, checks whether its edit
    // dataset holds more than one record.
    if (!ListaAlMostrar || !ListaPermitida)
        return;
    TDataSource *src = GetEditDataSource();
    TDataSet *d = src ? src->DataSet() : nullptr;
    if (!d || !d->Active() || d->IsEmpty())
        return;
    // Looking one record ahead tells whether there is more than one, without a scroll event.
    TDataSet::TNotifyEvent guardado = std::move(d->AfterScroll);
    d->AfterScroll = nullptr;
    try {
        // AfterScroll is put back on both paths. A record count above 1 then opens the list.
        d->Next();
        d->Prior();
    } catch (...) {
        d->AfterScroll = std::move(guardado);
        throw;
    }
    d->AfterScroll = std::move(guardado);
    if (d->RecordCount() > 1)
        MostrarLista();
}

TDataSet *TFormCabLinDet::GetDataSetCab() const
{
    // Cab wins when it is at level 0; otherwise the first level-0 dataset is used; with none, the
    // base decides.
    std::vector<TDataSet *> nivel0;
    // GetDatasetsNivel is not const, hence the cast.
    const_cast<TFormCabLinDet *>(this)->GetDatasetsNivel(0, nivel0);
    if (std::find(nivel0.begin(), nivel0.end(), Cab) != nivel0.end())
        return Cab;
    if (!nivel0.empty())
        return nivel0.front();
    return TFormChild::GetDataSetCab();
}

TDataSource *TFormCabLinDet::GetEditDataSource() const
{
    // The active source wins. Otherwise the source of the first level-0 dataset is used, but DSCab
    // replaces it when its dataset is another level-0 one.
    if (TDataSource *s = GetActiveDataSource())
        return s;
    std::vector<TDataSet *> nivel0;
    const_cast<TFormCabLinDet *>(this)->GetDatasetsNivel(0, nivel0);
    if (nivel0.empty())
        return nullptr;
    TDataSource *r = nullptr;
    for (TDataSource *s : findChildren<TDataSource *>())
        if (s->DataSet() == nivel0.front()) {
            r = s;
            break;
        }
    if (DSCab->DataSet() && std::find(nivel0.begin() + 1, nivel0.end(), DSCab->DataSet()) != nivel0.end())
        r = DSCab;
    return r;
}

std::string TFormCabLinDet::GetTitulo() const
{
    std::string t = TFormChild::GetTitulo();
    TDM *dm = GetDM();
    if (dm && !dm->EmpresaNombreCorto.empty()) {
        const std::string prefijo = "[" + dm->EmpresaNombreCorto + "] ";
        // The prefix is added only once. For example, "Pedidos" becomes "[ABC] Pedidos", and a
        // title already starting with "[ABC] " stays as it is.
        if (t.compare(0, prefijo.size(), prefijo) != 0)
            t = prefijo + t;
    }
    return t;
}

void TFormCabLinDet::DBControlOnExit(QObject *sender)
{
    auto *w = qobject_cast<QWidget *>(sender);
    TField *campo = w ? GetCampoDeControl(w) : nullptr;
    if (!campo)
        return;
    Trace(tlTrace, "DBControlOnExit(" + campo->FieldName() + ")");
    try {
        // When posting on leaving the field fails, an edit or insert is cancelled, focus returns
        // to the control, and the error is rethrown.
        TZvoDataSource::PostAlSalirCampo(campo, GetCampoActivo(this));
    } catch (...) {
        if (TDataSet *d = campo->DataSet(); d && (d->State() == dsEdit || d->State() == dsInsert))
            d->Cancel();
        SetFocusVisible(w);
        throw;
    }
}

void TFormCabLinDet::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                                  bool &procesarMenus, bool &consumir)
{
    const Qt::KeyboardModifiers s =
        shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Consumed keys skip the base filter. procesarMenus keeps the caller's value, so the
    // non-component menu shortcuts are still tried, and FormKeyDown returns 0.
    if (GetModoLista()) {
        TDataSource *src = Rejilla(GridLista)->DataSource();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && s == Qt::NoModifier && src && src->DataSet() &&
            src->DataSet()->Active() && !src->DataSet()->IsEmpty()) {
            consumir = true;
            procesar = false;
            MostrarFicha(false);
        }
    } else if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && s == Qt::NoModifier &&
               !qobject_cast<QAbstractItemView *>(control)) {
        consumir = true;
        procesar = false;
    }
    if (!consumir)
        TFormChild::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

void TFormCabLinDet::PCChange(QTabWidget *pc)
{
    if (pc && pc->currentWidget())
        EnfocarContenedor(pc->currentWidget());
}

void TFormCabLinDet::RestaurarPropiedades(const TZvoFormPlacement &p)
{
    TFormChild::RestaurarPropiedades(p);
    // The stored detail height is at least 10. For example, sizes {300, 100} with a stored 150
    // become {250, 150}; a splitter total no larger than the height is left unchanged.
    const int alto = std::max(10, p.Entero("PanelDet.Height", PanelDet->height()));
    QList<int> tamanos = SplitterDet->sizes();
    if (tamanos.size() == 2) {
        const int total = tamanos[0] + tamanos[1];
        if (total > alto)
            SplitterDet->setSizes({total - alto, alto});
    }
    PanelDet->resize(PanelDet->width(), alto);
}

void TFormCabLinDet::GuardarPropiedades(TZvoFormPlacement &p)
{
    // The detail height is stored only while the detail is visible.
    if (!PanelDet->isHidden())
        p.Valores["PanelDet.Height"] = std::to_string(std::max(10, PanelDet->height()));
    TFormChild::GuardarPropiedades(p);
}

void TFormCabLinDet::ConfirmarRegistro(std::string texto, TDataSet *dataSet, const std::string &campoTexto)
{
    // Uses Cab when no dataset is given. A dataset without a CONFIRMADO field is ignored.
    TDataSet *d = dataSet ? dataSet : Cab;
    if (!d || !d->Active() || d->IsEmpty())
        return;
    TField *confirmado = d->FindField("CONFIRMADO");
    if (!confirmado)
        return;
    if (texto.empty())
        if (TField *f = campoTexto.empty() ? nullptr : d->FindField(campoTexto))
            texto = f->Text();
    // A leading space is added. For example, "Pedido 5" gives the question "¿Confirmar Pedido 5?".
    if (!texto.empty() && texto[0] != ' ')
        texto = " " + texto;
    // ReadOnly is lifted for the toggle and restored on both paths. On failure, an edit is also
    // cancelled.
    const bool soloLectura = confirmado->ReadOnly;
    confirmado->ReadOnly = false;
    try {
        // "S" toggles to "N"; any other value toggles to "S".
        const bool esta = confirmado->AsString() == "S";
        if (Preguntar((esta ? "¿Desconfirmar" : "¿Confirmar") + texto + "?")) {
            d->Edit();
            confirmado->SetAsString(esta ? "N" : "S");
            d->Post();
        }
    } catch (...) {
        confirmado->ReadOnly = soloLectura;
        if (d->State() == dsEdit)
            d->Cancel();
        throw;
    }
    confirmado->ReadOnly = soloLectura;
}

// Hook for derived forms: it may change the statement, the names, the dictionary, the auto flags
// and the values before printing.
void TFormCabLinDet::AntesDeImprimir(std::string &texto, TStringList &nombres, TDicInterno *dic, bool &autoCierre,
                                     bool &autoEjecutar, std::vector<TZvoVariant> &valores)
{
    (void)texto, (void)nombres, (void)dic, (void)autoCierre, (void)autoEjecutar, (void)valores;
}

void TFormCabLinDet::ImprimirForm(bool imprimir)
{
    TDataSet *cab = DSCab->DataSet();
    auto *zd = qobject_cast<TZvoIBDataSet *>(cab);
    auto *zq = qobject_cast<TZvoIBQuery *>(cab);
    // Only a TZvoIBDataSet or TZvoIBQuery header that is open and not empty can be printed. An
    // empty print statement also stops here.
    if ((!zd && !zq) || !cab->Active() || cab->IsEmpty())
        return;
    auto *ib = static_cast<TIBCustomDataSet *>(cab);
    std::string texto = ib->QPrint().SQL();
    if (texto.empty())
        return;
    TStringList nombres;
    std::vector<TZvoVariant> valores;
    // The value of a name: the header's field, or Component.FIELD of another dataset.
    auto valor = [this, cab](std::string nombre) {
        // Surrounding quotes are stripped, so "\"NUM\"" becomes NUM. A lone quote gives an empty
        // name.
        if (!nombre.empty() && nombre[0] == '"')
            nombre = nombre.size() >= 2 ? nombre.substr(1, nombre.size() - 2) : std::string();
        TZvoVariant v;
        TDataSet *d = cab;
        // "Lin.COD" looks up the child dataset named Lin, ignoring case, and its field COD. A
        // missing dataset or field gives an empty value, and a null field gives Null.
        const size_t punto = nombre.find('.');
        if (punto != std::string::npos) {
            d = nullptr;
            const QString comp = QString::fromStdString(nombre.substr(0, punto));
            for (QObject *o : children())
                if (auto *x = qobject_cast<TDataSet *>(o); x && o->objectName().compare(comp, Qt::CaseInsensitive) == 0) {
                    d = x;
                    break;
                }
            nombre = nombre.substr(punto + 1);
        }
        if (d && d->Active())
            if (TField *f = d->FindField(nombre))
                v = f->IsNull() ? TZvoVariant::Null() : f->Value();
        const std::string u = UpperCase(nombre);
        // An empty value under one of the simulation names falls back to the data module's
        // Simulacion.
        if (v.IsEmpty() && GetDM() && (u == "SIM" || u == "P_SIM" || u == "SIMULACION" || u == "P_SIMULACION"))
            v = TZvoVariant(int32_t(GetDM()->Simulacion));
        return v;
    };
    std::string tabla;
    TableNameFromSQL(texto, tabla);
    TDM *dm = GetDM();
    // The statement counts as a procedure call when its table name is in the database's procedure
    // list.
    const bool procedimiento = dm && !tabla.empty() && dm->DB().ProcedureList().IndexOf(UpperCase(tabla)) >= 0;
    if (!procedimiento) {
        TIBSQL &q = ib->QPrint();
        // The print query is prepared, so its parameter names can be read. Each name is paired
        // with its value by position.
        if (!q.Prepared())
            q.Prepare();
        for (int i = 0; i < q.Params().Count(); ++i) {
            nombres.Add(q.Params()[i].Name());
            valores.push_back(valor(q.Params()[i].Name()));
        }
    } else {
        // The procedure's arguments: ":X" becomes the procedure's own parameter at that place.
        TIBFBTable meta(ib->Database(), tabla);
        // For example, "select * from P_INF(:EMP, 2)" gives the arguments [":EMP", "2"]. ":EMP" is
        // renamed to the procedure's first parameter, its value is looked up under EMP, and the
        // list is rejoined with ", ".
        const size_t pos = UpperCase(texto).find(UpperCase(tabla));
        const size_t abre = texto.find('(', pos);
        const size_t cierra = abre == std::string::npos ? std::string::npos : texto.find(')', abre);
        if (abre != std::string::npos && cierra != std::string::npos) {
            std::vector<std::string> args;
            std::string lista = texto.substr(abre + 1, cierra - abre - 1);
            for (size_t ini = 0;;) {
                const size_t coma = lista.find(',', ini);
                args.push_back(Trim(lista.substr(ini, coma == std::string::npos ? std::string::npos : coma - ini)));
                if (coma == std::string::npos)
                    break;
                ini = coma + 1;
            }
            std::string nueva;
            for (size_t i = 0; i < args.size(); ++i) {
                std::string a = args[i];
                if (!a.empty() && a[0] == ':') {
                    const std::string x = a.substr(1);
                    nombres.Add(x);
                    valores.push_back(valor(x));
                    a = ":" + (int(i) < meta.ParamCount() ? meta.GetParam(int(i))->Name : x);
                }
                nueva += (i ? ", " : "") + a;
            }
            texto = texto.substr(0, abre + 1) + nueva + texto.substr(cierra);
        }
    }
    // Both flags start true; AntesDeImprimir may clear them.
    bool autoEjecutar = true, autoCierre = true;
    auto dic = std::make_unique<TDicInterno>();
    AntesDeImprimir(texto, nombres, dic.get(), autoCierre, autoEjecutar, valores);
    std::string opciones;
    // For example, printing with both flags gives "AUTO_IMPRIMIR=S;AUTO_CIERRE=S" after
    // "SQL=…;COD_FORM_ORIGEN=" and the uppercased form name.
    if (autoEjecutar)
        opciones = imprimir ? "AUTO_IMPRIMIR=S" : "AUTO_PRELIMINAR=S";
    if (autoCierre)
        opciones += (opciones.empty() ? "" : ";") + std::string("AUTO_CIERRE=S");
    const std::string comando =
        "SQL=" + texto + ";COD_FORM_ORIGEN=" + objectName().toUpper().toStdString() + ";" + opciones;
    if (!GenFormConsulta)
        throw EZvoError("No está disponible el formulario de consulta e informe.");
    // The dictionary is owned here and freed after the hook returns.
    GenFormConsulta(*this, comando, dic.get(), valores);
}

namespace {
// The generic form of the commands that name a table or a statement.
const bool registrada = [] {
    // Runs while this file's static objects are initialised, before any form is created by class
    // name.
    RegistrarClaseForm("TFormCabLinDet", ClaseForm<TFormCabLinDet>());
    return true;
}();
}  // namespace
