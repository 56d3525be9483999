#pragma once
#include "framework/controls/zvobuttonlayout.h"

#include <QPixmap>
#include <QPushButton>

// Kinds of a bitmap button: each brings its picture and modal result.
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose };

// The bitmap button of every dialog: a push button drawn through the style with a picture
// (NumGlyphs states side by side: normal, disabled, pressed) beside its caption as Layout,
// Margin and Spacing say. A click with a ModalResult sets it on the framework form holding it.
class TZvoBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Kind READ Kind WRITE SetKind)
    Q_PROPERTY(int Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(bool Default READ isDefault WRITE setDefault)
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TZvoBitBtn(QWidget *parent = nullptr);
    TZvoBitBtn(const QString &caption, QWidget *parent = nullptr);

    const QPixmap &Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    int Kind() const { return kind_; }
    void SetKind(int kind);
    int Layout() const { return layout_; }
    void SetLayout(int layout);
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    int Spacing() const { return spacing_; }
    void SetSpacing(int spacing);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }

    // The picture and caption places for a paint rectangle (what paintEvent draws).
    TBotonDisposicion Disposicion(const QRect &r, bool dibujando) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void AlPulsar();
    QPixmap EstadoActual() const;

    QPixmap glyph_;
    int numGlyphs_ = 1;
    int kind_ = bkCustom;
    int layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    int modalResult_ = 0;
    bool cancel_ = false;
};
