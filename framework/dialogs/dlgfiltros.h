#pragma once
#include "framework/dialogs/dlgbase.h"

#include <string>
#include <vector>

class QTableWidget;
class TZvoDataSource;

// Lists every filter of a data source in a grid (field, filter, ignore case) for the user to
// change, remove or add; MostrarFiltros applies the rows when the user accepts.
class TDlgFiltros : public TDlgBase {
    Q_OBJECT
public:
    explicit TDlgFiltros(QWidget *owner = nullptr);

    // Columns of Lista: the field's label (chosen from a list), the filter text and whether
    // it ignores case (shown only when the case choice is offered).
    enum { kColCampo = 0, kColFiltro = 1, kColIgnorar = 2 };
    QTableWidget *Lista = nullptr;

    // Fills the grid: the pick list of labels and the data source's filters, then empty rows
    // up to nine filter rows (always one empty row to add a filter).
    void Cargar(const std::vector<std::string> &etiquetas, const std::vector<std::string> &nombres,
                TZvoDataSource &ds, bool ofrecerIgnorar, bool ignorarNuevas);
    // The label shown in a row's field cell ("" for none), and setting it (tests type so).
    std::string Campo(int fila) const;
    void SetCampo(int fila, const std::string &etiqueta);
    // Whether the row differs from the filter it was loaded with (a new row is changed once
    // it has a field).
    bool Cambiada(int fila) const;

    // Emptying a row's field empties its filter too.
    void ListaSetEditText(int columna, int fila, const std::string &valor);

private:
    void AgregarFila(const std::string &etiqueta, const std::string &filtro, bool ignorar, bool cargada);
    std::vector<std::string> etiquetas_;
    bool ignorarNuevas_ = false;
};

// Shows and edits all filters of the data source; when accepted they are replaced by the
// grid's rows. A row the user did not touch keeps its filter's case flag; a changed or new
// row takes the choice shown in its row.
void MostrarFiltros(TZvoDataSource *ds);
