#pragma once
#include <QObject>

#include <functional>
#include <string>

class QAction;
class QWidget;
class TDataSet;
class TDMPrincipal;
class TField;

// The generic actions every data form shares, added to the main data module's action list
// (ZvoActions) in list order with their shortcuts; each runs on what the user is working on
// (the module's GetControlActual, GetCampoActual, GetDataSource, GetVentanaActiva) and sets
// TeclaUsada when it did its work. Made once for the module, whose child it is:
//     new TZvoAccionesGenericas(&dmPrincipal);
class TZvoAccionesGenericas : public QObject {
    Q_OBJECT
public:
    explicit TZvoAccionesGenericas(TDMPrincipal *dm);
    ~TZvoAccionesGenericas() override;

    TDMPrincipal *DM() const { return dm_; }

    // What the actions ask of other units (the table selection list, the lookups, a tree view, the grid's find and column dialogs) and the file dialogs, so that
    // tests replace them. Each is empty or answers false when nothing is there; the tree view
    // and the grid's dialogs are called by their operation's name through Qt's meta-object
    // system (a slot or Q_INVOKABLE).
    struct TEnlaces {
        std::function<bool(QWidget *form)> AbrirListaSel;
        // Lookup of a field from a form; true when it took the key.
        std::function<bool(QWidget *form, TField *field, bool filtrar, const std::string &semilla)> Ojear;
        // A grid's own dialog by name: "Buscar", "Columnas".
        std::function<bool(QWidget *grid, const char *operacion)> OperacionRejilla;
        std::function<bool(QWidget *tree, bool hijo)> InsertarNodo;
        // The save dialog of the export; empty when the user cancels. Tests replace it.
        std::function<std::string(QWidget *parent, const std::string &propuesto, const std::string &filtro)>
            PedirFicheroExportar;
        // The file dialogs of Importar and Exportar; empty when the user cancels.
        std::function<std::string(QWidget *parent, bool guardar, const std::string &extension,
                                  const std::string &filtro)>
            PedirFichero;
    };
    static TEnlaces &Enlaces();

    // The filter of the save dialog of DBExportarExcel: the formats written by
    // ExportDatasetToFile.
    static const char *const kFiltroExportar;

    // Handlers, one per action (the action's name + "Execute").
    void DBInsertarExecute();
    void DBInsertarHijoExecute();
    void DBBorrarExecute();
    void DBPrimeroExecute();
    void DBAnteriorExecute();
    void DBSiguienteExecute();
    void DBUltimoExecute();
    void DBFiltrarExecute();
    void DBMostrarTodoExecute();
    void DBListaExecute();
    void DBOjearExecute();
    void DBOjearFiltrarExecute();
    void DBOrdenarASCExecute();
    void DBOrdenarDESCExecute();
    void DBOrdenarCLEARExecute();
    void DBEscapeExecute();
    void DBExportarExcelExecute();
    void DBImportarExcelExecute();
    void DBInformacionFiltroExecute();
    void DBInfoRegistroExecute();
    void DBTotalesExecute();
    void DBFichaExecute();
    void SalirExecute();
    void CopiarExecute();
    void PegarExecute();
    void CortarExecute();
    void AceptarExecute();
    void CancelarExecute();
    void ImprimirExecute();
    void PreliminarExecute();
    void ImportarExecute();
    void ExportarExecute();
    void NavCtrlPgDownExecute();
    void NavCtrlPgUpExecute();
    void NavAbajoExecute();
    void NavArribaExecute();
    void NavIzquierdaExecute();
    void NavDerechaExecute();
    void NavIntroExecute();
    void DBCopiarAnteriorExecute();
    void GridBuscarExecute();
    void GridFiltrarRapidoExecute();
    void GridColumnasExecute();

    // The lines DBTotales shows for the dataset (exposed for the module's own callers).
    static std::string Totales(TDataSet &dataSet);
    // The proposed path (without extension) of an export of the dataset.
    std::string NombreExportacion(TDataSet &dataSet, const std::string &carpeta) const;

private:
    void Usada();
    void Ordenar(int modo);
    void Navegar(bool (*ir)(QWidget *));
    void CambiarPestana(int paso);
    void Portapapeles(int operacion);
    void ImportarExportar(bool exportar);
    void Ojear(bool filtrar);
    void OperacionRejilla(const char *operacion);

    TDMPrincipal *dm_;
};
