/*
 * Implements the program's generic keyboard and menu actions: record navigation, insertion and
 * deletion, filters and orderings, lookups, totals, export of a dataset to a spreadsheet file,
 * import and export of a memo or blob, and clipboard operations. The constructor asks the
 * TDMPrincipal data module for one QAction per name and connects its triggered signal to a member
 * handler. Handlers act on what the data module reports as the current control, field, data source
 * and active window, and call Usada when they act on the key. Work that needs classes outside this
 * module goes through the replaceable hooks returned by Enlaces(), whose defaults
 * EnlacesPorDefecto builds.
 */
#include "framework/actions/zvoaccionesgenericas.h"

#include "base/core/formatsettings.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "base/text/valueconversions.h"
#include "database/dataset/datasetexport.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvodatasource.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/core/dmprincipal.h"
#include "framework/dialogs/dlgexportresultado.h"
#include "framework/dialogs/dlgfiltro.h"
#include "framework/dialogs/dlgfiltros.h"
#include "framework/dialogs/dlgzoom.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/formbase.h"
#include "framework/forms/formcablindet.h"
#include "framework/forms/formseltab.h"
#include "framework/lookup/ojear.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformmessages.h"
#include "platform/dataset/memofield.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

TZvoDBGrid *Rejilla(QObject *c) { return qobject_cast<TZvoDBGrid *>(c); }
bool EsRejilla(QObject *c) { return Rejilla(c) != nullptr; }
// A failed cast gives null here, so a control that is not a grid never counts as read-only.
bool RejillaSoloLectura(QObject *c) { return Rejilla(c) && Rejilla(c)->ReadOnly(); }
// The data-aware tree view is not part of this program; a class of that name takes part.
bool EsArbol(const QObject *c) { return c && c->inherits("TZvoDBTreeView"); }
TFormCabLinDet *CabLinDet(QObject *w) { return qobject_cast<TFormCabLinDet *>(w); }
bool EsEditDatos(QObject *c) { return qobject_cast<TZvoDBEdit *>(c) != nullptr; }
// A control counts as data-aware by having a Qt property named DataSource, whatever its class.
bool TieneDataSource(const QObject *c) { return c && c->metaObject()->indexOfProperty("DataSource") >= 0; }
bool EsMemo(const QObject *c) { return qobject_cast<const QPlainTextEdit *>(c) || qobject_cast<const QTextEdit *>(c); }
// A memo with no DataSource property edits only its own text; EsMemoDatos covers the others, so a
// memo is always exactly one of the two.
bool EsMemoPlano(const QObject *c) { return EsMemo(c) && !TieneDataSource(c); }
bool EsMemoDatos(const QObject *c) { return EsMemo(c) && TieneDataSource(c); }
// False for a null object, a missing property or a value that converts to false; used for optional
// dataset flags such as ClaveAuto.
bool PropiedadBool(const QObject *o, const char *nombre)
{
    const QVariant v = o ? o->property(nombre) : QVariant();
    return v.isValid() && v.toBool();
}
// Only the edit and insert states count; a null dataset is not editing.
bool Editando(const TDataSet *d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

// A class's operation by name; false when the class has none of that name.
template <class... A>
bool Invocar(QObject *o, const char *nombre, A... args)
{
    // DirectConnection runs the operation before this returns; invokeMethod gives false when no
    // invokable method of that name accepts these arguments.
    return o && QMetaObject::invokeMethod(o, nombre, Qt::DirectConnection, args...);
}

// Restores a data source's AutoPost whatever happens.
struct TAutoPostFuera {
    TZvoDataSource *ds;
    bool antes;
    // AutoPost is remembered and switched off for the object's scope; with a null data source
    // neither the constructor nor the destructor touches anything.
    explicit TAutoPostFuera(TZvoDataSource *d) : ds(d), antes(d && d->AutoPost)
    {
        if (ds)
            ds->AutoPost = false;
    }
    ~TAutoPostFuera()
    {
        if (ds)
            ds->AutoPost = antes;
    }
};

// The dataset's controls disabled and its position kept while it is walked; both restored
// whatever happens.
struct TRecorrido {
    TDataSet &d;
    TBookmark marca;
    // The bookmark is taken before DisableControls, so it records the row the user was on.
    explicit TRecorrido(TDataSet &ds) : d(ds), marca(ds.GetBookmark()) { d.DisableControls(); }
    ~TRecorrido()
    {
        // A failure to go back is only traced: this runs in a destructor, possibly while another
        // exception unwinds, where a second exception would end the program. EnableControls runs
        // either way.
        try {
            // The bookmark may have stopped being valid if its row was deleted or the dataset was
            // closed during the walk.
            if (d.Active() && d.BookmarkValid(marca))
                d.GotoBookmark(marca);
        } catch (const std::exception &e) {
            TraceSafe(tlWarning, std::string("No se vuelve al registro: ") + e.what());
        }
        d.EnableControls();
    }
};

void SetTexto(QWidget *memo, const QString &texto)
{
    // A widget that is neither kind of text edit is left unchanged.
    if (auto *p = qobject_cast<QPlainTextEdit *>(memo))
        p->setPlainText(texto);
    else if (auto *t = qobject_cast<QTextEdit *>(memo))
        t->setPlainText(texto);
}

QString Texto(QWidget *memo)
{
    if (auto *p = qobject_cast<QPlainTextEdit *>(memo))
        return p->toPlainText();
    // Any other widget gives an empty string.
    if (auto *t = qobject_cast<QTextEdit *>(memo))
        return t->toPlainText();
    return {};
}

// Copy (0), cut (1) or paste (2) of a memo or an edit.
void OperarTexto(QObject *c, int operacion)
{
    // Any operation other than 0 or 1 means paste.
    const char *nombre = operacion == 0 ? "copy" : operacion == 1 ? "cut" : "paste";
    // The widget's own copy, cut or paste slot is called by name; QLineEdit, QPlainTextEdit and
    // QTextEdit have such slots, and for a widget without one nothing happens, since the result is
    // not checked.
    QMetaObject::invokeMethod(c, nombre, Qt::DirectConnection);
}

std::string DefaultPedirFichero(QWidget *parent, bool guardar, const std::string &extension, const std::string &filtro)
{
    // The class library's filter "Name|*.a;*.b|..." as Qt writes it: "Name (*.a *.b);;...".
    QStringList partes = QString::fromStdString(filtro).split('|');
    QStringList qt;
    for (int i = 0; i + 1 < partes.size(); i += 2)
        qt << partes[i] + " (" + QString(partes[i + 1]).replace(';', ' ') + ")";
    QFileDialog dlg(parent);
    dlg.setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows a file that does not exist yet; opening needs an existing one.
    dlg.setFileMode(guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilters(qt);
    // The extension arrives with its dot, as ".png", and the dialog wants "png", so the first
    // character is removed.
    dlg.setDefaultSuffix(QString::fromStdString(extension).remove(0, 1));
    // Cancelling, or accepting with no file, gives an empty name, which callers take as "do
    // nothing".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first().toStdString();
}

std::string DefaultPedirFicheroExportar(QWidget *parent, const std::string &propuesto, const std::string &filtro)
{
    // The same filter conversion as in DefaultPedirFichero; the proposed name already holds the
    // folder and the ".xlsx" extension.
    QStringList partes = QString::fromStdString(filtro).split('|');
    QStringList qt;
    for (int i = 0; i + 1 < partes.size(); i += 2)
        qt << partes[i] + " (" + QString(partes[i + 1]).replace(';', ' ') + ")";
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(qt);
    dlg.setDefaultSuffix("xlsx");
    dlg.selectFile(QString::fromStdString(propuesto));
    // The chosen type's extension follows the filter the user picks.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString &f) {
        const int a = f.indexOf("*."), b = f.indexOf(QRegularExpression("[ )]"), a);
        const QString sufijo = a >= 0 && b > a ? f.mid(a + 2, b - a - 2) : QString();
        if (!sufijo.isEmpty() && sufijo != "*")
            dlg.setDefaultSuffix(sufijo);
    });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first().toStdString();
}

TZvoAccionesGenericas::TEnlaces EnlacesPorDefecto()
{
    TZvoAccionesGenericas::TEnlaces e;
    // Each default casts the window to TFormBase, so a window of another class reaches
    // AbrirListaSel and Ojear as a null form.
    e.AbrirListaSel = [](QWidget *f) { return AbrirListaSel(qobject_cast<TFormBase *>(f)) != nullptr; };
    e.Ojear = [](QWidget *f, TField *campo, bool filtrar, const std::string &semilla) {
        return ::Ojear(qobject_cast<TFormBase *>(f), campo, filtrar, semilla);
    };
    // The grid's own find and column dialogs, when a grid class has them.
    e.OperacionRejilla = [](QWidget *g, const char *op) { return Invocar(g, op); };
    // The tree's InsertarNodo is called by name with the child flag; the hook gives false when the
    // class has no such method.
    e.InsertarNodo = [](QWidget *t, bool hijo) { return Invocar(t, "InsertarNodo", Q_ARG(bool, hijo)); };
    e.PedirFicheroExportar = DefaultPedirFicheroExportar;
    e.PedirFichero = DefaultPedirFichero;
    return e;
}

}  // namespace

// Pairs of "name|patterns" that the file dialogs convert; the first entry, .xlsx, matches the
// default suffix set by DefaultPedirFicheroExportar.
const char *const TZvoAccionesGenericas::kFiltroExportar =
    "Hoja de cálculo|*.xlsx|Fichero SYLK|*.slk|Comma separated values|*.csv|Todos los ficheros|*.*";

TZvoAccionesGenericas::TEnlaces &TZvoAccionesGenericas::Enlaces()
{
    // A function-local static, built on first use, so the hooks exist before any handler runs;
    // every instance shares them, and a caller may replace single members.
    static TEnlaces enlaces = EnlacesPorDefecto();
    return enlaces;
}

TZvoAccionesGenericas::TZvoAccionesGenericas(TDMPrincipal *dm) : QObject(dm), dm_(dm)
{
    using H = void (TZvoAccionesGenericas::*)();
    struct TDef {
        const char *nombre, *caption, *hint;
        QKeySequence atajo;
        H handler;
    };
    const QKeySequence ninguno;
    // Each entry gives the action's name, caption, tooltip, shortcut and handler; several names
    // share a handler: Abrir runs ImportarExecute, while Exportar, Guardar and GuardarComo all run
    // ExportarExecute.
    const TDef defs[] = {
        {"DBInsertar", "Insertar", "", Qt::Key_F3, &TZvoAccionesGenericas::DBInsertarExecute},
        {"DBInsertarHijo", "Insertar hijo", "", QKeySequence(Qt::SHIFT | Qt::Key_F3),
         &TZvoAccionesGenericas::DBInsertarHijoExecute},
        {"DBBorrar", "Borrar", "", Qt::Key_F4, &TZvoAccionesGenericas::DBBorrarExecute},
        {"DBPrimero", "Primero", "Ir al primer registro", ninguno, &TZvoAccionesGenericas::DBPrimeroExecute},
        {"DBAnterior", "Anterior", "Ir al registro anterior", ninguno, &TZvoAccionesGenericas::DBAnteriorExecute},
        {"DBSiguiente", "Siguiente", "Ir al siguiente registro", ninguno, &TZvoAccionesGenericas::DBSiguienteExecute},
        {"DBUltimo", "Ultimo", "Ir al último registro", ninguno, &TZvoAccionesGenericas::DBUltimoExecute},
        {"DBFiltrar", "Filtrar", "Filtrar", Qt::Key_F7, &TZvoAccionesGenericas::DBFiltrarExecute},
        {"DBMostrarTodo", "Mostrar todo", "Restablecer filtros", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F7),
         &TZvoAccionesGenericas::DBMostrarTodoExecute},
        {"DBLista", "Lista", "Lista", Qt::Key_F5, &TZvoAccionesGenericas::DBListaExecute},
        {"DBOjear", "Ojear", "Ojear", Qt::Key_F6, &TZvoAccionesGenericas::DBOjearExecute},
        {"DBOjearFiltrar", "Ojear y filtrar", "Ojear y filtrar", ninguno, &TZvoAccionesGenericas::DBOjearFiltrarExecute},
        {"DBOrdenarASC", "Ordenar asc.", "Ordenar asc.", QKeySequence(Qt::SHIFT | Qt::Key_F8),
         &TZvoAccionesGenericas::DBOrdenarASCExecute},
        {"DBOrdenarDESC", "Ordenar desc.", "Ordenar desc.", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F8),
         &TZvoAccionesGenericas::DBOrdenarDESCExecute},
        {"DBOrdenarCLEAR", "Restablecer orden", "Restablecer orden", ninguno,
         &TZvoAccionesGenericas::DBOrdenarCLEARExecute},
        {"DBEscape", "Cancelar", "Cancelar edición", ninguno, &TZvoAccionesGenericas::DBEscapeExecute},
        {"DBExportarExcel", "Exportar a hoja de cálculo", "Exportar a hoja de cálculo", ninguno,
         &TZvoAccionesGenericas::DBExportarExcelExecute},
        {"DBImportarExcel", "Importar de hoja de cálculo", "Importar desde hoja de cálculo", ninguno,
         &TZvoAccionesGenericas::DBImportarExcelExecute},
        {"DBInformacionFiltro", "Informacion filtro", "Información filtro", QKeySequence(Qt::CTRL | Qt::Key_F7),
         &TZvoAccionesGenericas::DBInformacionFiltroExecute},
        {"DBInfoRegistro", "Info. registro", "Información del registro", QKeySequence(Qt::CTRL | Qt::Key_F8),
         &TZvoAccionesGenericas::DBInfoRegistroExecute},
        {"DBTotales", "Totales", "Totales", ninguno, &TZvoAccionesGenericas::DBTotalesExecute},
        {"DBFicha", "Ficha", "Ficha", QKeySequence(Qt::SHIFT | Qt::Key_F6), &TZvoAccionesGenericas::DBFichaExecute},
        {"Salir", "Salir", "Salir", ninguno, &TZvoAccionesGenericas::SalirExecute},
        {"Copiar", "Copiar", "Copiar", QKeySequence(Qt::CTRL | Qt::Key_C), &TZvoAccionesGenericas::CopiarExecute},
        {"Pegar", "Pegar", "Pegar", QKeySequence(Qt::CTRL | Qt::Key_V), &TZvoAccionesGenericas::PegarExecute},
        {"Cortar", "Cortar", "Cortar", QKeySequence(Qt::CTRL | Qt::Key_X), &TZvoAccionesGenericas::CortarExecute},
        {"Aceptar", "&Aceptar", "Aceptar", ninguno, &TZvoAccionesGenericas::AceptarExecute},
        {"Cancelar", "&Cancelar", "Cancelar", ninguno, &TZvoAccionesGenericas::CancelarExecute},
        {"Imprimir", "&Imprimir", "Imprimir", ninguno, &TZvoAccionesGenericas::ImprimirExecute},
        {"Preliminar", "&Preliminar", "Preliminar", ninguno, &TZvoAccionesGenericas::PreliminarExecute},
        {"Importar", "Importar", "Importar", ninguno, &TZvoAccionesGenericas::ImportarExecute},
        {"Exportar", "Exportar", "Exportar", ninguno, &TZvoAccionesGenericas::ExportarExecute},
        {"NavCtrlPgDown", "Siguiente pestaña", "Siguiente pestaña", ninguno,
         &TZvoAccionesGenericas::NavCtrlPgDownExecute},
        {"NavCtrlPgUp", "Pestaña anterior", "Pestaña anterior", ninguno, &TZvoAccionesGenericas::NavCtrlPgUpExecute},
        {"NavAbajo", "Abajo", "Abajo", ninguno, &TZvoAccionesGenericas::NavAbajoExecute},
        {"NavArriba", "Arriba", "Arriba", ninguno, &TZvoAccionesGenericas::NavArribaExecute},
        {"NavIzquierda", "Izquierda", "Izquierda", ninguno, &TZvoAccionesGenericas::NavIzquierdaExecute},
        {"NavDerecha", "Derecha", "Derecha", ninguno, &TZvoAccionesGenericas::NavDerechaExecute},
        {"NavIntro", "Intro", "", ninguno, &TZvoAccionesGenericas::NavIntroExecute},
        {"DBCopiarAnterior", "Copiar anterior", "", Qt::Key_F8, &TZvoAccionesGenericas::DBCopiarAnteriorExecute},
        {"Abrir", "Abrir", "Abrir documento", ninguno, &TZvoAccionesGenericas::ImportarExecute},
        {"GridBuscar", "Buscar", "Buscar en la rejilla", ninguno, &TZvoAccionesGenericas::GridBuscarExecute},
        {"GridFiltrarRapido", "Filtro rápido", "Filtro rápido", ninguno,
         &TZvoAccionesGenericas::GridFiltrarRapidoExecute},
        {"GridColumnas", "Reordenar columnas", "Reordenar y ocultar columnas", ninguno,
         &TZvoAccionesGenericas::GridColumnasExecute},
        {"Guardar", "Guardar", "", ninguno, &TZvoAccionesGenericas::ExportarExecute},
        {"GuardarComo", "Guardar como", "", ninguno, &TZvoAccionesGenericas::ExportarExecute},
    };
    for (const TDef &d : defs) {
        QAction *a = dm_->AgregarAccion(d.nombre, d.atajo);
        a->setText(QString::fromUtf8(d.caption));
        // An empty hint leaves the tooltip unset.
        if (*d.hint)
            a->setToolTip(QString::fromUtf8(d.hint));
        const H h = d.handler;
        // The member pointer is captured by value because d is a loop variable; with this as the
        // context object, the connection ends when the actions object is destroyed.
        connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
    }
}

TZvoAccionesGenericas::~TZvoAccionesGenericas() = default;

// Handlers call this when they act on the key; those that return early leave the data module's
// TeclaUsada flag as it was.
void TZvoAccionesGenericas::Usada() { dm_->TeclaUsada = true; }

// Record navigation.

void TZvoAccionesGenericas::DBPrimeroExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    // ds is used only after DataSetActivo accepts it.
    if (dm_->DataSetActivo(ds)) {
        ds->DataSet()->First();
        Usada();
    }
}

void TZvoAccionesGenericas::DBAnteriorExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    if (dm_->DataSetActivo(ds)) {
        ds->DataSet()->Prior();
        Usada();
    }
}

void TZvoAccionesGenericas::DBSiguienteExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    if (dm_->DataSetActivo(ds)) {
        ds->DataSet()->Next();
        Usada();
    }
}

void TZvoAccionesGenericas::DBUltimoExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    if (dm_->DataSetActivo(ds)) {
        ds->DataSet()->Last();
        Usada();
    }
}

// Keyboard navigation.

void TZvoAccionesGenericas::Navegar(bool (*ir)(QWidget *))
{
    // ir is one of the IrControl functions; its result tells whether focus moved, and only then
    // does the key count as used.
    if (QWidget *c = dm_->GetControlActual())
        if (ir(c))
            Usada();
}

void TZvoAccionesGenericas::NavAbajoExecute() { Navegar(IrControlAbajo); }
void TZvoAccionesGenericas::NavArribaExecute() { Navegar(IrControlArriba); }
void TZvoAccionesGenericas::NavIzquierdaExecute() { Navegar(IrControlIzquierda); }
void TZvoAccionesGenericas::NavDerechaExecute() { Navegar(IrControlDerecha); }

void TZvoAccionesGenericas::NavIntroExecute()
{
    QWidget *c = dm_->GetControlActual();
    if (!c)
        return;
    // A focused button is clicked, as Enter would press it; any other control passes focus to the
    // next one.
    if (auto *b = qobject_cast<QAbstractButton *>(c)) {
        b->click();
        Usada();
    } else if (IrControlSiguiente(c))
        Usada();
}

void TZvoAccionesGenericas::CambiarPestana(int paso)
{
    QWidget *c = dm_->GetControlActual();
    QWidget *padre = c ? c->parentWidget() : nullptr;
    // The tab widget is looked for two levels up, as the parent of the current control's parent;
    // in any other layout nothing happens.
    auto *pc = padre ? qobject_cast<QTabWidget *>(padre->parentWidget()) : nullptr;
    if (!pc)
        return;
    const int n = pc->count();
    if (n > 0) {
        // Adding n before the modulo keeps the index from going negative when stepping back: on
        // page 0 of 3, (0 - 1 + 3) % 3 = 2, the last page.
        pc->setCurrentIndex((pc->currentIndex() + paso + n) % n);
        EnfocarContenedor(pc->currentWidget());
    }
    // The key counts as used even when the tab widget has no pages.
    Usada();
}

void TZvoAccionesGenericas::NavCtrlPgUpExecute() { CambiarPestana(-1); }
void TZvoAccionesGenericas::NavCtrlPgDownExecute() { CambiarPestana(1); }

// Editing.

void TZvoAccionesGenericas::DBInsertarExecute()
{
    // A header/lines form leaves list mode first, even when nothing ends up inserted.
    if (TFormCabLinDet *v = CabLinDet(dm_->GetVentanaActiva()))
        v->SetModoLista(false);
    QWidget *c = dm_->GetControlActual();
    if (!c)
        return;
    // In a tree the hook inserts a node that is not a child, and nothing below runs; the key
    // counts as used even when no hook is set.
    if (EsArbol(c)) {
        if (Enlaces().InsertarNodo)
            Enlaces().InsertarNodo(c, false);
        Usada();
        return;
    }
    if (RejillaSoloLectura(c))
        return;
    TDataSource *ds = dm_->GetDataSource();
    TField *campo = dm_->GetCampoActual();
    if (!ds || !ds->DataSet() || !campo)
        return;
    TDataSet *d = ds->DataSet();
    // The flag is set only on dataset classes that declare an InsercionManual property.
    if (d->metaObject()->indexOfProperty("InsercionManual") >= 0)
        d->setProperty("InsercionManual", true);
    // A pending edit is posted first; if that throws, the text of a TZvoDBEdit is selected so the
    // rejected value stands out, and the exception passes on.
    if (Editando(d)) {
        try {
            TZvoDataSource::PostAlSalirCampo(campo, nullptr);
        } catch (...) {
            if (auto *e = qobject_cast<TZvoDBEdit *>(c))
                e->selectAll();
            throw;
        }
    }
    // A grid moves to its first column; any other control goes through EnfocarPrimerCampo.
    if (TZvoDBGrid *g = Rejilla(c))
        g->SetSelectedIndex(0);
    else
        EnfocarPrimerCampo(c);
    {
        // AutoPost is off only for the Insert call and is restored before the ClaveAuto check
        // below.
        TAutoPostFuera fuera(qobject_cast<TZvoDataSource *>(ds));
        d->Insert();
    }
    // A dataset whose ClaveAuto property is true posts the new row at once, provided it is still
    // in edit or insert.
    if (PropiedadBool(d, "ClaveAuto") && Editando(d))
        d->Post();
    Usada();
}

void TZvoAccionesGenericas::DBInsertarHijoExecute()
{
    QWidget *c = dm_->GetControlActual();
    // Only trees take a child node; with any other control the key stays unused.
    if (EsArbol(c)) {
        if (Enlaces().InsertarNodo)
            Enlaces().InsertarNodo(c, true);
        Usada();
    }
}

void TZvoAccionesGenericas::DBBorrarExecute()
{
    QWidget *c = dm_->GetControlActual();
    TDataSource *ds = dm_->GetDataSource();
    if (!c || RejillaSoloLectura(c) || !dm_->DataSetActivo(ds))
        return;
    // The key is marked as used before the question, so it counts even when the user declines.
    Usada();
    if (Preguntar("¿Eliminar registro?")) {
        ds->DataSet()->Delete();
        // After the delete, focus returns to the control the action started from.
        c->setFocus();
    }
}

void TZvoAccionesGenericas::DBEscapeExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    // Escape cancels a pending edit; with nothing being edited it triggers the Cancelar action,
    // which runs CancelarExecute on the active form.
    if (ds && Editando(ds->DataSet())) {
        ds->DataSet()->Cancel();
        Usada();
    } else if (QAction *a = dm_->Accion("Cancelar"))
        a->trigger();
}

void TZvoAccionesGenericas::DBCopiarAnteriorExecute()
{
    if (TZvoDBGrid *g = Rejilla(dm_->GetControlActual())) {
        g->CopiarAnterior();
        Usada();
    }
}

// Filters and orderings.

void TZvoAccionesGenericas::DBFiltrarExecute()
{
    auto *ds = qobject_cast<TZvoDataSource *>(dm_->GetDataSource());
    TField *campo = dm_->GetCampoActual();
    // Filtering needs a TZvoDataSource over an active dataset and a current field with a name.
    if (!ds || !dm_->DataSetActivo(ds) || !campo || campo->FieldName().empty())
        return;
    TZvoAppOptInterfaz *opciones = dm_->Opciones ? dm_->Opciones->INTERFAZ() : nullptr;
    // The case option comes from the interface options; it is written back only when the dialog
    // returns mrOK.
    bool ignorar = opciones && opciones->IgnorarMayusMinus();
    TStringList lista;
    const int r = PedirFiltro(ds, campo->FieldName(), &lista, ignorar);
    if (r == mrOK) {
        if (opciones)
            opciones->SetIgnorarMayusMinus(ignorar);
        auto *cadena = qobject_cast<TZvoIBStringField *>(campo);
        // Values are uppercased when case is ignored or when the field is a TZvoIBStringField with
        // Codigo set, so "abc" is filtered as "ABC".
        const bool mayusculas = ignorar || (cadena && cadena->Codigo);
        for (int i = 0; i < lista.Count(); ++i) {
            // lista holds name=value pairs: Names gives the field and ValueFromIndex the value.
            std::string valor = lista.ValueFromIndex(i);
            if (mayusculas)
                valor = QString::fromStdString(valor).toUpper().toStdString();
            ds->AddFiltro(lista.Names(i), valor, ignorar, false);
        }
        TDataSet *d = ds->DataSet();
        // When the filtered dataset is at both Bof and Eof, First is called to position it again.
        if (d->Bof() && d->Eof())
            d->First();
    } else if (r == kMrMostrarTodo)
        ds->BorrarFiltros(false);
    // Any dialog result other than 0 marks the key as used.
    if (r != 0)
        Usada();
}

void TZvoAccionesGenericas::DBMostrarTodoExecute()
{
    auto *ds = qobject_cast<TZvoDataSource *>(dm_->GetDataSource());
    if (!ds || !dm_->DataSetActivo(ds))
        return;
    // The grid's own display is reset before the data source's filters are cleared.
    if (TZvoDBGrid *g = Rejilla(dm_->GetControlActual()))
        g->MostrarTodo();
    ds->BorrarFiltros(false);
    Usada();
}

void TZvoAccionesGenericas::DBInformacionFiltroExecute()
{
    auto *ds = qobject_cast<TZvoDataSource *>(dm_->GetDataSource());
    if (!ds || !dm_->DataSetActivo(ds))
        return;
    MostrarFiltros(ds);
    Usada();
}

void TZvoAccionesGenericas::Ordenar(int modo)
{
    auto *ds = qobject_cast<TZvoDataSource *>(dm_->GetDataSource());
    if (!ds)
        return;
    // modo 0 clears the ordering; otherwise the current field is added, ascending for a positive
    // modo and descending for a negative one.
    if (modo == 0)
        ds->BorrarOrden();
    else {
        TField *campo = dm_->GetCampoActual();
        if (!campo || campo->FieldName().empty())
            return;
        ds->AddOrden(campo->FieldName(), modo > 0);
    }
    Usada();
}

void TZvoAccionesGenericas::DBOrdenarASCExecute() { Ordenar(1); }
void TZvoAccionesGenericas::DBOrdenarDESCExecute() { Ordenar(-1); }
void TZvoAccionesGenericas::DBOrdenarCLEARExecute() { Ordenar(0); }

// Windows, lookups and records.

void TZvoAccionesGenericas::DBListaExecute()
{
    QWidget *v = dm_->GetVentanaActiva();
    // A header/lines form toggles its list mode; any other TFormBase asks the AbrirListaSel hook,
    // and the key counts as used only when the hook reports success.
    if (TFormCabLinDet *f = CabLinDet(v)) {
        f->SetModoLista(!f->GetModoLista());
        Usada();
    } else if (qobject_cast<TFormBase *>(v) && Enlaces().AbrirListaSel && Enlaces().AbrirListaSel(v))
        Usada();
}

void TZvoAccionesGenericas::Ojear(bool filtrar)
{
    TField *campo = dm_->GetCampoActual();
    QWidget *v = dm_->GetVentanaActiva();
    if (!campo || !qobject_cast<TFormBase *>(v) || !Enlaces().Ojear)
        return;
    std::string semilla;
    QWidget *c = GetControlActivo(v);
    // Text typed into a line edit becomes the seed only when it was modified, is not blank, and
    // the field's dataset is in edit or insert; typing "ga" into a new record passes "ga" to the
    // lookup.
    if (auto *e = qobject_cast<QLineEdit *>(c); e && e->isModified() && !e->text().trimmed().isEmpty() &&
                                                Editando(campo->DataSet()))
        semilla = e->text().toStdString();
    if (Enlaces().Ojear(v, campo, filtrar, semilla))
        Usada();
}

void TZvoAccionesGenericas::DBOjearExecute() { Ojear(false); }
void TZvoAccionesGenericas::DBOjearFiltrarExecute() { Ojear(true); }

void TZvoAccionesGenericas::DBFichaExecute()
{
    TField *campo = dm_->GetCampoActual();
    // A string or memo field with its own OnFicha handler takes the action; otherwise UWM_FICHA
    // goes to the main form through PostZvoMessage, and the key is not marked in any branch.
    if (auto *s = qobject_cast<TZvoIBStringField *>(campo); s && s->OnFicha)
        s->OnFicha(*s);
    else if (auto *m = qobject_cast<TZvoIBMemoField *>(campo); m && m->OnFicha)
        m->OnFicha(*m);
    else if (QWidget *principal = TZvoFormBase::MainForm())
        PostZvoMessage(principal, UWM_FICHA, 0, nullptr);
}

void TZvoAccionesGenericas::DBInfoRegistroExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    if (!dm_->DataSetActivo(ds))
        return;
    MostrarZoom(ds->DataSet());
    Usada();
}

void TZvoAccionesGenericas::AceptarExecute()
{
    if (auto *f = qobject_cast<TFormBase *>(dm_->GetVentanaActiva())) {
        f->AceptarForm();
        Usada();
    }
}

void TZvoAccionesGenericas::CancelarExecute()
{
    if (auto *f = qobject_cast<TFormBase *>(dm_->GetVentanaActiva())) {
        f->CancelarForm();
        Usada();
    }
}

void TZvoAccionesGenericas::ImprimirExecute()
{
    if (TFormCabLinDet *f = CabLinDet(dm_->GetVentanaActiva())) {
        // ImprimirForm gets true here and false from PreliminarExecute.
        f->ImprimirForm(true);
        Usada();
    }
}

void TZvoAccionesGenericas::PreliminarExecute()
{
    if (TFormCabLinDet *f = CabLinDet(dm_->GetVentanaActiva())) {
        f->ImprimirForm(false);
        Usada();
    }
}

void TZvoAccionesGenericas::SalirExecute()
{
    // quit only asks the event loop to finish and returns, so Usada still runs.
    QCoreApplication::quit();
    Usada();
}

// Grids.

void TZvoAccionesGenericas::OperacionRejilla(const char *operacion)
{
    // "Buscar" and "Columnas" are the method names the default hook invokes on the grid; the key
    // counts as used for any grid, even when no such method exists.
    if (QWidget *c = dm_->GetControlActual(); EsRejilla(c)) {
        if (Enlaces().OperacionRejilla)
            Enlaces().OperacionRejilla(c, operacion);
        Usada();
    }
}

void TZvoAccionesGenericas::GridBuscarExecute() { OperacionRejilla("Buscar"); }
void TZvoAccionesGenericas::GridColumnasExecute() { OperacionRejilla("Columnas"); }
void TZvoAccionesGenericas::GridFiltrarRapidoExecute()
{
    if (TZvoDBGrid *g = Rejilla(dm_->GetControlActual())) {
        g->FiltrarRapido();
        Usada();
    }
}

// Totals.

std::string TZvoAccionesGenericas::Totales(TDataSet &dataSet)
{
    struct TSuma {
        TField *campo;
        double suma = 0;
    };
    std::vector<TSuma> sumas;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *f = dataSet.Fields(i);
        // Only ftFloat and ftBCD fields are summed; fields of other types appear only in the
        // record count.
        if (f->DataType() == ftFloat || f->DataType() == ftBCD)
            sumas.push_back({f});
    }
    int registros = 0;
    {
        // The walk runs inside TRecorrido, so bound controls do not follow each row and the user's
        // record is restored afterwards.
        TRecorrido recorrido(dataSet);
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            ++registros;
            // Null values are skipped and add nothing.
            for (TSuma &s : sumas)
                if (!s.campo->IsNull())
                    s.suma += s.campo->AsFloat();
        }
    }
    std::string lineas;
    for (const TSuma &s : sumas)
        lineas += s.campo->DisplayLabel() + " = " + FloatToStr(RoundDecimals(s.suma, 4)) + "\r\n";
    return lineas + "Nº de registros = " + std::to_string(registros);
}

void TZvoAccionesGenericas::DBTotalesExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    if (dm_->DataSetActivo(ds))
        MostrarMensaje(Totales(*ds->DataSet()));
}

// Export of the dataset.

std::string TZvoAccionesGenericas::NombreExportacion(TDataSet &dataSet, const std::string &carpeta) const
{
    // The dictionary's table first, then the dataset's own (GetDatasetTableName asks both).
    std::string base;
    GetDatasetTableName(&dataSet, base);
    // Without a table name, the active window's title is used, and failing that a fixed name.
    if (base.empty())
        if (QWidget *v = dm_->GetVentanaActiva())
            base = v->windowTitle().toStdString();
    if (base.empty())
        base = "Datos exportados";
    // A window's title may hold a path separator.
    std::string ascii = StringToASCII(base, "_", true, true, true);
    // Slashes left by StringToASCII are replaced too, so a title such as "A/B" gives the name
    // "A_B".
    for (char &c : ascii)
        if (c == '/')
            c = '_';
    std::string r = carpeta;
    // A slash is added only when the folder lacks one; an empty folder gives "/" as the prefix.
    if (r.empty() || r.back() != '/')
        r += '/';
    return r + ascii;
}

void TZvoAccionesGenericas::DBExportarExcelExecute()
{
    TDataSource *ds = dm_->GetDataSource();
    if (!dm_->DataSetActivo(ds))
        return;
    Usada();
    // Without a preferred export folder in the options the action ends with an error, after the
    // key was already marked as used.
    const std::string carpeta = dm_->Opciones ? dm_->Opciones->CARPETA()->Export() : std::string();
    if (carpeta.empty())
        throw EZvoError("Por favor, define antes la carpeta preferida de exportación en las opciones del programa.");
    TDataSet &d = *ds->DataSet();
    QWidget *ventana = dm_->GetVentanaActiva();
    // The proposed file is the folder, the name and ".xlsx"; an empty answer or a missing hook
    // ends the action.
    const std::string fichero = Enlaces().PedirFicheroExportar
                                    ? Enlaces().PedirFicheroExportar(ventana, NombreExportacion(d, carpeta) + ".xlsx",
                                                                     kFiltroExportar)
                                    : std::string();
    if (fichero.empty())
        return;
    int registros = 0;
    {
        // TCursor is declared before TRecorrido, so on leaving the block, even by an exception,
        // the position is restored first and the cursor after it.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct TCursor {
            ~TCursor() { QGuiApplication::restoreOverrideCursor(); }
        } cursor;
        TRecorrido recorrido(d);
        // Written whole under a temporary name: on failure the error passes on and any
        // earlier file of that name stays as it was.
        registros = ExportDatasetToFile(d, fichero);
    }
    Trace(tlInfo, std::to_string(registros) + " registros exportados al fichero " + fichero);
    // The result dialog opens only for a TFormBase window and shows, for example, "120 registros
    // exportados al fichero /datos/Ventas.xlsx".
    if (auto *f = qobject_cast<TFormBase *>(ventana)) {
        auto *dlg = qobject_cast<TDlgExportResultado *>(
            AbrirFormularioHijo(f, ClaseForm<TDlgExportResultado>(), 0, ""));
        if (dlg) {
            dlg->Opciones = dm_->Opciones;
            dlg->FicheroExportado = fichero;
            dlg->SetMensaje(std::to_string(registros) + " registros exportados al fichero " + fichero);
        }
    }
}

void TZvoAccionesGenericas::DBImportarExcelExecute()
{
    throw EZvoError("Función TDMPrincipal.DBImportarExcelExecute no soportada.");
}

// Import and export of the current control or field.

void TZvoAccionesGenericas::ImportarExportar(bool exportar)
{
    QWidget *c = dm_->GetControlActual();
    if (!c)
        return;
    TField *campo = dm_->GetCampoActual();
    auto *blob = qobject_cast<TMemoField *>(campo);
    TDataSource *ds = dm_->GetDataSource();
    const bool memo = EsMemo(c);
    // A plain memo always qualifies; a data-aware memo or a TMemoField needs an active dataset,
    // and anything else falls back to the spreadsheet export or import.
    if (!EsMemoPlano(c)) {
        if (!(EsMemoDatos(c) || blob) || !dm_->DataSetActivo(ds)) {
            if (exportar)
                DBExportarExcelExecute();
            else
                DBImportarExcelExecute();
            return;
        }
    }
    Usada();
    const char *texto = "Ficheros de texto|*.txt;*.log;*.dat|Todos los ficheros|*.*";
    std::string extension = ".txt", filtro = texto;
    // For a blob not shown in a memo, export inspects the stored bytes to suggest an extension and
    // filter; import takes the cgBitmap branch, which is the default one and suggests ".bmp".
    if (!memo && blob) {
        std::istringstream contenido(exportar ? blob->AsString() : std::string());
        switch (exportar ? ClaseGraficoDeStream(contenido) : cgBitmap) {
        // Bytes not recognised as a picture keep ".txt" but are also offered the picture filters.
        case cgNinguna:
            filtro = "Ficheros gráficos|*.bmp;*.jpg;*.emf|Ficheros de texto|*.txt;*.log;*.dat|Todos los ficheros|*.*";
            break;
        case cgPNG:
            extension = ".png", filtro = "Imagen PNG|*.png|Todos los ficheros|*.*";
            break;
        case cgJPEG:
            extension = ".jpg", filtro = "Imagen JPEG|*.jpg;*.jpeg|Todos los ficheros|*.*";
            break;
        case cgIcono:
            extension = ".ico", filtro = "Icono|*.ico|Todos los ficheros|*.*";
            break;
        default:
            extension = ".bmp",
            filtro = "Ficheros gráficos|*.bmp;*.jpg;*.emf|Ficheros de texto|*.txt;*.log;*.dat|Todos los ficheros|*.*";
        }
    }
    const std::string fichero = Enlaces().PedirFichero ? Enlaces().PedirFichero(c, exportar, extension, filtro) : "";
    if (fichero.empty())
        return;
    if (exportar) {
        // A memo exports the widget's text rather than the field's, so unposted typing is
        // included; a blob exports its stored string.
        const std::string contenido = memo ? Texto(c).toStdString() : blob->AsString();
        std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
        out << contenido;
        out.close();
        // Checked after close, so a failure while flushing is caught as well as one while writing.
        if (out.fail())
            throw EZvoError("No se puede escribir el fichero " + fichero);
        return;
    }
    std::ifstream in(fichero, std::ios::binary);
    if (!in)
        throw EZvoError("No se puede leer el fichero " + fichero);
    std::ostringstream leido;
    leido << in.rdbuf();
    // The current data source's dataset, if any, is put in edit before the value is set and posted
    // after it, for a memo as well as for a blob.
    TDataSet *d = ds ? ds->DataSet() : nullptr;
    if (d && !Editando(d))
        d->Edit();
    if (memo)
        SetTexto(c, QString::fromStdString(leido.str()));
    else
        blob->SetAsString(leido.str());
    if (d)
        d->Post();
}

void TZvoAccionesGenericas::ImportarExecute() { ImportarExportar(false); }
void TZvoAccionesGenericas::ExportarExecute() { ImportarExportar(true); }

// Clipboard: 0 copy, 1 cut, 2 paste.

void TZvoAccionesGenericas::Portapapeles(int operacion)
{
    QWidget *c = dm_->GetControlActual();
    if (!c)
        return;
    // A plain memo handles all three operations itself.
    if (EsMemoPlano(c)) {
        OperarTexto(c, operacion);
        Usada();
        return;
    }
    TDataSource *ds = dm_->GetDataSource();
    const bool activo = dm_->DataSetActivo(ds);
    // Copy and cut in a grid or data-aware memo over an active dataset are handled in this branch;
    // paste is handled further down.
    if (operacion != 2 && (EsRejilla(c) || EsMemoDatos(c)) && activo) {
        TField *campo = dm_->GetCampoActual();
        auto *blob = qobject_cast<TMemoField *>(campo);
        // For a blob field, copy first offers the bytes as a hex dump; if declined, a grid copies
        // the raw string instead.
        if (operacion == 0 && blob && Preguntar("¿Copiar en formato HEX?"))
            QGuiApplication::clipboard()->setText(QString::fromStdString(StrToHexDump(blob->AsString(), 80)));
        else if (EsRejilla(c) && blob && operacion == 0)
            QGuiApplication::clipboard()->setText(QString::fromStdString(blob->AsString()));
        else if (EsRejilla(c)) {
            // The input box proposes the current column counted from 1; the answer is passed to
            // ColumnasACopiar, where 0 means all visible columns and -1 all columns. Cut in a grid
            // also ends up here.
            const int actual = Rejilla(c)->SelectedIndex() + 1;
            std::vector<TZvoVariant> respuesta;
            if (ZvoInputBox(c, "Seleccionar columna",
                            "¿Hasta qué columna quiere exportar la rejilla?\r\n0 = todas las columnas visibles.\r\n"
                            "-1 = todas las columnas.",
                            {TZvoVariant(std::string("Columna")), TZvoVariant(actual), TZvoVariant(0)},
                            respuesta) &&
                !respuesta.empty())
                Rejilla(c)->CopiarRejilla(Rejilla(c)->ColumnasACopiar(respuesta[0].AsInteger()));
        } else if (operacion == 0)
            OperarTexto(c, 0);
        else {
            ds->DataSet()->Edit();
            OperarTexto(c, 1);
            ds->DataSet()->Post();
        }
        Usada();
        return;
    }
    // Paste into a data-aware memo needs an active dataset; it enters edit only when not already
    // editing, then posts.
    if (operacion == 2 && EsMemoDatos(c)) {
        if (!activo)
            return;
        if (!Editando(ds->DataSet()))
            ds->DataSet()->Edit();
        OperarTexto(c, 2);
        ds->DataSet()->Post();
        Usada();
        return;
    }
    // A TZvoDBEdit does its own copy, cut or paste, and the key stays unused.
    if (EsEditDatos(c)) {
        OperarTexto(c, operacion);
        return;
    }
    // Otherwise a line edit that is the active window's focused control takes the operation.
    if (qobject_cast<QLineEdit *>(GetControlActivo(dm_->GetVentanaActiva()))) {
        OperarTexto(GetControlActivo(dm_->GetVentanaActiva()), operacion);
        Usada();
    }
}

void TZvoAccionesGenericas::CopiarExecute() { Portapapeles(0); }
void TZvoAccionesGenericas::CortarExecute() { Portapapeles(1); }
void TZvoAccionesGenericas::PegarExecute() { Portapapeles(2); }
