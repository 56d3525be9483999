/*
 * Builds a window picker on the input dialog. MTCab gets two string fields for title and name, and
 * a read-only grid of rows shows it. FormAbrirDatasets is chained after the inherited
 * OnAbrirDatasets step and adds one row per screen form, sorted by title. A double click accepts,
 * and VentanaElegida reads the hidden name of the current row.
 */
#include "framework/dialogs/dlgselventana.h"

#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/field.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TDlgSelVentana::TDlgSelVentana(QWidget *owner) : TDlgInput(owner)
{
    setObjectName("DlgSelVentana");
    setWindowTitle("Seleccionar ventana");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);  // sizeable
    MemoMsg->hide();
    MTCab->FieldDefs() = {{"VENTANA_TITULO", ftString, 254}, {"VENTANA_NOMBRE", ftString, 254}};
    auto *centro = new QVBoxLayout(PanelCenter);
    centro->setContentsMargins(1, 1, 1, 1);
    ZvoDBGrid1 = new TZvoDBGrid(PanelCenter);
    ZvoDBGrid1->setObjectName("ZvoDBGrid1");
    ZvoDBGrid1->SetReadOnly(true);
    ZvoDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ZvoDBGrid1->horizontalHeader()->setStretchLastSection(true);
    centro->addWidget(ZvoDBGrid1);
    connect(ZvoDBGrid1, &QAbstractItemView::doubleClicked, this, &TDlgSelVentana::ZvoDBGrid1DblClick);
    // After the input dialog's own step, which opens MTCab.
    auto heredado = OnAbrirDatasets;
    // The previous handler is copied into the lambda and runs first, so the base dialog's opening
    // step comes before this one.
    OnAbrirDatasets = [this, heredado](TZvoFormBase &f, bool &seguir) {
        if (heredado)
            heredado(f, seguir);
        FormAbrirDatasets();
    };
    resize(480, 360);
}

void TDlgSelVentana::FormAbrirDatasets()
{
    if (!MTCab->Active())
        MTCab->Open();
    MTCab->FieldByName("VENTANA_TITULO").SetDisplayLabel("Título");
    MTCab->FieldByName("VENTANA_NOMBRE").Visible = false;
    for (QWidget *w : FormulariosPantalla()) {
        // The picker itself, any form with the same object name, and unnamed forms are skipped, as
        // the name is what leads back to the window.
        if (w == this || w->objectName() == objectName() || w->objectName().isEmpty())
            continue;
        MTCab->Append();
        MTCab->FieldByName("VENTANA_TITULO").SetAsString(w->windowTitle().toStdString());
        MTCab->FieldByName("VENTANA_NOMBRE").SetAsString(w->objectName().toStdString());
        MTCab->Post();
    }
    MTCab->SortOnFields("VENTANA_TITULO", true);
    // The first title becomes the current row before the grid is attached.
    MTCab->First();
    ZvoDBGrid1->SetDataSource(DSCab);
}

std::string TDlgSelVentana::VentanaElegida() const
{
    // An empty string means MTCab is closed or has no rows.
    return MTCab->Active() && !MTCab->IsEmpty() ? MTCab->FieldByName("VENTANA_NOMBRE").AsString() : std::string();
}
