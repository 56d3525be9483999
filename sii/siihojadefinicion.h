#pragma once
#include <memory>
#include <string>
#include <vector>

class QObject;
class TIBTransaction;
class TZvoIBDataSet;

// One dataset of the register-sheet window: where it stands among the levels, what it
// selects and what its statements write. The window makes its datasets from these.
struct TSiiDefDataset {
    std::string Nombre;      // component name; its data source is "DS" + Nombre
    int Nivel = 0;           // 0 header, 1 lines, 2 details
    std::string Maestro;     // the dataset whose current record it follows ("" for the header)
    std::string Tabla;
    std::string Condicion;   // added to the sheet's rows ("" none), on alias A
    std::string Orden;       // ORDER BY, on alias A
    std::vector<std::string> Clave;
    // The insert writes the key and these columns; "col=literal" fixes a value.
    std::vector<std::string> Insercion;
    std::vector<std::string> Modificables;  // the columns the update sets

    std::string SelectSQL() const;
    std::string RefreshSQL() const;
    std::string InsertSQL() const;
    std::string ModifySQL() const;
    std::string DeleteSQL() const;
};

// The 18 datasets of the window, in the order it makes them.
const std::vector<TSiiDefDataset> &DefinicionesHoja();
const TSiiDefDataset *DefinicionHoja(const std::string &nombre);

// A dataset made from its definition: owned by Owner, on Transaction, named and levelled,
// new lines numbered by the dataset (ClaveAuto on NRO_LINEA); the header delays its commits.
TZvoIBDataSet *CrearDatasetHoja(const TSiiDefDataset &def, QObject *owner,
                                const std::shared_ptr<TIBTransaction> &transaction);
// The same on a dataset that exists (its name, owner and transaction stay).
void ConfigurarDatasetHoja(const TSiiDefDataset &def, TZvoIBDataSet &ds);
