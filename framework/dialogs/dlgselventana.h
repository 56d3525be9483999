#pragma once
#include "framework/dialogs/dlginput.h"

#include <string>

class TZvoDBGrid;

// Lists the application's open windows (title; the window's name hidden) so that the user
// brings one to the front; the caller reads VENTANA_NOMBRE of MTCab's current row after OK.
class TDlgSelVentana : public TDlgInput {
    Q_OBJECT
public:
    explicit TDlgSelVentana(QWidget *owner = nullptr);

    TZvoDBGrid *ZvoDBGrid1 = nullptr;

    // The name of the chosen window (VENTANA_NOMBRE of the current row).
    std::string VentanaElegida() const;

public slots:
    void ZvoDBGrid1DblClick() { AceptarForm(); }

private:
    void FormAbrirDatasets();
};
