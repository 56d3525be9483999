/*
 * Binds a form to its company data module and to the main data module, keeps its placement in a
 * shared options file, turns queued form messages into dataset refreshes, posts and notifications,
 * and runs keys through a fixed dispatch chain. The constructor builds the form's own transaction.
 * DoCreate binds the data module, which points that transaction and the inactive datasets on it at
 * the company connection, then centres the window and restores the saved placement; DoClose saves
 * the placement again. Refresh texts from UWM_REFRESCARTABLAS go into a sorted list without
 * duplicates and are run only while the window is active. FormKeyDown asks FiltroTeclas first,
 * then the menus' component shortcuts, then the other menu shortcuts, then the main module's
 * actions and the named navigation actions.
 */
#include "framework/forms/formbase.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "database/dataset/datasethelpers.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/core/dmprincipal.h"
#include "framework/core/zvodm.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformplacement.h"
#include "framework/forms/zvokeydispatcher.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibtransaction.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTreeView>

#include <cmath>

namespace {

// Every form shares this one path. While it is empty, placements are neither read nor written.
std::string archivoOpciones;

// Only Shift, Ctrl, Alt and Meta are kept, so other flags such as the keypad flag cannot spoil
// exact comparisons like s == Qt::ControlModifier.
Qt::KeyboardModifiers Mods(Qt::KeyboardModifiers m)
{
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool EsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Falls back to a fixed 1024x768 rectangle when there is no primary screen, so the centring
// arithmetic always has an area to work with.
QRect AreaTrabajo()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

void TFormBase::SetArchivoOpciones(const std::string &fichero) { archivoOpciones = fichero; }
const std::string &TFormBase::ArchivoOpciones() { return archivoOpciones; }

TFormBase::TFormBase(QWidget *owner) : TZvoFormBase(owner), tablasRefresco_(std::make_unique<TStringList>())
{
    // A secondary form takes the main module from the main form, but only when the main form is
    // itself a TFormBase.
    if (auto *main = qobject_cast<TFormBase *>(MainForm()))
        dmPrincipal_ = main->DMPrincipal();
    // The transaction's database is not set here. SetDataModule sets it later, while the
    // transaction is still inactive.
    ibt_ = std::make_shared<TIBTransaction>();
    for (const char *p : {"write", "read_committed", "rec_version", "nowait"})
        ibt_->Params().Add(p);
    SetIBTransaction(ibt_);
    // Sorted with duplicates ignored: a refresh text that arrives twice while the form is inactive
    // is queued, and later run, only once.
    tablasRefresco_->SetSorted(true);
    tablasRefresco_->SetDuplicates(dupIgnore);
    TZvoKeyDispatcher::Instalar();
}

TFormBase::~TFormBase() = default;

void TFormBase::DoCreate()
{
    // These are reset before the data module is looked up, so a form without a module ends up with
    // no menus and a normal window state.
    MenusDB = nullptr;
    EstadoVentana = Qt::WindowNoState;
    if (TDM *dm = GetDM()) {
        dm->ProtocolizarForm(this);
        if (dm->AppMenus())
            MenusDB = dm->AppMenus()->CrearMenus(this);
        SetDataModule(dm);
    } else if (MainForm() && MainForm() != this) {
        const std::string clase = metaObject()->className();
        if (clase != "TDlgAbrirBD" && clase != "TDlgMsg")
            throw EZvoError("TFormBase.FormCreate error interno: No se ha asignado el DataModule.");
    }
    // Centres the window on the work area. For example, an area 1920 wide and a form 800 wide give
    // x = 560. RestaurarPosicion may then replace this position.
    const QRect area = AreaTrabajo();
    move(int(std::nearbyint((area.width() - width()) * 0.5)), int(std::nearbyint((area.height() - height()) * 0.5)));
    RestaurarPosicion();
}

TDM *TFormBase::GetDM() const { return qobject_cast<TDM *>(DataModule()); }

void TFormBase::SetDataModule(QObject *dm)
{
    // The base records the module before the type check, so a module of the wrong type still
    // reaches the base before the throw.
    TZvoFormBase::SetDataModule(dm);
    auto *tdm = qobject_cast<TDM *>(dm);
    if (!tdm)
        throw EZvoError("TFormBase.SetDataModule error interno: El DataModule no es de tipo TDM (o es nulo).");
    // The form's transaction and the datasets on it work on the company's connection.
    if (!ibt_->Active())
        ibt_->SetDefaultDatabase(tdm->IBDBProd());
    // Only inactive datasets that run on this form's own transaction are moved. Datasets on other
    // transactions keep their database.
    for (TIBCustomDataSet *d : findChildren<TIBCustomDataSet *>())
        if (d->Transaction() == ibt_ && !d->Active())
            d->SetDatabase(tdm->IBDBProd());
    // Variables points at the module's own member, not at a copy.
    Variables = &tdm->Variables;
}

void TFormBase::MostrarTextoEstado(const std::string &texto)
{
    // The text is traced even when the form has no status label.
    Trace(tlTrace, "Estado: " + texto);
    if (auto *l = findChild<QLabel *>(QStringLiteral("LblEstado"))) {
        // A notice from the network is text, never markup.
        l->setTextFormat(Qt::PlainText);
        l->setText(QString::fromStdString(texto));
    }
}

std::string TFormBase::NombrePosicion() const
{
    // An empty RaizPosicion falls back to the object name, so derived forms keep separate
    // placements by default.
    return RaizPosicion.empty() ? objectName().toStdString() : RaizPosicion;
}

void TFormBase::RestaurarPosicion()
{
    if (archivoOpciones.empty())
        return;
    TZvoFormPlacement p;
    // When the options file holds no element for this name, the centred geometry from DoCreate
    // stays.
    if (!p.Leer(archivoOpciones, NombrePosicion()))
        return;
    // Each value missing from the element defaults to the current coordinate, so a partial element
    // changes only what it holds.
    setGeometry(p.Entero("Left", x()), p.Entero("Top", y()), p.Entero("Width", width()), p.Entero("Height", height()));
    const std::string estado = p.Valor("WindowState");
    // A form saved minimized reopens in the normal state. WasMaximized or a maximized state both
    // give a maximized window.
    if (estado == "wsMinimized")
        EstadoVentana = Qt::WindowNoState;
    else if (p.Valor("WasMaximized") == "True" || estado == "wsMaximized")
        EstadoVentana = Qt::WindowMaximized;
    else
        EstadoVentana = Qt::WindowNoState;
    const QRect area = AreaTrabajo();
    Trace(tlTrace, "Workarea " + std::to_string(area.height()) + "/" + std::to_string(area.width()) + " - Ventana " +
                       std::to_string(y()) + "/" + std::to_string(x()));
    // A top-left corner past the right or bottom of the work area, for example one saved on a
    // larger screen, is replaced by a centred position.
    if (y() > area.height() || x() > area.width())
        move(int(std::nearbyint((area.width() - width()) * 0.5)), int(std::nearbyint((area.height() - height()) * 0.5)));
    // Derived forms read their extra values after the bounds are set, so they can size panels
    // against the restored window.
    RestaurarPropiedades(p);
}

void TFormBase::GuardarPosicion()
{
    if (archivoOpciones.empty() || NombrePosicion().empty())
        return;
    TZvoFormPlacement p;
    // The stored bounds are always the normal ones.
    const bool maximizada = windowState() & Qt::WindowMaximized;
    // While maximized, normalGeometry gives the restore bounds. Saving those means a later normal
    // open gets a sensible size, not the screen's size.
    const QRect r = maximizada ? normalGeometry() : geometry();
    p.Valores["WindowState"] = maximizada ? "wsMaximized" : (windowState() & Qt::WindowMinimized ? "wsMinimized" : "wsNormal");
    p.Valores["Left"] = std::to_string(r.x());
    p.Valores["Top"] = std::to_string(r.y());
    p.Valores["Width"] = std::to_string(r.width());
    p.Valores["Height"] = std::to_string(r.height());
    p.Valores["WasMaximized"] = maximizada ? "True" : "False";
    GuardarPropiedades(p);
    p.Guardar(archivoOpciones, NombrePosicion());
}

void TFormBase::DoClose(TCloseAction &action)
{
    // The base decides the action first. caNone means the close was refused, so nothing is saved.
    TZvoFormBase::DoClose(action);
    if (action == caNone)
        return;
    try {
        GuardarPosicion();
    } catch (const std::exception &e) {
        // A placement that cannot be kept is no reason to keep the window open.
        Trace(tlWarning, std::string("No se guarda la posición de ") + objectName().toStdString() + ": " + e.what());
    }
}

void TFormBase::DespuesDeCrear()
{
    // Applies the state chosen in RestaurarPosicion only now, after creation, so maximizing does
    // not happen before the form is built.
    if (windowState() != EstadoVentana)
        setWindowState(EstadoVentana);
    // The message is posted rather than handled directly, so DMPrincipalListo runs from the event
    // loop once creation has finished.
    if (dmPrincipal_)
        PostZvoMessage(this, UWM_DMPRINCIPALLISTO);
}

void TFormBase::SetDMPrincipal(TDMPrincipal *dm)
{
    // Setting the same module again posts no second notice.
    if (dm == dmPrincipal_)
        return;
    dmPrincipal_ = dm;
    // Before creation nothing is posted here; DespuesDeCrear posts the notice instead.
    if (Creado() && dm)
        PostZvoMessage(this, UWM_DMPRINCIPALLISTO);
}

bool TFormBase::event(QEvent *e)
{
    // Only user-range events are checked with dynamic_cast. A user event that is not a
    // TZvoMessageEvent goes to the base.
    auto *m = e->type() >= QEvent::User ? dynamic_cast<TZvoMessageEvent *>(e) : nullptr;
    if (!m)
        return TZvoFormBase::event(e);
    try {
        switch (m->Mensaje) {
        case UWM_NOTIFICACIONDM:
            // Only the low byte of WParam carries the notification code.
            NotificacionDM(uint8_t(m->WParam & 0xFF), m->Objeto);
            return true;
        case UWM_POSTDATASET:
            OnUWMPostDataSet(m->Objeto);
            return true;
        case UWM_REFRESCARTABLAS:
            // The text belongs to the event: it goes with it whatever happens here.
            if (RefrescarDatasets) {
                // An inactive form keeps the text in the list until changeEvent sees it activated.
                tablasRefresco_->Add(m->Texto);
                if (isActiveWindow())
                    ProcesarRefrescos();
            }
            return true;
        case UWM_DMPRINCIPALLISTO:
            DMPrincipalListo();
            return true;
        default:
            return TZvoFormBase::event(e);
        }
    } catch (const std::exception &ex) {
        ManejarExcepcion(ex);
        return true;
    }
}

void TFormBase::changeEvent(QEvent *e)
{
    TZvoFormBase::changeEvent(e);
    // The base handles the change first. Refreshing happens only on becoming active and only when
    // texts are queued.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && tablasRefresco_->Count() > 0) {
        try {
            ProcesarRefrescos();
        } catch (const std::exception &ex) {
            ManejarExcepcion(ex);
        }
    }
}

void TFormBase::ProcesarRefrescos()
{
    // Taken first: a refresh that raises leaves no text behind to run again.
    std::vector<std::string> pendientes = tablasRefresco_->ToVector();
    tablasRefresco_->Clear();
    for (const std::string &texto : pendientes) {
        TStringList lineas;
        // The first line of a text names the table and the remaining lines become extra. For
        // example, "CLIENTES\n1234" gives table CLIENTES and extra ["1234"].
        lineas.SetText(texto);
        if (lineas.Count() == 0)
            continue;
        const std::string tabla = lineas[0];
        TStringList extra;
        for (int i = 1; i < lineas.Count(); ++i)
            extra.Add(lineas[i]);
        for (TIBCustomDataSet *d : findChildren<TIBCustomDataSet *>()) {
            if (!d->Active())
                continue;
            std::string nombre;
            GetDatasetTableName(d, nombre);
            // Datasets whose table name cannot be found are also offered, so an override can
            // decide for them. The base RefrescarSiTabla compares the names again and skips them.
            if (nombre == tabla || nombre.empty())
                RefrescarSiTabla(*d, tabla, extra);
        }
    }
}

void TFormBase::RefrescarSiTabla(TDataSet &dataSet, const std::string &tabla, const TStringList &extra)
{
    (void)extra;
    if (!dataSet.Active())
        return;
    std::string nombre;
    GetDatasetTableName(&dataSet, nombre);
    if (nombre != tabla)
        return;
    // The wait cursor is restored both after a normal reopen and before a failure is rethrown, so
    // the override cursor stack stays balanced.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ReopenKeepingPosition(dataSet, true);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}

void TFormBase::OnUWMPostDataSet(QObject *objeto)
{
    // The object is either a dataset or one of its fields. A field supplies its dataset, plus its
    // name for the trace.
    TDataSet *d = qobject_cast<TDataSet *>(objeto);
    std::string campo;
    if (!d) {
        auto *f = qobject_cast<TField *>(objeto);
        if (!f)
            return;
        // A field whose DelayPost property is true is not posted on this request.
        if (f->metaObject()->indexOfProperty("DelayPost") >= 0 && f->property("DelayPost").toBool())
            return;
        d = f->DataSet();
        campo = f->FieldName();
    }
    // Only a dataset in edit or insert state is posted; any other state leaves the request without
    // effect.
    if (!d || (d->State() != dsEdit && d->State() != dsInsert))
        return;
    // DisableControls is paired with EnableControls on both the normal and the failing path.
    d->DisableControls();
    try {
        if (auto *ib = qobject_cast<TIBCustomDataSet *>(d)) {
            // InsercionManual is read before Post, because after the post it decides whether the
            // dataset is reopened.
            const bool manual =
                ib->metaObject()->indexOfProperty("InsercionManual") >= 0 && ib->property("InsercionManual").toBool();
            // Traces the field's value before and after Post, to show what the post changed in it.
            auto traza = [&] {
                if (!campo.empty()) {
                    TField &f = ib->FieldByName(campo);
                    Trace(tlTrace, "TFormBase.OnUWMPostDataSet " + campo + " IsNull: " + (f.IsNull() ? "1" : "0") +
                                       ", AsString: " + f.AsString());
                }
            };
            traza();
            ib->Post();
            traza();
            // CommitRetaining commits the posted record while keeping the transaction and its open
            // datasets alive.
            if (ib->Transaction() && ib->Transaction()->Active())
                ib->Transaction()->CommitRetaining();
            // A dataset with manual insertion is reopened at its position so that it shows the
            // record as stored.
            if (manual)
                ReopenKeepingPosition(*ib, true);
        } else {
            d->Post();
        }
    } catch (...) {
        d->EnableControls();
        throw;
    }
    d->EnableControls();
}

// Sets procesar to false when the focused control handles the key itself; procesarMenus always
// ends up equal to procesar. For example, F2 in a TZvoDBEdit goes to the edit, not to the menus.
void TFormBase::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                             bool &procesarMenus, bool &consumir)
{
    (void)consumir;
    if (!control)
        return;
    const Qt::KeyboardModifiers s = Mods(shift);
    // True with no modifiers, with Shift alone, or with Shift+Ctrl.
    const bool sinCtrl = s == Qt::NoModifier || s == Qt::ShiftModifier || s == (Qt::ShiftModifier | Qt::ControlModifier);
    auto en = [key](std::initializer_list<int> keys) {
        for (int k : keys)
            if (k == key)
                return true;
        return false;
    };
    const bool flechas = en({Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down});
    const bool navegacion = en({Qt::Key_Tab, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home}) ||
                            EsEnter(key) || flechas;
    const bool edicion = navegacion || en({Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_Delete});
    const bool teclaDeDato = edicion || key == Qt::Key_F2;
    procesar = true;
    if (qobject_cast<TZvoDBEdit *>(control) || qobject_cast<TZvoDBMemo *>(control)) {
        // The data controls move, post and page records themselves.
        if (sinCtrl && teclaDeDato)
            procesar = false;
    } else if (qobject_cast<QTreeView *>(control)) {
        // A tree view keeps only unmodified navigation keys. Backspace, Insert and Delete still go
        // to the form.
        if (s == Qt::NoModifier && navegacion)
            procesar = false;
    } else if (qobject_cast<QAbstractItemView *>(control)) {
        // Other item views keep the editing keys, and also Ctrl+Enter.
        if ((sinCtrl && edicion) || (s == Qt::ControlModifier && EsEnter(key)))
            procesar = false;
    } else if (qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control)) {
        if (sinCtrl && edicion)
            procesar = false;
    }
    if (procesar) {
        // A line edit keeps its arrows unless they cannot move. For "abc" fully selected, Left
        // passes to the form while Right stays in the edit; on an empty edit, both arrows pass to
        // the form.
        if (auto *e = qobject_cast<QLineEdit *>(control)) {
            const int l = int(e->text().size());
            const int selLen = int(e->selectedText().size());
            const int selStart = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            if (key == Qt::Key_Right && (selLen < l || selStart < l))
                procesar = false;
            else if (key == Qt::Key_Left && (selLen < l || selStart > 0))
                procesar = false;
        }
    }
    procesarMenus = procesar;
}

bool TFormBase::PasoMenus(int key, Qt::KeyboardModifiers shift, bool atajoDeComponente)
{
    if (!MenusDB)
        return false;
    // FormKeyDown asks with atajoDeComponente true first, then with false, so each kind of
    // shortcut is looked up separately.
    QObject *r = MenusDB->GetControlPorAtajo(QKeyCombination(Mods(shift), Qt::Key(key)), atajoDeComponente);
    if (!r)
        return false;
    // Only a button or an action is run. Any other kind of object found counts as not used.
    if (auto *b = qobject_cast<QAbstractButton *>(r)) {
        b->click();  // a toggle button changes its state with the click
        return true;
    }
    if (auto *a = qobject_cast<QAction *>(r)) {
        a->trigger();
        return true;
    }
    return false;
}

bool TFormBase::EjecutarPorNombre(const char *accion)
{
    // With no main module, or no action under that name, nothing runs and false is returned. The
    // empty names given for PageUp and PageDown take this path.
    QAction *a = dmPrincipal_ ? dmPrincipal_->Accion(accion) : nullptr;
    return a && dmPrincipal_->EjecutarAccion(a);
}

int TFormBase::FormKeyDown(int key, Qt::KeyboardModifiers shift, bool *filtroLaGuarda)
{
    QWidget *c = GetControlActivo(this);
    bool usada = false, procesar = true, procesarMenus = true, consumir = false;
    FiltroTeclas(c, key, shift, procesar, procesarMenus, consumir);
    // Tells the caller that the filter kept the key from both the component shortcuts and the
    // menus.
    if (filtroLaGuarda)
        *filtroLaGuarda = !procesar && !procesarMenus;
    if (!usada && procesar)
        usada = PasoMenus(key, shift, true);
    if (!usada && procesarMenus)
        usada = PasoMenus(key, shift, false);
    if (!usada && procesar && dmPrincipal_) {
        const Qt::KeyboardModifiers s = Mods(shift);
        // The main module's action shortcuts are matched here only when the form has no menu bar.
        // Only the first key of a shortcut is compared, so Ctrl+S matches key S with exactly Ctrl.
        if (!findChild<QMenuBar *>()) {
            for (QAction *a : dmPrincipal_->ZvoActions()) {
                const QKeySequence seq = a->shortcut();
                if (!seq.isEmpty() && seq[0].key() == key && seq[0].keyboardModifiers() == s) {
                    usada = dmPrincipal_->EjecutarAccion(a);
                    break;
                }
            }
        }
        if (!usada) {
            const bool ctrl = s & Qt::ControlModifier;
            // Plain Enter is not run as an action. Outside buttons and the children of tree views
            // it becomes Tab, and since usada stays false, the caller gets Qt::Key_Tab back.
            if (EsEnter(key) && s == Qt::ControlModifier)
                usada = EjecutarPorNombre("DBOjear");
            else if (EsEnter(key) && s == Qt::NoModifier) {
                if (c && !qobject_cast<QAbstractButton *>(c) && !qobject_cast<QTreeView *>(c->parentWidget()))
                    key = Qt::Key_Tab;
            } else if (key == Qt::Key_Escape)
                usada = EjecutarPorNombre("DBEscape");
            else if (key == Qt::Key_PageUp)
                usada = EjecutarPorNombre(ctrl ? "NavCtrlPgUp" : s == Qt::NoModifier ? "DBAnterior" : "");
            else if (key == Qt::Key_PageDown)
                usada = EjecutarPorNombre(ctrl ? "NavCtrlPgDown" : s == Qt::NoModifier ? "DBSiguiente" : "");
            else if (key == Qt::Key_Left)
                usada = EjecutarPorNombre("NavIzquierda");
            else if (key == Qt::Key_Up)
                usada = EjecutarPorNombre("NavArriba");
            else if (key == Qt::Key_Right)
                usada = EjecutarPorNombre("NavDerecha");
            else if (key == Qt::Key_Down)
                usada = EjecutarPorNombre("NavAbajo");
        }
    }
    // 0 tells the caller that the key was used or consumed. Otherwise the possibly changed key is
    // returned.
    return usada || consumir ? 0 : key;
}
