#pragma once
#include "framework/dialogs/dlgbase.h"

class TDataSet;
class TField;
class TZvoDataSource;
class TZvoDBGrid;
class TZvoMemoryTable;

// Every field of a record as a list of name, value and internal name, with what lies behind
// the form (the table, or the query's text) in the title.
class TDlgZoom : public TDlgBase {
    Q_OBJECT
public:
    explicit TDlgZoom(QWidget *owner = nullptr);
    ~TDlgZoom() override;

    TZvoDBGrid *ZvoDBGrid1 = nullptr;
    TZvoMemoryTable *Lista = nullptr;
    TField *ListaNomCampo = nullptr;
    TField *ListaContCampo = nullptr;
    TField *ListaNomInt = nullptr;
    TZvoDataSource *DS = nullptr;

    // The title for a dataset: "Zoom - " and the query's lines run together, or its table.
    static std::string Titulo(const TDataSet &d);
    // Fills the list from the dataset's current record (the dataset is only read).
    void Cargar(const TDataSet &d);
};

// Shows the current record of any dataset in the zoom dialog, modally.
void MostrarZoom(TDataSet *d);
