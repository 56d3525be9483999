/*
 * Edits every filter of a data source at once in a three-column grid. Cargar turns each filter
 * into a row (label, filter text, case flag) and pads the grid with empty rows. Each row's field
 * cell also keeps the values it was loaded with, so Cambiada can tell touched rows from untouched
 * ones. Choosing a field in the last row adds a fresh empty row through ListaSetEditText. When the
 * dialog closes, MostrarFiltros maps labels back to field names and, only on accept, replaces the
 * data source's filters with the rows that name a field.
 */
#include "framework/dialogs/dlgfiltros.h"

#include "base/text/variables.h"
#include "database/dataset/zvodatasource.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QFrame>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cargar pads the grid to at least this many rows.
constexpr int kFilasMinimas = 9;
// What a row was loaded with, kept in its field cell.
constexpr int kRolCampoInicial = Qt::UserRole;
constexpr int kRolFiltroInicial = Qt::UserRole + 1;
constexpr int kRolIgnorarInicial = Qt::UserRole + 2;
constexpr int kRolCargada = Qt::UserRole + 3;

// Case-insensitive position of texto in lista, with the first match winning, or -1 when there is
// none. Labels and names are matched this way in both directions, so two fields whose labels
// differ only in case both map to the first one.
int Buscar(const std::vector<std::string> &lista, const std::string &texto)
{
    const QString t = QString::fromStdString(texto);
    for (size_t i = 0; i < lista.size(); ++i)
        if (QString::fromStdString(lista[i]).compare(t, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

}  // namespace

TDlgFiltros::TDlgFiltros(QWidget *owner) : TDlgBase(owner)
{
    setObjectName("DlgFiltros");
    setWindowTitle("Filtros");
    // Only the centre panel is used.
    for (QFrame *p : {PanelTop, PanelLeft, PanelRight})
        p->hide();
    auto *centro = new QVBoxLayout(PanelCenter);
    centro->setContentsMargins(1, 1, 1, 1);
    Lista = new QTableWidget(0, 3, PanelCenter);
    Lista->setObjectName("Lista");
    Lista->setHorizontalHeaderLabels({"Campo", "Filtro", "Ignorar may./min."});
    Lista->verticalHeader()->setVisible(false);
    Lista->verticalHeader()->setDefaultSectionSize(24);
    Lista->horizontalHeader()->setSectionResizeMode(kColCampo, QHeaderView::Stretch);
    Lista->horizontalHeader()->setSectionResizeMode(kColFiltro, QHeaderView::Stretch);
    Lista->horizontalHeader()->setSectionResizeMode(kColIgnorar, QHeaderView::ResizeToContents);
    Lista->setEditTriggers(QAbstractItemView::AllEditTriggers);
    centro->addWidget(Lista);
    resize(560, 330);
}

void TDlgFiltros::AgregarFila(const std::string &etiqueta, const std::string &filtro, bool ignorar, bool cargada)
{
    const int fila = Lista->rowCount();
    Lista->setRowCount(fila + 1);
    auto *combo = new QComboBox(Lista);
    // The empty first entry lets a row have no field.
    combo->addItem(QString());
    for (const std::string &e : etiquetas_)
        combo->addItem(QString::fromStdString(e));
    // A filter on a name that is no field of the dataset is shown by that name, so that it is
    // kept as it was.
    if (!etiqueta.empty() && combo->findText(QString::fromStdString(etiqueta)) < 0)
        combo->addItem(QString::fromStdString(etiqueta));
    // The combo is not editable, so setCurrentText selects only an entry that exists, which the
    // step above guarantees. The change signal is connected afterwards, so loading a row does not
    // run ListaSetEditText.
    combo->setCurrentText(QString::fromStdString(etiqueta));
    Lista->setCellWidget(fila, kColCampo, combo);
    auto *inicial = new QTableWidgetItem;
    // The item under the combo cannot be edited; it only carries the loaded values that Cambiada
    // compares against.
    inicial->setFlags(Qt::ItemIsEnabled);
    inicial->setData(kRolCampoInicial, QString::fromStdString(etiqueta));
    inicial->setData(kRolFiltroInicial, QString::fromStdString(filtro));
    inicial->setData(kRolIgnorarInicial, ignorar);
    inicial->setData(kRolCargada, cargada);
    Lista->setItem(fila, kColCampo, inicial);
    Lista->setItem(fila, kColFiltro, new QTableWidgetItem(QString::fromStdString(filtro)));
    auto *caso = new QTableWidgetItem;
    caso->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    caso->setCheckState(ignorar ? Qt::Checked : Qt::Unchecked);
    Lista->setItem(fila, kColIgnorar, caso);
    // The row is found by searching for the combo on each change instead of being captured, and
    // the change is passed on as an edit of the field column.
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo](const QString &texto) {
        for (int r = 0; r < Lista->rowCount(); ++r)
            if (Lista->cellWidget(r, kColCampo) == combo)
                ListaSetEditText(kColCampo, r, texto.toStdString());
    });
}

void TDlgFiltros::Cargar(const std::vector<std::string> &etiquetas, const std::vector<std::string> &nombres,
                         TZvoDataSource &ds, bool ofrecerIgnorar, bool ignorarNuevas)
{
    etiquetas_ = etiquetas;
    ignorarNuevas_ = ignorarNuevas;
    Lista->setRowCount(0);
    for (int i = 0; i < ds.Filtros.Count(); ++i) {
        const std::string nombre = ds.Filtros.Names(i);
        const int k = Buscar(nombres, nombre);
        // The filter shows the label of the field with its name, or else the name itself; a
        // non-null object beside the filter marks it as ignoring case.
        AgregarFila(k >= 0 ? etiquetas[size_t(k)] : nombre, ds.Filtros.ValueFromIndex(i),
                    ds.Filtros.Objects(i) != nullptr, true);
    }
    // Example: 3 filters get 6 empty rows (9 in all); 9 filters get one, because the last loaded
    // row has a field; no filters give 9 empty rows.
    while (Lista->rowCount() < kFilasMinimas || !Campo(Lista->rowCount() - 1).empty())
        AgregarFila("", "", ignorarNuevas, false);
    Lista->setColumnHidden(kColIgnorar, !ofrecerIgnorar);
}

std::string TDlgFiltros::Campo(int fila) const
{
    auto *combo = qobject_cast<QComboBox *>(Lista->cellWidget(fila, kColCampo));
    return combo ? combo->currentText().toStdString() : std::string();
}

void TDlgFiltros::SetCampo(int fila, const std::string &etiqueta)
{
    if (auto *combo = qobject_cast<QComboBox *>(Lista->cellWidget(fila, kColCampo))) {
        if (combo->findText(QString::fromStdString(etiqueta)) < 0)
            combo->addItem(QString::fromStdString(etiqueta));
        combo->setCurrentText(QString::fromStdString(etiqueta));
    }
}

bool TDlgFiltros::Cambiada(int fila) const
{
    const QTableWidgetItem *inicial = Lista->item(fila, kColCampo);
    // A row not loaded from a filter counts as changed.
    if (!inicial || !inicial->data(kRolCargada).toBool())
        return true;
    const QTableWidgetItem *filtro = Lista->item(fila, kColFiltro);
    const QTableWidgetItem *caso = Lista->item(fila, kColIgnorar);
    // A difference in any of the field label, the filter text or the check state makes the row
    // changed.
    return QString::fromStdString(Campo(fila)) != inicial->data(kRolCampoInicial).toString() ||
           (filtro ? filtro->text() : QString()) != inicial->data(kRolFiltroInicial).toString() ||
           (caso && (caso->checkState() == Qt::Checked) != inicial->data(kRolIgnorarInicial).toBool());
}

void TDlgFiltros::ListaSetEditText(int columna, int fila, const std::string &valor)
{
    // Only edits of the field column have an effect here.
    if (columna == kColCampo && valor.empty())
        if (QTableWidgetItem *filtro = Lista->item(fila, kColFiltro))
            filtro->setText(QString());
    // Always one empty row at the end to add a filter.
    if (columna == kColCampo && !valor.empty() && fila == Lista->rowCount() - 1)
        AgregarFila("", "", ignorarNuevas_, false);
}

void MostrarFiltros(TZvoDataSource *ds)
{
    if (!ds || !ds->DataSet())
        return;
    TDataSet &d = *ds->DataSet();
    std::vector<std::string> nombres, etiquetas;
    // Every field is offered, hidden ones included; nombres and etiquetas stay index-aligned, so a
    // label's position gives its field name.
    for (int i = 0; i < d.FieldCount(); ++i) {
        nombres.push_back(d.Fields(i)->FieldName());
        etiquetas.push_back(d.Fields(i)->DisplayLabel());
    }
    // The dialog belongs to the data source's form when one is found, otherwise to the main form.
    QWidget *owner = GetFormDeControl(ds);
    auto *dlg = TZvoFormBase::Crear<TDlgFiltros>(owner ? owner : TZvoFormBase::MainForm());
    const bool ofrecer = GetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS") == "S";
    struct TFila {
        std::string nombre, filtro;
        bool ignorar;
    };
    std::vector<TFila> filas;
    const int r = EjecutarDialogo(
        dlg,
        [&](TDlgBase &, int) {
            for (int f = 0; f < dlg->Lista->rowCount(); ++f) {
                const std::string campo = dlg->Campo(f);
                // Rows without a field are dropped, whatever their filter cell holds.
                if (campo.empty())
                    continue;
                // A label found among the fields turns back into its field name; an unknown one,
                // kept from a filter on no field, is used as the name itself.
                const int k = Buscar(etiquetas, campo);
                const QTableWidgetItem *filtro = dlg->Lista->item(f, TDlgFiltros::kColFiltro);
                const QTableWidgetItem *caso = dlg->Lista->item(f, TDlgFiltros::kColIgnorar);
                // A changed row takes the choice its row shows (none when the choice is not
                // offered); an untouched row shows, and keeps, the flag its filter had.
                const bool ignorar = (ofrecer || !dlg->Cambiada(f)) && caso && caso->checkState() == Qt::Checked;
                filas.push_back({k >= 0 ? nombres[size_t(k)] : campo,
                                 filtro ? filtro->text().toStdString() : std::string(), ignorar});
            }
        },
        [&] { dlg->Cargar(etiquetas, nombres, *ds, ofrecer, ofrecer && GetVariable("FILTROS_IGNORAR_MAYUS_MINUS") == "S"); });
    // On any result but accept, the filters stay as they were, even though the rows were
    // collected.
    if (r != mrOK)
        return;
    // All existing filters are removed first, so a loaded row whose field the user cleared ends up
    // removed.
    ds->BorrarFiltros(false);
    for (const TFila &f : filas)
        ds->AddFiltro(f.nombre, f.filtro, f.ignorar, false);
}
