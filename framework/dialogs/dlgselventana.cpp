#include "framework/dialogs/dlgselventana.h"

#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/field.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton *Boton(const char *texto, QWidget *padre)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), padre);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setMinimumHeight(31);
    return b;
}

}  // namespace

TDlgSelVentana::TDlgSelVentana(QWidget *owner) : TFormBase(owner)
{
    setObjectName("DlgSelVentana");
    setWindowTitle("Seleccionar ventana");
    OnClose = [](TZvoFormBase &, TCloseAction &accion) { accion = caHide; };  // freed by its caller
    MTCab = new TZvoMemoryTable;
    MTCab->setParent(this);
    MTCab->setObjectName("MTCab");
    MTCab->FieldDefs() = {{"VENTANA_TITULO", ftString, 254}, {"VENTANA_NOMBRE", ftString, 254}};
    DSCab = new TZvoDataSource;
    DSCab->setParent(this);
    DSCab->setObjectName("DSCab");
    DSCab->SetDataSet(MTCab);

    auto *raiz = new QVBoxLayout(this);
    ZvoDBGrid1 = new QTableView(this);
    ZvoDBGrid1->setObjectName("ZvoDBGrid1");
    ZvoDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ZvoDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    ZvoDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ZvoDBGrid1->horizontalHeader()->setStretchLastSection(true);
    ZvoDBGrid1->verticalHeader()->setVisible(false);
    raiz->addWidget(ZvoDBGrid1, 1);
    auto *botones = new QHBoxLayout;
    BtnAceptar = Boton("&Aceptar", this);
    BtnAceptar->setObjectName("BtnAceptar");
    BtnAceptar->setDefault(true);
    BtnCancelar = Boton("&Cancelar", this);
    BtnCancelar->setObjectName("BtnCancelar");
    botones->addStretch(1);
    botones->addWidget(BtnAceptar);
    botones->addWidget(BtnCancelar);
    raiz->addLayout(botones);
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { SetModalResult(mrOK); });
    connect(BtnCancelar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(ZvoDBGrid1, &QTableView::doubleClicked, this, [this] { SetModalResult(mrOK); });
    resize(480, 360);
}

TDlgSelVentana::~TDlgSelVentana()
{
    // The view and its model go before the table they show.
    delete ZvoDBGrid1;
    delete modelo_;
}

void TDlgSelVentana::DoAbrirDatasets()
{
    TFormBase::DoAbrirDatasets();
    MTCab->Open();
    MTCab->FieldByName("VENTANA_TITULO").SetDisplayLabel("Título");
    MTCab->FieldByName("VENTANA_NOMBRE").Visible = false;
    for (QWidget *w : FormulariosPantalla()) {
        if (w == this || w->objectName() == objectName() || !w->isWindow() || w->objectName().isEmpty())
            continue;
        MTCab->Append();
        MTCab->FieldByName("VENTANA_TITULO").SetAsString(w->windowTitle().toStdString());
        MTCab->FieldByName("VENTANA_NOMBRE").SetAsString(w->objectName().toStdString());
        MTCab->Post();
    }
    MTCab->SortOnFields("VENTANA_TITULO", true);
    MTCab->First();
    modelo_ = new TDataSetModel(MTCab);
    ZvoDBGrid1->setModel(modelo_);
    if (modelo_->rowCount() > 0)
        ZvoDBGrid1->selectRow(0);
}

std::string TDlgSelVentana::VentanaElegida() const
{
    if (!modelo_)
        return {};
    const QModelIndex i = ZvoDBGrid1->currentIndex();
    const int fila = i.isValid() ? i.row() : (modelo_->rowCount() > 0 ? 0 : -1);
    if (fila < 0 || modelo_->CacheRow(fila) < 0)
        return {};
    return MTCab->RowValue(modelo_->CacheRow(fila), MTCab->FieldByName("VENTANA_NOMBRE")).AsString();
}
