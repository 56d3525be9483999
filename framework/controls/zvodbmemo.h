/*
 * Declares the memo control's interface. The Qt property system reaches the data binding through
 * QObject and QString wrappers that convert to the typed getters and setters. The field link,
 * label list and caption list are members owned by the control and exposed by reference.
 * IZvoControlEtiquetado is met by LabelCaptions, ZvoLabels and ControlWidget, which give each
 * TZvoLabel the caption list it reads and the widget it places itself against. WantTabs and
 * WordWrap keep no state of their own and map onto QPlainTextEdit settings, so they always agree
 * with the editor.
 */
#pragma once
#include "base/core/zvostringlist.h"
#include "framework/controls/zvocontroletiquetado.h"
#include "framework/controls/zvofielddatalink.h"
#include "framework/controls/zvolabelitems.h"

#include <QPlainTextEdit>

#include <functional>
#include <string>

class QToolButton;
class TDataSource;
class TField;

// The framework's multi-line data control: a plain-text edit bound to one field, with the
// lookup button of the data edit at its right edge, captions for TZvoLabels, the data edit's
// record and control keys, and the same protection of filled-in fields. A memo field's text
// is loaded at once (AutoDisplay) or shows "(label)" until Enter loads it.
class TZvoDBMemo : public QPlainTextEdit, public IZvoControlEtiquetado {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource READ DataSourceObjeto WRITE SetDataSourceObjeto)
    Q_PROPERTY(QString DataField READ DataFieldQ WRITE SetDataFieldQ)
    Q_PROPERTY(QObject *Field READ FieldObjeto)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(bool AutoDisplay READ AutoDisplay WRITE SetAutoDisplay)
    Q_PROPERTY(bool ButtonOnlyWhenFocused READ ButtonOnlyWhenFocused WRITE SetButtonOnlyWhenFocused)
    Q_PROPERTY(int Columna READ Columna WRITE SetColumna)
    Q_PROPERTY(int AnchoEstandar READ AnchoEstandar WRITE SetAnchoEstandar)
    Q_PROPERTY(QString LabelCaptions READ LabelCaptionsQ WRITE SetLabelCaptionsQ)
    Q_PROPERTY(bool WantReturns MEMBER WantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    explicit TZvoDBMemo(QWidget *parent = nullptr);
    ~TZvoDBMemo() override;

    // Returned by non-const reference so the owner can reach link-level hooks such as
    // OnLayoutChange; the link is a member, so it lives exactly as long as the control.
    TZvoFieldDataLink &DataLink() { return link_; }
    virtual void PostCampo(bool flag = false);
    // Name, source and field are all read from the link at each call, so they always reflect what
    // the link currently holds.
    std::string GetDataField() const { return link_.FieldName(); }
    TDataSource *GetDataSource() const { return link_.DataSource(); }
    TField *GetField() const { return link_.Field(); }
    void SetDataSource(TDataSource *source);
    void SetDataField(const std::string &name);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool DirectInput() const { return directInput_; }
    void SetDirectInput(bool value);
    // ReadOnly, or not DirectInput.
    bool SoloLecturaEfectivo() const { return readOnly_ || !directInput_; }
    bool AutoDisplay() const { return autoDisplay_; }
    void SetAutoDisplay(bool value);
    bool ButtonOnlyWhenFocused() const { return buttonOnlyWhenFocused_; }
    void SetButtonOnlyWhenFocused(bool value);
    int Columna() const { return columna_; }
    virtual void SetColumna(int value);
    int AnchoEstandar() const { return anchoEstandar_; }
    virtual void SetAnchoEstandar(int value);
    // Non-const reference so the labels can read values from it and SetLabelCaptionsQ can replace
    // its text in place.
    TStringList &LabelCaptions() override { return labelCaptions_; }
    virtual void SetLabelCaptions(const TStringList &lines) { labelCaptions_.Assign(lines); }
    TZvoLabelItems &ZvoLabels() override { return labels_; }
    QWidget *ControlWidget() override { return this; }
    virtual void RefrescarEtiquetas();
    virtual void LeerPropiedadesCampo();
    virtual bool BotonHabilitado() const;
    virtual void CargarMemo();
    // The inverse of Qt's tabChangesFocus: true means Tab is typed into the text instead of moving
    // focus to the next widget.
    bool WantTabs() const { return !tabChangesFocus(); }
    void SetWantTabs(bool value) { setTabChangesFocus(!value); }
    // Any wrap mode other than NoWrap reads as true, including fixed-width modes set directly on
    // the editor; setting true always chooses wrapping at the widget width.
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    void SetWordWrap(bool value) { setLineWrapMode(value ? WidgetWidth : NoWrap); }
    // Text longer than this is cut (0: no limit).
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);

    QToolButton *Button() const { return button_; }
    int EstadoOjear() const { return estadoOjear_; }
    // The value shown is the field's and may be edited.
    bool Cargado() const { return cargado_; }

    // Exposed to the property system through MEMBER, so writing the property runs no setter code.
    bool WantReturns = true;
    bool Disenando = false;
    // Receives the control itself, so one handler can serve several memos.
    std::function<void(TZvoDBMemo &)> OnButtonClick;

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void changeEvent(QEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Let the property system, which only handles QObject pointers, read and write the TDataSource
    // binding.
    QObject *DataSourceObjeto() const;
    void SetDataSourceObjeto(QObject *o);
    QString DataFieldQ() const { return QString::fromStdString(GetDataField()); }
    void SetDataFieldQ(const QString &v) { SetDataField(v.toStdString()); }
    QObject *FieldObjeto() const;
    // LabelCaptions crosses the property system as one string; Text and SetText convert between
    // that string and the list's lines.
    QString LabelCaptionsQ() const { return QString::fromStdString(labelCaptions_.Text()); }
    void SetLabelCaptionsQ(const QString &v) { labelCaptions_.SetText(v.toStdString()); }

    void DataChange();
    void UpdateData();
    void EditingChange();
    void Captions();
    void CalcularBotonVisible();
    void ColocarBoton();
    void BotonClick();
    void AplicarSoloLectura();
    void MostrarTexto(const QString &t);
    bool PuedeEditar();
    bool Tecla(QKeyEvent *e);

    // Declared before button_ and labels_, so by C++ member order it is constructed before them
    // and destroyed after them.
    TZvoFieldDataLink link_;
    QToolButton *button_ = nullptr;
    TZvoLabelItems labels_{this};
    TStringList labelCaptions_;
    bool readOnly_ = false;
    bool directInput_ = true;
    bool autoDisplay_ = true;
    bool buttonOnlyWhenFocused_ = false;
    bool cargado_ = false;
    bool soloLecturaPorMain_ = false;
    bool preguntadoMain_ = false;
    bool protegido_ = false;
    bool dentro_ = false;  // entered and not left (a menu or another window may come between)
    bool mostrando_ = false;
    int estadoOjear_ = 0;
    int columna_ = 0;
    int anchoEstandar_ = 0;
    int maxLength_ = 0;
};
