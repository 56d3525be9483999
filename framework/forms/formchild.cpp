/*
 * Builds an MDI child window in Qt (menu bar, toolbar, framed panels, an optional Aceptar/Cancelar
 * bar and a three-part status bar) and ties its menu items to actions of the main data module by
 * name. It also drives three data features. Dictionary-defined extra menus run SQL with parameters
 * taken from the current record. A filter panel puts a lookup grid above a data grid and, after
 * scrolling pauses, filters the main data source by the selected row. A refresh timer
 * commits-retaining the registered transactions and reloads the datasets marked through
 * RefrescarDataSet. Signal handlers run inside Protegido, so exceptions reach the form's error
 * display. The flag FiltroEnCurso and the "Tag" properties linking each filter table and its timer
 * are the shared state between the filter methods.
 */
#include "framework/forms/formchild.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "database/access/dbcomponents.h"
#include "database/access/dbregistry.h"
#include "database/dataset/datasethelpers.h"
#include "base/core/formatsettings.h"
#include "base/text/wordscan.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvoibtable.h"
#include "database/dataset/zvointegerfield.h"
#include "framework/controls/zvodbgrid.h"
#include "database/dictionary/dicinterno.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/core/dmprincipal.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/dsetsrefresco.h"
#include "framework/forms/menuadicional.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformplacement.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Creates a frame owned by parent, named from a Latin-1 literal so each panel has its own object
// name.
QFrame *Panel(QWidget *parent, const char *nombre)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(nombre));
    return p;
}

// Runs a handler of a signal: what escapes goes to the program's error display, never
// through Qt's signal delivery.
template <class F>
void Protegido(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        // Only std::exception types are caught here; anything else still leaves the handler.
        TZvoFormBase::ManejarExcepcion(e);
    }
}

// QObject::receivers is protected: reached through a member pointer of a class of ours.
struct TAccesoSenal : QObject {
    // Taking &TAccesoSenal::receivers yields a pointer to the inherited QObject member, which this
    // derived class may name; calling it through ->* works on any QObject. The signal must be
    // given in SIGNAL() form.
    static int Receptores(const QObject *o, const char *senal) { return (o->*(&TAccesoSenal::receivers))(senal); }
};

// Dynamic property holding the receiver count an action had at construction; TieneManejador
// compares the current count with it.
const char *const kReceptoresPropios = "zvoReceptoresPropios";

}  // namespace

TFormChild::TFormChild(QWidget *owner) : TFormBase(owner)
{
    EsMDIChild = true;
    setObjectName(QStringLiteral("FormChild"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));  // the form's colour is the window colour
    setPalette(pal);
    resize(800, 560);

    // Zero margins and spacing so menu, toolbar, panels and status bar touch each other.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    ChildMenu = new QMenuBar(this);
    ChildMenu->setObjectName(QStringLiteral("ChildMenu"));
    // setMenuBar keeps the menu above every other item of the layout whatever the order they are
    // added in.
    raiz->setMenuBar(ChildMenu);
    ToolBarChild = new QToolBar(this);
    ToolBarChild->setObjectName(QStringLiteral("ToolBarChild"));
    ToolBarChild->setIconSize(QSize(16, 16));
    // Text only, so the toolbar shows the captions of the shared menu actions.
    ToolBarChild->setToolButtonStyle(Qt::ToolButtonTextOnly);
    raiz->addWidget(ToolBarChild);

    PanelBase = Panel(this, "PanelBase");
    // Stretch 1 gives all spare height to PanelBase; toolbar and status bar keep their natural
    // height.
    raiz->addWidget(PanelBase, 1);
    auto *base = new QVBoxLayout(PanelBase);
    base->setContentsMargins(0, 0, 0, 0);
    base->setSpacing(0);
    PanelTop = Panel(PanelBase, "PanelTop");
    // The fixed 57-pixel top, left and right panels frame PanelCenter, which takes the rest
    // through the stretches below.
    PanelTop->setFixedHeight(57);
    base->addWidget(PanelTop);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(0);
    base->addLayout(fila, 1);
    PanelLeft = Panel(PanelBase, "PanelLeft");
    PanelLeft->setFixedWidth(57);
    PanelCenter = Panel(PanelBase, "PanelCenter");
    PanelCenter->setFrameShape(QFrame::StyledPanel);
    PanelRight = Panel(PanelBase, "PanelRight");
    PanelRight->setFixedWidth(57);
    fila->addWidget(PanelLeft);
    fila->addWidget(PanelCenter, 1);
    fila->addWidget(PanelRight);

    PanelBottom = Panel(PanelBase, "PanelBottom");
    PanelBottom->setFixedHeight(47);
    PanelBottom->setAutoFillBackground(true);
    QPalette bp = PanelBottom->palette();
    bp.setColor(QPalette::Window, bp.color(QPalette::Button));  // clBtnFace
    PanelBottom->setPalette(bp);
    // Hidden until something shows it; the two buttons inside are wired anyway.
    PanelBottom->hide();
    base->addWidget(PanelBottom);
    auto *abajo = new QHBoxLayout(PanelBottom);
    abajo->setContentsMargins(0, 0, 0, 0);
    PanelBottomLeft = Panel(PanelBottom, "PanelBottomLeft");
    PanelBottomLeft->setFixedWidth(10);
    PanelBottomCenter = Panel(PanelBottom, "PanelBottomCenter");
    PanelBottomRight = Panel(PanelBottom, "PanelBottomRight");
    // 329 pixels hold both buttons at their 100-pixel minimum width plus margins.
    PanelBottomRight->setFixedWidth(329);
    abajo->addWidget(PanelBottomLeft);
    abajo->addWidget(PanelBottomCenter, 1);
    abajo->addWidget(PanelBottomRight);
    auto *botones = new QHBoxLayout(PanelBottomRight);
    botones->setContentsMargins(4, 4, 4, 4);
    // The stretch comes first so the buttons are pushed to the right edge.
    botones->addStretch(1);
    BtnAceptar = new TZvoBitBtn(PanelBottomRight);
    BtnAceptar->setText(QStringLiteral("Acep&tar"));
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnCancelar = new TZvoBitBtn(PanelBottomRight);
    BtnCancelar->setText(QStringLiteral("Cance&lar"));
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    for (TZvoBitBtn *b : {BtnAceptar, BtnCancelar}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setMinimumWidth(100);
        botones->addWidget(b, 0, Qt::AlignTop | Qt::AlignRight);
    }
    // Both clicks go through Protegido, so an exception from AceptarForm or CancelarForm reaches
    // the error display instead of the event loop.
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { Protegido([this] { AceptarForm(); }); });
    connect(BtnCancelar, &QPushButton::clicked, this, [this] { Protegido([this] { CancelarForm(); }); });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Minimum widths of the three labels; only the third gets stretch 1 and fills the rest. Label
    // 0 shows the active field, label 1 the test-mode mark and label 2 the status text.
    const int anchos[3] = {400, 100, 50};
    for (int i = 0; i < 3; ++i) {
        paneles_[i] = new QLabel(StatusBar);
        // Plain text, so field values containing markup characters are shown literally.
        paneles_[i]->setTextFormat(Qt::PlainText);
        paneles_[i]->setMinimumWidth(anchos[i]);
        StatusBar->addWidget(paneles_[i], i == 2 ? 1 : 0);
    }
    raiz->addWidget(StatusBar);

    Archivo1 = ChildMenu->addMenu(QStringLiteral("&Archivo"));
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    Archivo1->menuAction()->setObjectName(QStringLiteral("Archivo1"));
    // The last argument names the main data module action run on trigger; items given a shortcut
    // are also added to the form so the key works inside it.
    Nuevo1 = Item(Archivo1, "Nuevo1", QStringLiteral("Insertar"), Qt::Key_F3, "DBInsertar");
    Nuevohijo1 = Item(Archivo1, "Nuevohijo1", QStringLiteral("Insertar hijo"), Qt::SHIFT | Qt::Key_F3, "DBInsertarHijo");
    Lista1 = Item(Archivo1, "Lista1", QStringLiteral("Lista"), Qt::Key_F5, "DBLista");
    Borrar2 = Item(Archivo1, "Borrar2", QStringLiteral("Borrar"), Qt::Key_F4, "DBBorrar");
    Abrir1 = Item(Archivo1, "Abrir1", QStringLiteral("Abrir"), {}, "Abrir");
    Guardar1 = Item(Archivo1, "Guardar1", QStringLiteral("Guardar"), {}, "Guardar");
    Guardarcomo1 = Item(Archivo1, "Guardarcomo1", QStringLiteral("Guardar como"), {}, "GuardarComo");
    // These three start hidden; nothing in this file shows them.
    for (QAction *a : {Abrir1, Guardar1, Guardarcomo1})
        a->setVisible(false);
    Exportar1 = Item(Archivo1, "Exportar1", QStringLiteral("Exportar"), {}, "Exportar");
    Importar1 = Item(Archivo1, "Importar1", QStringLiteral("Importar"), {}, "Importar");
    Archivo1N2 = Archivo1->addSeparator();
    Archivo1N2->setObjectName(QStringLiteral("Archivo1N2"));
    // The separator and Opciones stay hidden until CrearPanelFiltro meets a filter field with a
    // lookup table.
    Archivo1N2->setVisible(false);
    Opciones1 = Archivo1->addMenu(QStringLiteral("&Opciones"));
    Opciones1->setObjectName(QStringLiteral("Opciones1"));
    Opciones1->menuAction()->setObjectName(QStringLiteral("Opciones1"));
    Opciones1->menuAction()->setVisible(false);
    Arboldecategorias1 = Item(Opciones1, "Arboldecategorias1", QStringLiteral("Árbol de categorías"));
    Arboldecategorias1->setCheckable(true);
    connect(Arboldecategorias1, &QAction::triggered, this, [this] {
        Protegido([this] {
            // The new check state is read first; without a data module nothing is saved, though
            // the mark has already changed.
            const bool marcado = Arboldecategorias1->isChecked();
            if (!DMPrincipal())
                return;
            // Saves "S" or "N" under the same key ClaveFormulario builds, so CrearPanelFiltro
            // reads this choice back the next time the menu is first shown.
            SetDBRegValue(0, DMPrincipal()->CodAplicacion + "\\Formularios\\" + StripNumSuffix(objectName().toStdString(), "_"),
                          "MostrarArbolCategorias", TZvoVariant(std::string(marcado ? "S" : "N")), IBT());
        });
    });
    Preliminar1 = Item(Archivo1, "Preliminar1", QStringLiteral("&Preliminar"), {}, "Preliminar");
    Imprimir1 = Item(Archivo1, "Imprimir1", QStringLiteral("&Imprimir"), {}, "Imprimir");
    Cerrar1 = Item(Archivo1, "Cerrar1", QStringLiteral("Cerrar"));
    // Cerrar goes through AceptarForm rather than closing the window directly.
    connect(Cerrar1, &QAction::triggered, this, [this] { Protegido([this] { AceptarForm(); }); });

    Editar1 = ChildMenu->addMenu(QStringLiteral("&Editar"));
    Editar1->setObjectName(QStringLiteral("Editar1"));
    Editar1->menuAction()->setObjectName(QStringLiteral("Editar1"));
    // Editar and Registro carry GroupIndex 1; Archivo sets none.
    Editar1->menuAction()->setProperty("GroupIndex", 1);
    Copiar1 = Item(Editar1, "Copiar1", QStringLiteral("Copiar"), Qt::CTRL | Qt::Key_C, "Copiar");
    Cortar1 = Item(Editar1, "Cortar1", QStringLiteral("Cortar"), Qt::CTRL | Qt::Key_X, "Cortar");
    Pegar1 = Item(Editar1, "Pegar1", QStringLiteral("Pegar"), Qt::CTRL | Qt::Key_V, "Pegar");
    RelacionCampo = Item(Editar1, "RelacionCampo", QStringLiteral("Ojear"), Qt::Key_F6, "DBOjear");
    Ficha1 = Item(Editar1, "Ficha1", QStringLiteral("Ficha"), Qt::SHIFT | Qt::Key_F6, "DBFicha");
    Buscar1 = Item(Editar1, "Buscar1", QStringLiteral("Buscar"), {}, "GridBuscar");
    Buscar1->setToolTip(QStringLiteral("Buscar en rejilla"));
    Filtrar1 = Item(Editar1, "Filtrar1", QStringLiteral("Filtrar"), Qt::Key_F7, "DBFiltrar");
    Filtrorapido1 = Item(Editar1, "Filtrorapido1", QStringLiteral("Filtro rápido"), {}, "GridFiltrarRapido");
    Filtrorapido1->setToolTip(QStringLiteral("Filtro rápido para rejilla"));
    Mostrartodo1 = Item(Editar1, "Mostrartodo1", QStringLiteral("Mostrar todo"), Qt::CTRL | Qt::SHIFT | Qt::Key_F7, "DBMostrarTodo");
    Mostrartodo1->setToolTip(QStringLiteral("Restablecer filtros"));
    Ordenarasc1 = Item(Editar1, "Ordenarasc1", QStringLiteral("Ordenar asc."), Qt::SHIFT | Qt::Key_F8, "DBOrdenarASC");
    Ordenardesc1 = Item(Editar1, "Ordenardesc1", QStringLiteral("Ordenar desc."), Qt::CTRL | Qt::SHIFT | Qt::Key_F8, "DBOrdenarDESC");
    Restablecerorden1 = Item(Editar1, "Restablecerorden1", QStringLiteral("Restablecer orden"), {}, "DBOrdenarCLEAR");
    Columnas1 = Item(Editar1, "Columnas1", QStringLiteral("Columnas"), {}, "GridColumnas");
    Columnas1->setToolTip(QStringLiteral("Mover u ocultar columnas"));
    Copiaranterior1 = Item(Editar1, "Copiaranterior1", QStringLiteral("Copiar anterior"), Qt::Key_F8, "DBCopiarAnterior");
    Zoom1 = Item(Editar1, "Zoom1", QStringLiteral("Info. registro"), Qt::CTRL | Qt::Key_F8, "DBInfoRegistro");
    Zoom1->setToolTip(QStringLiteral("Información del registro"));
    Totales1 = Item(Editar1, "Totales1", QStringLiteral("Totales"), {}, "DBTotales");

    Registro1 = ChildMenu->addMenu(QStringLiteral("&Registro"));
    Registro1->setObjectName(QStringLiteral("Registro1"));
    Registro1->menuAction()->setObjectName(QStringLiteral("Registro1"));
    Registro1->menuAction()->setProperty("GroupIndex", 1);
    // No handlers here: derived forms give them theirs.
    Calcular1 = Item(Registro1, "Calcular1", QStringLiteral("Calcular"), Qt::Key_F10);
    Confirmar1 = Item(Registro1, "Confirmar1", QStringLiteral("Confirmar"), Qt::Key_F11);
    // Records, for each Registro item, how many receivers it has now, before any derived
    // constructor body can connect a handler. DoCreate later hides items whose count has not
    // grown.
    for (QAction *a : Registro1->actions())
        a->setProperty(kReceptoresPropios, TAccesoSenal::Receptores(a, SIGNAL(triggered(bool))));

    // The toolbar reuses the menu's QAction objects, so hiding or disabling one affects both
    // places.
    for (QAction *a : {Nuevo1, Borrar2})
        ToolBarChild->addAction(a);
    ToolBarChild->addSeparator();
    for (QAction *a : {RelacionCampo, Ficha1, Filtrar1, Mostrartodo1})
        ToolBarChild->addAction(a);
    ToolBarChild->addSeparator();
    for (QAction *a : {Ordenarasc1, Ordenardesc1, Preliminar1, Imprimir1})
        ToolBarChild->addAction(a);
    ToolBarChild->addSeparator();
    ToolBarChild->addAction(Lista1);

    TimRefresco = new QTimer(this);
    TimRefresco->setObjectName(QStringLiteral("TimRefresco"));
    // 5 seconds is the normal interval; TimRefrescoTimer drops it to 1 second while a dataset is
    // being edited and sets it back afterwards.
    TimRefresco->setInterval(5000);
    connect(TimRefresco, &QTimer::timeout, this, [this] { Protegido([this] { TimRefrescoTimer(); }); });
    // The first tick stops the timer; after that only RefrescarDataSet or the edit retry starts it
    // again.
    TimRefresco->start();
    refrescos_ = std::make_unique<TDSetsRefresco>();
}

TFormChild::~TFormChild()
{
    // Set first so a timeout delivered during teardown returns at once from TimRefrescoTimer.
    destruyendo_ = true;
    TimRefresco->stop();
    // The menu helpers and the refresh list hold dataset pointers, so they are released here,
    // before the base destructor deletes the child datasets.
    menusAdicionales_.clear();
    refrescos_.reset();
}

// Creates a menu action with an object name and optional shortcut. When accion is given, a trigger
// runs that data module action; the name is copied into a std::string the lambda owns.
QAction *TFormChild::Item(QMenu *menu, const char *nombre, const QString &texto, const QKeySequence &atajo,
                          const char *accion)
{
    QAction *a = menu->addAction(texto);
    a->setObjectName(QString::fromLatin1(nombre));
    if (!atajo.isEmpty()) {
        a->setShortcut(atajo);
        // Each MDI child answers only its own keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A WidgetWithChildrenShortcut context is judged against the widgets the action is added
        // to; added only to the menu, the key would not be scoped to this form.
        addAction(a);
    }
    if (accion) {
        const std::string nombreAccion = accion;
        connect(a, &QAction::triggered, this, [this, nombreAccion] { EjecutarAccionDM(nombreAccion.c_str()); });
    }
    return a;
}

// Looks the action up by name in the main data module and runs it. With no module, or a name it
// does not know, nothing happens.
void TFormChild::EjecutarAccionDM(const char *nombre)
{
    Protegido([this, nombre] {
        TDMPrincipal *dm = DMPrincipal();
        if (QAction *a = dm ? dm->Accion(nombre) : nullptr)
            dm->EjecutarAccion(a);
    });
}

// False for null. Example: 1 receiver recorded in the constructor, a derived form connects a slot,
// now 2 > 1, so the item has a handler.
bool TFormChild::TieneManejador(QAction *item)
{
    // The menu itself listens to every item: a handler is a receiver beyond those it had here.
    return item && TAccesoSenal::Receptores(item, SIGNAL(triggered(bool))) > item->property(kReceptoresPropios).toInt();
}

// Resets the filter flag, the extra menus and the refresh list, then runs the base creation. It
// merges this menu into the main form's bar and hides Registro items without a handler. It hides
// the whole Registro menu when no item is left.
void TFormChild::DoCreate()
{
    FiltroEnCurso = false;
    menusAdicionales_.clear();
    refrescos_ = std::make_unique<TDSetsRefresco>();
    TFormBase::DoCreate();
    // Skipped when there is no main form or this form is the main form.
    if (QWidget *main = MainForm(); main && main != this)
        MezclarMenuGrupo(ChildMenu, main->findChild<QMenuBar *>(), 4);
    bool alguno = false;
    for (QAction *a : Registro1->actions()) {
        // Items already hidden and separators are left as they are and do not count towards
        // keeping the menu.
        if (!a->isVisible() || a->isSeparator())
            continue;
        if (!TieneManejador(a))
            a->setVisible(false);
        else
            alguno = true;
    }
    if (!alguno)
        Registro1->menuAction()->setVisible(false);
}

void TFormChild::AfterConstruction()
{
    TFormBase::AfterConstruction();
    // Runs after the base step; only datasets active at this point get extra menus, since inactive
    // ones are skipped.
    CrearMenusAdicionales();
}

// Each dictionary entry is split into a name part, the menu path under ChildMenu with '\' between
// levels, and a value part, the SQL to run. Entries missing either part are skipped.
void TFormChild::CrearMenusAdicionales()
{
    for (TIBCustomDataSet *d : findChildren<TIBCustomDataSet *>()) {
        if (!d->Active() || !d->DicInterno() || !d->DicInterno()->MenusAdicionales())
            continue;
        const TStringList &lista = *d->DicInterno()->MenusAdicionales();
        for (int i = 0; i < lista.Count(); ++i) {
            const std::string ruta = GetNamePart(lista[i], TZvoCharSet{});
            const std::string sql = GetValuePart(lista[i], TZvoCharSet{});
            if (ruta.empty() || sql.empty())
                continue;
            QAction *item = FindCreateMenu(ChildMenu, ruta, '\\');
            // The helper keeps the item, the SQL, the dataset and a callback into
            // DoMenusAdicionales; MenuAdicionalClick finds it again by item pointer.
            menusAdicionales_.push_back(std::make_unique<TMenuAdicional>(
                item, [this](TDataSet &ds, const std::string &s, std::string &r) { DoMenusAdicionales(ds, s, r); }, sql, d));
            connect(item, &QAction::triggered, this, [this, item] { Protegido([this, item] { MenuAdicionalClick(item); }); });
        }
    }
}

// Finds the helper of the clicked item, asks for confirmation and shows any result text. An
// unknown item or a "no" answer does nothing. Example: caption "&Recalcular" gives the question
// "¿Ejecutar Recalcular?".
void TFormChild::MenuAdicionalClick(QAction *item)
{
    const auto m = std::find_if(menusAdicionales_.begin(), menusAdicionales_.end(),
                                [item](const auto &p) { return p->Item() == item; });
    if (m == menusAdicionales_.end())
        return;
    if (!Preguntar("¿Ejecutar " + item->text().remove(QLatin1Char('&')).toStdString() + "?"))
        return;
    std::string resultado;
    (*m)->Ejecutar(resultado);
    if (!resultado.empty())
        MostrarTexto(resultado);
}

// Runs the SQL on the dataset's own database and transaction. Each parameter takes the value of
// the same-named field of the current record, or null when the field is missing or null. Each
// non-null output column becomes a "label: value" line. Example: "select TOTAL from P where
// ID=:ID" with ID 7 could yield "TOTAL: 150"; with no output columns the text is "Listo".
void TFormChild::DoMenusAdicionales(TDataSet &dataSet, const std::string &sql, std::string &resultado)
{
    resultado.clear();
    auto *ds = qobject_cast<TIBCustomDataSet *>(&dataSet);
    // Only IBX-style datasets carry a database and transaction; anything else leaves the result
    // empty.
    if (!ds) {
        Trace(tlTrace, "TMDIChild.DoMenusAdicionales(" + sql + "): aDataSet no es un TIBCustomDataSet - salir.");
        return;
    }
    std::shared_ptr<TIBDatabase> db = ds->Database();
    std::shared_ptr<TIBTransaction> tr = ds->Transaction();
    std::unique_ptr<TIBSQL> q;
    CreateDBComponents("", "", "", "", db, tr, q, true, true, false, "");
    try {
        q->SetSQL(sql);
        q->Prepare();
        for (int i = 0; i < q->Params().Count(); ++i) {
            TIBXSQLVAR &p = q->Params()[i];
            if (TField *f = ds->FindField(p.Name()); f && !f->IsNull())
                p.SetAsVariant(f->Value());
            else
                p.Clear();
        }
        q->ExecQuery();
        for (int i = 0; i < q->Current().Count(); ++i) {
            TIBXSQLVAR &c = q->Current()[i];
            if (c.IsNull())
                continue;
            // Uses the column's alias name when there is one, otherwise the field name.
            const std::string etiqueta = c.Name().empty() ? c.FieldName() : c.Name();
            // Every line starts with "\r\n"; the Trim below removes the leading one.
            resultado += "\r\n" + etiqueta + ": " + c.AsString();
        }
    } catch (...) {
        FreeDBComponent(q);
        throw;
    }
    FreeDBComponent(q);
    resultado = Trim(resultado);
    if (resultado.empty())
        resultado = "Listo";
}

// panel must be 0, 1 or 2; it indexes the array directly.
QString TFormChild::TextoPanel(int panel) const { return paneles_[panel]->text(); }

// Fills label 0 with the active field as "label: value" and label 1 with "PRUEBAS" in test mode.
// Each label is written only when its text changes.
void TFormChild::PonerTitulo()
{
    TFormBase::PonerTitulo();
    QString texto;
    if (TField *f = GetCampoActivo(this)) {
        std::string t = f->DisplayLabel() + ": ";
        try {
            // Null shows as "<nulo>"; if Text throws, only "Label: " is kept.
            t += f->IsNull() ? std::string("<nulo>") : f->Text();
        } catch (const std::exception &) {
            // a value that cannot be shown leaves the part out
        }
        QString q = QString::fromStdString(t);
        // Example: a 100-character text becomes its first 80 characters plus "[...]", 85 in all.
        if (q.size() > 80)
            q = q.left(80) + QStringLiteral("[...]");
        texto = q;
    }
    if (paneles_[0]->text() != texto)
        paneles_[0]->setText(texto);
    const QString prueba = DMPrincipal() && DMPrincipal()->ModoPrueba() ? QStringLiteral("PRUEBAS") : QString();
    if (paneles_[1]->text() != prueba)
        paneles_[1]->setText(prueba);
}

// Equal text returns at once; otherwise repaint paints now, so the text shows even while the
// caller keeps the event loop busy.
void TFormChild::SetTextoEstado(const std::string &texto)
{
    const QString q = QString::fromStdString(texto);
    if (paneles_[2]->text() == q)
        return;
    paneles_[2]->setText(q);
    paneles_[2]->repaint();
}

// Builds nothing here and returns null; CrearPanelFiltro tests the result before using it.
QWidget *TFormChild::CrearArbolCategorias(QWidget *grid)
{
    (void)grid;
    return nullptr;
}

namespace {

// Only properties declared in the meta-object are read; dynamic properties or absent names give an
// empty string.
std::string Propiedad(const QObject *o, const char *nombre)
{
    return o->metaObject()->indexOfProperty(nombre) >= 0 ? o->property(nombre).value<std::string>() : std::string();
}

// Separators of the OjearDatos and OjearExcluir lists.
const TZvoCharSet kSeparadores{';', ','};

// The filter field of a grid's dataset (the dictionary's CampoFiltrar), when it is a text or
// integer field of the application.
TField *CampoFiltro(TDataSet *d)
{
    auto *ib = qobject_cast<TIBCustomDataSet *>(d);
    if (!ib || !ib->DicInterno() || ib->DicInterno()->CampoFiltrar.empty())
        return nullptr;
    TField *f = ib->FindField(ib->DicInterno()->CampoFiltrar);
    // Other field types return null, so the grid gets no filter panel.
    return f && (qobject_cast<TZvoIBStringField *>(f) || qobject_cast<TZvoIntegerField *>(f)) ? f : nullptr;
}

}  // namespace

// Without a data module the key starts directly with "\Formularios\".
std::string TFormChild::ClaveFormulario() const
{
    return (DMPrincipal() ? DMPrincipal()->CodAplicacion : std::string()) + "\\Formularios\\" +
           StripNumSuffix(objectName().toStdString(), "_");
}

// Shows, creates or hides the lookup panel above a grid and brings it to the main dataset's
// current record. TFin clears FiltroEnCurso on every return or exception; a call made while the
// flag is set does nothing.
void TFormChild::CrearPanelFiltro(QWidget *gridW)
{
    if (FiltroEnCurso)
        return;
    FiltroEnCurso = true;
    struct TFin {
        bool &f;
        ~TFin() { f = false; }
    } fin{FiltroEnCurso};
    auto *grid = qobject_cast<TZvoDBGrid *>(gridW);
    TDataSource *src = grid ? grid->DataSource() : nullptr;
    auto *ds = src ? qobject_cast<TIBCustomDataSet *>(src->DataSet()) : nullptr;
    // An active dataset is needed, and a parent widget, because the splitter takes the grid's
    // place in it.
    if (!ds || !ds->Active() || !grid->parentWidget())
        return;
    TField *campo = CampoFiltro(ds);
    const std::string tabla = campo ? Propiedad(campo, "OjearTabla") : std::string();
    // A panel is wanted only when the filter field names a lookup table in OjearTabla, and then
    // only while Arboldecategorias1 is checked.
    bool querido = !tabla.empty();
    if (querido) {
        if (!Opciones1->menuAction()->isVisible()) {
            Opciones1->menuAction()->setVisible(true);
            Archivo1N2->setVisible(true);
            TZvoVariant v;
            const bool hay = IBT()->DefaultDatabase() &&
                             GetDBRegValue(0, ClaveFormulario(), "MostrarArbolCategorias", v, IBT());
            // On first use the check state comes from the stored setting: no stored value means
            // checked, "N" means unchecked.
            Arboldecategorias1->setChecked(!hay || v.AsString() == "S");
        }
        querido = Arboldecategorias1->isChecked();
    }
    const QString nombre = grid->objectName();
    QWidget *padre = grid->parentWidget();
    // Looks for this grid's splitter among the parent's direct children, then takes the parent
    // itself in case the grid already sits in it. A splitter with another name is discarded.
    auto *splitter = padre->findChild<QSplitter *>(QStringLiteral("SplitterFiltro") + nombre, Qt::FindDirectChildrenOnly);
    if (!splitter)
        splitter = qobject_cast<QSplitter *>(padre);  // the grid already sits in it
    if (splitter && splitter->objectName() != QStringLiteral("SplitterFiltro") + nombre)
        splitter = nullptr;
    QFrame *panel = splitter ? splitter->findChild<QFrame *>(QStringLiteral("PanelFiltro") + nombre) : nullptr;
    // Turning the panel off only hides it; splitter and table remain for later.
    if (!querido) {
        if (panel)
            panel->hide();
        return;
    }
    TZvoIBTable *tablaFiltro = nullptr;
    if (panel) {
        if (auto *g = panel->findChild<TZvoDBGrid *>(QStringLiteral("GridFiltro") + nombre))
            tablaFiltro = qobject_cast<TZvoIBTable *>(g->DataSet());
    } else {
        // The panel goes above the grid, with a movable border between them.
        splitter = new QSplitter(Qt::Vertical);
        splitter->setObjectName(QStringLiteral("SplitterFiltro") + nombre);
        splitter->setChildrenCollapsible(false);
        // replaceWidget returns the layout item that held the grid; deleting it does not delete
        // the grid, which moves into the splitter below.
        if (padre->layout())
            delete padre->layout()->replaceWidget(grid, splitter);
        else
            splitter->setParent(padre);
        panel = new QFrame(splitter);
        panel->setObjectName(QStringLiteral("PanelFiltro") + nombre);
        auto *lay = new QVBoxLayout(panel);
        lay->setContentsMargins(0, 0, 0, 0);
        splitter->addWidget(panel);
        splitter->addWidget(grid);
        // The saved height comes from the key GuardarPropiedades writes, "PanelFiltro<grid
        // name>.Height"; default 120 pixels, at least 10.
        const auto alto = posicion_.find((QStringLiteral("PanelFiltro") + nombre).toStdString() + ".Height");
        int h = 120;
        if (alto != posicion_.end())
            TryStrToInt(alto->second, h);
        h = std::max(h, 10);
        // Example: a 400-pixel splitter and h 120 give 120 and 280; a smaller new splitter still
        // gives the grid at least 100.
        splitter->setSizes({h, std::max(splitter->height() - h, 100)});
        auto *g = new TZvoDBGrid(panel);
        g->setObjectName(QStringLiteral("GridFiltro") + nombre);
        g->SetReadOnly(true);
        lay->addWidget(g);
        // 300-millisecond debounce timer owned by the form; CambioFiltro restarts it on each
        // scroll.
        auto *timer = new QTimer(this);
        timer->setInterval(300);
        connect(timer, &QTimer::timeout, this, [this, timer] { Protegido([this, timer] { TimerFiltro(timer); }); });
        tablaFiltro = new TZvoIBTable;
        // The table is parented to the main data source, which TimerFiltro reaches through
        // parent().
        tablaFiltro->setParent(src);
        tablaFiltro->setObjectName(QStringLiteral("TablaFiltro") + nombre);
        tablaFiltro->SetTransaction(IBT());
        tablaFiltro->SetTableName(tabla);
        tablaFiltro->Open();
        tablaFiltro->AfterScroll = [this](TDataSet &t) { CambioFiltro(t); };
        // Table and timer point to each other through the dynamic "Tag" property, so each callback
        // can find the other.
        tablaFiltro->setProperty("Tag", QVariant::fromValue<QObject *>(timer));
        timer->setProperty("Tag", QVariant::fromValue<QObject *>(tablaFiltro));
        auto *fuente = new TZvoDataSource;
        fuente->setParent(tablaFiltro);
        fuente->SetDataSet(tablaFiltro);
        g->SetDataSource(fuente);
        if (QWidget *arbol = CrearArbolCategorias(g))
            arbol->setEnabled(false);
    }
    // Positions the lookup table on the main record. Example: OjearExcluir "PAIS", OjearDatos
    // "COD_PAIS", OjearCampo "ID" give names "PAIS;ID" and values [main COD_PAIS, filter field
    // value]. Excluir word i is paired by position with datos word i.
    if (tablaFiltro && tablaFiltro->Active()) {
        const std::string clave = Propiedad(campo, "OjearCampo");
        const std::string datos = Propiedad(campo, "OjearDatos"), excluir = Propiedad(campo, "OjearExcluir");
        std::string nombres;
        std::vector<TZvoVariant> valores;
        for (int i = 1; i <= WordCount(excluir, kSeparadores); ++i) {
            nombres += ExtractWord(excluir, i, kSeparadores) + ";";
            TField *f = ds->FindField(ExtractWord(datos, i, kSeparadores));
            valores.push_back(f ? f->Value() : TZvoVariant::Null());
        }
        nombres += clave;
        valores.push_back(campo->Value());
        bool distinto = false;
        for (int i = 1; i <= WordCount(nombres, TZvoCharSet{';'}) && !distinto; ++i) {
            TField *f = tablaFiltro->FindField(ExtractWord(nombres, i, TZvoCharSet{';'}));
            try {
                distinto = !f || f->Value() != valores[size_t(i - 1)];
            } catch (const std::exception &) {
                distinto = true;  // values that do not compare differ
            }
        }
        if (distinto && !clave.empty()) {
            // AfterScroll is detached during Locate so the move does not start the debounce timer;
            // it is put back on both paths.
            TDataSet::TNotifyEvent guardado = std::move(tablaFiltro->AfterScroll);
            tablaFiltro->AfterScroll = nullptr;
            try {
                // One value is passed as it is; more become a variant array indexed from 0 to n-1.
                TZvoVariant claves = valores[0];
                if (valores.size() > 1) {
                    claves = TZvoVariant::Array(0, int(valores.size()) - 1);
                    for (size_t i = 0; i < valores.size(); ++i)
                        claves.At(int(i)) = valores[i];
                }
                tablaFiltro->Locate(nombres, claves);
            } catch (...) {
                tablaFiltro->AfterScroll = std::move(guardado);
                throw;
            }
            tablaFiltro->AfterScroll = std::move(guardado);
        }
        // The main data source is filtered at once only when it is a TZvoDataSource.
        if (auto *z = qobject_cast<TZvoDataSource *>(src))
            AplicarFiltro(*z, *campo, *tablaFiltro);
    }
    panel->show();
    splitter->show();
}

// Scrolls caused while filters are built or applied are ignored. Otherwise the timer restarts, so
// the filter applies 300 milliseconds after the last scroll.
void TFormChild::CambioFiltro(TDataSet &tabla)
{
    if (FiltroEnCurso)
        return;
    if (auto *timer = qobject_cast<QTimer *>(tabla.property("Tag").value<QObject *>())) {
        timer->stop();
        timer->start();
    }
}

void TFormChild::TimerFiltro(QTimer *timer)
{
    // Stopped first, so each burst of scrolling fires the filter once.
    timer->stop();
    auto *tabla = qobject_cast<TDataSet *>(timer->property("Tag").value<QObject *>());
    auto *fuente = tabla ? qobject_cast<TZvoDataSource *>(tabla->parent()) : nullptr;
    TField *campo = fuente ? CampoFiltro(fuente->DataSet()) : nullptr;
    if (campo)
        AplicarFiltro(*fuente, *campo, *tabla);
}

// Filters the main data source by the lookup row. Example: datos "COD_PAIS", excluir "PAIS", clave
// "ID" and a row with PAIS "ES", ID 12 give COD_PAIS "=ES" and the filter field "=12". It does
// nothing if OjearCampo is empty or the two lists differ in count.
void TFormChild::AplicarFiltro(TZvoDataSource &fuente, TField &campo, TDataSet &tabla)
{
    const std::string clave = Propiedad(&campo, "OjearCampo");
    const std::string datos = Propiedad(&campo, "OjearDatos"), excluir = Propiedad(&campo, "OjearExcluir");
    const int n = WordCount(datos, kSeparadores);
    if (clave.empty() || n != WordCount(excluir, kSeparadores))
        return;
    // A filter reopens the dataset and makes its fields again: nothing of the field is used after.
    const std::string nombreCampo = campo.FieldName();
    std::vector<std::pair<std::string, std::string>> filtros;
    for (int i = 1; i <= n; ++i)
        filtros.emplace_back(ExtractWord(datos, i, kSeparadores),
                             "=" + tabla.FieldByName(ExtractWord(excluir, i, kSeparadores)).AsString());
    // A null or empty key adds no filter on the field, so only the excluir pairs apply.
    if (TField *k = tabla.FindField(clave); k && !k->IsNull() && !k->AsString().empty())
        filtros.emplace_back(nombreCampo, "=" + k->AsString());
    // The flag is set while filters change, so scrolls they cause are ignored; the previous value
    // is restored, keeping it true when called from CrearPanelFiltro.
    const bool antes = FiltroEnCurso;
    FiltroEnCurso = true;
    try {
        fuente.BorrarFiltros();
        for (const auto &f : filtros)
            fuente.AddFiltro(f.first, f.second, false);
    } catch (...) {
        FiltroEnCurso = antes;
        throw;
    }
    FiltroEnCurso = antes;
}

void TFormChild::AbrirDataset(TDataSet &dataSet)
{
    // For each item view bound to this dataset, a category tree is requested.
    for (QWidget *w : findChildren<QWidget *>())
        if (GetDataSourceDeControl(w) && GetDataSourceDeControl(w)->DataSet() == &dataSet &&
            w->inherits("QAbstractItemView"))
            CrearArbolCategorias(w);
}

// Registers a dataset's table for refreshing. It writes connection, upper-case form name and table
// name to Z_CONEXION_REFRESCO, then adds the pair to refrescos_. Forms with names over 60
// characters, disconnected databases, missing table names and pairs already listed are skipped.
void TFormChild::AddDSetRefresco(TDataSet *dataSet, const std::string &tabla)
{
    auto *ds = qobject_cast<TIBCustomDataSet *>(dataSet);
    if (objectName().size() > 60 || !ds)
        return;
    std::string nombre = tabla;
    if (nombre.empty())
        GetDatasetTableName(ds, nombre);
    if (!ds->Database() || !ds->Database()->Connected() || nombre.empty() || refrescos_->Contiene(nombre, ds))
        return;
    Trace(tlTrace, "TFormChild.AddDSetRefresco: marcar dset " + ds->objectName().toStdString() + " de tabla " + nombre +
                       " para refrescar...");
    // A separate transaction is committed at once, so the registration does not touch the
    // dataset's own transaction.
    auto tr = std::make_shared<TIBTransaction>(ds->Database());
    tr->StartTransaction();
    TIBSQL q(ds->Database(), tr);
    q.SetSQL("update or insert into Z_CONEXION_REFRESCO (ID_CONEXION, COD_FORM, NOMBRE_TABLA) values "
             "(CURRENT_CONNECTION, :COD_FORM, :NOMBRE_TABLA) ");
    q.ParamByName("COD_FORM").SetAsString(objectName().toUpper().toStdString());
    q.ParamByName("NOMBRE_TABLA").SetAsString(nombre);
    q.ExecQuery();
    tr->Commit();
    refrescos_->Add(nombre, ds);
}

// Deletes this connection's rows for this form in each registered database, then empties the list.
// Uses the same 60-character limit as AddDSetRefresco.
void TFormChild::BorrarRefrescos()
{
    if (objectName().size() > 60 || refrescos_->Count() == 0)
        return;
    for (int i = 0; i < refrescos_->DBCount(); ++i) {
        std::shared_ptr<TIBDatabase> db = refrescos_->GetDB(i);
        if (!db)
            continue;
        auto tr = std::make_shared<TIBTransaction>(db);
        tr->StartTransaction();
        TIBSQL q(db, tr);
        q.SetSQL("delete from Z_CONEXION_REFRESCO where ID_CONEXION=CURRENT_CONNECTION and COD_FORM=:COD_FORM ");
        q.ParamByName("COD_FORM").SetAsString(objectName().toUpper().toStdString());
        q.ExecQuery();
        tr->Commit();
    }
    refrescos_->Limpiar();
}

void TFormChild::RefrescarDataSet(const std::string &especificacion)
{
    Trace(tlTrace, "TFormChild.RefrescarDataSet(" + especificacion + ")...");
    // Only a new mark restarts the timer; starting it again also resets its countdown.
    if (refrescos_->Marcar(especificacion)) {
        Trace(tlTrace, "...refresco nuevo.");
        TimRefresco->start();
    } else {
        Trace(tlTrace, "...refresco ya existe.");
    }
}

// Stops the timer and collects the registered transactions. If an active dataset on one of them is
// being edited, it retries in 1 second. Otherwise it commits-retaining each active transaction not
// held by a dataset with CommitOnPost false, then refreshes every listed dataset.
void TFormChild::TimRefrescoTimer()
{
    if (destruyendo_)
        return;
    Trace(tlTrace, "TFormChild.TimRefrescoTimer...");
    TimRefresco->stop();
    if (refrescos_->Count() == 0)
        return;
    std::vector<std::shared_ptr<TIBTransaction>> saltar;
    std::vector<std::shared_ptr<TIBTransaction>> trans;
    for (int i = 0; i < refrescos_->TransCount(); ++i)
        if (auto t = refrescos_->GetTrans(i))
            trans.push_back(t);
    for (TIBCustomDataSet *d : findChildren<TIBCustomDataSet *>()) {
        if (!d->Active() || std::find(trans.begin(), trans.end(), d->Transaction()) == trans.end())
            continue;
        auto *z = qobject_cast<TZvoIBDataSet *>(d);
        // A transaction is put on the skip list once, however many of its datasets have
        // CommitOnPost false.
        if (z && !z->CommitOnPost && std::find(saltar.begin(), saltar.end(), d->Transaction()) == saltar.end()) {
            saltar.push_back(d->Transaction());
            Trace(tlTrace, "...no se puede hacer commit de la trans. de " + d->objectName().toStdString() + " (" +
                               d->objectName().toStdString() + ".CommitOnPost=False)...");
        }
        if (d->State() == dsEdit || d->State() == dsInsert) {
            // Never under an edit: the user's record would be committed half typed.
            Trace(tlTrace, "...se está editando el dset " + d->objectName().toStdString() + " - reintentarlo en 1 segundo...");
            TimRefresco->setInterval(1000);
            TimRefresco->start();
            return;
        }
    }
    for (size_t i = 0; i < trans.size(); ++i) {
        if (std::find(saltar.begin(), saltar.end(), trans[i]) != saltar.end() || !trans[i]->Active())
            continue;
        Trace(tlTrace, "...commit retain de la trans. " + std::to_string(i) + "...");
        trans[i]->CommitRetaining();
    }
    Trace(tlTrace, "...refrescar datasets...");
    refrescos_->RefrescarTodos();
    Trace(tlTrace, "...TFormChild.TimRefrescoTimer: resetear timer a 5 segundos.");
    // The interval goes back to 5 seconds, but the timer stays stopped until the next
    // RefrescarDataSet.
    TimRefresco->setInterval(5000);
}

void TFormChild::GuardarPropiedades(TZvoFormPlacement &p)
{
    // Saves the height of each filter panel not explicitly hidden under "<panel name>.Height", the
    // key CrearPanelFiltro reads back.
    for (QFrame *panel : findChildren<QFrame *>())
        if (panel->objectName().startsWith(QStringLiteral("PanelFiltro")) && !panel->isHidden())
            p.Valores[panel->objectName().toStdString() + ".Height"] = std::to_string(panel->height());
    TFormBase::GuardarPropiedades(p);
}

void TFormChild::RestaurarPropiedades(const TZvoFormPlacement &p)
{
    // The values are kept for later; filter panels created afterwards take their saved heights
    // from posicion_.
    posicion_ = p.Valores;
    Trace(tlTrace, "TFormChild.XMLPropStorageRestoreProperties " + objectName().toStdString() + "/" + ArchivoOpciones() +
                       " (L/T/W/H): " + std::to_string(x()) + "/" + std::to_string(y()) + "/" + std::to_string(width()) +
                       "/" + std::to_string(height()));
}
