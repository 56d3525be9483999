#pragma once
class QWidget;
class TStringList;
class TZvoLabelItems;

// A data control that labels show captions for (the data edit and the data memo): its
// caption texts and the labels bound to it.
class IZvoControlEtiquetado {
public:
    virtual ~IZvoControlEtiquetado() = default;
    virtual QWidget *ControlWidget() = 0;
    virtual TStringList &LabelCaptions() = 0;
    virtual TZvoLabelItems &ZvoLabels() = 0;
};

// The labelled control a widget is, or null.
IZvoControlEtiquetado *ControlEtiquetado(QWidget *w);
