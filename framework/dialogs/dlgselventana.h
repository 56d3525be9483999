#pragma once
#include "framework/forms/formbase.h"

#include <string>

class QPushButton;
class QTableView;
class TDataSetModel;
class TZvoDataSource;
class TZvoMemoryTable;

// Lists the application's open windows (title; the window's name hidden) so that the user
// brings one to the front; the caller reads VENTANA_NOMBRE of the current row after OK.
class TDlgSelVentana : public TFormBase {
    Q_OBJECT
public:
    explicit TDlgSelVentana(QWidget *owner = nullptr);
    ~TDlgSelVentana() override;

    TZvoMemoryTable *MTCab = nullptr;
    TZvoDataSource *DSCab = nullptr;
    QTableView *ZvoDBGrid1 = nullptr;
    QPushButton *BtnAceptar = nullptr;
    QPushButton *BtnCancelar = nullptr;

    // The name of the chosen window (VENTANA_NOMBRE of the current row).
    std::string VentanaElegida() const;

protected:
    void DoAbrirDatasets() override;

private:
    TDataSetModel *modelo_ = nullptr;
};
