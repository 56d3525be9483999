/*
 * Builds the program's main window: a menu bar, a row of clickable label panels mirroring the menu
 * items, and a status bar with the user and test-mode panels. Menu items, "PM" pop-up items and
 * "Lbl" labels all resolve to one kEntradas entry by object name. MenuClick opens that entry's
 * registered form class with its command, first switching to the company of the form the sender
 * sits on. DMPrincipalListo picks the first company and, when there are several, adds checkable
 * company items that SetDataModule keeps in step. event() answers the framework's browse,
 * read-only and record-card messages; a record card opens TFormSii only for SII_HOJA_CAB.
 */
#include "sii/principal/formprincipalsii.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "base/system/fileutils.h"
#include "base/text/strutils.h"
#include "database/dataset/datasethelpers.h"
#include "database/session/zvodb.h"
#include "framework/core/dmprincipal.h"
#include "framework/core/initappbase.h"
#include "framework/core/zvodm.h"
#include "framework/dialogs/dlgselventana.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibcustomdataset.h"
#include "sii/principal/dmprincipalsii.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QActionGroup>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// What a menu item opens: the form class registered under Clase with the command.
struct TEntradaMenu {
    // Object name of the menu item; labels and pop-up items reach it through their prefixes.
    const char *item;
    // Name under which the form class is registered; ClaseFormRegistrada looks it up.
    const char *clase;
    // Command passed to AbrirFormulario, as semicolon-separated KEY=VALUE pairs.
    const char *comando;
};

// EntradaDe returns the first entry that matches, so each item name appears once.
const TEntradaMenu kEntradas[] = {
    {"Opciones1", "TFormOpciones", ""},
    {"Pais", "TFormCabLinDet", "NOMBRE_TABLA=PAIS;TIPO_FORM=REJILLA"},
    {"Tipodeenvio", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_ENVIO;TIPO_FORM=REJILLA"},
    {"MotivoAbonoFraVta", "TFormCabLinDet", "NOMBRE_TABLA=MOTIVO_ABONO_FRA_VTA;TIPO_FORM=REJILLA"},
    {"Tipocomunicacion", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_COMUNICACION;TIPO_FORM=REJILLA"},
    {"Periodo", "TFormCabLinDet", "NOMBRE_TABLA=SII_MES;TIPO_FORM=REJILLA"},
    {"Tipofactura", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_FACTURA;TIPO_FORM=REJILLA"},
    {"Claveregespfacemi", "TFormCabLinDet", "NOMBRE_TABLA=SII_CLAVE_REG_ESP_FAC_VTA;TIPO_FORM=REJILLA"},
    {"Claveregespfacrec", "TFormCabLinDet", "NOMBRE_TABLA=SII_CLAVE_REG_ESP_FAC_COMPRA;TIPO_FORM=REJILLA"},
    {"Tipoidentpaisres", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_IDENTIFICACION;TIPO_FORM=REJILLA"},
    {"Tipofacrectif", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_FAC_RECTIFICATIVA;TIPO_FORM=REJILLA"},
    {"Situacioninmueble", "TFormCabLinDet", "NOMBRE_TABLA=SII_SITUACION_INMUEBLE;TIPO_FORM=REJILLA"},
    {"Tipoopnoexenta", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_OP_NO_EXENTA;TIPO_FORM=REJILLA"},
    {"Causaexencion", "TFormCabLinDet", "NOMBRE_TABLA=SII_CAUSA_EXENCION;TIPO_FORM=REJILLA"},
    {"MedioPagoCobro", "TFormCabLinDet", "NOMBRE_TABLA=SII_MEDIO_PAGO_COBRO;TIPO_FORM=REJILLA"},
    {"TipoOpEU", "TFormCabLinDet", "NOMBRE_TABLA=SII_TIPO_OP_EU;TIPO_FORM=REJILLA"},
    {"ClaveDeclaradoEU", "TFormCabLinDet", "NOMBRE_TABLA=SII_CLAVE_DECLARADO_EU;TIPO_FORM=REJILLA"},
    {"IDVersionSii", "TFormCabLinDet", "NOMBRE_TABLA=SII_VERSION;TIPO_FORM=REJILLA"},
    {"ClaveOpSeguro", "TFormCabLinDet", "NOMBRE_TABLA=SII_CLAVE_OP_SEGURO;TIPO_FORM=REJILLA"},
    {"Hojasii", "TFormSii", ""},
    {"Busqueda", "TQrBusqueda", ""},
};

// The fifteen "L..." items of "Configuración", also offered by the "Más..." pop-up.
const std::pair<const char *, const char *> kItemsL[] = {
    {"Tipocomunicacion", "L0-Tipo de comunicación"},
    {"Periodo", "L1-Periodo"},
    {"Tipofactura", "L2-Tipo de factura"},
    {"Claveregespfacemi", "L3.1-Clave reg. esp. fac. emitida"},
    {"Claveregespfacrec", "L3.2-Clave reg. esp. fac. recibida"},
    {"Tipoidentpaisres", "L4-Tipo de ident. en el país de resid."},
    {"Tipofacrectif", "L5-Tipo de factura recitifactiva"},
    {"Situacioninmueble", "L6-Situación del inmueble"},
    {"Tipoopnoexenta", "L7-Calif. del tipo de op. sujeta/no ex."},
    {"Causaexencion", "L9-Causa de exención"},
    {"MedioPagoCobro", "L11-Medio de pago/cobro"},
    {"TipoOpEU", "L12-Tipo de op. intracomunitaria"},
    {"ClaveDeclaradoEU", "L13-Clave de declarado intracomunitario"},
    {"IDVersionSii", "L19-ID versión Sii"},
    {"ClaveOpSeguro", "L21-Clave de op. de seguro"},
};

// Property holding the company index on each company item.
constexpr const char *kTag = "Tag";

// Null when no entry matches. For example, "LblPais" upper-cased is "LBLPAIS", which equals "LBL"
// + "PAIS" and gives the Pais entry.
const TEntradaMenu *EntradaDe(const QString &senderName)
{
    for (const TEntradaMenu &e : kEntradas)
        if (TFormPrincipalSii::EsSenderDeItem(senderName, QString::fromLatin1(e.item)))
            return &e;
    return nullptr;
}

// Empty for a missing property. A stored std::string is returned as is; anything else goes through
// QString.
std::string PropiedadTexto(const QObject *o, const char *nombre)
{
    const QVariant v = o->property(nombre);
    if (!v.isValid())
        return {};
    if (v.canConvert<std::string>())
        return v.value<std::string>();
    return v.toString().toStdString();
}

// Splits on ';' and drops empty pieces. Tracing "A;;B;": "A" is pushed, the empty piece between
// the two ';' is skipped, "B" is pushed, and the trailing piece is empty, so the result is
// {"A","B"}. An empty list gives nothing.
std::vector<std::string> Palabras(const std::string &lista)
{
    std::vector<std::string> r;
    size_t i = 0;
    while (i <= lista.size()) {
        size_t j = lista.find(';', i);
        if (j == std::string::npos)
            j = lista.size();
        if (j > i)
            r.push_back(lista.substr(i, j - i));
        i = j + 1;
    }
    return r;
}

}  // namespace

TFormPrincipalSii::TFormPrincipalSii(QWidget *owner) : TFormBase(owner)
{
    setObjectName(QStringLiteral("FormPrincipalSii"));
    setWindowTitle(QStringLiteral("ZovraSII"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Not resizable: the window takes the size its labels need in the user's font.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The menus come before the panels, and the status bar comes last, so the label row sits
    // between the menu bar and the status bar.
    CrearMenus();
    layout->setMenuBar(mainMenu_);
    CrearPaneles();
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    // Three status panels with minimum widths; only the third stretches. PonerTituloPrincipal
    // fills the first two.
    const int anchos[] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(statusBar_);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(anchos[i]);
        statusBar_->addWidget(panel, i == 2 ? 1 : 0);
    }
    layout->addWidget(statusBar_);
    // The framework's title hook also refreshes the company in the caption and the user and
    // test-mode panels.
    OnPonerTitulo = [this](TZvoFormBase &) { PonerTituloPrincipal(); };
}

TFormPrincipalSii::~TFormPrincipalSii() = default;

// Each item gets its object name, which later selects its table entry. With conClick the trigger
// goes to MenuClick and exceptions are reported there; without it the caller must connect its own
// handler, or the item does nothing.
QAction *TFormPrincipalSii::Item(QMenu *menu, const char *name, const QString &caption, bool conClick)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (conClick)
        connect(a, &QAction::triggered, this, [this, a] {
            try {
                MenuClick(a);
            } catch (const std::exception &e) {
                ManejarExcepcion(e);
            }
        });
    return a;
}

void TFormPrincipalSii::CrearMenus()
{
    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar belongs to this window on every platform (no global menu).
    mainMenu_->setNativeMenuBar(false);

    archivo_ = mainMenu_->addMenu(QStringLiteral("&Archivo"));
    archivo_->setObjectName(QStringLiteral("Archivo1"));
    archivo_->menuAction()->setObjectName(QStringLiteral("Archivo1"));
    Item(archivo_, "Opciones1", QStringLiteral("&Opciones"));
    archivo_->addSeparator()->setObjectName(QStringLiteral("ArchivoN1"));
    // Company items are inserted before this separator, which stays hidden until there is more
    // than one company.
    archivoN2_ = archivo_->addSeparator();
    archivoN2_->setObjectName(QStringLiteral("ArchivoN2"));
    archivoN2_->setVisible(false);
    QAction *salir = Item(archivo_, "Salir1", QStringLiteral("Salir"), false);
    connect(salir, &QAction::triggered, this, [this] { close(); });

    QMenu *conf = mainMenu_->addMenu(QStringLiteral("&Configuración"));
    conf->setObjectName(QStringLiteral("Configuracion1"));
    conf->menuAction()->setObjectName(QStringLiteral("Configuracion1"));
    conf->menuAction()->setProperty("GroupIndex", 3);
    Item(conf, "Pais", QStringLiteral("País"));
    Item(conf, "Tipodeenvio", QStringLiteral("Tipo de envío"));
    Item(conf, "MotivoAbonoFraVta", QStringLiteral("Motivo abono factura venta"));
    popupMenuConf_ = new QMenu(this);
    popupMenuConf_->setObjectName(QStringLiteral("PopupMenuConf"));
    // Each L item appears twice: in Configuración under its own name, and in the pop-up with the
    // "PM" prefix. Both resolve to the same entry.
    for (const auto &l : kItemsL) {
        Item(conf, l.first, QString::fromUtf8(l.second));
        Item(popupMenuConf_, ("PM" + std::string(l.first)).c_str(), QString::fromUtf8(l.second));
    }

    QMenu *formularios = mainMenu_->addMenu(QStringLiteral("F&ormularios"));
    formularios->setObjectName(QStringLiteral("Formularios1"));
    formularios->menuAction()->setObjectName(QStringLiteral("Formularios1"));
    formularios->menuAction()->setProperty("GroupIndex", 3);
    Item(formularios, "Hojasii", QStringLiteral("Hojas SII"));
    formularios->addSeparator();
    // The item itself does nothing; the label opens the search.
    Item(formularios, "Busqueda", QStringLiteral("Búsqueda"), false)->setEnabled(false);

    QMenu *ayuda = mainMenu_->addMenu(QStringLiteral("A&yuda"));
    ayuda->setObjectName(QStringLiteral("Ayuda1"));
    ayuda->menuAction()->setObjectName(QStringLiteral("Ayuda1"));
    ayuda->menuAction()->setProperty("GroupIndex", 5);
    connect(Item(ayuda, "AcercaDe1", QStringLiteral("&Acerca de"), false), &QAction::triggered, this,
            [this] { AcercaDe(); });
    ayuda->addSeparator();
    QAction *lista = Item(ayuda, "Listadeventanas1", QStringLiteral("Lista de ventanas"), false);
    // Ctrl+O opens the window list from anywhere in this window.
    lista->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(lista, &QAction::triggered, this, [this] { ListaDeVentanas(); });
    // Mensajes has neither a click handler nor an entry, so the item does nothing.
    Item(ayuda, "Mensajes1", QStringLiteral("Mensajes"), false);
    Item(ayuda, "Prueba1", QStringLiteral("Prueba"), false)->setVisible(false);
}

// Every label goes through this window's eventFilter, which gives the hover look and handles the
// click.
QLabel *TFormPrincipalSii::Etiqueta(QWidget *panel, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, panel);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setMinimumHeight(32);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    panel->layout()->addWidget(l);
    return l;
}

void TFormPrincipalSii::CrearPaneles()
{
    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(8, 4, 8, 4);
    fila->setSpacing(8);
    // Each panel is a column of labels aligned to the top, at least 130 pixels wide, added to the
    // shared row.
    auto panel = [&](const char *name) {
        auto *p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        auto *v = new QVBoxLayout(p);
        v->setContentsMargins(4, 0, 4, 0);
        v->setSpacing(0);
        v->setAlignment(Qt::AlignTop);
        p->setMinimumWidth(130);
        fila->addWidget(p, 0, Qt::AlignTop);
        return p;
    };
    QWidget *archivo = panel("PanelArchivo");
    Etiqueta(archivo, "LblOpciones1", QStringLiteral("Opciones"));
    Etiqueta(archivo, "LblSalir1", QStringLiteral("Salir"));
    QWidget *config = panel("PanelConfig");
    Etiqueta(config, "LblPais", QStringLiteral("País"));
    Etiqueta(config, "LblTipodeenvio", QStringLiteral("Tipo de envío"));
    Etiqueta(config, "LblMotivoAbonoFraVta", QStringLiteral("Motivo abono fra. vta."));
    Etiqueta(config, "LblMas", QStringLiteral("Más..."));
    QWidget *formularios = panel("PanelFormularios");
    Etiqueta(formularios, "LblHojasii", QStringLiteral("Hojas SII"));
    Etiqueta(formularios, "LblBusqueda", QStringLiteral("Búsqueda"));
    QWidget *ayuda = panel("PanelAyuda");
    Etiqueta(ayuda, "LblAcercaDe", QStringLiteral("Acerca de..."));
    Etiqueta(ayuda, "LblListadeventanas", QStringLiteral("Lista de ventanas"));
    Etiqueta(ayuda, "LblMensajes", QStringLiteral("Mensajes"));
    // layout() is the QVBoxLayout made in the constructor. The status bar is added after this, so
    // it ends up below the row.
    static_cast<QVBoxLayout *>(layout())->addLayout(fila);
    ActualizarHabilitados();
}

void TFormPrincipalSii::ActualizarHabilitados()
{
    // A form whose class this build does not hold yet shows disabled rather than failing.
    auto disponible = [](const QString &name) {
        const TEntradaMenu *e = EntradaDe(name);
        // Names with no entry count as available, so items such as Salir1 or AcercaDe1 are never
        // disabled here.
        return !e || bool(ClaseFormRegistrada(e->clase));
    };
    for (QAction *a : findChildren<QAction *>())
        if (!a->objectName().isEmpty() && EntradaDe(a->objectName()) && a->objectName() != "Busqueda")
            a->setEnabled(disponible(a->objectName()));
    // Labels are judged the same way. For example, LblHojasii is enabled only when TFormSii is
    // registered, while LblSalir1 has no entry and stays enabled.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->objectName().startsWith(QLatin1String("Lbl")))
            l->setEnabled(disponible(l->objectName()));
}

// The comparison ignores case. The sender may be the item itself or carry the prefix BTN, PM or
// LBL.
bool TFormPrincipalSii::EsSenderDeItem(const QString &senderName, const QString &itemName)
{
    const QString s = senderName.toUpper(), i = itemName.toUpper();
    return s == i || s == "BTN" + i || s == "PM" + i || s == "LBL" + i;
}

void TFormPrincipalSii::DespuesDeCrear()
{
    TFormBase::DespuesDeCrear();
    // The enabled state is worked out again once the base class has finished its creation steps.
    ActualizarHabilitados();
}

void TFormPrincipalSii::DoClose(TCloseAction &action)
{
    TFormBase::DoClose(action);
}

void TFormPrincipalSii::PonerTituloPrincipal()
{
    TDMPrincipal *dmp = DMPrincipal();
    if (!dmp)
        return;
    QString titulo = QStringLiteral("ZovraSII");
    // The caption gains " - " and the short name of the current company, when that name is not
    // empty.
    if (auto *dm = qobject_cast<TDM *>(dmp->GetDMActual()); dm && !dm->EmpresaNombreCorto.empty())
        titulo += " - " + QString::fromStdString(dm->EmpresaNombreCorto);
    if (windowTitle() != titulo)
        setWindowTitle(titulo);
    std::string usuario;
    if (dmp->Opciones)
        usuario = dmp->Opciones->BASE_DE_DATOS()->Usuario();
    const QString paneles[] = {QString::fromStdString(usuario),
                               dmp->ModoPrueba() ? QStringLiteral("MODO DE PRUEBAS") : QString()};
    // Only the user and test-mode panels are written, and each only when its text changed.
    for (int i = 0; i < 2; ++i) {
        auto *p = statusBar_->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i));
        if (p && p->text() != paneles[i])
            p->setText(paneles[i]);
    }
}

void TFormPrincipalSii::MostrarTextoEstado(const std::string &texto)
{
    TFormBase::MostrarTextoEstado(texto);
    QString t = QString::fromStdString(texto);
    // Status texts may span lines. They are joined with spaces so the status bar shows one line
    // for 30 seconds.
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' ');
    statusBar_->showMessage(t, 30000);
}

void TFormPrincipalSii::DMPrincipalListo()
{
    TDMPrincipal *dmp = DMPrincipal();
    if (!dmp)
        return;
    // With at least one company, the first becomes current before any company items exist.
    const int n = dmp->DMs().Count();
    if (n >= 1)
        dmp->SetIdxDMActual(0);
    if (n > 1) {
        archivoN2_->setVisible(true);
        auto *grupo = new QActionGroup(this);
        grupo->setExclusive(true);
        QAction *antes = archivoN2_;
        // Each item is inserted before the previous one, so the menu lists the companies in
        // reverse. With three companies it reads 2, 1, 0 above ArchivoN2.
        for (int i = 0; i < n; ++i) {
            auto *a = new QAction(QString::fromStdString(dmp->DMs().ValueFromIndex(i)), this);
            a->setObjectName(QStringLiteral("EMPRESA_%1").arg(i));
            a->setProperty(kTag, i);
            a->setProperty("GroupIndex", 9);
            a->setCheckable(true);
            a->setActionGroup(grupo);
            // Right after SetIdxDMActual(0), this checks company 0.
            a->setChecked(i == dmp->IdxDMActual());
            archivo_->insertAction(antes, a);
            antes = a;
            connect(a, &QAction::triggered, this, [this, a] {
                try {
                    EmpresaClick(a);
                } catch (const std::exception &e) {
                    ManejarExcepcion(e);
                }
            });
        }
    }
    ActualizarHabilitados();
    PonerTitulo();
    Trace(tlTrace, "Ventana principal lista con " + std::to_string(n) + " empresa(s).");
}

void TFormPrincipalSii::EmpresaClick(QObject *sender)
{
    auto *a = qobject_cast<QAction *>(sender);
    if (!a || !DMPrincipal())
        return;
    // The item is checked and its kTag index becomes the current company.
    a->setChecked(true);
    DMPrincipal()->SetIdxDMActual(a->property(kTag).toInt());
}

void TFormPrincipalSii::SetDataModule(QObject *dm)
{
    // A null module goes straight to TZvoFormBase, bypassing TFormBase's handling.
    if (dm)
        TFormBase::SetDataModule(dm);
    else
        TZvoFormBase::SetDataModule(nullptr);  // no company: nothing opens
    // The company item whose kTag equals the current index is checked again. With no main module
    // the index is -1, which matches no item.
    const int actual = DMPrincipal() ? DMPrincipal()->IdxDMActual() : -1;
    for (QAction *a : archivo_->actions())
        if (a->property("GroupIndex").toInt() == 9 && a->property(kTag).toInt() == actual)
            a->setChecked(true);
    PonerTitulo();
}

void TFormPrincipalSii::MenuClick(QObject *sender)
{
    if (!sender)
        return;
    // A sender on another framework form works with that form's company for this command.
    QPointer<QObject> propio = DataModule();
    auto *otro = qobject_cast<TZvoFormBase *>(GetFormDeControl(sender));
    // The module is switched only when the sender sits on another framework form whose module
    // differs from this window's.
    const bool cambiar = otro && otro != this && otro->DataModule() && otro->DataModule() != propio.data();
    if (cambiar)
        SetDataModule(otro->DataModule());
    // The original module is restored on both the normal and the failing path.
    try {
        const TEntradaMenu *e = EntradaDe(sender->objectName());
        // Opciones1 opens even without a company; every other entry needs GetDM().
        if (e && (std::string(e->item) == "Opciones1" || GetDM())) {
            const TZvoClaseForm clase = ClaseFormRegistrada(e->clase);
            if (!clase)
                throw EZvoError(std::string("El formulario ") + e->clase + " no está disponible en esta versión.");
            AbrirFormulario(this, clase, 0, e->comando);
        }
    } catch (...) {
        if (cambiar)
            SetDataModule(propio.data());
        throw;
    }
    if (cambiar)
        SetDataModule(propio.data());
}

std::string TFormPrincipalSii::TextoAcercaDe()
{
    std::string version = GetFileVers(QCoreApplication::applicationFilePath().toStdString());
    std::string tipo = "desconocido", nombre, versionBD = "desconocido", servicio;
    if (auto *dm = GetDM()) {
        TZvoDB &db = dm->DB();
        const TDBTYPE t = db.DBType();
        // Database type 1 is named Interbase and type 2 Firebird. Any other type, or no company
        // module, reads "desconocido".
        tipo = t == TDBTYPE(1) ? "Interbase" : t == TDBTYPE(2) ? "Firebird" : "desconocido";
        nombre = db.DBFullName();
        versionBD = db.DBVersion();
        // The locator service of the database host answers only there; a local file needs none.
        if (!db.DBIsLocal() && db.ZovraSecDB().empty())
            servicio = "El servicio ZovraSecDB no está funcionando en el servidor de la base de datos.";
    }
    return "ZovraSii Versión: " + version + "\r\n\r\nBase de datos: " + tipo + " (" + nombre + ") versión " +
           versionBD + "\r\n" + servicio;
}

void TFormPrincipalSii::AcercaDe()
{
    MostrarMensaje(TextoAcercaDe());
}

void TFormPrincipalSii::ListaDeVentanas()
{
    // QPointer lets the code check whether the dialog still exists after ShowModal before reading
    // the chosen window. The dialog is then deleted here.
    QPointer<TDlgSelVentana> dlg = TZvoFormBase::Crear<TDlgSelVentana>(nullptr);
    const bool ok = dlg->ShowModal() == mrOK && dlg;
    const QString nombre = ok ? QString::fromStdString(dlg->VentanaElegida()) : QString();
    delete dlg.data();
    if (nombre.isEmpty())
        return;
    // The first screen form whose object name matches is shown, raised and activated. Nothing
    // happens when none matches.
    for (QWidget *w : FormulariosPantalla())
        if (w->objectName() == nombre) {
            w->show();
            w->raise();
            w->activateWindow();
            break;
        }
}

// Builds a locate command from the field's properties. For example, with OjearDatos "A;B",
// OjearExcluir "X;Y", A = "1", B empty, OjearCampo "K" and field text "7", the command is
// "X==1;K==7". Then, when no table is given and the dataset's single key is this field, the table
// comes from the dataset and the command becomes just FIELD==text. A form opens only for
// SII_HOJA_CAB, but comandoOut gets the command in every case.
void TFormPrincipalSii::AbrirFicha(QWidget *form, TField *campo, std::string *comandoOut)
{
    if (!form || !campo)
        return;
    std::string tabla = PropiedadTexto(campo, "OjearTabla");
    const std::string campoClave = PropiedadTexto(campo, "OjearCampo");
    const std::vector<std::string> datos = Palabras(PropiedadTexto(campo, "OjearDatos"));
    const std::vector<std::string> destinos = Palabras(PropiedadTexto(campo, "OjearExcluir"));
    TDataSet *ds = campo->DataSet();
    std::vector<std::string> valores;
    for (const std::string &d : datos) {
        TField *f = ds ? ds->FindField(d) : nullptr;
        valores.push_back(f ? f->Text() : std::string());
    }
    std::string comando;
    for (size_t i = 0; i < destinos.size(); ++i)
        if (i < valores.size() && !valores[i].empty())
            comando += (comando.empty() ? "" : ";") + destinos[i] + "==" + valores[i];
    comando += (comando.empty() ? "" : ";") + campoClave + "==" + campo->Text();
    if (tabla.empty()) {
        auto *ib = dynamic_cast<TIBCustomDataSet *>(ds);
        if (ib && ib->KeyFields.Count() == 1 && UpperCase(ib->KeyFields[0]) == UpperCase(campo->FieldName())) {
            GetDatasetTableName(ib, tabla);
            comando = campo->FieldName() + "==" + campo->Text();
        }
    }
    if (comandoOut)
        *comandoOut = comando;
    if (UpperCase(tabla) != "SII_HOJA_CAB")
        return;
    const TZvoClaseForm clase = ClaseFormRegistrada("TFormSii");
    if (!clase)
        throw EZvoError("El formulario TFormSii no está disponible en esta versión.");
    AbrirFormulario(this, clase, 0, comando);
}

bool TFormPrincipalSii::event(QEvent *e)
{
    // Only user-range events can carry a framework message. Every other event goes to the base
    // class.
    auto *m = e->type() >= QEvent::User ? dynamic_cast<TZvoMessageEvent *>(e) : nullptr;
    if (!m)
        return TFormBase::event(e);
    try {
        switch (m->Mensaje) {
        case UWM_OJEAR:
            if (TDMPrincipal *dmp = DMPrincipal())
                if (QAction *a = dmp->Accion(m->WParam ? "DBOjearFiltrar" : "DBOjear"))
                    dmp->EjecutarAccion(a);
            m->Result = 1;
            return true;
        case UWM_PUEDEOJEAR:
            m->Result = DMPrincipal() && DMPrincipal()->PuedeOjear(m->Objeto) ? 1 : 0;
            return true;
        case UWM_SOLOLECTURA:
            m->Result = 0;  // data controls stay editable
            return true;
        case UWM_FICHA: {
            m->Result = 0;
            // The record card works on the current field of the active framework window. Result
            // stays 0 either way.
            auto *activa = qobject_cast<TFormBase *>(QApplication::activeWindow());
            TField *campo = activa ? GetCampoActivo(activa) : nullptr;
            if (activa && campo)
                AbrirFicha(activa, campo);
            return true;
        }
        default:
            return TFormBase::event(e);
        }
    } catch (const std::exception &ex) {
        ManejarExcepcion(ex);
        return true;
    }
}

bool TFormPrincipalSii::eventFilter(QObject *watched, QEvent *e)
{
    // Only labels whose name starts with "Lbl" are handled here. Anything else goes to the base
    // filter.
    auto *l = qobject_cast<QLabel *>(watched);
    if (!l || !l->objectName().startsWith(QLatin1String("Lbl")))
        return TFormBase::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::Enter: {
        // Hovering highlights only enabled labels. Leaving always clears the underline and colour.
        if (!l->isEnabled())
            break;
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: #0000FF;"));
        break;
    }
    case QEvent::Leave: {
        QFont f = l->font();
        f.setUnderline(false);
        l->setFont(f);
        l->setStyleSheet(QString());
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Only a left-button release on an enabled label acts. Other releases fall through to the
        // base filter.
        if (!l->isEnabled() || static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            break;
        const QString n = l->objectName();
        try {
            if (n == "LblSalir1")
                close();
            else if (n == "LblMas")
                popupMenuConf_->popup(QCursor::pos());
            else if (n == "LblAcercaDe")
                AcercaDe();
            else if (n == "LblListadeventanas")
                ListaDeVentanas();
            else if (n != "LblMensajes")
                MenuClick(l);
        } catch (const std::exception &ex) {
            ManejarExcepcion(ex);
        }
        // A handled release is consumed whether or not the action raised.
        return true;
    }
    default:
        break;
    }
    return TFormBase::eventFilter(watched, e);
}
