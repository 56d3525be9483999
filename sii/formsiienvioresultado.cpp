/*
 * Shows the rows of SII_ENVIO_RESULTADO in a single header dataset. The constructor sets its SQL,
 * builds a general page of read-only edits, adds two pages with the request and answer XML memos,
 * and adds two save actions to Registro1. Each XML memo is bound to DSCab only while its page is
 * current: the tab handler first unbinds the page being left, then PCCabChange binds the page now
 * shown. The save actions go through Protegido, so a failure reaches ManejarExcepcion instead of
 * leaving the slot.
 */
#include "sii/formsiienvioresultado.h"

#include "base/core/zvoexception.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/dialogs/zvomensajes.h"
#include "platform/dataset/field.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fstream>

namespace {

// The same column list serves the select and the refresh, so a refreshed row has the same fields
// as a fetched one.
const char *const kColumnas =
    "A.ID, A.NRO_HOJA, A.TIPO_ENVIO, A.TIPO_COMUNICACION, A.FECHA_ENVIO, A.ESTADO_ENVIO, A.XML_ENVIO, "
    "A.XML_RESPUESTA, A.USUARIO_CREA, A.FECHA_CREA, A.USUARIO_MODIF, A.FECHA_MODIF, A.DESC_ESTADO";

// Only std::exception is caught and reported. Any other exception passes through.
template <class F>
void Protegido(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        TZvoFormBase::ManejarExcepcion(e);
    }
}

}  // namespace

TFormSiiEnvioResultado::TFormSiiEnvioResultado(QWidget *owner) : TFormCabLinDet(owner)
{
    setObjectName(QStringLiteral("FormSiiEnvioResultado"));
    Titulo = "Resultado de envío";
    setWindowTitle(QString::fromStdString(Titulo));
    resize(900, 640);

    Cab->Zone = zonaCAB;
    Cab->SetTableName("SII_ENVIO_RESULTADO");
    // Rows come newest first by ID, and a single row is reread by its ID.
    Cab->SetSelectSQL(std::string("Select ") + kColumnas + " From SII_ENVIO_RESULTADO A Order By A.ID Desc");
    Cab->SetRefreshSQL(std::string("Select ") + kColumnas + " From SII_ENVIO_RESULTADO A Where A.ID = :ID");
    Cab->SetDeleteSQL("Delete From SII_ENVIO_RESULTADO A Where A.ID = :ID");
    Cab->SetInsertSQL("Insert Into SII_ENVIO_RESULTADO(ID, NRO_HOJA, TIPO_ENVIO, TIPO_COMUNICACION, FECHA_ENVIO, "
                      "ESTADO_ENVIO, XML_ENVIO, XML_RESPUESTA, DESC_ESTADO) Values(:ID, :NRO_HOJA, :TIPO_ENVIO, "
                      ":TIPO_COMUNICACION, :FECHA_ENVIO, :ESTADO_ENVIO, :XML_ENVIO, :XML_RESPUESTA, :DESC_ESTADO)");
    // The update finds the row by :OLD_ID, the ID the row had when it was read, while every other
    // column takes its new value.
    Cab->SetModifySQL("Update SII_ENVIO_RESULTADO A Set A.NRO_HOJA = :NRO_HOJA, A.TIPO_ENVIO = :TIPO_ENVIO, "
                      "A.TIPO_COMUNICACION = :TIPO_COMUNICACION, A.FECHA_ENVIO = :FECHA_ENVIO, "
                      "A.ESTADO_ENVIO = :ESTADO_ENVIO, A.XML_ENVIO = :XML_ENVIO, A.XML_RESPUESTA = :XML_RESPUESTA, "
                      "A.DESC_ESTADO = :DESC_ESTADO Where A.ID = :OLD_ID");
    CrearPaginas();

    CopiarXMLOut = new QAction(QStringLiteral("Guardar XML out"), this);
    CopiarXMLOut->setObjectName(QStringLiteral("CopiarXMLOut"));
    CopiarXMLIn = new QAction(QStringLiteral("Guardar XML in"), this);
    CopiarXMLIn->setObjectName(QStringLiteral("CopiarXMLIn"));
    Registro1->addAction(CopiarXMLOut);
    Registro1->addAction(CopiarXMLIn);
    connect(CopiarXMLOut, &QAction::triggered, this, [this] { Protegido([this] { CopiarXMLOutClick(); }); });
    connect(CopiarXMLIn, &QAction::triggered, this, [this] { Protegido([this] { CopiarXMLInClick(); }); });

    // A save dialog with an xml default suffix and xml or all-files filters, using Qt's own dialog
    // rather than the platform's.
    SaveXMLDialog = new QFileDialog(this);
    SaveXMLDialog->setObjectName(QStringLiteral("SaveXMLDialog"));
    SaveXMLDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveXMLDialog->setDefaultSuffix(QStringLiteral("xml"));
    SaveXMLDialog->setNameFilters({QStringLiteral("Ficheros xml (*.xml)"), QStringLiteral("Todos los ficheros (*.*)")});
    SaveXMLDialog->setOption(QFileDialog::DontUseNativeDialog, true);
}

TFormSiiEnvioResultado::~TFormSiiEnvioResultado() = default;

void TFormSiiEnvioResultado::CrearPaginas()
{
    auto *general = new QWidget(TSCabGeneral);
    auto *rejilla = new QGridLayout(general);
    rejilla->setContentsMargins(8, 8, 8, 8);
    rejilla->setVerticalSpacing(4);
    // Two columns of five fields. The left ones go in grid columns 0 and 1, the right ones in
    // columns 2 and 3, each as a label followed by its edit.
    const char *izquierda[] = {"ID", "NRO_HOJA", "TIPO_ENVIO", "TIPO_COMUNICACION", "ESTADO_ENVIO"};
    const char *derecha[] = {"FECHA_CREA", "USUARIO_CREA", "FECHA_MODIF", "USUARIO_MODIF", "FECHA_ENVIO"};
    QWidget *anterior = nullptr;
    // Makes a read-only edit on DSCab with its label as buddy. It chains the tab order from the
    // previous edit, so focus follows the order of creation: left column, then right.
    auto edit = [&](const char *campo, int fila, int col) {
        auto *e = new TZvoDBEdit(general);
        e->setObjectName(QString::fromLatin1("Edit") + QString::fromLatin1(campo));
        e->SetDataSource(DSCab);
        e->SetDataField(campo);
        e->SetReadOnly(true);
        auto *l = new QLabel(QString::fromLatin1(campo), general);
        l->setBuddy(e);
        rejilla->addWidget(l, fila, col);
        rejilla->addWidget(e, fila, col + 1);
        if (anterior)
            QWidget::setTabOrder(anterior, e);
        anterior = e;
        return e;
    };
    // ID is created first and narrowed to 80 pixels.
    edit(izquierda[0], 0, 0)->setMaximumWidth(80);
    for (int i = 1; i < 5; ++i)
        edit(izquierda[i], i, 0);
    for (int i = 0; i < 5; ++i)
        edit(derecha[i], i, 2);
    // Only the edit columns, 1 and 3, take extra width.
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);
    ZvoDBMemoDescEstado = new TZvoDBMemo(general);
    ZvoDBMemoDescEstado->setObjectName(QStringLiteral("ZvoDBMemoDescEstado"));
    ZvoDBMemoDescEstado->SetDataSource(DSCab);
    ZvoDBMemoDescEstado->SetDataField("DESC_ESTADO");
    ZvoDBMemoDescEstado->SetReadOnly(true);
    ZvoDBMemoDescEstado->setMinimumHeight(60);
    auto *lDesc = new QLabel(QStringLiteral("Desc. estado"), general);
    lDesc->setBuddy(ZvoDBMemoDescEstado);
    rejilla->addWidget(lDesc, 5, 0, Qt::AlignTop);
    // The status description spans columns 1 to 3 of row 5, and that row takes the extra height.
    rejilla->addWidget(ZvoDBMemoDescEstado, 5, 1, 1, 3);
    rejilla->setRowStretch(5, 1);
    QWidget::setTabOrder(anterior, ZvoDBMemoDescEstado);
    TSCabGeneral->layout()->addWidget(general);

    auto paginaXml = [this](const char *nombre, const char *titulo, const char *memo) {
        auto *pagina = new QWidget;
        pagina->setObjectName(QString::fromLatin1(nombre));
        auto *l = new QVBoxLayout(pagina);
        l->setContentsMargins(0, 0, 0, 0);
        auto *m = new TZvoDBMemo(pagina);
        m->setObjectName(QString::fromLatin1(memo));
        // The page name picks the field: TSXMLOut shows XML_ENVIO, any other shows XML_RESPUESTA.
        // The memo gets no data source here.
        m->SetDataField(std::string(nombre) == "TSXMLOut" ? "XML_ENVIO" : "XML_RESPUESTA");
        m->SetReadOnly(true);
        m->SetWordWrap(false);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        l->addWidget(m);
        // The XML pages are appended after the pages PCCab already holds.
        PCCab->addTab(pagina, QString::fromUtf8(titulo));
        return std::make_pair(pagina, m);
    };
    std::tie(TSXMLOut, ZvoDBMemoXMLOut) = paginaXml("TSXMLOut", "XML enviado", "ZvoDBMemoXMLOut");
    std::tie(TSXMLIn, ZvoDBMemoXMLIn) = paginaXml("TSXMLIn", "XML recibido", "ZvoDBMemoXMLIn");
    // A page's hiding comes before the change of the current page.
    connect(PCCab, &QTabWidget::currentChanged, this, [this](int i) {
        // paginaAnterior_ still holds the index from before the change. It starts at 0, so the
        // first change treats page 0 as the page left.
        QWidget *antes = PCCab->widget(paginaAnterior_);
        paginaAnterior_ = i;
        if (antes == TSXMLOut)
            TSXMLOutHide();
        else if (antes == TSXMLIn)
            TSXMLInHide();
        PCCabChange();
    });
}

void TFormSiiEnvioResultado::PCCabChange()
{
    // Both memos are unbound first, so at most one XML memo is tied to DSCab, the one on the
    // current page.
    ZvoDBMemoXMLOut->SetDataSource(nullptr);
    ZvoDBMemoXMLIn->SetDataSource(nullptr);
    if (PCCab->currentWidget() == TSXMLOut)
        ZvoDBMemoXMLOut->SetDataSource(DSCab);
    else if (PCCab->currentWidget() == TSXMLIn)
        ZvoDBMemoXMLIn->SetDataSource(DSCab);
}

void TFormSiiEnvioResultado::TSXMLOutHide() { ZvoDBMemoXMLOut->SetDataSource(nullptr); }

void TFormSiiEnvioResultado::TSXMLInHide() { ZvoDBMemoXMLIn->SetDataSource(nullptr); }

void TFormSiiEnvioResultado::GuardarBlob(const char *campo, const char *vacio)
{
    // Nothing happens when the dataset is closed or has no rows (Bof and Eof both true).
    if (!Cab->Active() || (Cab->Bof() && Cab->Eof()))
        return;
    TField &f = Cab->FieldByName(campo);
    // An empty field shows the given message and opens no dialog.
    if (f.IsNull()) {
        ::MostrarTexto(vacio);
        return;
    }
    if (SaveXMLDialog->exec() != QDialog::Accepted || SaveXMLDialog->selectedFiles().isEmpty())
        return;
    const std::string fichero = SaveXMLDialog->selectedFiles().first().toStdString();
    // The field's text is written byte for byte, replacing any existing file.
    const std::string bytes = f.AsString();
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EZvoError("No se puede crear el fichero \"" + fichero + "\"");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The second check catches a write or close that failed after the file opened.
    if (!out)
        throw EZvoError("No se puede escribir el fichero \"" + fichero + "\"");
}

void TFormSiiEnvioResultado::CopiarXMLOutClick() { GuardarBlob("XML_ENVIO", "El XML de salida está vacío"); }

void TFormSiiEnvioResultado::CopiarXMLInClick() { GuardarBlob("XML_RESPUESTA", "El XML de respuesta está vacío"); }
