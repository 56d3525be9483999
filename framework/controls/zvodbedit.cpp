/*
 * Binds a line edit to one field through link_, whose callbacks load the text (DataChange), write
 * it back (UpdateData) and, on activation or layout change, reread captions, field properties,
 * colours and dictionary warnings. Keys go first to TeclaNavegacion, which moves between controls,
 * records and pages, and then to CaracterTecleado, which filters characters and puts the record in
 * edit before the line edit takes them. Entering the field shows the edit text and asks the main
 * form about the lookup. Leaving it writes and posts, or cancels and brings the focus back if that
 * fails. AplicarSoloLectura combines four read-only causes, and ActualizarColor chooses among the
 * highlight, read-only and normal colours.
 */
#include "framework/controls/zvodbedit.h"

#include "database/dataset/zvoibdataset.h"
#include "database/dictionary/dicinterno.h"
#include "framework/controls/datacontrolrules.h"
#include "framework/controls/zvodlgsimpletextbox.h"
#include "framework/controls/zvolabel.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/forms/zvoformbase.h"
#include "framework/forms/zvoformmessages.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/dataset/memofield.h"
#include "platform/dataset/stringfield.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace {
// Sets a flag for the length of a scope and restores its former value on exit, including on an
// exception.
struct TBandera {
    explicit TBandera(bool &b, bool valor) : b_(b), antes_(b) { b_ = valor; }
    ~TBandera() { b_ = antes_; }
    bool &b_;
    bool antes_;
};

// Only plain string fields. Memo fields are false, so EditarTextoCampo handles them through the
// field's text rather than the box.
bool EsCampoTexto(const TField *f) { return f && f->DataType() == ftString; }

}  // namespace

TZvoDBEdit::TZvoDBEdit(QWidget *parent) : QLineEdit(parent)
{
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    link_.OnActiveChange = [this] { ActiveChange(); };
    link_.OnLayoutChange = [this] {
        LeerPropiedadesCampo();
        RefrescarEtiquetas();
        ActualizarColor();
    };
    link_.OnEditingChange = [] {};
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    connect(button_, &QToolButton::clicked, this, [this] { BotonClick(); });
    labelCaptions_.OnChange = [this] { RefrescarEtiquetas(); };
    // A change the keys did not announce (the context menu, a drop): the record goes into
    // edit with the new text kept, or the field's value comes back.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Already modified means the keys have put the record in edit, so there is nothing more to
        // do.
        if (!link_.Active() || link_.Modified())
            return;
        if (!link_.Editing()) {
            // Text and caret are saved in case Edit reloads the box from the field; they are put
            // back afterwards.
            const QString t = text();
            const int caret = cursorPosition();
            if (!CampoModificable(link_.Field()) || !link_.Edit()) {
                // The field cannot be edited, so its value returns to the box.
                link_.Reset();
                return;
            }
            setText(t);
            setCursorPosition(caret);
        }
        link_.SetModified();
    });
    // The height is at least 20.
    resize(width(), qMax(20, sizeHint().height()));
    setToolTipDuration(10000);
}

TZvoDBEdit::~TZvoDBEdit()
{
    // The labels are unbound, so none keeps pointing at a control that is gone.
    for (TZvoLabel *l : labels_.Labels())
        l->SetZvoDBEdit(nullptr);
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.OnActiveChange = nullptr;
    link_.OnLayoutChange = nullptr;
    link_.SetDataSource(nullptr);
}

QObject *TZvoDBEdit::DataSourceObjeto() const { return link_.DataSource(); }
void TZvoDBEdit::SetDataSourceObjeto(QObject *o) { SetDataSource(qobject_cast<TDataSource *>(o)); }
QObject *TZvoDBEdit::FieldObjeto() const { return link_.Field(); }

void TZvoDBEdit::SetDataSource(TDataSource *source) { link_.SetDataSource(source); }

void TZvoDBEdit::SetDataField(const std::string &name)
{
    // A limit equal to the old string field's Size came from DataChange. It is lifted to 32767 so
    // that the new field's size can apply. For example, with an old size of 30 and a limit of 30,
    // the limit becomes 32767, and then a new field of size 10 sets 10.
    if (auto *f = link_.Field(); f && maxLength() > 0 && maxLength() == f->Size && f->DataType() == ftString)
        setMaxLength(32767);
    link_.SetFieldName(name);
    TDataSet *ds = link_.DataSet();
    // Captions and field properties are not reread while the dataset has its controls disabled.
    if (!ds || !ds->ControlsDisabled()) {
        NormalizarDesc(labelCaptions_);
        CaptionsDelDiccionario(labelCaptions_, link_);
        LeerPropiedadesCampo();
    }
}

void TZvoDBEdit::SetReadOnly(bool value)
{
    soloLecturaPedido_ = value;
    AplicarSoloLectura();
    if (link_.ReadOnly != value) {
        link_.ReadOnly = value;
        ActualizarColor();
    }
}

void TZvoDBEdit::SetDirectInput(bool value)
{
    directInput_ = value;
    AplicarSoloLectura();
}

void TZvoDBEdit::AplicarSoloLectura()
{
    // Read-only when any of these holds: it was asked for, DirectInput is off, a non-null field is
    // protected during this visit, or the main form answered read-only and the user is in the
    // field.
    setReadOnly(soloLecturaPedido_ || !directInput_ || protegido_ || (dentro_ && soloLecturaPorMain_));
}

void TZvoDBEdit::SetColumna(int value)
{
    columna_ = value;
    // At design time, column n puts the left edge at 129 + 137n; column 2 gives x = 403.
    if (Disenando && value >= 0)
        move(129 + 137 * value, y());
}

void TZvoDBEdit::SetAnchoEstandar(int value)
{
    anchoEstandar_ = value;
    if (!Disenando)
        return;
    // Standard widths 1 to 5 are 60, 90, 240, 23 and 120 pixels, so 3 gives 240. Other values
    // leave the size alone.
    static const int anchos[] = {60, 90, 240, 23, 120};
    if (value >= 1 && value <= 5)
        resize(anchos[value - 1], height());
}

void TZvoDBEdit::SetLabelCaptions(const TStringList &lines) { labelCaptions_.Assign(lines); }

void TZvoDBEdit::SetReadOnlyColor(const QColor &value)
{
    if (value == readOnlyColor_)
        return;
    readOnlyColor_ = value;
    ActualizarColor();
}

void TZvoDBEdit::SetHighlighted(bool value)
{
    if (value == highlighted_)
        return;
    highlighted_ = value;
    ActualizarColor();
}

void TZvoDBEdit::SetHighlightColor(const QColor &value)
{
    if (value == highlightColor_)
        return;
    highlightColor_ = value;
    ActualizarColor();
}

QColor TZvoDBEdit::Color() const { return palette().color(QPalette::Base); }

void TZvoDBEdit::SetColor(const QColor &value)
{
    // mantenerColor_ is false only inside ActualizarColor, so a highlight or read-only colour is
    // never remembered as the normal colour.
    if (mantenerColor_)
        colorNormal_ = value;
    SetColorPropio(value);
}

void TZvoDBEdit::SetColorPropio(const QColor &c)
{
    QPalette p = palette();
    // An invalid colour returns the control to the default palette.
    if (!c.isValid()) {
        setPalette(QPalette());
        return;
    }
    if (p.color(QPalette::Base) == c)
        return;
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

void TZvoDBEdit::ActualizarColor()
{
    // Without ReadOnlyColor the colour is never changed here, not even for a highlight.
    if (!readOnlyColor_.isValid())
        return;
    TBandera b(mantenerColor_, false);
    const bool soloLectura = link_.ReadOnly || (link_.Field() && link_.Field()->ReadOnly);
    // A highlight wins over read-only, which wins over the normal colour.
    if (highlighted_)
        SetColor(highlightColor_);
    else if (soloLectura)
        SetColor(readOnlyColor_);
    else
        SetColor(colorNormal_);
}

// Empty while the link is inactive, except at design time.
std::string TZvoDBEdit::GetTexto() const { return Disenando || link_.Active() ? text().toStdString() : std::string(); }

void TZvoDBEdit::RefrescarEtiquetas()
{
    for (TZvoLabel *l : labels_.Labels()) {
        l->AjustarPosicion();
        l->ActualizarCaption();
    }
}

void TZvoDBEdit::LeerPropiedadesCampo()
{
    std::string caption;
    if (TField *f = link_.Field()) {
        if (TienePropiedad(f, "HelpContext"))
            setProperty("HelpContext", f->property("HelpContext"));
        const std::string ayuda = PropiedadTexto(f, "Ayuda");
        if (!ayuda.empty())
            setToolTip(QString::fromStdString(ayuda));
        caption = f->DisplayLabel();
    } else {
        caption = link_.FieldName();
    }
    // The FieldName caption is the display label, or the bare field name when no field is bound.
    // It is written only when it differs.
    if (labelCaptions_.Values("FieldName") != caption)
        labelCaptions_.SetValues("FieldName", caption);
}

void TZvoDBEdit::ActiveChange()
{
    if (auto *f = link_.Field(); f && maxLength() > 0 && maxLength() == f->Size && f->DataType() == ftString)
        setMaxLength(32767);
    NormalizarDesc(labelCaptions_);
    CaptionsDelDiccionario(labelCaptions_, link_);
    LeerPropiedadesCampo();
    ActualizarColor();
    // The dictionary's warning is used only when the control has no tooltip yet and the link is
    // active. The dictionary then also decides the highlight.
    if (!toolTip().isEmpty() || !link_.Active())
        return;
    TDicInterno *dic = DiccionarioDe(link_.DataSet());
    if (!dic || !dic->HayAdvertencias())
        return;
    if (TCampo *c = dic->FindCampo(link_.FieldName())) {
        if (!c->Advertencia.empty())
            setToolTip(QString::fromStdString(c->Advertencia));
        SetHighlighted(c->Resaltado);
    }
}

void TZvoDBEdit::DataChange()
{
    TField *f = link_.Field();
    if (!f) {
        // With CustomEditMask set, a mask set from outside is kept.
        if (!CustomEditMask)
            setInputMask(QString());
        setText(QString());
        setMaxLength(32767);
    } else {
        if (!CustomEditMask)
            setInputMask(QString::fromStdString(f->EditMask));
        // The field's own alignment comes first. Decimal and integer fields go to the right;
        // anything else keeps its current alignment.
        if (f->Alignment)
            setAlignment(Qt::Alignment(f->Alignment));
        else if (SeparadorDecimal(f) != QChar() || f->DataType() == ftInteger || f->DataType() == ftSmallint ||
                 f->DataType() == ftLargeint)
            setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Focused and editable: the edit text, with the caret or selection put back. For example,
        // with "abc" selected from position 2, the new text has the same 3 characters selected
        // from 2.
        if (hasFocus() && link_.CanModify()) {
            const int caret = cursorPosition();
            const int selLen = int(selectedText().size());
            const int selStart = hasSelectedText() ? selectionStart() : caret;
            setText(QString::fromStdString(f->Text()));
            if (selLen > 0)
                setSelection(selStart, selLen);
            else
                setCursorPosition(caret);
        } else {
            setText(QString::fromStdString(f->DisplayText()));
        }
        // A string field's Size becomes the limit only while no limit below the default is in
        // place.
        if (f->DataType() == ftString && (maxLength() == 32767 || maxLength() == 0) && f->Size > 0)
            setMaxLength(f->Size);
    }
    RefrescarEtiquetas();
}

void TZvoDBEdit::UpdateData()
{
    if (TField *f = link_.Field())
        f->SetText(text().toStdString());
    RefrescarEtiquetas();
}

void TZvoDBEdit::ResetCampo()
{
    link_.Reset();
    selectAll();
}

void TZvoDBEdit::PostCampo(bool flag)
{
    (void)flag;
    PostCampoDeControl(this, link_, true);
}

void TZvoDBEdit::CalcularBotonVisible()
{
    // -1 means the main form has not been asked during this visit. Any answer above 0 offers the
    // lookup, and ":::" marks a field that has an OjearMultiSelDelim property.
    if (estadoOjear_ == -1) {
        if (QWidget *main = TZvoFormBase::MainForm()) {
            estadoOjear_ = int(SendZvoMessage(main, UWM_PUEDEOJEAR, 0, this));
            const bool multi = estadoOjear_ > 0 && !PropiedadTexto(link_.Field(), "OjearMultiSelDelim").empty();
            button_->setText(multi ? QStringLiteral(":::") : QStringLiteral("..."));
        }
    }
    // Always shown at design time. Otherwise shown only while the control is visible and the
    // answer is above 0; focus-out sets 0, which hides it.
    button_->setVisible(Disenando || (isVisible() && estadoOjear_ > 0));
    ColocarBoton();
}

void TZvoDBEdit::ColocarBoton()
{
    // The button is at least 20 wide and inset 2 pixels, and the right text margin keeps the text
    // clear of it. At height 24 it is 20 wide at x = width - 22.
    const int ancho = qMax(20, height() - 4);
    button_->setGeometry(width() - ancho - 2, 2, ancho, height() - 4);
    setTextMargins(0, 0, button_->isVisible() ? ancho + 2 : 0, 0);
}

void TZvoDBEdit::BotonClick()
{
    if (isReadOnly())
        return;
    if (OnButtonClick) {
        OnButtonClick(*this);
        return;
    }
    if (QWidget *main = TZvoFormBase::MainForm())
        SendZvoMessage(main, UWM_OJEAR, 0, this);
}

void TZvoDBEdit::showEvent(QShowEvent *e)
{
    QLineEdit::showEvent(e);
    if (!preguntadoMain_) {
        // The window is made: the main form says once whether data controls are read-only.
        preguntadoMain_ = true;
        // Asked only once per control, and not when the control sits in the main form itself. A
        // negative answer counts only while the user is in the field.
        if (QWidget *main = TZvoFormBase::MainForm(); main && main != window())
            soloLecturaPorMain_ = SendZvoMessage(main, UWM_SOLOLECTURA) < 0;
    }
    CalcularBotonVisible();
}

void TZvoDBEdit::hideEvent(QHideEvent *e)
{
    QLineEdit::hideEvent(e);
    button_->hide();
}

void TZvoDBEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    ColocarBoton();
}

void TZvoDBEdit::moveEvent(QMoveEvent *e)
{
    QLineEdit::moveEvent(e);
    RefrescarEtiquetas();
}

bool TZvoDBEdit::event(QEvent *e)
{
    // Reparenting moves the control, so the labels follow it.
    if (e->type() == QEvent::ParentChange)
        RefrescarEtiquetas();
    return QLineEdit::event(e);
}

void TZvoDBEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (dentro_)
        return;  // back from another window or a menu: still in the same field
    dentro_ = true;
    MostrarEnScrollArea(this);
    if (link_.Field()) {
        estadoOjear_ = -1;
        CalcularBotonVisible();
        // A protected non-null field becomes read-only for this visit and takes the window colour.
        // Focus-out restores the normal colour.
        if (ProtegerCampoNoNulo(link_.Field()) && !isReadOnly()) {
            protegido_ = true;
            SetColorPropio(palette().color(QPalette::Window));
        }
        AplicarSoloLectura();
        // The edit text (not the display text) while the user is in the field.
        if (link_.CanModify() && !link_.Modified())
            link_.Reset();
    }
}

void TZvoDBEdit::focusOutEvent(QFocusEvent *e)
{
    // Another window or a menu took the focus for a while: the user has not left the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    dentro_ = false;
    try {
        // Pending text is written to the record before it is posted.
        if (link_.Active()) {
            if (link_.Modified())
                link_.UpdateRecord();
            if (link_.Editing())
                PostCampo();
        }
    } catch (const std::exception &error) {
        // The record goes back and the user back to the field; the error reaches the
        // program's handler, since nothing above a focus change can take it.
        if (TDataSet *ds = link_.DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Cancel();
        QLineEdit::focusOutEvent(e);
        SetFocusVisible(this);
        TZvoFormBase::ManejarExcepcion(error);
        return;
    }
    if (protegido_) {
        protegido_ = false;
        SetColorPropio(colorNormal_);
    }
    QLineEdit::focusOutEvent(e);
    AplicarSoloLectura();
    // 0 hides the button; the next focus-in asks the main form again.
    estadoOjear_ = 0;
    CalcularBotonVisible();
    if (link_.Field() && !link_.Modified())
        link_.Reset();  // the display text again
}

bool TZvoDBEdit::TeclaNavegacion(QKeyEvent *e)
{
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    TDataSet *ds = link_.DataSet();
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool sig = key == Qt::Key_PageDown;
        // Ctrl changes the page. Without Ctrl, the pending text is written and the record moves.
        // The key is consumed even when there is no dataset.
        if (ctrl) {
            CambiarPagina(this, sig);
            return true;
        }
        if (ds && link_.Active()) {
            if (link_.Modified())
                link_.UpdateRecord();
            MoverRegistro(*ds, sig);
            selectAll();
        }
        return true;
    }
    case Qt::Key_Down:
        IrControlAbajo(this);
        return true;
    case Qt::Key_Up:
        IrControlArriba(this);
        return true;
    case Qt::Key_Escape:
        // Escape cancels an edit or insert and reloads the field. Otherwise it closes a
        // TZvoFormBase window.
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            ds->Cancel();
            ResetCampo();
        } else if (auto *form = qobject_cast<TZvoFormBase *>(window())) {
            form->close();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves to the next control. Where there is none, the record is written and posted.
        if (!IrControlSiguiente(this)) {
            if (link_.Modified())
                link_.UpdateRecord();
            PostCampo();
        }
        return true;
    case Qt::Key_Right: {
        const int l = int(text().size());
        // Right leaves the control when everything is selected or the caret is at the end; with
        // "abc" and the caret at 3 it moves on.
        if (int(selectedText().size()) == l || cursorPosition() >= l) {
            IrControlDerecha(this);
            return true;
        }
        return false;
    }
    case Qt::Key_Left:
        if (int(selectedText().size()) == int(text().size()) || cursorPosition() <= 0) {
            IrControlIzquierda(this);
            return true;
        }
        return false;
    case Qt::Key_F3:
        // F3 is swallowed.
        return true;
    case Qt::Key_F2:
        // F2 toggles between the caret at the end and all text selected.
        if (cursorPosition() < int(text().size()))
            end(false);
        else
            setSelection(int(text().size()), -int(text().size()));  // caret at 0, all selected
        return true;
    default:
        return false;
    }
}

bool TZvoDBEdit::CaracterTecleado(QKeyEvent *e)
{
    const QString t = e->text();
    TField *f = link_.Field();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool pegarCortar = e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
                             (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier)) ||
                             e->key() == Qt::Key_Delete;
    // Keys that change the text need the record in edit first. If it cannot go into edit, the key
    // is dropped.
    if (e->key() == Qt::Key_Backspace || pegarCortar) {
        if (!link_.Active() || isReadOnly() || !CampoModificable(f) || !link_.Edit())
            return true;  // dropped
        QLineEdit::keyPressEvent(e);
        link_.SetModified();
        return true;
    }
    // Control characters and Ctrl combinations go to the line edit's default handling.
    if (t.size() != 1 || ctrl || t[0].unicode() < 32)
        return false;
    QChar c = t[0];
    // Only in lookup state 2, and only when the box is empty or fully selected.
    if (c == QLatin1Char(' ') && estadoOjear_ == 2 && (text().isEmpty() || selectedText() == text())) {
        // Space in an empty box opens the lookup as a filter.
        ResetCampo();
        if (QWidget *main = TZvoFormBase::MainForm())
            SendZvoMessage(main, UWM_OJEAR, 1, this);
        return true;
    }
    if (!CampoAceptaCaracter(f, c)) {
        // A '.' becomes ',' where the field accepts only the comma, so typing 1.5 gives 1,5.
        if (c == QLatin1Char('.') && CampoAceptaCaracter(f, QLatin1Char(',')))
            c = QLatin1Char(',');
        else
            return true;
    }
    if (isReadOnly() || !link_.Active() || !CampoModificable(f) || !link_.Edit())
        return true;
    // A new event carries the possibly converted character.
    QKeyEvent nuevo(QEvent::KeyPress, e->key(), e->modifiers(), QString(c));
    QLineEdit::keyPressEvent(&nuevo);
    link_.SetModified();
    return true;
}

void TZvoDBEdit::keyPressEvent(QKeyEvent *e)
{
    // Exceptions from Edit or posting are reported here and the key is consumed.
    try {
        if (TeclaNavegacion(e) || CaracterTecleado(e)) {
            e->accept();
            return;
        }
    } catch (const std::exception &error) {
        e->accept();
        TZvoFormBase::ManejarExcepcion(error);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TZvoDBEdit::EditarTextoCampo()
{
    TField *f = link_.Field();
    if (!f || (f->DataType() != ftString && f->DataType() != ftMemo))
        return;
    // The dialog opens at the control's top-left corner, in screen coordinates when the control
    // has a parent.
    QPoint p = parentWidget() ? mapToGlobal(QPoint(0, 0)) : pos();
    std::string texto;
    int caret = 0, maximo = 0;
    // A string field is edited from the box, with its caret and Size as the limit. A memo starts
    // from the field's text with caret and maximum 0.
    if (EsCampoTexto(f)) {
        texto = text().toStdString();
        caret = cursorPosition();
        maximo = f->Size;
    } else {
        texto = f->Text();
    }
    const std::string antes = texto;
    const int resultado = EditarTextoDeCampo(*f, p.x(), p.y(), texto, isReadOnly(), caret, maximo);
    // Nothing is written unless the result is OK, the text changed and the control is editable.
    if (resultado != mrOK || texto == antes || isReadOnly())
        return;
    TDataSet *ds = f->DataSet();
    if (ds && ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    // A string field goes through the box and the link. A memo is set directly, and empty text
    // makes it null.
    if (EsCampoTexto(f)) {
        setText(QString::fromStdString(texto));
        setCursorPosition(caret);
        link_.SetModified();
        link_.UpdateRecord();
    } else if (texto.empty()) {
        f->Clear();
    } else {
        f->SetText(texto);
    }
}
