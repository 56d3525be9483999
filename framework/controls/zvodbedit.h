#pragma once
#include "base/core/zvostringlist.h"
#include "framework/controls/zvocontroletiquetado.h"
#include "framework/controls/zvofielddatalink.h"
#include "framework/controls/zvolabelitems.h"

#include <QColor>
#include <QKeySequence>
#include <QLineEdit>

#include <functional>
#include <string>

class QToolButton;
class TDataSource;
class TField;

// The framework's single-line data control: a line edit bound to one field, with a lookup
// button at its right edge that shows only on the focused control and only when the main
// form says the field can be looked up (0x1403); the button and Space (lookup state 2) ask
// the main form for the lookup (0x1402: the control in Objeto, WParam 0 plain, 1 as a
// filter). It moves between controls and records with the cursor and page keys, posts when
// the user leaves the field or presses Enter where the focus cannot move on, colours itself
// for read-only and highlighted fields, and publishes the caption texts its TZvoLabels show.
class TZvoDBEdit : public QLineEdit, public IZvoControlEtiquetado {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource READ DataSourceObjeto WRITE SetDataSourceObjeto)
    Q_PROPERTY(QString DataField READ DataFieldQ WRITE SetDataFieldQ)
    Q_PROPERTY(QObject *Field READ FieldObjeto)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QColor ReadOnlyColor READ ReadOnlyColor WRITE SetReadOnlyColor)
    Q_PROPERTY(bool Highlighted READ Highlighted WRITE SetHighlighted)
    Q_PROPERTY(QColor HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Columna READ Columna WRITE SetColumna)
    Q_PROPERTY(int AnchoEstandar READ AnchoEstandar WRITE SetAnchoEstandar)
    Q_PROPERTY(QKeySequence ShortCut MEMBER ShortCut)
    Q_PROPERTY(QString LabelCaptions READ LabelCaptionsQ WRITE SetLabelCaptionsQ)
    Q_PROPERTY(bool CustomEditMask MEMBER CustomEditMask)
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)

public:
    explicit TZvoDBEdit(QWidget *parent = nullptr);
    ~TZvoDBEdit() override;

    TZvoFieldDataLink &DataLink() { return link_; }
    // Posts the record when it is being edited (see PostCampoDeControl).
    virtual void PostCampo(bool flag = false);
    virtual std::string GetDataField() const { return link_.FieldName(); }
    virtual TDataSource *GetDataSource() const { return link_.DataSource(); }
    virtual TField *GetField() const { return link_.Field(); }
    virtual bool GetReadOnly() const { return link_.ReadOnly; }
    virtual void SetDataSource(TDataSource *source);
    virtual void SetDataField(const std::string &name);
    virtual void SetReadOnly(bool value);
    int Columna() const { return columna_; }
    virtual void SetColumna(int value);
    int AnchoEstandar() const { return anchoEstandar_; }
    virtual void SetAnchoEstandar(int value);
    TStringList &LabelCaptions() override { return labelCaptions_; }
    virtual void SetLabelCaptions(const TStringList &lines);
    QColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(const QColor &value);
    bool Highlighted() const { return highlighted_; }
    virtual void SetHighlighted(bool value);
    QColor HighlightColor() const { return highlightColor_; }
    virtual void SetHighlightColor(const QColor &value);
    // The base colour; one set from outside is remembered as the normal colour.
    QColor Color() const;
    void SetColor(const QColor &value);
    virtual std::string GetTexto() const;
    virtual void RefrescarEtiquetas();
    virtual void LeerPropiedadesCampo();
    void ActualizarColor();
    TZvoLabelItems &ZvoLabels() override { return labels_; }
    QWidget *ControlWidget() override { return this; }
    bool DirectInput() const { return directInput_; }
    void SetDirectInput(bool value);

    QToolButton *Button() const { return button_; }
    // 0 no lookup, -1 not asked yet, above 0 the main form's answer.
    int EstadoOjear() const { return estadoOjear_; }
    bool SoloLecturaPorFormPrincipal() const { return soloLecturaPorMain_; }
    // The field's text in a larger box; for string and memo fields.
    void EditarTextoCampo();

    QKeySequence ShortCut;
    bool CustomEditMask = false;
    // Design-time placement (Columna, AnchoEstandar) applies only while this is set.
    bool Disenando = false;
    // Replaces the lookup request of the button.
    std::function<void(TZvoDBEdit &)> OnButtonClick;

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool event(QEvent *e) override;

private:
    QObject *DataSourceObjeto() const;
    void SetDataSourceObjeto(QObject *o);
    QString DataFieldQ() const { return QString::fromStdString(GetDataField()); }
    void SetDataFieldQ(const QString &v) { SetDataField(v.toStdString()); }
    QObject *FieldObjeto() const;
    QString LabelCaptionsQ() const { return QString::fromStdString(labelCaptions_.Text()); }
    void SetLabelCaptionsQ(const QString &v) { labelCaptions_.SetText(v.toStdString()); }

    void DataChange();
    void UpdateData();
    void ActiveChange();
    void CalcularBotonVisible();
    void ColocarBoton();
    void BotonClick();
    void ResetCampo();
    bool TeclaNavegacion(QKeyEvent *e);
    bool CaracterTecleado(QKeyEvent *e);
    void AplicarSoloLectura();
    void SetColorPropio(const QColor &c);

    TZvoFieldDataLink link_;
    QToolButton *button_ = nullptr;
    TZvoLabelItems labels_{this};
    TStringList labelCaptions_;
    bool soloLecturaPorMain_ = false;
    bool preguntadoMain_ = false;
    int columna_ = 0;
    int anchoEstandar_ = 0;
    bool protegido_ = false;
    bool dentro_ = false;  // entered and not left (a menu or another window may come between)
    int estadoOjear_ = 0;
    QColor readOnlyColor_;
    bool highlighted_ = false;
    QColor highlightColor_{0xF0, 0x80, 0x80};
    bool mantenerColor_ = true;
    QColor colorNormal_;
    bool directInput_ = true;
    bool soloLecturaPedido_ = false;
};
