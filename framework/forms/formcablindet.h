#pragma once
#include "framework/forms/formchild.h"

#include "platform/dataset/dataset.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;
class TZvoDBGrid;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class TDicInterno;
class TZvoComando;
class TZvoDataSource;

// Zones and form types of the datasets of a header-lines-detail form.
enum TZonaCLD { zonaCAB = 0, zonaLIN = 1, zonaDET = 2 };
enum TTipoFormCLD { tipoREJILLA = 0, tipoFORMULARIO = 1 };

// The handlers a dataset had before the form took its events over.
struct TDSetSavedEvents {
    TDataSet::TNotifyEvent AfterDelete, AfterInsert, BeforePost, AfterScroll, AfterOpen, OnInicRegistro;
    TDataSet *DataSet = nullptr;
};

// The framework's generic data form: a header zone (CAB), a lines zone (LIN) and a detail
// zone (DET) stacked in one window, and a list view that replaces them. Its datasets are
// declared by a derived form or built from the command: from the rows of Z_FORM_TABLA of a
// form code (FORM=), or from a table name or statement (NOMBRE_TABLA=, SQL=). Each dataset has
// a level: level 0 opens with the form, every deeper level reopens 300 ms after the current
// record of the level above changed, with its parameters taken from the records above.
class TFormCabLinDet : public TFormChild {
    Q_OBJECT
    Q_PROPERTY(bool AutoRefreshDatasets READ AutoRefreshDatasets WRITE SetAutoRefreshDatasets)
    Q_PROPERTY(bool AutoConfirmar MEMBER AutoConfirmar)
public:
    explicit TFormCabLinDet(QWidget *owner = nullptr);
    ~TFormCabLinDet() override;

    // Components derived forms refer to by these names.
    QSplitter *SplitterDet;
    // Between the header and the lines.
    QSplitter *SplitterCab;
    QFrame *PanelCab, *PanelLin, *PanelDet, *PanelLista;
    QTabWidget *PCCab, *PCLin, *PCDet, *PCLista;
    QWidget *TSCabGeneral, *TSLinGeneral, *TSDetGeneral, *TSListaGeneral;
    TZvoDBGrid *GridLinGeneral, *GridDetGeneral, *GridLista;
    class TZvoIBDataSet *Cab, *Lin, *Det;
    TZvoDataSource *DSCab, *DSLin, *DSDet;
    // The record view and the list view, one shown at a time.
    QStackedWidget *Vistas;

    bool AutoRefreshDatasets() const { return autoRefresh_; }
    void SetAutoRefreshDatasets(bool value);
    bool AutoConfirmar = false;
    TZvoComando *Comando() const { return comando_.get(); }
    const std::vector<TDataSet *> &Datasets() const { return datasets_; }
    const std::vector<TZvoDataSource *> &DataSources() const { return dataSources_; }
    const std::vector<class QTimer *> &TimersSinc() const { return timersSinc_; }
    int NumNiveles = 100;
    bool AjustePendiente = false;
    int AltoInicial = 0;
    int TamanoCab[2] = {-1, -1};
    bool ListaAlMostrar = true;
    bool ListaPermitida = true;

    virtual void IniciarSincronizacion(TDataSet *dataSet);
    virtual bool TieneDatos(QWidget *contenedor);
    virtual void AjustarPaneles();
    virtual int GetNivel(TDataSet *dataSet);
    virtual int AbrirNivel(int nivel, bool aplicarFiltrosComando);
    virtual int GetDatasetsNivel(int nivel, std::vector<TDataSet *> &datasets);
    virtual TDataSet *CrearDataset(const std::string &sql, const std::string &nombreTabla, const std::string &sqlRefresh,
                                   const std::string &sqlUpdate, const std::string &sqlDelete,
                                   const std::string &sqlInsert, int nivel, int tipo, int zona, bool soloLectura,
                                   const std::string &codigo);
    virtual void CargarFormTabla(const std::string &codForm);
    virtual void AsignarParametros(TDataSet *dataSet);
    virtual void AplicarFiltrosComando(TDataSet *dataSet);
    virtual void EnlazarMaestro(TDataSet *dataSet);
    virtual void LimpiarDatasets();
    virtual void SetModoLista(bool lista);
    virtual bool GetModoLista() const;
    virtual bool CrearCamposDataset(TDataSource *fuente, QWidget *contenedor, int &extraAlto, int &extraAncho,
                                    bool comoRejilla);
    virtual void ConfirmarRegistro(std::string texto, TDataSet *dataSet, const std::string &campoTexto);
    virtual void AntesDeImprimir(std::string &texto, TStringList &nombres, TDicInterno *dic, bool &autoCierre,
                                 bool &autoEjecutar, std::vector<TZvoVariant> &valores);
    virtual void ImprimirForm(bool imprimir);
    virtual void DataSetAfterDelete(TDataSet &dataSet);
    virtual void DataSetAfterInsert(TDataSet &dataSet);
    virtual void DataSetAfterScroll(TDataSet &dataSet);
    virtual void DataSetAfterOpen(TDataSet &dataSet);
    virtual void DataSetInicRegistro(TDataSet &dataSet);
    virtual void DataSetBeforePost(TDataSet &dataSet);

    void DataSetScrolled(TDataSet &dataSet);
    void TimSincTimer(class QTimer *timer);
    // The list view: entering answers whether the list is shown now; leaving with Aceptar
    // accepts the form.
    bool MostrarLista();
    void MostrarFicha(bool aceptar);
    void GridListaDblClick();
    // A parameter's value from the records above, the command or the company variables
    // (unassigned when none has it).
    TZvoVariant ValorParametro(const std::string &nombre, int nivel);
    // The master of a dataset at the level above, for a table.
    TDataSet *BuscarMaestro(TDataSet *dataSet, const std::string &tablaRel, int nivel);

    void AceptarForm() override;
    void CancelarForm() override;
    TDataSet *GetDataSetCab() const override;
    virtual TDataSource *GetEditDataSource() const;
    std::string GetTitulo() const override;

    // The statement a print runs goes to the query and report form through this.
    static std::function<void(TFormCabLinDet &, const std::string &comando, TDicInterno *,
                              const std::vector<TZvoVariant> &)> GenFormConsulta;

protected:
    void Loaded() override;
    void DoCreate() override;
    void AsignarCode(const std::string &text) override;
    void DoAbrirDatasets() override;
    void AbrirDataset(TDataSet &dataSet) override;
    void DespuesDeCrear() override;
    void DBControlOnExit(QObject *sender) override;
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;
    void RestaurarPropiedades(const TZvoFormPlacement &p) override;
    void GuardarPropiedades(TZvoFormPlacement &p) override;
    void PCChange(QTabWidget *pc);

    void GuardarEventos(TDataSet *dataSet);
    bool LlamarEventoGuardado(TDataSet &dataSet, const char *tipo);
    void EngancharEventos(TDataSet *dataSet);

private:
    int ZonaDeNombre(const std::string &nombre) const;
    int TipoDeNombre(const std::string &nombre) const;
    QTabWidget *PCDeZona(int zona) const;
    void SubirControles(QFrame *panel, QTabWidget *pc);

    std::unique_ptr<TZvoComando> comando_;
    std::vector<TDataSet *> datasets_;            // owned (QObject children of the form)
    std::vector<TZvoDataSource *> dataSources_;   // owned, index-aligned with datasets_
    std::vector<QTimer *> timersSinc_;           // owned
    std::vector<std::unique_ptr<TDSetSavedEvents>> eventosGuardados_;
    std::vector<TDataSet *> datasetsSuspendidos_;
    bool autoRefresh_ = true;
    bool destruyendo_ = false;
};
