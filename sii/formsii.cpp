/*
 * Builds the immediate-supply sheet form on the header/line/detail base form. It makes or
 * configures one dataset and data source per sheet definition, fills the header's field pages, and
 * puts one grid tab per line or detail set. It also adds the Registro menu items and wires dataset
 * events that fill keys and keep sets in step. The sending object and an interrupt-key watcher
 * share the send state, and FiltroTeclas routes the interrupt key to the same request. The
 * constructor's order is needed: panels look data sources up by name, so datasets come first.
 */
#include "sii/formsii.h"

#include "sii/formsiienvioresultado.h"
#include "sii/formsiiventana.h"

#include "base/core/trace.h"
#include "database/access/procedurerunner.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/field.h"
#include "sii/siienviohoja.h"
#include "sii/siihojadefinicion.h"
#include "sii/siiteclas.h"
#include "sii/siiteclasinterrupcion.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Header fields of the General page, in the order they fill its two columns.
const std::vector<std::string> kCamposGeneral{
    "NRO_HOJA", "DESCRIPCION", "ID_VERSION_SII", "TITULAR_RAZON_SOCIAL", "TITULAR_NIF_REPRESENTANTE", "TITULAR_NIF",
    "PERIODO_IMPOSITIVO_ANO", "PERIODO_IMPOSITIVO_MES", "FECHA_DESDE", "FECHA_HASTA", "LOTE", "ULT_ENVIO_ESTADO"};
// Header fields of the Control page.
const std::vector<std::string> kCamposControl{
    "USUARIO_CREA", "FECHA_CREA", "USUARIO_MODIF", "FECHA_MODIF", "GEN_FACTURA_VTA", "GEN_FACTURA_COMP",
    "GEN_FACTURA_ACTIVO", "GEN_FACTURA_OP_EU", "GEN_COBROS_EFEC", "GEN_OP_SEGURO", "ES_PRUEBA", "GEN_COBROS",
    "GEN_PAGOS", "GEN_AG_VIAJE", "GEN_OP_EU_BC"};

// The columns that do not belong to a line or detail set.
const std::map<std::string, std::vector<std::string>> kOcultas{
    {"Lin",
     {"EMISOR_TIPO_TERCERO", "EMISOR_COD_TERCERO", "EMISOR_RAZON_SOCIAL", "EMISOR_OTRO_COD_PAIS", "EMISOR_OTRO_ID_TYPE",
      "EMISOR_OTRO_ID", "NRO_FACTURA_COMPRA", "NRO_FACTURA_COMPRA_FIN", "C_CLAVE_REGIMEN_ESP_O_TRAS",
      "C_CLAVE_REG_ESP_O_TRAS_AD1", "C_CLAVE_REG_ESP_O_TRAS_AD2", "C_NUMERO_DUA", "C_FECHA_REG_CONTABLE_DUA",
      "C_FECHA_REG_CONTABLE", "C_CUOTA_DEDUCIBLE"}},
    {"LinFacComp",
     {"NRO_FACTURA_VENTA", "NRO_FACTURA_VENTA_FIN", "V_CLAVE_REGIMEN_ESP_O_TRAS", "V_CLAVE_REG_ESP_O_TRAS_AD1",
      "V_CLAVE_REG_ESP_O_TRAS_AD2", "V_IMPORTE_TRANS_SUJETO_IVA", "V_EMITIDA_POR_TERCEROS", "V_FACT_DISP_ADIC_TERC",
      "V_VARIOS_DESTINATARIOS", "V_CUPON", "V_FACT_SIN_IDENTIF_DEST_ART61"}},
    {"LinCobroEfec", {"CLAVE_OPERACION_SEGURO"}},
    {"LinAgViaje", {"CLAVE_OPERACION_SEGURO"}},
    {"Det", {"C_PORC_COMPENSACION_REAGYP", "C_IMPORTE_COMPENSACION_REAGYP", "C_BIEN_INVERSION"}},
    {"DetFacCompDgl",
     {"V_EXENTA_CAUSA", "V_EXENTA_BASE_IMPONIBLE", "V_NOEX_TIPO", "V_NOSUJETA_IMP_POR_ART7_14", "V_NOSUJETA_IMP_TAI"}},
};

// The changed mark of an invoice-number field (the class library kept it in the field's Tag).
const char *const kMarcaCambio = "zvoCambioNroFactura";

}  // namespace

TFormSii::TFormSii(QWidget *owner) : TFormCabLinDet(owner)
{
    setObjectName(QStringLiteral("FormSii"));
    ClaseResultados = ClaseForm<TFormSiiEnvioResultado>();
    Titulo = "Hoja de suministro inmediato de inf.";
    setWindowTitle(QString::fromStdString(Titulo));
    resize(1000, 720);
    // Made before envio_, which is given this window object.
    ventana_ = std::make_unique<TVentana>(*this);
    envio_ = std::make_unique<TSiiEnvioHoja>(IBT(), *ventana_);
    // The watcher acts only while a send runs and no dialog is open; it then shows the waiting
    // text and asks the send to stop.
    teclas_ = std::make_unique<TSiiTeclasInterrupcion>(
        [this] { return Enviando() && !ventana_->EnDialogo(); },
        [this] {
            SetTextoEstado("INTERRUPCIÓN - ESPERE...");
            envio_->PedirInterrupcion();
        });
    CrearDatasets();
    CrearPaneles();
    // Before the child form's creation, which hides the items of "Registro" without a handler.
    CrearMenus();
}

TFormSii::~TFormSii() = default;

void TFormSii::CrearDatasets()
{
    for (const TSiiDefDataset &def : DefinicionesHoja()) {
        // Cab, Lin and Det are the base form's; the others are made here, after them.
        TZvoIBDataSet *ds = def.Nombre == "Cab" ? TFormCabLinDet::Cab
                            : def.Nombre == "Lin" ? TFormCabLinDet::Lin
                            : def.Nombre == "Det" ? TFormCabLinDet::Det
                                                  : nullptr;
        // Base sets use the base form's sources; a null here is replaced in the else branch.
        TZvoDataSource *fuente = def.Nombre == "Cab" ? DSCab : def.Nombre == "Lin" ? DSLin : def.Nombre == "Det" ? DSDet : nullptr;
        if (ds)
            ConfigurarDatasetHoja(def, *ds);
        else {
            // New sets get their own source named "DS" plus the definition name, parented to the
            // form.
            ds = CrearDatasetHoja(def, this, IBT());
            fuente = new TZvoDataSource();
            fuente->setObjectName(QString::fromStdString("DS" + def.Nombre));
            fuente->setParent(this);
            fuente->SetDataSet(ds);
        }
        // Both maps hold every definition's set, base or new, so CrearRejilla and
        // CrearPaginaCampos can find them by name with at().
        datasets_[def.Nombre] = ds;
        fuentes_[def.Nombre] = fuente;
        const std::string nombre = def.Nombre;
        // The base form takes these events over and calls them first.
        if (def.Nivel == 0)
            ds->OnInicRegistro = [this](TDataSet &d) { CabInicRegistro(d); };
        else {
            ds->OnInicRegistro = [this](TDataSet &d) { LineaInicRegistro(d); };
            ds->AfterOpen = [this](TDataSet &d) { DSetAfterOpen(d); };
        }
        // Only these two sets get an invoice-number change mark in DSetAfterOpen, which
        // LinAfterPost reads.
        if (nombre == "Lin" || nombre == "LinFacComp")
            ds->AfterPost = [this](TDataSet &d) { LinAfterPost(d); };
        if (nombre == "Lin")
            ds->BeforeEdit = [](TDataSet &) { Trace(tlTrace, "Editing..."); };
    }
}

void TFormSii::CrearPaginaCampos(QWidget *pagina, const std::vector<std::string> &campos, const std::string &dataset)
{
    auto *caja = new QWidget(pagina);
    auto *rejilla = new QGridLayout(caja);
    rejilla->setContentsMargins(8, 8, 8, 8);
    rejilla->setHorizontalSpacing(8);
    rejilla->setVerticalSpacing(4);
    // Two columns of labelled edits, filled down the first column first.
    const int filas = static_cast<int>((campos.size() + 1) / 2);
    for (size_t i = 0; i < campos.size(); ++i) {
        const int fila = static_cast<int>(i) % filas, col = static_cast<int>(i) / filas * 2;
        auto *edit = new TZvoDBEdit(caja);
        edit->setObjectName(QString::fromStdString("Edit" + campos[i]));
        // A page of many fields keeps its edits whole rather than squeezing them.
        edit->setMinimumHeight(edit->sizeHint().height());
        // at() throws for a name CrearDatasets did not register, so datasets must be made before
        // pages.
        edit->SetDataSource(fuentes_.at(dataset));
        edit->SetDataField(campos[i]);
        auto *etiqueta = new QLabel(QString::fromStdString(campos[i]), caja);
        etiqueta->setBuddy(edit);
        rejilla->addWidget(etiqueta, fila, col);
        rejilla->addWidget(edit, fila, col + 1);
    }
    // Only the edit columns (1 and 3) stretch; the label columns keep their natural width.
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);
    // The page must already have a layout; for the Control page it is made just before the call.
    pagina->layout()->addWidget(caja);
}

TZvoDBGrid *TFormSii::CrearRejilla(QTabWidget *pc, const char *titulo, const std::string &dataset)
{
    auto *grid = new TZvoDBGrid;
    grid->setObjectName(QString::fromStdString("Grid" + dataset));
    grid->SetDataSource(fuentes_.at(dataset));
    pc->addTab(grid, QString::fromUtf8(titulo));
    // Recorded under the dataset's name so that Rejilla() and the focus tracking below can find
    // it.
    rejillas_[dataset] = grid;
    return grid;
}

void TFormSii::CrearPaneles()
{
    CrearPaginaCampos(TSCabGeneral, kCamposGeneral, "Cab");
    // Built here with a zero-margin layout before CrearPaginaCampos adds its field box into that
    // layout.
    TSCabControl = new QWidget;
    TSCabControl->setObjectName(QStringLiteral("TSCabControl"));
    auto *layControl = new QVBoxLayout(TSCabControl);
    layControl->setContentsMargins(0, 0, 0, 0);
    PCCab->addTab(TSCabControl, QStringLiteral("Control"));
    CrearPaginaCampos(TSCabControl, kCamposControl, "Cab");

    // The base's single pages give way to the sheet's own.
    PCLin->removeTab(PCLin->indexOf(TSLinGeneral));
    TSLinGeneral->hide();
    PCDet->removeTab(PCDet->indexOf(TSDetGeneral));
    TSDetGeneral->hide();
    // Tab order matters: PCLinChange treats index 0 as sales and index 1 as purchases.
    CrearRejilla(PCLin, "Facturas de venta", "Lin");
    CrearRejilla(PCLin, "Facturas de compra", "LinFacComp");
    CrearRejilla(PCLin, "Facturas bienes de inv.", "LinFacActivo");
    CrearRejilla(PCLin, "Facturas op. EU", "LinFacOpEU");
    CrearRejilla(PCLin, "Cobros metálico", "LinCobroEfec");
    CrearRejilla(PCLin, "Op. seguros", "LinOpSeg");
    CrearRejilla(PCLin, "Ag. viaje", "LinAgViaje");
    CrearRejilla(PCLin, "Op. intracom. bien consigna", "LinOpEuBC");
    PCLin->setCurrentIndex(0);

    CrearRejilla(PCDet, "Desglose", "Det");
    CrearRejilla(PCDet, "Facturas agrupadas", "DetFacVtaAgrup");
    CrearRejilla(PCDet, "Facturas rectificadas", "DetFacVtaRectif");
    CrearRejilla(PCDet, "Datos inmueble", "DetFacVtaActivo");
    CrearRejilla(PCDet, "Cobros", "DetFacCobro");
    PCDet->setCurrentIndex(0);
    // A second detail tab widget in the same panel; PCLinChange shows either it or PCDet.
    PCDetFacComp = new QTabWidget(PanelDet);
    PCDetFacComp->setObjectName(QStringLiteral("PCDetFacComp"));
    PCDetFacComp->setDocumentMode(true);
    CrearRejilla(PCDetFacComp, "Desglose", "DetFacCompDgl");
    CrearRejilla(PCDetFacComp, "Facturas agrupadas", "DetFacCompAgrup");
    CrearRejilla(PCDetFacComp, "Facturas rectificadas", "DetFacCompRectif");
    CrearRejilla(PCDetFacComp, "Pagos", "DetFacPago");
    PanelDet->layout()->addWidget(PCDetFacComp);
    // The details get a share of the height from the start.
    PanelDet->setMinimumHeight(120);
    connect(PCLin, &QTabWidget::currentChanged, this, [this](int) { PCLinChange(); });

    // The grid the user works in is the one the commands act on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Walks up from the newly focused widget to the first grid; only a grid of this form
        // becomes active, and focus moving to a widget outside any grid keeps the last one.
        for (QWidget *w = now; w; w = w->parentWidget())
            if (auto *g = qobject_cast<TZvoDBGrid *>(w)) {
                for (auto &par : rejillas_)
                    if (par.second == g)
                        rejillaActiva_ = g;
                return;
            }
    });

    // A folder chooser, using Qt's own dialog instead of the native one.
    SelExportFolder = new QFileDialog(this, QStringLiteral("Seleccionar carpeta"));
    SelExportFolder->setObjectName(QStringLiteral("SelExportFolder"));
    SelExportFolder->setFileMode(QFileDialog::Directory);
    SelExportFolder->setOption(QFileDialog::ShowDirsOnly, true);
    SelExportFolder->setOption(QFileDialog::DontUseNativeDialog, true);
}

void TFormSii::CrearMenus()
{
    // Wraps a member handler so that any std::exception reaches ManejarExcepcion instead of
    // leaving the Qt slot.
    auto conectar = [this](QAction *a, auto f) {
        connect(a, &QAction::triggered, this, [this, f] {
            try {
                (this->*f)();
            } catch (const std::exception &e) {
                ManejarExcepcion(e);
            }
        });
    };
    conectar(Calcular1, &TFormSii::Calcular1Click);
    conectar(Confirmar1, &TFormSii::Confirmar1Click);
    // Adds an action to Registro1; a nonzero atajo becomes its shortcut through
    // SiiTeclas::DeAtajo.
    auto item = [this](const char *nombre, const char *texto, int atajo = 0) {
        auto *a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (atajo)
            a->setShortcut(QKeySequence(SiiTeclas::DeAtajo(atajo)));
        Registro1->addAction(a);
        return a;
    };
    Enviar1 = item("Enviar1", "Enviar", SiiTeclas::kEnviar);
    Crearxml1 = item("Crearxml1", "Crear XML");
    Registro1->addSeparator();
    Crearcopia1 = item("Crearcopia1", "Crear copia");
    Crearbaja1 = item("Crearbaja1", "Crear baja");
    Registro1->addSeparator();
    Mostrarerrores1 = item("Mostrarerrores1", "Mostrar errores");
    Mostrarerrores1->setCheckable(true);
    Resultados1 = item("Resultados1", "Resultados");
    Registro1->addSeparator();
    Consultar1 = item("Consultar1", "Consultar");
    CompararConZovra = item("CompararConZovra", "Comparar con Zovra");
    FacturasCompraNoDecl = item("FacturasCompraNoDecl", "Facturas compra no decl.");
    Registro1->addSeparator();
    MarcarRegistro1 = item("MarcarRegistro1", "Des-/Marcar registro", SiiTeclas::kMarcarRegistro);
    MarcarTodos1 = item("MarcarTodos1", "Des-/Marcar todos");

    conectar(Enviar1, &TFormSii::Enviar1Click);
    conectar(Crearxml1, &TFormSii::Crearxml1Click);
    // Copy and cancellation share one handler; the flag is true for the cancellation.
    connect(Crearcopia1, &QAction::triggered, this, [this] {
        try {
            Crearcopia1Click(false);
        } catch (const std::exception &e) {
            ManejarExcepcion(e);
        }
    });
    connect(Crearbaja1, &QAction::triggered, this, [this] {
        try {
            Crearcopia1Click(true);
        } catch (const std::exception &e) {
            ManejarExcepcion(e);
        }
    });
    // The action toggles its own check mark; the handler follows it.
    connect(Mostrarerrores1, &QAction::triggered, this, [this] {
        try {
            Mostrarerrores1Click();
        } catch (const std::exception &e) {
            ManejarExcepcion(e);
        }
    });
    conectar(Resultados1, &TFormSii::Resultados1Click);
    conectar(Consultar1, &TFormSii::Consultar1Click);
    conectar(CompararConZovra, &TFormSii::CompararConZovraClick);
    conectar(FacturasCompraNoDecl, &TFormSii::FacturasCompraNoDeclClick);
    conectar(MarcarRegistro1, &TFormSii::MarcarRegistro1Click);
    conectar(MarcarTodos1, &TFormSii::MarcarTodos1Click);
    // The report form of the query procedures comes later: until then both stay disabled.
    CompararConZovra->setEnabled(false);
    FacturasCompraNoDecl->setEnabled(false);

    BtnMostrarErrores = new QToolButton(ToolBarChild);
    BtnMostrarErrores->setObjectName(QStringLiteral("BtnMostrarErrores"));
    BtnMostrarErrores->setText(QStringLiteral("Mostrar errores"));
    BtnMostrarErrores->setCheckable(true);
    BtnMostrarErrores->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarChild->addWidget(BtnMostrarErrores);
    // The button triggers the menu action, so both run the same handler.
    connect(BtnMostrarErrores, &QToolButton::clicked, this, [this] { Mostrarerrores1->trigger(); });
}

void TFormSii::DoCreate()
{
    TFormCabLinDet::DoCreate();
    // Sets the detail panel for the tab current after creation; showEvent repeats this each time
    // the form appears.
    PCLinChange();
}

void TFormSii::showEvent(QShowEvent *e)
{
    TFormCabLinDet::showEvent(e);
    PCLinChange();
}

// The detail panel under the lines shows the sales or the purchase details, or nothing.
void TFormSii::PCLinChange()
{
    // Does nothing until both tab widgets exist. Page 0 shows the sales details, page 1 the
    // purchase details, and any other page hides the panel.
    if (!PCLin || !PCDetFacComp)
        return;
    const int pagina = PCLin->currentIndex();
    const bool ventas = pagina == 0, compras = pagina == 1;
    PCDet->setVisible(ventas);
    PCDetFacComp->setVisible(compras);
    PanelDet->setVisible(ventas || compras);
}

TZvoIBDataSet *TFormSii::DataSet(const std::string &nombre) const
{
    // The lookups answer nullptr for an unknown name and never insert into the maps.
    auto it = datasets_.find(nombre);
    return it == datasets_.end() ? nullptr : it->second;
}

TZvoDataSource *TFormSii::Fuente(const std::string &nombre) const
{
    auto it = fuentes_.find(nombre);
    return it == fuentes_.end() ? nullptr : it->second;
}

TZvoDBGrid *TFormSii::Rejilla(const std::string &nombre) const
{
    auto it = rejillas_.find(nombre);
    return it == rejillas_.end() ? nullptr : it->second;
}

TDataSource *TFormSii::GetActiveDataSource() const
{
    // The base form's answer comes first; otherwise it falls back to the grid that last had focus.
    if (TDataSource *ds = TFormCabLinDet::GetActiveDataSource())
        return ds;
    return rejillaActiva_ ? rejillaActiva_->DataSource() : nullptr;
}

TDataSet *TFormSii::GetDataSetCab() const { return Cab(); }

bool TFormSii::SincronizacionPendiente() const
{
    // True while any synchronization timer is still running.
    for (QTimer *t : TimersSinc())
        if (t->isActive())
            return true;
    return false;
}

void TFormSii::DSetAfterOpen(TDataSet &d)
{
    // The set's object name is the key, so it must match the names in kOcultas.
    const std::string nombre = d.objectName().toStdString();
    auto it = kOcultas.find(nombre);
    if (it != kOcultas.end())
        for (const std::string &campo : it->second)
            if (TField *f = d.FindField(campo))
                f->Visible = false;
    const char *numero = nombre == "Lin" ? "NRO_FACTURA_VENTA" : nombre == "LinFacComp" ? "NRO_FACTURA_COMPRA" : nullptr;
    // For the two invoice sets, any change to the number sets the mark to 1; each open resets it
    // to 0.
    if (TField *f = numero ? d.FindField(numero) : nullptr) {
        f->OnChange = [](TField &campo) { campo.setProperty(kMarcaCambio, 1); };  // CambioNroFactura
        f->setProperty(kMarcaCambio, 0);
    }
}

void TFormSii::LinAfterPost(TDataSet &d)
{
    // LinFacComp hides NRO_FACTURA_VENTA, so it falls through to NRO_FACTURA_COMPRA.
    TField *f = d.FindField("NRO_FACTURA_VENTA");
    if (!f || !f->Visible)
        f = d.FindField("NRO_FACTURA_COMPRA");
    if (f && f->property(kMarcaCambio).toInt() == 1) {
        f->setProperty(kMarcaCambio, 0);
        // The mark is cleared before scrolling, so each number change refreshes the details once.
        DataSetScrolled(d);  // the details follow the new number
    }
    auto *ds = qobject_cast<TZvoIBDataSet *>(&d);
    // Only a posted insert goes on to reopen the other active sets built on the same table, which
    // keep their positions.
    if (!ds || !ds->WasInserting)
        return;
    // A new invoice shows in the other set of the same table too.
    for (auto &[nombre, otro] : datasets_)
        if (otro != ds && otro->Active() && otro->GetTableName() == ds->GetTableName())
            ReopenKeepingPosition(*otro, true);
}

void TFormSii::CabInicRegistro(TDataSet &d)
{
    // A header that already has a number keeps it.
    TField &nro = d.FieldByName("NRO_HOJA");
    if (!nro.IsNull() && !nro.AsString().empty())
        return;
    // A one-element argument array: the table name for which the procedure generates the next
    // number. The first element of its result becomes NRO_HOJA.
    TZvoVariant valores = TZvoVariant::Array(0, 0);
    valores.At(0) = TZvoVariant(std::string("SII_HOJA_CAB"));
    TZvoVariant r = ExecProcedure(IBT(), "QZ7_GEN_NRO_TABLA", valores);
    nro.SetAsInteger(r.At(0).AsInteger());
}

void TFormSii::LineaInicRegistro(TDataSet &d)
{
    // The new record takes its keys from its master: the sheet, and a detail's line.
    const TSiiDefDataset *def = DefinicionHoja(d.objectName().toStdString());
    // Sets without a sheet definition get no keys.
    if (!def)
        return;
    // Keys are filled only when still null, so values set elsewhere are kept.
    if (TField *f = d.FindField("NRO_HOJA"); f && f->IsNull())
        f->SetAsInteger(NroHoja());
    // Levels above 1 are details; they take NRO_LINEA from the current record of their master set.
    if (def->Nivel > 1)
        if (TField *f = d.FindField("NRO_LINEA_LIN"); f && f->IsNull())
            f->SetAsInteger(DataSet(def->Maestro)->FieldByName("NRO_LINEA").AsInteger());
}

int TFormSii::NroHoja() const
{
    TZvoIBDataSet *cab = Cab();
    // 0 when there is no open header record.
    if (!cab || !cab->Active() || cab->IsEmpty())
        return 0;
    return cab->FieldByName("NRO_HOJA").AsInteger();
}

bool TFormSii::CabConDatos() const
{
    TZvoIBDataSet *cab = Cab();
    return cab && cab->Active() && !cab->IsEmpty();
}

void TFormSii::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                            bool &procesarMenus, bool &consumir)
{
    // Same request as the watcher, but the key is consumed and kept from both key and menu
    // handling; any other key goes to the base form.
    if (Enviando() && SiiTeclas::EsInterrupcion(key, shift)) {
        SetTextoEstado("INTERRUPCIÓN - ESPERE...");
        envio_->PedirInterrupcion();
        consumir = true;
        procesar = false;
        procesarMenus = false;
        return;
    }
    TFormCabLinDet::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

// False before envio_ exists.
bool TFormSii::Enviando() const { return envio_ && envio_->Enviando(); }

bool TFormSii::Interrumpir() const { return envio_ && envio_->InterrupcionPedida(); }

void TFormSii::ComprobarInterrupcion() { envio_->ComprobarInterrupcion(); }
