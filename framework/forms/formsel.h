#pragma once
#include "framework/forms/formchild.h"

#include <QPointer>

#include <string>
#include <vector>

class TDataSet;
class TField;
class TZvoDBGrid;

// The base of the windows in which the user picks a record for a field of another form (the
// lookup): when the window closes with acceptance the chosen record goes into that field, by
// the field's lookup settings (OjearCampo, OnSeleccionOk, OjearMultiSelDelim,
// OjearMultiMultiSelDelim): one value, the values of several selected rows joined by the
// delimiter, or a tree node's path from the root. Enter in the grid's first column accepts.
class TFormSel : public TFormChild {
    Q_OBJECT
public:
    explicit TFormSel(QWidget *owner = nullptr);
    ~TFormSel() override;

    TField *CampoDestino() const { return campoDestino_; }
    TDataSet *DatasetDestino() const { return datasetDestino_; }
    const std::string &NombreCampoDestino() const { return nombreCampoDestino_; }
    // The target field whose dataset the owner posts once this window is gone.
    TField *CampoPendiente() const { return campoPendiente_; }
    // The grid the user chooses in (set by the derived form).
    TZvoDBGrid *GridSeleccion = nullptr;

    void SetCampoDestino(TField *campo);
    // Several rows may be chosen in the grid (Ctrl+click or Ctrl+Space marks and unmarks a
    // row); they are joined in the order they were chosen.
    void SetSeleccionMultiple(bool value);
    bool SeleccionMultiple() const { return multiple_; }
    // Marks or unmarks the current record of the grid's dataset.
    void SeleccionarFilaActual(bool marcar = true);
    void AlternarFilaActual();
    // The cache rows of the chosen rows, in the order they were chosen.
    const std::vector<int> &FilasSeleccionadas() const { return orden_; }

    // Writes the choice into the target field (closing with acceptance calls it).
    virtual void TransferirSeleccion();

protected:
    void DoCreate() override;
    void DoClose(TCloseAction &action) override;
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;

private:
    std::string ValorRegistro(TDataSet &dataSet, TField &origen, const std::string &delimRuta,
                              const std::string &campoClave, const std::string &campoPadre);
    // Shows the marks as the grid's selection (the grid's own selection is off: moving the
    // current row must not change the marks).
    void PintarMarcas();
    bool eventFilter(QObject *watched, QEvent *e) override;

    QPointer<TField> campoDestino_;
    QPointer<TDataSet> datasetDestino_;
    std::string nombreCampoDestino_;
    QPointer<TField> campoPendiente_;
    bool multiple_ = false;
    std::vector<int> orden_;  // cache rows, in the order chosen
};
