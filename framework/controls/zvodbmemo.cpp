/*
 * A multi-line text editor bound to one dataset field through a data link whose callbacks drive
 * it. DataChange shows the field's text, or a "(label)" placeholder for memo and blob fields until
 * they are loaded. UpdateData writes the text back, and the read-only setters, EditingChange and
 * the focus events recompute whether the editor is read-only. Typing, pasting and deleting go
 * through only after PuedeEditar has the record in edit state. A "..." button asks the main form
 * for a lookup. cargado_ tells whether the editor holds the field's real text, and mostrando_
 * silences the textChanged handler while the code sets the text itself.
 */
#include "framework/controls/zvodbmemo.h"

#include "framework/controls/datacontrolrules.h"
#include "framework/controls/zvolabel.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformbase.h"
#include "framework/forms/zvoformmessages.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

namespace {
// True only for memo and blob fields; a null field gives false.
bool EsBlob(const TField *f) { return f && (f->DataType() == ftMemo || f->DataType() == ftBlob); }
}  // namespace

TZvoDBMemo::TZvoDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    link_.OnActiveChange = [this] {
        // A limit equal to a string field's size was taken from that field by DataChange, so it is
        // cleared to be taken again. For example, Size 40 and limit 40 give 0, and the next
        // DataChange sets the new field's size. A limit set to any other value stays.
        if (TField *f = link_.Field(); f && maxLength_ > 0 && maxLength_ == f->Size && f->DataType() == ftString)
            maxLength_ = 0;
        Captions();
    };
    link_.OnLayoutChange = [this] {
        LeerPropiedadesCampo();
        RefrescarEtiquetas();
    };
    setTabChangesFocus(true);
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    connect(button_, &QToolButton::clicked, this, [this] { BotonClick(); });
    labelCaptions_.OnChange = [this] { RefrescarEtiquetas(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (mostrando_)
            return;
        // Text past the limit is cut and the cursor is kept at most at the limit. For example,
        // with a limit of 10, pasting up to 14 characters with the cursor at 14 leaves 10
        // characters and the cursor at 10. mostrando_ stops the nested textChanged from
        // re-entering.
        if (maxLength_ > 0 && toPlainText().size() > maxLength_) {
            mostrando_ = true;
            QTextCursor c = textCursor();
            const int pos = qMin(c.position(), maxLength_);
            setPlainText(toPlainText().left(maxLength_));
            c = textCursor();
            c.setPosition(pos);
            setTextCursor(c);
            mostrando_ = false;
        }
        // A change from the mouse or the context menu: the record goes into edit, or the
        // field's value comes back.
        if (!link_.Field())
            return;
        // Only loaded text may mark the link modified. Otherwise Reset brings the field's value
        // back and undoes the change.
        if (cargado_ && (link_.Editing() || PuedeEditar()))
            link_.SetModified();
        else
            link_.Reset();
    });
}

TZvoDBMemo::~TZvoDBMemo()
{
    // Labels are detached so they do not point at a destroyed memo.
    for (TZvoLabel *l : labels_.Labels())
        l->SetZvoDBEdit(nullptr);
    // The callbacks are cleared before unlinking, so detaching the data source cannot call back
    // into this object.
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.OnEditingChange = nullptr;
    link_.OnActiveChange = nullptr;
    link_.OnLayoutChange = nullptr;
    link_.SetDataSource(nullptr);
}

QObject *TZvoDBMemo::DataSourceObjeto() const { return link_.DataSource(); }
// An object that is not a TDataSource casts to null, which unlinks the memo.
void TZvoDBMemo::SetDataSourceObjeto(QObject *o) { SetDataSource(qobject_cast<TDataSource *>(o)); }
QObject *TZvoDBMemo::FieldObjeto() const { return link_.Field(); }
void TZvoDBMemo::SetDataSource(TDataSource *source) { link_.SetDataSource(source); }

void TZvoDBMemo::SetDataField(const std::string &name)
{
    // A length taken from the old field follows the new one.
    if (TField *f = link_.Field(); f && maxLength_ > 0 && maxLength_ == f->Size && f->DataType() == ftString)
        maxLength_ = 0;
    link_.SetFieldName(name);
    TDataSet *ds = link_.DataSet();
    // Captions are skipped while the dataset has its controls disabled.
    if (!ds || !ds->ControlsDisabled())
        Captions();
}

void TZvoDBMemo::Captions()
{
    NormalizarDesc(labelCaptions_);
    CaptionsDelDiccionario(labelCaptions_, link_);
    LeerPropiedadesCampo();
}

void TZvoDBMemo::SetReadOnly(bool value)
{
    readOnly_ = value;
    link_.ReadOnly = SoloLecturaEfectivo();
    AplicarSoloLectura();
}

void TZvoDBMemo::SetDirectInput(bool value)
{
    directInput_ = value;
    link_.ReadOnly = SoloLecturaEfectivo();
    AplicarSoloLectura();
}

void TZvoDBMemo::AplicarSoloLectura()
{
    // Read-only when effectively read-only, while a not-null field is protected, or while focused
    // inside a form the main form keeps read-only.
    setReadOnly(SoloLecturaEfectivo() || protegido_ || (dentro_ && soloLecturaPorMain_));
    button_->setEnabled(BotonHabilitado());
}

bool TZvoDBMemo::BotonHabilitado() const { return !SoloLecturaEfectivo() && isEnabled(); }

void TZvoDBMemo::SetAutoDisplay(bool value)
{
    // Turning AutoDisplay on loads a blob at once; setting the same value again does nothing.
    if (value == autoDisplay_)
        return;
    autoDisplay_ = value;
    if (value && EsBlob(link_.Field()))
        CargarMemo();
}

void TZvoDBMemo::SetButtonOnlyWhenFocused(bool value)
{
    buttonOnlyWhenFocused_ = value;
    CalcularBotonVisible();
}

void TZvoDBMemo::SetColumna(int value)
{
    columna_ = value;
    // At design time the memo snaps to a column position; for example, column 2 gives x = 129 +
    // 274 = 403.
    if (Disenando && value >= 0)
        move(129 + 137 * value, y());
}

void TZvoDBMemo::SetAnchoEstandar(int value)
{
    anchoEstandar_ = value;
    static const int anchos[] = {60, 90, 240, 23, 120};
    // At design time, for example, value 3 gives a width of 240; values outside 1..5 leave the
    // width alone.
    if (Disenando && value >= 1 && value <= 5)
        resize(anchos[value - 1], height());
}

// Negative values become 0, which means no limit.
void TZvoDBMemo::SetMaxLength(int value) { maxLength_ = value < 0 ? 0 : value; }

void TZvoDBMemo::RefrescarEtiquetas()
{
    for (TZvoLabel *l : labels_.Labels()) {
        l->AjustarPosicion();
        l->ActualizarCaption();
    }
}

void TZvoDBMemo::LeerPropiedadesCampo()
{
    const std::string caption = CaptionCampo(link_);
    // The caption is written only when it differs, which avoids a needless OnChange label refresh.
    if (labelCaptions_.Values("FieldName") != caption)
        labelCaptions_.SetValues("FieldName", caption);
}

void TZvoDBMemo::MostrarTexto(const QString &t)
{
    // Identical text is skipped, so the cursor is kept and textChanged does not fire.
    if (t == toPlainText())
        return;
    mostrando_ = true;
    setPlainText(t);
    mostrando_ = false;
}

void TZvoDBMemo::DataChange()
{
    TField *f = link_.Field();
    if (!f) {
        // With no field, design time shows the object's name and run time shows nothing; the limit
        // is cleared.
        MostrarTexto(Disenando ? objectName() : QString());
        cargado_ = false;
        maxLength_ = 0;
    } else if (EsBlob(f)) {
        // A blob is loaded when AutoDisplay is on, or reloaded when the record is being edited and
        // it was already loaded. Otherwise the placeholder shows and cargado_ stays false, so
        // typing is blocked until Enter loads it.
        if (autoDisplay_ || (link_.Editing() && cargado_)) {
            cargado_ = false;
            CargarMemo();
        } else {
            MostrarTexto(QStringLiteral("(%1)").arg(QString::fromStdString(f->DisplayLabel())));
            cargado_ = false;
        }
    } else {
        MostrarTexto(QString::fromStdString(f->DisplayText()));
        cargado_ = true;
    }
    // A string field with no explicit limit is limited to its size.
    if (f && f->DataType() == ftString && maxLength_ == 0)
        maxLength_ = f->Size;
    RefrescarEtiquetas();
}

void TZvoDBMemo::CargarMemo()
{
    TField *f = link_.Field();
    // Loads only once; when cargado_ is already true the shown text is kept.
    if (cargado_ || !EsBlob(f))
        return;
    MostrarTexto(QString::fromStdString(f->Text()));
    cargado_ = true;
}

void TZvoDBMemo::UpdateData()
{
    // A placeholder that was never loaded is never written into the field.
    if (cargado_ && link_.CanModify())
        link_.Field()->SetText(toPlainText().toStdString());
    RefrescarEtiquetas();
}

void TZvoDBMemo::EditingChange() { AplicarSoloLectura(); }

bool TZvoDBMemo::PuedeEditar()
{
    if (isReadOnly() || !CampoModificable(link_.Field()) || !link_.Active())
        return false;
    // True when already editing, or when the link's Edit succeeds.
    return link_.Editing() || link_.Edit();
}

void TZvoDBMemo::PostCampo(bool flag)
{
    (void)flag;
    TDataSet *ds = link_.DataSet();
    if (!link_.Field() || !ds || !ds->Active())
        return;
    PostCampoDeControl(this, link_, false);
}

void TZvoDBMemo::CalcularBotonVisible()
{
    // -1 means the main form has not been asked yet, so it is asked once and the answer cached.
    // focusInEvent sets -1 and focusOutEvent sets 0, which hides the button.
    if (estadoOjear_ == -1)
        if (QWidget *main = TZvoFormBase::MainForm())
            estadoOjear_ = int(SendZvoMessage(main, UWM_PUEDEOJEAR, 0, this));
    button_->setVisible(Disenando ||
                        (isVisible() && (hasFocus() || !buttonOnlyWhenFocused_) && estadoOjear_ > 0));
    ColocarBoton();
}

void TZvoDBMemo::ColocarBoton()
{
    const int ancho = 23;
    const int barra = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    // The button sits at the top right, inside the scroll bar, with its height capped at 24 (a
    // height of 20 gives 16). The right viewport margin of 25 keeps text from running under it.
    button_->setGeometry(width() - ancho - barra - 2, 2, ancho, qMin(height() - 4, 24));
    setViewportMargins(0, 0, button_->isVisible() ? ancho + 2 : 0, 0);
}

void TZvoDBMemo::BotonClick()
{
    // OnButtonClick, when set, replaces the main form's lookup.
    if (SoloLecturaEfectivo())
        return;
    if (OnButtonClick) {
        OnButtonClick(*this);
        return;
    }
    if (QWidget *main = TZvoFormBase::MainForm())
        SendZvoMessage(main, UWM_OJEAR, 0, this);
}

void TZvoDBMemo::showEvent(QShowEvent *e)
{
    QPlainTextEdit::showEvent(e);
    if (!preguntadoMain_) {
        preguntadoMain_ = true;
        // Asked once, on the first show, and not when the memo lives on the main form itself; a
        // negative answer makes the memo read-only while it has the focus.
        if (QWidget *main = TZvoFormBase::MainForm(); main && main != window())
            soloLecturaPorMain_ = SendZvoMessage(main, UWM_SOLOLECTURA) < 0;
    }
    CalcularBotonVisible();
}

void TZvoDBMemo::hideEvent(QHideEvent *e)
{
    QPlainTextEdit::hideEvent(e);
    button_->hide();
}

void TZvoDBMemo::changeEvent(QEvent *e)
{
    QPlainTextEdit::changeEvent(e);
    // Keeps the button's enabled state in step with the memo's.
    if (e->type() == QEvent::EnabledChange)
        button_->setEnabled(BotonHabilitado());
}

void TZvoDBMemo::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    ColocarBoton();
}

void TZvoDBMemo::moveEvent(QMoveEvent *e)
{
    QPlainTextEdit::moveEvent(e);
    RefrescarEtiquetas();
}

void TZvoDBMemo::focusInEvent(QFocusEvent *e)
{
    // dentro_ is still true when focusOutEvent let the focus go only to another window or a popup,
    // so re-entering skips the setup.
    if (dentro_) {
        QPlainTextEdit::focusInEvent(e);
        return;  // back from another window or a menu: still in the same memo
    }
    dentro_ = true;
    // Forces the main form to be asked again on each real entry.
    estadoOjear_ = -1;
    CalcularBotonVisible();
    QPlainTextEdit::focusInEvent(e);
    MostrarEnScrollArea(this);
    CalcularBotonVisible();
    if (TField *f = link_.Field()) {
        if (TienePropiedad(f, "HelpContext"))
            setProperty("HelpContext", f->property("HelpContext"));
        // A protected not-null field shows the window background and is read-only until the focus
        // really leaves.
        if (ProtegerCampoNoNulo(f) && !isReadOnly()) {
            protegido_ = true;
            QPalette p = palette();
            p.setColor(QPalette::Base, p.color(QPalette::Window));
            setPalette(p);
        }
        AplicarSoloLectura();
    }
}

void TZvoDBMemo::focusOutEvent(QFocusEvent *e)
{
    // Another window or a menu took the focus for a while: the user has not left the memo.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
        QPlainTextEdit::focusOutEvent(e);
        return;
    }
    dentro_ = false;
    if (protegido_) {
        protegido_ = false;
        setPalette(QPalette());
        AplicarSoloLectura();
    }
    // 0 hides the button once the memo is left.
    estadoOjear_ = 0;
    CalcularBotonVisible();
    QPlainTextEdit::focusOutEvent(e);
    AplicarSoloLectura();
    // The text goes into the record; posting it is the form's (DBControlOnExit), since the
    // memo of a record being inserted must not post it on its own.
    try {
        // While editing, only modified text is written into the record; when not editing or the
        // field cannot be modified, Reset restores the field's text.
        if (link_.CanModify() && link_.Editing()) {
            if (link_.Modified())
                link_.UpdateRecord();
        } else {
            link_.Reset();
        }
    } catch (const std::exception &error) {
        // On failure, any pending edit or insert is cancelled, the focus returns here and the
        // error is reported.
        if (TDataSet *ds = link_.DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Cancel();
        SetFocusVisible(this);
        TZvoFormBase::ManejarExcepcion(error);
    }
}

void TZvoDBMemo::insertFromMimeData(const QMimeData *source)
{
    // Paste only into loaded text of an editable record.
    if (cargado_ && PuedeEditar())
        QPlainTextEdit::insertFromMimeData(source);
}

bool TZvoDBMemo::Tecla(QKeyEvent *e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    TDataSet *ds = link_.DataSet();
    QTextCursor c = textCursor();
    const int l = int(toPlainText().size());
    // True when the whole non-empty text is selected; for example, length 5 with a selection from
    // 0 to 5.
    const bool todo = l > 0 && c.selectionStart() == 0 && c.selectionEnd() == l;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Ctrl switches pages. Otherwise a pending change is written, the record moves and the new
        // text is selected.
        if (mods & Qt::ControlModifier) {
            CambiarPagina(this, key == Qt::Key_PageDown);
        } else if (ds && link_.Active()) {
            if (link_.Modified())
                link_.UpdateRecord();
            MoverRegistro(*ds, key == Qt::Key_PageDown);
            selectAll();
        }
        return true;
    case Qt::Key_Escape:
        // In edit or insert, Escape reverts the field; otherwise it closes the form.
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            link_.Reset();
            selectAll();
        } else if (auto *form = qobject_cast<TZvoFormBase *>(window())) {
            form->close();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plain Enter without WantReturns moves to the next control. Otherwise, the first Enter
        // loads an unloaded blob, and later ones add a line only if the record is editable.
        if (mods == Qt::NoModifier && !WantReturns) {
            IrControlSiguiente(this);
            return true;
        }
        if (!cargado_) {
            CargarMemo();
            return true;
        }
        if (!PuedeEditar())
            return true;
        QPlainTextEdit::keyPressEvent(e);
        return true;
    case Qt::Key_Right:
        // With the cursor at the end or all text selected, the arrow moves to the neighbouring
        // control; Left works the same way at the start.
        if (todo || c.position() >= l) {
            IrControlDerecha(this);
            return true;
        }
        return false;
    case Qt::Key_Left:
        if (todo || c.position() <= 0) {
            IrControlIzquierda(this);
            return true;
        }
        return false;
    case Qt::Key_F3:
        return true;
    case Qt::Key_F2:
        // F2 toggles between moving the cursor to the end and, once there, selecting everything.
        if (c.position() < l)
            moveCursor(QTextCursor::End);
        else
            selectAll();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (cargado_ && PuedeEditar())
            QPlainTextEdit::keyPressEvent(e);
        return true;
    default:
        break;
    }
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        (key == Qt::Key_Insert && (mods & Qt::ShiftModifier))) {
        if (cargado_ && PuedeEditar())
            QPlainTextEdit::keyPressEvent(e);
        return true;
    }
    const QString t = e->text();
    // Multi-character text, Ctrl or Alt chords and control characters other than Tab go to the
    // base editor, so Ctrl+C still copies.
    if (t.size() != 1 || (mods & (Qt::ControlModifier | Qt::AltModifier)) || (t[0].unicode() < 32 && t[0] != QLatin1Char('\t')))
        return false;
    // A space in an empty or fully selected memo opens the lookup when the main form answered 2.
    if (t[0] == QLatin1Char(' ') && estadoOjear_ == 2 && (l == 0 || todo)) {
        selectAll();
        if (QWidget *main = TZvoFormBase::MainForm())
            SendZvoMessage(main, UWM_OJEAR, 1, this);
        return true;
    }
    // Every other character is consumed, but it is typed only into loaded text the field accepts,
    // once the record can be edited.
    if (cargado_ && CampoAceptaCaracter(link_.Field(), t[0]) && PuedeEditar())
        QPlainTextEdit::keyPressEvent(e);
    return true;
}

void TZvoDBMemo::keyPressEvent(QKeyEvent *e)
{
    // A memo with no field behaves as a plain text editor.
    if (!link_.Field()) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    try {
        if (Tecla(e)) {
            e->accept();
            return;
        }
    } catch (const std::exception &error) {
        // An exception from editing is reported through the form and the key is consumed.
        e->accept();
        TZvoFormBase::ManejarExcepcion(error);
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}
