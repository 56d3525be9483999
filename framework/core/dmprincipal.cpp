/*
 * Keeps one entry per company connection: the connection string and short name in dms_, and the
 * module object in modulos_ at the same index. idxDMActual_ marks which entry is current.
 * ConectarEmpresas walks the semicolon-separated connections from the options, opening each one
 * and creating its module. The class also passes form exceptions to a message box, finds the
 * active window, control, data source and field, and runs named actions. It broadcasts notices and
 * refresh texts to all open forms. The constructor installs the idle and exception hooks and the
 * destructor clears them, so the hooks point at the last instance built.
 */
#include "framework/core/dmprincipal.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "base/text/variables.h"
#include "database/session/zvodb.h"
#include "framework/dialogs/abrirbd.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/core/zvodm.h"
#include "framework/forms/formbase.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/lookup/ojear.h"
#include "platform/dataset/datasource.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGuiApplication>

TDMPrincipal::TDMPrincipal()
{
    appProps_.OnIdle = [this] { AppPropsIdle(); };
    TZvoFormBase::OnExcepcion = [this](const std::exception &e) { MostrarExcepcion(e); };
}

TDMPrincipal::~TDMPrincipal()
{
    appProps_.OnIdle = nullptr;
    TZvoFormBase::OnExcepcion = nullptr;
}

void TDMPrincipal::MostrarExcepcion(const std::exception &e)
{
    Trace(tlTrace, "Mostrar excepción");
    TraceException(&e);
    std::string texto = e.what();
    // When a TDM is current, its database translates foreign-key violation messages.
    if (auto *dm = qobject_cast<TDM *>(GetDMActual()))
        texto = dm->DB().TranslateFKViolation(texto);
    // Every nested override cursor is removed, so the message shows with the normal cursor.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    MostrarMensaje(texto);
    Trace(tlTrace, "Excepción mostrada");
}

QAction *TDMPrincipal::AgregarAccion(const std::string &name, const QKeySequence &shortcut)
{
    // Not added to any widget: Qt never fires their shortcuts; the key dispatch does.
    auto *a = new QAction(QString::fromStdString(name), this);
    a->setObjectName(QString::fromStdString(name));
    a->setShortcut(shortcut);
    // The module owns the action as its parent, and the list only lets Accion find it by name.
    // With duplicate names, the first match wins.
    actions_.push_back(a);
    return a;
}

QAction *TDMPrincipal::Accion(const std::string &name) const
{
    for (QAction *a : actions_)
        if (a->objectName().toStdString() == name)
            return a;
    return nullptr;
}

QWidget *TDMPrincipal::GetVentanaActiva() const
{
    QWidget *w = QApplication::activeWindow();
    // For a form with an MDI area, the active child's content is returned instead of the frame.
    if (auto *f = qobject_cast<TZvoFormBase *>(w))
        if (QMdiArea *area = f->MdiArea())
            if (QMdiSubWindow *sub = area->activeSubWindow(); sub && sub->widget())
                return sub->widget();
    return w;
}

QWidget *TDMPrincipal::GetControlVentanaActiva() const
{
    QWidget *v = GetVentanaActiva();
    return v ? GetControlActivo(v) : nullptr;
}

QWidget *TDMPrincipal::GetControlActual() const { return GetControlActivo(nullptr); }

TDataSource *TDMPrincipal::GetDataSource() const { return GetDataSourceDeControl(GetControlActual()); }

bool TDMPrincipal::DataSetActivo(const TDataSource *ds) const
{
    return ds && ds->DataSet() && ds->DataSet()->Active();
}

TField *TDMPrincipal::GetCampoActual() const { return GetCampoDeControl(GetControlActual()); }

bool TDMPrincipal::EjecutarAccion(QAction *accion)
{
    // The flag is cleared before triggering, so a slot can set TeclaUsada to report that it used
    // the key. With no action, the result is false.
    TeclaUsada = false;
    if (accion)
        accion->trigger();
    return TeclaUsada;
}

std::vector<QWidget *> TDMPrincipal::FormsAbiertos()
{
    std::vector<QWidget *> r;
    // Walks every widget of the application, so the cost grows with the total number of widgets.
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TFormBase *>(w))
            r.push_back(w);
    return r;
}

void TDMPrincipal::NotificarForms(uint8_t codigo, void *datos)
{
    for (QWidget *w : FormsAbiertos())
        static_cast<TFormBase *>(w)->NotificacionDM(codigo, datos);
}

void TDMPrincipal::PostTablasRefresco(const std::string &texto1, const std::string &texto2)
{
    for (QWidget *w : FormsAbiertos())
        PostZvoText(w, UWM_REFRESCARTABLAS, texto1 + "\r\n" + texto2);
}

QObject *TDMPrincipal::DM(int index) const
{
    // Out-of-range indexes and destroyed modules both give null.
    return index >= 0 && index < int(modulos_.size()) ? modulos_[size_t(index)].data() : nullptr;
}

int TDMPrincipal::AgregarDM(const std::string &conexion, QObject *modulo, const std::string &nombreCorto)
{
    // Written by index: setting an empty value by name would delete the entry and shift
    // the modules after it.
    const int i = dms_.Add(conexion + "=");
    dms_.Put(i, conexion + "=" + nombreCorto);
    // modulos_ grows in step with dms_, so one index names the same company in both. The module
    // stays null until it is created.
    modulos_.emplace_back(modulo);
    return i;
}

void TDMPrincipal::SetIdxDMActual(int index)
{
    if (index == idxDMActual_)
        return;
    if (auto *old = qobject_cast<TDM *>(GetDMActual()))
        old->SetConectado(false);  // stays connected while a form works on it
    // The index is not range-checked. An index with no module leaves the main form without a data
    // module.
    idxDMActual_ = index;
    auto *main = qobject_cast<TZvoFormBase *>(TZvoFormBase::MainForm());
    if (auto *dm = qobject_cast<TDM *>(GetDMActual())) {
        dm->SetConectado(true);
        if (main)
            main->SetDataModule(dm);
    } else if (main) {
        main->SetDataModule(nullptr);
    }
}

void TDMPrincipal::AppPropsIdle()
{
    auto *activa = qobject_cast<TZvoFormBase *>(QApplication::activeWindow());
    if (!activa)
        return;
    activa->PonerTitulo();
    auto *main = qobject_cast<TZvoFormBase *>(TZvoFormBase::MainForm());
    if (main && main != activa)
        main->PonerTitulo();
}

std::string TDMPrincipal::GetConnectionStr() const
{
    // Returns the connection part (the name before '=') of the current entry, or an empty string
    // when no entry is current.
    return idxDMActual_ >= 0 && idxDMActual_ < dms_.Count() ? dms_.Names(idxDMActual_) : std::string();
}

void TDMPrincipal::SetModoPrueba(bool value)
{
    if (value == modoPrueba_)
        return;
    // The mode switch is refused while any window stays open.
    if (!CerrarVentanas())
        throw EZvoError("Antes de cambiar el modo de prueba hay que cerrar todas las ventanas de la aplicación.");
    for (const QPointer<QObject> &m : modulos_)
        if (auto *dm = qobject_cast<TDM *>(m.data()); dm && dm->GetConectado())
            dm->SetSimulacion(value ? 3 : 1);
    modoPrueba_ = value;
}

std::string TDMPrincipal::ConectarEmpresas(const std::string &conexiones, bool &dbConectado)
{
    TStringList palabras;
    palabras.SetDelimiter(';');
    palabras.SetStrictDelimiter(true);
    // Strict delimiting with no quote character: only semicolons split the text, and spaces and
    // quotes stay in the names.
    palabras.SetQuoteChar('\0');
    palabras.SetDelimitedText(conexiones);
    std::string nuevas;
    for (int i = 1; i <= palabras.Count(); ++i) {
        // More than one connection is reported to the user, but all of them are still processed.
        if (i == 2)
            MostrarMensaje("Error interno - varias instalaciones. Avise a Zovra. Puede seguir trabajando.");
        std::string conexion = palabras[i - 1];
        bool conectar = true;
        // The first connection is opened only when nothing is connected yet. Later ones always go
        // through AbrirBD, which receives the abUsuario, abGrupo and abClave flags once a
        // connection exists.
        if (!dbConectado || i > 1) {
            const int soloLectura = dbConectado ? abUsuario | abGrupo | abClave : 0;
            conectar = AbrirBD(conexion, DBUsuario, DBGrupo, DBContrasena, false, soloLectura);
            if (conectar)
                dbConectado = true;
        }
        // Every connection, opened or not, stays in the returned list in its original order.
        nuevas += (i > 1 ? ";" : "") + conexion;
        if (!conectar)
            continue;
        const int idx = AgregarDM(conexion, nullptr, "");
        // While the module is constructed, the new entry is current, so GetConnectionStr gives its
        // connection. The index is reset to -1 afterwards, also when construction throws.
        idxDMActual_ = idx;
        QObject *dm = nullptr;
        try {
            dm = DMClass ? DMClass(this) : TDM::Crear<TDM>(this);
        } catch (...) {
            idxDMActual_ = -1;
            throw;
        }
        idxDMActual_ = -1;
        // If creation throws, the entry stays in dms_ with a null module.
        modulos_[size_t(idx)] = dm;
        // The short name is filled in only when the created module is a TDM.
        if (auto *tdm = qobject_cast<TDM *>(dm))
            dms_.Put(idx, conexion + "=" + tdm->EmpresaNombreCorto);
    }
    return nuevas;
}

void TDMPrincipal::ConectarConOpciones(TZvoAppOpt &opciones, bool &dbConectado)
{
    TZvoAppOptBaseDeDatos &bd = *opciones.BASE_DE_DATOS();
    Opciones = &opciones;
    MostrarProgreso("Conectar con la base de datos");
    DBUsuario = bd.Usuario();
    DBGrupo = bd.Grupo();
    DBContrasena = bd.Contrasena();
    const bool yaConectado = dbConectado;
    const std::string nuevas = ConectarEmpresas(bd.Conexion(), dbConectado);
    if (dbConectado && !yaConectado) {
        // What the login dialog returned becomes the stored login.
        bd.SetUsuario(DBUsuario);
        bd.SetGrupo(DBGrupo);
        bd.SetContrasena(DBContrasena);
    }
    // The stored connection list is replaced by the one returned, and both the section and the
    // options are marked modified.
    bd.SetConexion(nuevas);
    bd.SetModified(true);
    opciones.SetModified(true);
    MostrarProgreso("Leer datos de empresa");
    if (opciones.DEBUG()->ImprimirEnPantalla())
        SetVariable("IMPRIMIR_EN_PANTALLA", "S");
    if (opciones.INTERFAZ()->IgnorarMayusMinus())
        SetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS", "S");
    SetVariable("OJEAR_FILTRAR", "S");
    opciones.INTERFAZ()->SetEulaAceptada(true);
    opciones.INTERFAZ()->SetModified(true);
}

void TDMPrincipal::MostrarProgreso(const std::string &) {}

TZvoFormBase *TDMPrincipal::GetFormBaseActivo() const
{
    auto *main = qobject_cast<TZvoFormBase *>(TZvoFormBase::MainForm());
    QMdiArea *area = main ? main->MdiArea() : nullptr;
    QMdiSubWindow *sub = area ? area->activeSubWindow() : nullptr;
    // Unlike GetVentanaActiva, this looks only at the main form's MDI area. It gives null when the
    // active child is not a TZvoFormBase.
    return sub ? qobject_cast<TZvoFormBase *>(sub->widget()) : nullptr;
}

bool TDMPrincipal::PuedeOjear(QObject *controlOCampo) const { return PuedeOjearCampo(controlOCampo); }
