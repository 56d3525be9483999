#pragma once
#include "framework/forms/formcablindet.h"
#include "framework/forms/zovrautilswin.h"
#include "sii/siiventanaenvio.h"

#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFileDialog;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class TField;
struct TSiiDefDataset;
class TSiiEnvioHoja;
class TSiiTeclasInterrupcion;
class TZvoDataSource;
class TZvoDBGrid;
class TZvoIBDataSet;

// The register-sheet window: one sheet (SII_HOJA_CAB) with its eight line sets and the
// details of its invoices, and the menu "Registro" with the sheet's life: calculate,
// confirm, send, query the records presented, write request files, copy or cancel a sheet,
// mark records, show only the records in error and open the submission results. The database
// does the work; the window chooses the procedure, passes the sheet and refreshes what it
// shows. Submissions and queries go through TSiiEnvioHoja, which sees the window through
// ISiiVentanaEnvio.
class TFormSii : public TFormCabLinDet {
    Q_OBJECT
public:
    explicit TFormSii(QWidget *owner = nullptr);
    ~TFormSii() override;

    // The datasets by name (Cab, Lin, LinFacComp... as the definitions name them).
    TZvoIBDataSet *DataSet(const std::string &nombre) const;
    TZvoDataSource *Fuente(const std::string &nombre) const;
    TZvoIBDataSet *Cab() const { return DataSet("Cab"); }
    TZvoDBGrid *Rejilla(const std::string &nombre) const;

    // A submission or a query runs; the user asked to interrupt it.
    bool Enviando() const;
    bool Interrumpir() const;
    TSiiEnvioHoja &Envio() { return *envio_; }
    ISiiVentanaEnvio &VentanaEnvio();

    // The sales details are PCDet's pages; the purchase details a second page control beside it.
    QTabWidget *PCDetFacComp = nullptr;
    QWidget *TSCabControl = nullptr;
    QAction *Enviar1 = nullptr, *Crearxml1 = nullptr, *Crearcopia1 = nullptr, *Crearbaja1 = nullptr,
            *Mostrarerrores1 = nullptr, *Resultados1 = nullptr, *Consultar1 = nullptr, *CompararConZovra = nullptr,
            *FacturasCompraNoDecl = nullptr, *MarcarRegistro1 = nullptr, *MarcarTodos1 = nullptr;
    QToolButton *BtnMostrarErrores = nullptr;
    QFileDialog *SelExportFolder = nullptr;
    // The class of the submission-results viewer it opens.
    TZvoClaseForm ClaseResultados;

    // The commands of the menu "Registro".
    void Calcular1Click();
    void Confirmar1Click();
    void Enviar1Click();
    void Consultar1Click();
    void Crearxml1Click();
    void Crearcopia1Click(bool baja);
    void MarcarRegistro1Click();
    void MarcarTodos1Click();
    void Mostrarerrores1Click();
    void Resultados1Click();
    void CompararConZovraClick();
    void FacturasCompraNoDeclClick();

    // Asks, when an interruption was asked for; "Si" raises "Envío interrumpido por el usuario.".
    void ComprobarInterrupcion();
    // A box with the status of a submission, when the user asked for them.
    void MostrarEstadoEnvio(const std::string &texto);
    // The datasets still waiting to follow their master.
    bool SincronizacionPendiente() const;
    void PCLinChange();

    TDataSource *GetActiveDataSource() const override;
    TDataSet *GetDataSetCab() const override;

protected:
    void DoCreate() override;
    void showEvent(QShowEvent *e) override;
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;

private:
    class TVentana;
    void CrearDatasets();
    void CrearPaneles();
    void CrearPaginaCampos(QWidget *pagina, const std::vector<std::string> &campos, const std::string &dataset);
    TZvoDBGrid *CrearRejilla(QTabWidget *pc, const char *titulo, const std::string &dataset);
    void CrearMenus();
    void DSetAfterOpen(TDataSet &ds);
    void LinAfterPost(TDataSet &ds);
    void CabInicRegistro(TDataSet &ds);
    void LineaInicRegistro(TDataSet &ds);
    int NroHoja() const;
    bool CabConDatos() const;
    // The dataset of the active grid, when it is one of the sheet's markable sets.
    TZvoIBDataSet *DataSetMarcable() const;
    void MarcarActual(TZvoIBDataSet &ds);
    void PrepararEnvio();
    void PonerEnviando(bool value);

    std::map<std::string, TZvoIBDataSet *> datasets_;
    std::map<std::string, TZvoDataSource *> fuentes_;
    std::map<std::string, TZvoDBGrid *> rejillas_;
    std::unique_ptr<TVentana> ventana_;
    std::unique_ptr<TSiiEnvioHoja> envio_;
    std::unique_ptr<TSiiTeclasInterrupcion> teclas_;
    QPointer<TZvoDBGrid> rejillaActiva_;
};
