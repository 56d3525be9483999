/*
 * Shows every field of a dataset's current record. Lista is an in-memory table with three string
 * fields, shown through DS in a grid whose columns stretch. Cargar inserts one row per field.
 * MostrarZoom creates the dialog on the form that holds the dataset, then sets the title from
 * Titulo and loads the rows in the callback run before the dialog. The destructor deletes
 * PanelBase first, so the grid goes before the list it reads.
 */
#include "framework/dialogs/dlgzoom.h"

#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibquery.h"

#include <QFrame>
#include <QHeaderView>
#include <QVBoxLayout>

TDlgZoom::TDlgZoom(QWidget *owner) : TDlgBase(owner)
{
    setObjectName(QStringLiteral("DlgZoom"));
    setWindowTitle(QStringLiteral("Zoom"));
    // Sizeable, unlike the other dialogs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    resize(640, 420);
    for (QFrame *p : {PanelTop, PanelLeft, PanelRight})
        p->hide();

    Lista = new TZvoMemoryTable;
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setParent(this);
    // The list works on the dialog's own transaction from IBT().
    Lista->SetIBTransaction(IBT());
    Lista->FieldDefs().emplace_back("NomCampo", ftString, 60);
    Lista->FieldDefs().emplace_back("ContCampo", ftString, 120);
    Lista->FieldDefs().emplace_back("NomInt", ftString, 60);
    Lista->Open();
    // The field pointers are looked up once, after Open, and Cargar writes through them.
    ListaNomCampo = &Lista->FieldByName("NomCampo");
    ListaContCampo = &Lista->FieldByName("ContCampo");
    ListaNomInt = &Lista->FieldByName("NomInt");
    ListaNomCampo->SetDisplayLabel("Nombre");
    ListaContCampo->SetDisplayLabel("Valor");
    ListaNomInt->SetDisplayLabel("Nombre interno");
    ListaNomCampo->SetDisplayWidth(20);
    ListaContCampo->SetDisplayWidth(30);
    ListaNomInt->SetDisplayWidth(20);
    DS = new TZvoDataSource;
    DS->setObjectName(QStringLiteral("DS"));
    DS->setParent(this);
    DS->SetDataSet(Lista);

    auto *lay = new QVBoxLayout(PanelCenter);
    lay->setContentsMargins(0, 0, 0, 0);
    ZvoDBGrid1 = new TZvoDBGrid(PanelCenter);
    ZvoDBGrid1->setObjectName(QStringLiteral("ZvoDBGrid1"));
    ZvoDBGrid1->setBackgroundRole(QPalette::Base);
    QFont titulos = ZvoDBGrid1->horizontalHeader()->font();
    titulos.setPointSize(8);
    ZvoDBGrid1->horizontalHeader()->setFont(titulos);
    lay->addWidget(ZvoDBGrid1);
    ZvoDBGrid1->SetDataSource(DS);
    ZvoDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

TDlgZoom::~TDlgZoom()
{
    // The grid goes before the list it shows.
    delete PanelBase;
    PanelBase = nullptr;
}

std::string TDlgZoom::Titulo(const TDataSet &d)
{
    std::string t = "Zoom - ";
    // The const_cast is needed because dynamic_cast cannot take a pointer to const to a non-const
    // type. A query with SQL "SELECT *\r\nFROM T" gives "Zoom - SELECT *FROM T", with no space
    // added where the lines join.
    if (auto *q = dynamic_cast<TIBQuery *>(const_cast<TDataSet *>(&d))) {
        for (char c : q->SQL())
            if (c != '\r' && c != '\n')
                t += c;
        return t;
    }
    std::string tabla;
    GetDatasetTableName(&d, tabla);
    return t + tabla;
}

void TDlgZoom::Cargar(const TDataSet &d)
{
    if (!Lista->Active())
        Lista->Open();
    for (int i = 0; i < d.FieldCount(); ++i) {
        const TField *f = d.Fields(i);
        // Rows are inserted rather than appended, hence the move to the first row and the reset of
        // the highlight afterwards.
        Lista->Insert();
        ListaNomCampo->SetAsString(f->DisplayLabel());  // the name when the label is empty
        ListaContCampo->SetAsString(f->AsString());
        ListaNomInt->SetAsString(f->FieldName());
        Lista->Post();
    }
    Lista->First();
    // The highlight on the first row too, not on the last one inserted.
    ZvoDBGrid1->clearSelection();
    if (!Lista->IsEmpty())
        ZvoDBGrid1->selectRow(0);
}

void MostrarZoom(TDataSet *d)
{
    // A null dataset shows nothing.
    if (!d)
        return;
    auto *dlg = TZvoFormBase::Crear<TDlgZoom>(GetFormDeControl(d));
    // No result callback is given. The title and the rows are set in the callback that runs before
    // the dialog.
    EjecutarDialogo(dlg, {}, [dlg, d] {
        dlg->setWindowTitle(QString::fromStdString(TDlgZoom::Titulo(*d)));
        dlg->Cargar(*d);
    });
}
