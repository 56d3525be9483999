#pragma once
#include "framework/controls/zvobuttonlayout.h"

#include <QColor>
#include <QImage>
#include <QToolButton>

#include <string>

// A flat tool button that paints its picture scaled to its size (GlyphStyle) with the caption
// beside, below or over it; the main window's company and tool buttons. The face is the
// style's tool-button panel, filled with BackgroundColor when one is set.
class TZvoSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(std::string Code READ Code WRITE SetCode)
    Q_PROPERTY(int GlyphStyle READ GlyphStyle WRITE SetGlyphStyle)
    Q_PROPERTY(int Id READ Id WRITE SetId)
    Q_PROPERTY(bool LayoutGlyphCenter READ LayoutGlyphCenter WRITE SetLayoutGlyphCenter)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(int TitleMargin READ TitleMargin WRITE SetTitleMargin)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(bool Flat READ autoRaise WRITE setAutoRaise)
    Q_PROPERTY(bool Down READ isChecked WRITE setChecked)
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TZvoSpeedButton(QWidget *parent = nullptr);

    // Invalid: the button face's own colour (clBtnFace).
    QColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor &c);
    const std::string &Code() const { return code_; }
    void SetCode(const std::string &code) { code_ = code; }
    int GlyphStyle() const { return glyphStyle_; }
    void SetGlyphStyle(int estilo);
    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }
    bool LayoutGlyphCenter() const { return layoutGlyphCenter_; }
    void SetLayoutGlyphCenter(bool v);
    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &picture);
    int TitleMargin() const { return titleMargin_; }
    void SetTitleMargin(int v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    int Layout() const { return layout_; }
    void SetLayout(int v);
    int Margin() const { return margin_; }
    void SetMargin(int v);
    int Spacing() const { return spacing_; }
    void SetSpacing(int v);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool v);

    // The layout for a paint rectangle (empty: the client rectangle); measuring or drawing.
    TBotonDisposicion MedirPintar(bool dibujar, const QRect &r, QPainter *p = nullptr);
    // The glyph actually painted, rebuilt when the cell size changes.
    const QImage &GlifoConstruido() const { return glifo_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void Cambio(bool geometria);
    void ConstruirGlifoPara(const QSize &celda);
    TBotonMedidas Medidas(const QRect &r, bool dibujar) const;

    QColor backgroundColor_;
    std::string code_;
    int glyphStyle_ = gsNone;
    int id_ = 0;
    bool layoutGlyphCenter_ = false;
    QImage picture_;
    QImage glifo_;
    int titleMargin_ = -1;
    bool wordWrap_ = false;
    int numGlyphs_ = 1;
    int layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    bool showCaption_ = true;
};
