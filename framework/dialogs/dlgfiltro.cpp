/*
 * Builds and runs the single-field filter dialog. The constructor places an edit for one field's
 * filter above a hidden four-column grid, and the "..." button swaps the two panels and fills the
 * grid with the data source's visible fields. SetNombreCampo and SetDataSource each refill the
 * edit, but the edit is filled only once both are set. GetFiltros reads whichever panel is showing
 * into a name=value list held by the dialog. PedirFiltro wires these together and copies that list
 * and the case choice out when the dialog closes.
 */
#include "framework/dialogs/dlgfiltro.h"

#include "base/text/variables.h"
#include "framework/controls/zvobitbtn.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/dataset/memofield.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Program variable holding the last case choice, "S" meaning ignore case; the constructor reads it
// and the destructor writes it back.
constexpr const char *kVarIgnorar = "FILTROS_IGNORAR_MAYUS_MINUS";
// PedirFiltro offers the case choice only when this variable is "S".
constexpr const char *kVarPuedeIgnorar = "FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS";

}  // namespace

TDlgFiltro::TDlgFiltro(QWidget *owner) : TDlgInput(owner)
{
    setObjectName("DlgFiltro");
    setWindowTitle("Introducir filtro");
    PanelTop->hide();
    PanelTop->setFixedHeight(0);
    MemoMsg->hide();

    auto *centro = new QVBoxLayout(PanelCenter);
    centro->setContentsMargins(1, 1, 1, 1);
    PanelCTop = new QWidget(PanelCenter);
    PanelCTop->setObjectName("PanelCTop");
    auto *top = new QGridLayout(PanelCTop);
    top->setContentsMargins(6, 6, 6, 6);
    LblFiltro = new QLabel("Filtro:", PanelCTop);
    LblFiltro->setObjectName("LblFiltro");
    QFont grande = LblFiltro->font();
    grande.setPixelSize(16);
    LblFiltro->setFont(grande);
    EdtFiltro = new QLineEdit(PanelCTop);
    EdtFiltro->setObjectName("EdtFiltro");
    EdtFiltro->setFont(grande);
    EdtFiltro->setMinimumHeight(29);
    CBIgnorar = new QCheckBox("Ignorar mayúsculas y minúsculas", PanelCTop);
    CBIgnorar->setObjectName("CBIgnorar");
    BtnRejilla = new TZvoBitBtn("...", PanelCTop);
    BtnRejilla->setObjectName("ZvoBitBtn2");
    BtnRejilla->setFixedSize(28, 23);
    BtnRejilla->setToolTip("Filtrar varios campos a la vez");
    top->addWidget(LblFiltro, 0, 0, 1, 2);
    top->addWidget(EdtFiltro, 1, 0, 1, 2);
    top->addWidget(CBIgnorar, 2, 0);
    top->addWidget(BtnRejilla, 2, 1, Qt::AlignRight);
    top->setRowStretch(3, 1);
    centro->addWidget(PanelCTop, 1);

    PanelCBottom = new QWidget(PanelCenter);
    PanelCBottom->setObjectName("PanelCBottom");
    auto *bottom = new QVBoxLayout(PanelCBottom);
    bottom->setContentsMargins(3, 3, 3, 3);
    // Columns 2 and 3 are hidden bookkeeping: the field name used as the filter's key, and an
    // "S"/"N" mark of the rows to report.
    GridFiltros = new QTableWidget(0, 4, PanelCBottom);
    GridFiltros->setObjectName("GridFiltros");
    GridFiltros->setHorizontalHeaderLabels({"Campo", "Filtro", "Codigo", "Cambiado"});
    GridFiltros->setColumnHidden(2, true);
    GridFiltros->setColumnHidden(3, true);
    GridFiltros->setColumnWidth(0, 140);
    GridFiltros->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    GridFiltros->verticalHeader()->setVisible(false);
    GridFiltros->verticalHeader()->setDefaultSectionSize(22);
    GridFiltros->setEditTriggers(QAbstractItemView::AllEditTriggers);
    bottom->addWidget(GridFiltros);
    // Starts hidden, so the dialog opens in single-field mode; grid mode is just this panel being
    // shown.
    PanelCBottom->hide();
    centro->addWidget(PanelCBottom, 1);

    // "Mostrar todo" at the left of the button bar.
    BtnMostrarTodo = new TZvoBitBtn("&Mostrar todo", PanelBottom);
    BtnMostrarTodo->setObjectName("ZvoBitBtn1");
    BtnMostrarTodo->setFont(BtnAceptar->font());
    BtnMostrarTodo->SetSpacing(8);
    BtnMostrarTodo->setMinimumSize(105, 31);
    BtnMostrarTodo->setFocusPolicy(Qt::ClickFocus);
    // The button is put first only when the bar has a box layout; otherwise it stays a child of
    // PanelBottom with no place in a layout.
    if (auto *barra = qobject_cast<QBoxLayout *>(PanelBottom->layout()))
        barra->insertWidget(0, BtnMostrarTodo);

    connect(BtnMostrarTodo, &QAbstractButton::clicked, this, [this] { SetModalResult(kMrMostrarTodo); });
    connect(BtnRejilla, &QAbstractButton::clicked, this, &TDlgFiltro::ZvoBitBtn2Click);
    connect(GridFiltros, &QTableWidget::itemChanged, this, &TDlgFiltro::GridFiltrosValidateEntry);

    CBIgnorar->setChecked(GetVariable(kVarIgnorar) == "S");
    // The starting state is kept so that the destructor writes the variable only when the checkbox
    // ends up different from it.
    ignorarInicial_ = CBIgnorar->isChecked();
    ignorarVisible_ = true;
    resize(451, 165);
}

TDlgFiltro::~TDlgFiltro()
{
    // The user's last case choice, kept whether the dialog was accepted or not.
    if (GetIgnorar() != ignorarInicial_)
        SetVariable(kVarIgnorar, GetIgnorar() ? "S" : "N");
}

void TDlgFiltro::showEvent(QShowEvent *e)
{
    TDlgInput::showEvent(e);
    // In grid mode the grid already took focus when it was filled.
    if (!EnModoRejilla())
        EdtFiltro->setFocus();
}

bool TDlgFiltro::GetIgnorar() const { return CBIgnorar->isChecked(); }

void TDlgFiltro::SetIgnorar(bool value)
{
    if (value != CBIgnorar->isChecked())
        CBIgnorar->setChecked(value);
}

void TDlgFiltro::SetIgnorarVisible(bool value)
{
    if (value != ignorarVisible_) {
        CBIgnorar->setVisible(value);
        ignorarVisible_ = value;
    }
}

void TDlgFiltro::SetTituloVentana(const std::string &value)
{
    if (value != GetTituloVentana())
        setWindowTitle(QString::fromStdString(value));
}

std::string TDlgFiltro::GetTituloVentana() const { return windowTitle().toStdString(); }

void TDlgFiltro::SetEtiquetaFiltro(const std::string &value)
{
    if (value != GetEtiquetaFiltro())
        LblFiltro->setText(QString::fromStdString(value));
}

std::string TDlgFiltro::GetEtiquetaFiltro() const { return LblFiltro->text().toStdString(); }

void TDlgFiltro::SetNombreCampo(const std::string &value)
{
    if (value != nombreCampo_) {
        nombreCampo_ = value;
        Rellenar();
    }
}

void TDlgFiltro::SetDataSource(TZvoDataSource *value)
{
    if (value != dataSource_) {
        dataSource_ = value;
        Rellenar();
    }
}

void TDlgFiltro::Rellenar()
{
    // Nothing happens until both the field name and the data source are set, so SetNombreCampo and
    // SetDataSource can come in either order and the second fills the edit.
    if (!nombreCampo_.empty() && dataSource_)
        EdtFiltro->setText(QString::fromStdString(dataSource_->GetFiltro(nombreCampo_)));
}

// isHidden, unlike isVisible, gives the right answer before the dialog is on screen.
bool TDlgFiltro::EnModoRejilla() const { return !PanelCBottom->isHidden(); }

void TDlgFiltro::ZvoBitBtn2Click()
{
    // Without a dataset there are no fields to list; a second click in grid mode returns so that
    // the rows are not built twice.
    if (!dataSource_ || !dataSource_->DataSet() || EnModoRejilla())
        return;
    PanelCTop->hide();
    PanelCBottom->show();
    // While this flag is set, GridFiltrosValidateEntry ignores the itemChanged signals that
    // setItem raises, so loading does not mark every row as changed.
    rellenandoRejilla_ = true;
    TDataSet &d = *dataSource_->DataSet();
    int n = 0;
    for (int i = 0; i < d.FieldCount(); ++i) {
        TField *f = d.Fields(i);
        // Hidden fields get no row, so their filters are neither shown nor reported from the grid.
        if (!f->Visible)
            continue;
        GridFiltros->setRowCount(n + 1);
        auto *etiqueta = new QTableWidgetItem(QString::fromStdString(f->DisplayLabel()));
        etiqueta->setFlags(etiqueta->flags() & ~Qt::ItemIsEditable);
        GridFiltros->setItem(n, 0, etiqueta);
        GridFiltros->setItem(n, 1, new QTableWidgetItem(QString::fromStdString(dataSource_->GetFiltro(f->FieldName()))));
        GridFiltros->setItem(n, 2, new QTableWidgetItem(QString::fromStdString(f->FieldName())));
        // Only the dialog's own field starts marked "S", so GetFiltros reports it even when its
        // row is not edited.
        GridFiltros->setItem(n, 3, new QTableWidgetItem(f->FieldName() == nombreCampo_ ? "S" : "N"));
        ++n;
    }
    rellenandoRejilla_ = false;
    // Room for the grid: the dialog grows to show several rows.
    resize(width(), std::max(height(), 360));
    GridFiltros->setFocus();
    if (n > 0)
        GridFiltros->setCurrentCell(0, 1);
}

void TDlgFiltro::GridFiltrosValidateEntry(QTableWidgetItem *item)
{
    // Edits of column 3 itself, including the "S" written below, are not treated as user edits.
    if (rellenandoRejilla_ || !item || item->column() == 3)
        return;
    if (QTableWidgetItem *cambiado = GridFiltros->item(item->row(), 3))
        cambiado->setText("S");
}

const TStringList &TDlgFiltro::GetFiltros()
{
    // The list is rebuilt on each call, so the reference returned always reflects the panel shown
    // at that moment.
    listaFiltros_.Clear();
    // Keeps one entry per name: an existing name=value line is overwritten instead of duplicated.
    auto poner = [this](const std::string &nombre, const std::string &texto) {
        const int i = listaFiltros_.IndexOfName(nombre);
        if (i < 0)
            listaFiltros_.Add(nombre + "=" + texto);
        else
            listaFiltros_.Put(i, nombre + "=" + texto);
    };
    if (!EnModoRejilla())
        poner(nombreCampo_, EdtFiltro->text().toStdString());
    else
        for (int r = 0; r < GridFiltros->rowCount(); ++r) {
            QTableWidgetItem *cambiado = GridFiltros->item(r, 3);
            // Example: fields A (the dialog's own), B and C, with only B's filter edited to "x",
            // give A with its loaded filter and B=x; C is left out. A missing filter cell gives an
            // empty value.
            if (cambiado && cambiado->text() == "S")
                poner(GridFiltros->item(r, 2)->text().toStdString(),
                      GridFiltros->item(r, 1) ? GridFiltros->item(r, 1)->text().toStdString() : std::string());
        }
    return listaFiltros_;
}

int PedirFiltro(TZvoDataSource *ds, const std::string &nombre, TStringList *resultado, bool &ignorar)
{
    // Returns 0 before any dialog exists when there is nothing to filter or nowhere to put the
    // result.
    if (!ds || !ds->DataSet() || !resultado)
        return 0;
    TDataSet &d = *ds->DataSet();
    TField *campo = d.FindField(nombre);
    if (!campo)
        return 0;
    auto *dlg = TZvoFormBase::Crear<TDlgFiltro>(TZvoFormBase::MainForm());
    // Case applies only to text: a string field with a positive size, or a memo field.
    const bool texto = (campo->DataType() == ftString && campo->Size > 0) || qobject_cast<TMemoField *>(campo);
    // The case choice also needs a dataset of one of these two classes and
    // FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS set to "S"; otherwise the checkbox is hidden and ignorar
    // comes back false.
    const bool puedeIgnorar = (qobject_cast<TIBCustomDataSet *>(&d) || qobject_cast<TZvoMemoryTable *>(&d)) &&
                              texto && GetVariable(kVarPuedeIgnorar) == "S";
    return EjecutarDialogo(
        dlg,
        [&](TDlgBase &, int) {
            ignorar = puedeIgnorar && dlg->GetIgnorar();
            resultado->Assign(dlg->GetFiltros());
        },
        [&] {
            dlg->SetTituloVentana("Filtro");
            dlg->SetEtiquetaFiltro(campo->DisplayLabel());
            dlg->SetNombreCampo(nombre);
            // SetDataSource follows SetNombreCampo, so this call fills the edit with the field's
            // current filter.
            dlg->SetDataSource(ds);
            dlg->SetIgnorarVisible(puedeIgnorar);
            // This replaces the state the constructor read from the variable; because
            // ignorarInicial_ was taken there, a different value passed in here is written to the
            // variable when the dialog is destroyed.
            dlg->SetIgnorar(ignorar);
        });
}
