/*
 * Framework forms are built in two stages: the constructor numbers the form and inherits a data
 * module, then Construir runs Loaded (MDI or hidden placement, focus filters on data controls,
 * zoom) and AfterConstruction (transaction, datasets, title, deferred after-create message).
 * Private messages arrive as events and are dispatched in event(). Closing goes closeEvent →
 * DoClose, which posts pending edits, ends the transaction and re-enables the opener. ShowModal
 * runs a nested event loop that SetModalResult, closeEvent and hideEvent end. DeshabilitarVentanas
 * records each window it disables so HabilitarVentanas re-enables exactly those.
 */
#include "framework/forms/zvoformbase.h"

#include "framework/forms/zovrautilswin.h"

#include <atomic>

#include "base/core/trace.h"
#include "base/core/zvostringlist.h"
#include "base/text/textlists.h"
#include "base/text/texttemplate.h"
#include "database/dataset/datasethelpers.h"
#include "framework/dialogs/zvomensajes.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibtransaction.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// A QPointer, so MainForm() returns null rather than a dangling pointer once the main form is
// destroyed.
QPointer<QWidget> mainForm;

// The hourglass for a block, put back also when the block raises.
class TCursorEspera {
public:
    // Qt stacks override cursors, so nested blocks each push one and each destructor pops its own.
    TCursorEspera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorEspera() { QGuiApplication::restoreOverrideCursor(); }
};

// Null for null or non-framework widgets; callers use this to treat plain Qt windows differently.
TZvoFormBase *AsFormBase(QWidget *w) { return qobject_cast<TZvoFormBase *>(w); }

}  // namespace

std::function<void(const std::exception &)> TZvoFormBase::OnExcepcion;

QWidget *TZvoFormBase::MainForm() { return mainForm.data(); }
void TZvoFormBase::SetMainForm(QWidget *form) { mainForm = form; }

// A set OnExcepcion replaces the default trace and message entirely.
void TZvoFormBase::ManejarExcepcion(const std::exception &e)
{
    if (OnExcepcion) {
        OnExcepcion(e);
        return;
    }
    TraceException(&e);
    MostrarMensaje(e.what());
}

TZvoFormBase::TZvoFormBase(QWidget *owner)
    : QWidget(owner, Qt::Window), parametros_(std::make_unique<TStringList>())
{
    // Closing frees the form unless closeEvent clears this for caHide.
    setAttribute(Qt::WA_DeleteOnClose);
    static std::atomic<qulonglong> creados{0};
    // Pre-increment, so the first form made gets 1, the next 2, and so on across threads.
    setProperty(kPropiedadOrden, ++creados);
    // The data module comes from the opener, else from the main form, before anything reads it.
    if (TZvoFormBase *o = AsFormBase(owner))
        dataModule_ = o->DataModule();
    else if (TZvoFormBase *m = AsFormBase(MainForm()))
        dataModule_ = m->DataModule();
}

TZvoFormBase::~TZvoFormBase()
{
    // Nothing may leave a destructor: a post that fails here is traced and the edit is lost
    // with the form, as the user closing it without saving would lose it.
    try {
        PostDataSets();
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("PostDataSets al destruir ") + objectName().toStdString() + ": " + e.what());
    } catch (...) {
        TraceSafe(tlError, "PostDataSets al destruir: error desconocido");
    }
    try {
        if (transaction_ && AutoCommit && transaction_->Active())
            transaction_->SetActive(false);
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("Fin de transacción al destruir: ") + e.what());
    }
    if (mainForm == this)
        mainForm = nullptr;
}

// Loaded runs while construyendo_ is still true, so a SetIBTransaction there does not re-point
// datasets and GetTitulo returns Titulo unchanged; AfterConstruction runs with it false.
void TZvoFormBase::Construir()
{
    Loaded();
    construyendo_ = false;
    AfterConstruction();
}

void TZvoFormBase::SetId(int value)
{
    if (value != id_)
        id_ = value;
}

void TZvoFormBase::SetCode(const std::string &value) { AsignarCode(value); }

// Equal text returns early so Parametros is not rebuilt; otherwise it is rebuilt with ';' as the
// delimiter, '"' and '\'' as quote characters and '=' as the name-value sign.
void TZvoFormBase::AsignarCode(const std::string &text)
{
    if (text == code_)
        return;
    code_ = text;
    StringToList(text, parametros_.get(), true, true, TZvoCharSet{';'}, TZvoCharSet{'"', '\''}, '=', false);
}

void TZvoFormBase::SetDataModule(QObject *dm)
{
    if (dm != dataModule_)
        dataModule_ = dm;
}

// Only datasets still on the old transaction follow the new one; a dataset on another transaction
// keeps it. During construction only the member changes.
void TZvoFormBase::SetIBTransaction(const std::shared_ptr<TIBTransaction> &transaction)
{
    if (transaction != transaction_ && !construyendo_) {
        for (TIBCustomDataSet *d : findChildren<TIBCustomDataSet *>())
            if (d->Transaction() == transaction_)
                d->SetTransaction(transaction);
    }
    transaction_ = transaction;
}

void TZvoFormBase::Loaded()
{
    auto *ownerForm = qobject_cast<QWidget *>(parent());
    auto *ownerBase = AsFormBase(ownerForm);
    // A form opened from a modal or frameless window must not become an MDI child, since it could
    // not be reached behind the modal one; it starts hidden instead.
    if (ownerForm && ((ownerBase && ownerBase->EsModal()) || ownerForm->isModal() ||
                      (ownerForm->windowFlags() & Qt::FramelessWindowHint))) {
        EsMDIChild = false;
        setVisible(false);
    } else if (EsMDIChild) {
        // The main form never adds itself; its subwindow frame is also freed on close.
        if (TZvoFormBase *m = AsFormBase(MainForm()); m && m != this && m->MdiArea())
            m->MdiArea()->addSubWindow(this)->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Data controls report leaving to DBControlOnExit.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->metaObject()->indexOfProperty("DataSource") >= 0)
            w->installEventFilter(this);
    // Copies the main form's zoom; SetZoom ignores an equal factor.
    if (TZvoFormBase *m = AsFormBase(MainForm()); m && m != this)
        SetZoom(m->Zoom());
}

void TZvoFormBase::AfterConstruction()
{
    DoCreate();
    // The transaction is activated only when its database is already connected; OnAbrirDatasets
    // may clear continuar to skip DoAbrirDatasets. The title comes after opening so the header
    // record exists.
    if (AbrirDatasets) {
        try {
            TCursorEspera espera;
            if (transaction_ && transaction_->DefaultDatabase()) {
                Trace(tlTrace, "DefaultDatabase: " + transaction_->DefaultDatabase()->DatabaseName());
                if (!transaction_->Active() && transaction_->DefaultDatabase()->Connected())
                    transaction_->SetActive(true);
            }
            bool continuar = true;
            if (OnAbrirDatasets)
                OnAbrirDatasets(*this, continuar);
            if (continuar)
                DoAbrirDatasets();
            PonerTitulo();
        } catch (...) {
            // The close is posted, so it runs after the caller has seen the exception;
            // UWM_DESPUESDECREAR is then never posted.
            PostZvoMessage(this, UWM_CERRAR);
            throw;
        }
    }
    // Posted, so DespuesDeCrear runs only after Crear has returned and the caller has finished
    // setting up the form.
    PostZvoMessage(this, UWM_DESPUESDECREAR);
}

bool TZvoFormBase::event(QEvent *e)
{
    if (e->type() < QEvent::User)
        return QWidget::event(e);
    // Other user-range events that are not framework messages go to QWidget.
    auto *m = dynamic_cast<TZvoMessageEvent *>(e);
    if (!m)
        return QWidget::event(e);
    switch (m->Mensaje) {
    case UWM_COMANDODIFERIDO:
        ComandoDiferido(*m);
        return true;
    case UWM_CERRAR:
        close();
        return true;
    case UWM_DESPUESDECREAR:
        DespuesDeCrear();
        // Set after DespuesDeCrear returns, so Creado() is still false inside it.
        creado_ = true;
        return true;
    case UWM_ENFOCARCONTROL:
        if (auto *w = qobject_cast<QWidget *>(m->Objeto))
            EnfocarControl(w);
        return true;
    default:
        return QWidget::event(e);
    }
}

bool TZvoFormBase::eventFilter(QObject *watched, QEvent *e)
{
    // Never consumes the event; only controls with a DataSource property have this filter
    // installed.
    if (e->type() == QEvent::FocusOut)
        DBControlOnExit(watched);
    return QWidget::eventFilter(watched, e);
}

void TZvoFormBase::DoClose(TCloseAction &action)
{
    Trace(tlTrace, "Closing form " + objectName().toStdString() + " [" + metaObject()->className() + "]");
    action = caFree;
    if (OnClose)
        OnClose(*this, action);
    // OnClose setting caNone keeps the form open with nothing posted.
    if (action == caNone)
        return;
    try {
        PostDataSets();
    } catch (...) {
        // A failed post turns into a refused close: closeEvent catches this, reports it and
        // ignores the close.
        action = caNone;
        throw;
    }
    if (transaction_ && AutoCommit && transaction_->Active())
        transaction_->SetActive(false);
    // The opener is re-enabled and shown for caHide as well as caFree.
    if (QWidget *padre = FormPadre.data()) {
        padre->setEnabled(true);
        padre->show();
        if (TZvoFormBase *p = AsFormBase(padre))
            p->FormHijoCerrado(this);
        FormPadre = nullptr;
    }
    if (OnBeforeClose)
        OnBeforeClose(*this);
}

void TZvoFormBase::closeEvent(QCloseEvent *e)
{
    TCloseAction action = caFree;
    try {
        DoClose(action);
    } catch (const std::exception &ex) {
        action = caNone;
        ManejarExcepcion(ex);
    }
    if (action == caNone) {
        e->ignore();
        return;
    }
    // caHide keeps the object alive so it can be shown again; caFree lets Qt delete it.
    setAttribute(Qt::WA_DeleteOnClose, action == caFree);
    // Ends a running ShowModal loop.
    if (modalLoop_)
        modalLoop_->quit();
    e->accept();
}

void TZvoFormBase::showEvent(QShowEvent *e)
{
    try {
        // Runs on every show, so a modal form whose hideEvent ended the transaction gets it back
        // when shown again.
        if (transaction_ && !transaction_->Active() && transaction_->DefaultDatabase() &&
            transaction_->DefaultDatabase()->Connected())
            transaction_->SetActive(true);
    } catch (const std::exception &ex) {
        // Reported only; the form still shows.
        ManejarExcepcion(ex);
    }
    QWidget::showEvent(e);
}

void TZvoFormBase::hideEvent(QHideEvent *e)
{
    // Only modal forms post and end the transaction on hide; a hide without a result counts as
    // cancel.
    if (modal_) {
        try {
            PostDataSets();
            if (transaction_ && transaction_->Active() && AutoCommit)
                transaction_->SetActive(false);
        } catch (const std::exception &ex) {
            ManejarExcepcion(ex);
        }
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        if (modalLoop_)
            modalLoop_->quit();
    }
    QWidget::hideEvent(e);
}

int TZvoFormBase::ShowModal()
{
    modalResult_ = mrNone;
    modal_ = true;
    setWindowModality(Qt::ApplicationModal);
    QPointer<TZvoFormBase> self(this);
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    // Skips the loop when a handler run by show already set a result or hid the form.
    if (modalResult_ == mrNone && isVisible())
        loop.exec();
    // When the form was destroyed during the loop no member may be touched.
    if (!self)
        return mrCancel;
    modalLoop_ = nullptr;
    // Hides while modal_ is still true, so hideEvent still posts, ends the transaction and sets
    // mrCancel if no result was given.
    if (isVisible())
        hide();
    modal_ = false;
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TZvoFormBase::SetModalResult(int value)
{
    modalResult_ = value;
    // mrNone never ends the loop.
    if (value != mrNone && modalLoop_)
        modalLoop_->quit();
}

bool TZvoFormBase::PostDataSets()
{
    bool any = false;
    // Stops at the first post that raises; later datasets stay in edit. A dataset shared by two
    // sources is posted once, since after the post its state no longer matches.
    for (TDataSource *s : findChildren<TDataSource *>()) {
        TDataSet *d = s->DataSet();
        if (d && (d->State() == dsEdit || d->State() == dsInsert)) {
            d->Post();
            any = true;
        }
    }
    return any;
}

bool TZvoFormBase::CancelDataSets()
{
    // The returned flag lets CancelarForm tell an edit discard from a form cancel.
    bool any = false;
    for (TDataSource *s : findChildren<TDataSource *>()) {
        TDataSet *d = s->DataSet();
        if (d && (d->State() == dsEdit || d->State() == dsInsert)) {
            d->Cancel();
            any = true;
        }
    }
    return any;
}

TDataSource *TZvoFormBase::GetActiveDataSource() const
{
    QWidget *c = focusWidget();
    // Null when nothing has focus, the focus widget has no DataSource property or its value is not
    // a TDataSource.
    if (!c || c->metaObject()->indexOfProperty("DataSource") < 0)
        return nullptr;
    return qobject_cast<TDataSource *>(c->property("DataSource").value<QObject *>());
}

TDataSet *TZvoFormBase::GetActiveDataSet() const
{
    TDataSource *s = GetActiveDataSource();
    return s ? s->DataSet() : nullptr;
}

TDataSet *TZvoFormBase::GetDataSetCab() const
{
    // The first descendant named "cab" in any letter case.
    for (TDataSet *d : findChildren<TDataSet *>())
        if (d->objectName().toUpper() == QLatin1String("CAB"))
            return d;
    return nullptr;
}

void TZvoFormBase::SetZoom(double factor)
{
    if (factor <= 0 || factor == zoom_)
        return;
    TCursorEspera espera;
    // Relative to the current zoom: going from 1.0 to 1.5 turns a 10-point font into 15. Fonts
    // sized in pixels (pointSizeF not positive) keep their size.
    const double ratio = factor / zoom_;
    zoom_ = factor;
    for (QAbstractItemView *g : findChildren<QAbstractItemView *>()) {
        QFont f = g->font();
        if (f.pointSizeF() > 0)
            f.setPointSize(int(std::nearbyint(f.pointSizeF() * ratio)));
        g->setFont(f);
    }
    for (QToolBar *t : findChildren<QToolBar *>())
        t->setToolButtonStyle(ratio > 1 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void TZvoFormBase::FormHijoCerrado(QWidget *child) { (void)child; }

void TZvoFormBase::EnfocarControl(QWidget *control)
{
    // Shows the pages up to it first, so a control on a hidden tab gets the focus too.
    if (control)
        control->setFocus(Qt::OtherFocusReason);
}

std::string TZvoFormBase::GetTitulo() const
{
    // While constructing, Titulo is returned even when empty, since the header dataset is not open
    // yet.
    if (!Titulo.empty() || construyendo_)
        return Titulo;
    if (auto *cab = dynamic_cast<TIBCustomDataSet *>(GetDataSetCab())) {
        std::string caption;
        GetRecordCaption(*cab, std::string(), caption);
        return caption;
    }
    return {};
}

void TZvoFormBase::PonerTitulo()
{
    if (OnPonerTitulo) {
        OnPonerTitulo(*this);
        return;
    }
    std::string caption;
    // Titulo is a template filled from the header record and Variables; without it the header
    // record's caption is used.
    if (!Titulo.empty())
        ProcessTemplate(Titulo, dynamic_cast<const ITemplateRecord *>(GetDataSetCab()), Variables, caption);
    else
        caption = GetTitulo();
    const QString q = QString::fromStdString(caption);
    // The window title is set only when it changes.
    if (q != windowTitle())
        setWindowTitle(q);
}

void TZvoFormBase::AceptarForm()
{
    PostDataSets();
    // A post or commit that raises leaves before the result is set.
    if (transaction_ && transaction_->Active() && AutoCommit)
        transaction_->Commit();
    // Only now: a modal form whose post failed stays open with its error.
    SetModalResult(mrOK);
    // A modal form ends through its result; only a non-modal one is closed here.
    if (!modal_)
        close();
}

void TZvoFormBase::CancelarForm()
{
    if (CancelDataSets())
        return;
    SetModalResult(mrCancel);
    if (transaction_ && transaction_->Active() && AutoCommit)
        transaction_->Rollback();
    if (!modal_)
        close();
}

void TZvoFormBase::EnfocarControlDiferido(QWidget *control)
{
    // Focus happens after the current event finishes; a null control is ignored.
    if (control)
        PostZvoMessage(this, UWM_ENFOCARCONTROL, 0, control);
}

void TZvoFormBase::DeshabilitarVentanas(bool todas)
{
    ventanasDeshabilitadas_.clear();
    // The form disables itself and is listed first, so HabilitarVentanas also re-enables it.
    if (isEnabled()) {
        ventanasDeshabilitadas_.emplace_back(this);
        setEnabled(false);
    }
    auto deshabilitar = [this, todas](QWidget *w) {
        // Already disabled windows are not recorded, so they stay disabled after
        // HabilitarVentanas.
        if (w == this || !w->isWindow() || !w->isEnabled())
            return;
        ventanasDeshabilitadas_.emplace_back(w);
        // A framework form disables itself and its own windows with its own list.
        if (TZvoFormBase *f = AsFormBase(w))
            f->DeshabilitarVentanas(todas);
        else
            w->setEnabled(false);
    };
    // Only the main form disables every screen form; Todas adds the direct child windows.
    if (MainForm() == this)
        for (QWidget *w : FormulariosPantalla())
            deshabilitar(w);
    if (todas)
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            deshabilitar(w);
}

void TZvoFormBase::HabilitarVentanas()
{
    for (const QPointer<QWidget> &p : ventanasDeshabilitadas_) {
        // Windows destroyed meanwhile are skipped.
        if (!p)
            continue;
        TZvoFormBase *f = AsFormBase(p.data());
        // The form itself is in its own list and is enabled directly, avoiding a recursive call.
        if (f && f != this)
            f->HabilitarVentanas();
        else
            p->setEnabled(true);
    }
    ventanasDeshabilitadas_.clear();
}
