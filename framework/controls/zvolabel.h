#pragma once
#include <QLabel>
#include <QPointer>

#include <string>

class IZvoControlEtiquetado;

// A caption beside a data edit or memo: it shows one value of the control's LabelCaptions
// (DBEditCaption names it) and keeps its place relative to the control. The control's own
// label (EsLabelMio) is placed and sized by itself, to the left of the control, with a dotted
// leader that its width cuts off next to the control.
class TZvoLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QWidget *ZvoDBEdit READ GetZvoDBEdit WRITE SetZvoDBEdit)
    Q_PROPERTY(QString DBEditCaption READ DBEditCaptionQ WRITE SetDBEditCaptionQ)
    Q_PROPERTY(int OffsetX READ OffsetX WRITE SetOffsetX)
    Q_PROPERTY(int OffsetY READ OffsetY WRITE SetOffsetY)
    Q_PROPERTY(bool EsLabelMio READ EsLabelMio WRITE SetEsLabelMio)

public:
    explicit TZvoLabel(QWidget *parent = nullptr);
    ~TZvoLabel() override;

    // The bound control: a TZvoDBEdit or TZvoDBMemo (any other widget binds nothing).
    QWidget *GetZvoDBEdit() const { return control_.data(); }
    virtual void SetZvoDBEdit(QWidget *control);
    int OffsetX() const { return offsetX_; }
    virtual void SetOffsetX(int value);
    int OffsetY() const { return offsetY_; }
    virtual void SetOffsetY(int value);
    const std::string &DBEditCaption() const { return dbEditCaption_; }
    virtual void SetDBEditCaption(const std::string &value);
    bool EsLabelMio() const { return esLabelMio_; }
    virtual void SetEsLabelMio(bool value);
    virtual void AjustarPosicion();
    virtual void ActualizarCaption();
    // The caption as the control's texts give it (line breaks as CR LF); text() shows it.
    const std::string &Caption() const { return caption_; }
    void SetCaption(const std::string &caption);

    // The leader after an own label's caption: 28 periods, two blanks between each pair.
    static std::string Puntos();

protected:
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString DBEditCaptionQ() const { return QString::fromStdString(dbEditCaption_); }
    void SetDBEditCaptionQ(const QString &v) { SetDBEditCaption(v.toStdString()); }
    IZvoControlEtiquetado *Etiquetado() const;
    void HacerPropio();
    void Desvincular();

    QPointer<QWidget> control_;
    std::string dbEditCaption_;
    std::string caption_;
    int offsetX_ = 0;
    int offsetY_ = 0;
    bool esLabelMio_ = false;
    bool ajustando_ = false;
};
