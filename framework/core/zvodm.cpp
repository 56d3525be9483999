/*
 * Sets up one company database session from the main data module's settings and keeps it for the
 * program's forms. The constructor only prepares Variables; DataModuleCreate must run next, as
 * Crear does, because every other method uses the database it opens. DataModuleCreate opens the
 * session and picks a UDP port. It then registers this connection, reads the company data and the
 * schema version, catalogues the main form, loads the database menus and starts the UDP listener.
 * Queries borrow the database's default read or write query through TConsulta, which closes it
 * afterwards. The destructor stops the listener before removing this connection's row.
 */
#include "framework/core/zvodm.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/net/zovraudplistener.h"
#include "base/system/processutils.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/options/zvoappopt.h"
#include "database/access/dbhelpers.h"
#include "database/access/dbregistry.h"
#include "database/access/procedurerunner.h"
#include "database/session/zvodb.h"
#include "database/session/zvoquery.h"
#include "framework/core/dmprincipal.h"
#include "framework/forms/formbase.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/field.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibtransaction.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// A pool query with its text, closed again whatever happens.
class TConsulta {
public:
    // Closing first means the borrowed query starts closed, whatever state an earlier user left it
    // in.
    TConsulta(TZvoQuery *q, const std::string &sql) : q_(q)
    {
        q_->Close();
        q_->SetSQL(sql);
    }
    // A failed close is traced and not thrown, because a destructor can run while another
    // exception unwinds, and throwing then would end the program.
    ~TConsulta()
    {
        try {
            q_->Close();
        } catch (const std::exception &e) {
            TraceSafe(tlWarning, std::string("Cerrar consulta: ") + e.what());
        }
    }
    // The arrow and dereference operators hand out the wrapped query, so q->Open() reads like a
    // call on the query itself.
    TZvoQuery *operator->() const { return q_; }
    TZvoQuery &operator*() const { return *q_; }

private:
    // The wrapper never deletes this query; it comes from the database's default queries.
    TZvoQuery *q_;
};

// An empty value sets the parameter to NULL rather than to an empty string, so a form with no type
// stores NULL in COD_FORM_TIPO.
void Param(TZvoQuery &q, const char *name, const std::string &value)
{
    if (value.empty())
        q.ParamByName(name).Clear();
    else
        q.ParamByName(name).SetAsString(value);
}

// Builds a zero-based variant array for stored procedure inputs: Valores({a, b, c}) gets bounds
// 0..2, filled in list order.
TZvoVariant Valores(std::initializer_list<TZvoVariant> v)
{
    TZvoVariant a = TZvoVariant::Array(0, int(v.size()) - 1);
    int i = 0;
    for (const TZvoVariant &x : v)
        a.At(i++) = x;
    return a;
}

}  // namespace

// Names are sorted and matched without regard to case, so "dbusername" and "DBUserName" reach the
// same entry.
TDM::TDM(TDMPrincipal *owner) : QObject(owner), dmPrincipal_(owner)
{
    Variables.SetSorted(true);
    Variables.SetDuplicates(dupIgnore);
    Variables.SetCaseSensitive(false);
}

// The listener is stopped first so that no UDP callback reaches an object being torn down. The
// connection row goes next, while the database is still open. Menus and database are released
// last.
TDM::~TDM()
{
    TraceSafe(tlTrace, "TDM.DataModulDestroy(" + DBConnectionString + ")...");
    if (listener_)
        listener_->Terminate();
    listener_.reset();
    try {
        if (db_ && db_->Connected()) {
            TZvoQuery *q = db_->DefaultRWQuery();
            q->Close();
            // CURRENT_CONNECTION is this attachment's own id, so only this program's row is
            // deleted and other sessions keep theirs.
            q->SetSQL("delete from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION ");
            q->ExecSQL();
            q->Transaction()->Commit();
        }
    } catch (const std::exception &e) {
        // The failure is only traced, so destruction continues even when the database is gone.
        TraceSafe(tlWarning, std::string("TDM: la fila de la conexión queda: ") + e.what());
    }
    appMenus_.reset();
    db_.reset();
    TraceSafe(tlTrace, "...TDM.DataModulDestroy(" + DBConnectionString + ")");
}

// Each step needs the ones before it. The session must be open before the port and connection
// queries, IdConexion before the company data, and the menus before the main form can receive
// them. Any EZvoError thrown here leaves the object unfinished, and Crear's unique_ptr then
// deletes it.
void TDM::DataModuleCreate()
{
    if (!dmPrincipal_)
        throw EZvoError("TDM.DataModuleCreate error interno: No se ha asignado FDMPrincipal.");
    TDMPrincipal &dmp = *dmPrincipal_;
    CodAplicacion = dmp.CodAplicacion;
    DBConnectionString = dmp.GetConnectionStr();
    DBUserName = dmp.DBUsuario;
    DBRoleName = dmp.DBGrupo;
    DBPassword = dmp.DBContrasena;
    // Variables mirrors these values by name so other code can look them up as text.
    Variables.SetValues("DBConnectionString", DBConnectionString);
    Variables.SetValues("DBUserName", DBUserName);
    Variables.SetValues("DBRoleName", DBRoleName);
    Variables.SetValues("DBPassword", DBPassword);
    // An empty name loads both certificates.
    CargarCertificados("");
    Trace(tlTrace, "TDM.DataModulCreate(" + DBConnectionString + ")...");

    ibdbProd_ = std::make_shared<TIBDatabase>();
    ibdbProd_->SetDatabaseName(DBConnectionString);
    ibdbProd_->SetLoginPrompt(false);
    // The attachment's character set is WIN1252; text from the database goes through ConvertToSys
    // before it is shown.
    ibdbProd_->Params().SetValues("lc_ctype", "WIN1252");
    ibdbProd_->Params().SetValues("user_name", DBUserName);
    if (!DBRoleName.empty())
        ibdbProd_->Params().SetValues("role_name", DBRoleName);
    // No password at all rather than an empty one: the embedded engine spends seconds trying
    // to authenticate an empty one.
    if (!DBPassword.empty())
        ibdbProd_->Params().SetValues("password", DBPassword);
    // With read_committed and rec_version a transaction reads the latest committed row versions.
    // nowait makes a lock conflict fail at once instead of waiting.
    ibTrProdRW_ = std::make_shared<TIBTransaction>(ibdbProd_);
    for (const char *p : {"write", "read_committed", "rec_version", "nowait"})
        ibTrProdRW_->Params().Add(p);
    ibTrProdRO_ = std::make_shared<TIBTransaction>(ibdbProd_);
    for (const char *p : {"read", "read_committed", "rec_version", "nowait"})
        ibTrProdRO_->Params().Add(p);
    db_ = std::make_unique<TZvoDB>(ibdbProd_, ibTrProdRO_, ibTrProdRW_, "");

    {
        // The first row is passed over: the ports after it are ours to try.
        TConsulta q(db_->DefaultROQuery(), "select S_PUERTO from UT_GET_PUERTOS_ESCUCHA");
        q->Open();
        // PuertoUDP stays -1 when no port after the first row tests free. Example: rows 5000, 5001
        // and 5002 with 5001 free give 5001; 5000 is never tested.
        PuertoUDP = -1;
        if (!q->Eof())
            q->Next();
        for (; !q->Eof(); q->Next()) {
            const int port = q->FieldByName("S_PUERTO").AsInteger();
            if (IsFreePort(port, 17)) {
                PuertoUDP = port;
                break;
            }
        }
    }
    // Only when the main data module gave no application code is it read from this connection's
    // Z_CONEXION row. A missing row or a NULL code throws.
    if (CodAplicacion.empty()) {
        TConsulta q(db_->DefaultROQuery(), "select COD_APLICACION from Z_CONEXION where ID_CONEXION = CURRENT_CONNECTION ");
        q->Open();
        if (q->Eof() || q->FieldByName("COD_APLICACION").IsNull())
            throw EZvoError("No se puede averiguar el código de la aplicación.");
        CodAplicacion = q->FieldByName("COD_APLICACION").AsString();
    }
    Variables.SetValues("CodAplicacion", CodAplicacion);
    // SYSDBA gets a USUARIO row if it has none, so the company query's user check below finds one.
    if (DBUserName == "SYSDBA") {
        TConsulta q(db_->DefaultROQuery(), "select CODIGO from USUARIO where CODIGO = :CODIGO ");
        q->ParamByName("CODIGO").SetAsString(DBUserName);
        q->Open();
        if (q->Eof()) {
            TConsulta w(db_->DefaultRWQuery(), "insert into USUARIO (CODIGO) values (:CODIGO) ");
            w->ParamByName("CODIGO").SetAsString(DBUserName);
            w->ExecSQL();
            ibTrProdRW_->Commit();
        }
    }
    // Records the Windows user, the computer name, the role and the chosen port for this user.
    ExecProcedure(ibTrProdRW_, "UT_ACTUALIZA_USR",
                  Valores({dmp.UsuarioWindows, dmp.NombreOrdenador, DBRoleName, PuertoUDP}));
    // Z_SET_CONEXION registers the connection; its first output value becomes IdConexion.
    const TZvoVariant salida =
        ExecProcedure(ibTrProdRW_, "Z_SET_CONEXION",
                      Valores({CodAplicacion, TZvoVariant::Null(), PuertoUDP, dmp.NombreOrdenador, dmp.UsuarioWindows,
                               TZvoVariant::Null(), dmp.DatoConexionVacio, dmp.AppVersion}));
    IdConexion = salida.At(0).AsInteger();
    {
        // Exactly one company row is expected. USUARIO is left-joined on USER, so a missing user
        // shows as a NULL COD_USUARIO rather than as no row.
        TConsulta q(db_->DefaultROQuery(),
                    "select a.NOMBRE, a.NOMBRE_CORTO, a.CIF_NIF, a.TELEFONO, a.CORREO_E, a.CLAVE_INSTALACION, "
                    "a.CLAVE_INSTALACION_GRUPO, a.DIVISA, b.SERVIDOR_SMTP, b.SERVIDOR_SINC_TPV, c.CODIGO as COD_USUARIO "
                    "from EMPRESA a join EMPRESA_COMUNICACION b on a.CODIGO = b.CODIGO left join USUARIO c on "
                    "c.CODIGO = USER ");
        q->Open();
        if (q->Eof())
            throw EZvoError("No existen los datos de empresa - error de configuración de la base de datos.");
        if (q->FieldByName("COD_USUARIO").IsNull())
            throw EZvoError("No existe el usuario " + DBUserName + " en la tabla de los usuarios.");
        TZvoAppOpt *opt = dmp.Opciones;
        // The database's SMTP server replaces the option only when it is not empty.
        if (const std::string smtp = q->FieldByName("SERVIDOR_SMTP").AsString(); opt && !smtp.empty())
            opt->EMAIL()->SetServidorSMTP(smtp);
        // Stores a field both in the member and in Variables under the given name.
        auto leer = [&](const char *campo, std::string &destino, const char *variable) {
            destino = q->FieldByName(campo).AsString();
            Variables.SetValues(variable, destino);
        };
        leer("NOMBRE", EmpresaNombre, "EmpresaNombre");
        leer("NOMBRE_CORTO", EmpresaNombreCorto, "EmpresaNombreCorto");
        leer("CIF_NIF", EmpresaCifNif, "EmpresaCifNif");
        leer("TELEFONO", EmpresaTel, "EmpresaTel");
        leer("CORREO_E", EmpresaEmail, "EmpresaEmail");
        leer("CLAVE_INSTALACION", ClaveInstalacion, "ClaveInstalacion");
        leer("CLAVE_INSTALACION_GRUPO", ClaveInstalacionGrupo, "ClaveInstalacionGrupo");
        leer("DIVISA", EmpresaCodDivisa, "EmpresaCodDivisa");
        // The sender address falls back to the company email only when the option has none.
        if (opt && opt->EMAIL()->From().empty())
            opt->EMAIL()->SetFrom(EmpresaEmail);
    }
    {
        // VersionBD is the number before the first underscore in the greatest NOMBRE whose first
        // five characters lie between '00000' and '99999'. For example, "00123_alta" gives 123; a
        // name without an underscore keeps -1.
        VersionBD = -1;
        FechaHoraServidor = 0.0;
        TConsulta q(db_->DefaultROQuery(), "select max(NOMBRE), CAST('NOW' AS TIMESTAMP) from Z_CONTROL_VERSION where "
                                           "left(NOMBRE, 5) between '00000' and '99999' ");
        q->Open();
        if (!q->Eof()) {
            // The second column is the server's current timestamp, so the time comes from the
            // server, not the local clock.
            FechaHoraServidor = q->Fields(1)->AsDateTime();
            const std::string nombre = q->Fields(0)->AsString();
            const size_t p = nombre.find('_');
            if (p != std::string::npos) {
                try {
                    // std::stoi reads the leading digits ("00123" gives 123) and throws on none,
                    // which leaves -1.
                    VersionBD = std::stoi(nombre.substr(0, p));
                } catch (...) {
                    VersionBD = -1;
                }
            }
        }
    }
    // Simulacion is still 0 here, so this call always writes, since the value is 3 or 1.
    SetSimulacion(dmp.ModoPrueba() ? 3 : 1);
    // Ends the read transaction that the queries above opened.
    if (ibTrProdRO_->Active())
        ibTrProdRO_->Commit();
    // The spreadsheet export path is taken from the database only when the option is empty.
    if (TZvoAppOpt *opt = dmp.Opciones; opt && opt->CARPETA()->AccesoExcel().empty())
        opt->CARPETA()->SetAccesoExcel(GetExportSpreadsheetPath(ibTrProdRW_));
    if (QWidget *main = TZvoFormBase::MainForm())
        ProtocolizarForm(main);
    // Menus are loaded from the database, their commands go to EjecutarComando, and the main form
    // receives the menus built from them.
    appMenus_ = std::make_unique<TZvoAppMenus>();
    appMenus_->Cargar(*db_);
    appMenus_->OnEjecutarComando = [this](QObject *sender, const std::string &texto) { EjecutarComando(sender, texto); };
    appMenus_->AplicarAtajos = true;
    if (auto *main = qobject_cast<TFormBase *>(TZvoFormBase::MainForm()))
        main->MenusDB = appMenus_->CrearMenus(main);
    Trace(tlTrace, "...empezar a escuchar por mensajes UDP en el puerto " + std::to_string(PuertoUDP) + "...");
    // The listener's second callback does nothing; the third runs RecibirMensajeUDP for each
    // message.
    listener_ = std::make_unique<TZovraUDPListener>(
        PuertoUDP, [](TZovraUDPListener *) {}, [this] { RecibirMensajeUDP(); });
    Trace(tlTrace, "...TDM.DataModulCreate(" + DBConnectionString + ")");
}

// Without options nothing is loaded. A name other than empty, "AUT" or "FIRMA" loads nothing.
void TDM::CargarCertificados(const std::string &nombre)
{
    TZvoAppOpt *opt = dmPrincipal_ ? dmPrincipal_->Opciones : nullptr;
    if (!opt)
        return;
    if (nombre.empty() || nombre == "AUT")
        CertAut.Assign(opt->CERT()->GetAutCert());
    if (nombre.empty() || nombre == "FIRMA")
        CertFirma.Assign(opt->CERT()->GetFirmaCert());
}

// Returns false before DataModuleCreate has run, since db_ is still empty then.
bool TDM::GetConectado() const { return db_ && db_->Connected(); }

// An unchanged value costs no query. Otherwise the value is written to this connection's
// TPV_DATOS_CONEXION row and committed at once.
void TDM::SetSimulacion(int32_t value)
{
    if (value == Simulacion)
        return;
    Simulacion = value;
    TConsulta q(db_->DefaultRWQuery(),
                "update TPV_DATOS_CONEXION set SIMULACION = :SIMULACION where ID_CONEXION = CURRENT_CONNECTION ");
    q->ParamByName("SIMULACION").SetAsInteger(value);
    q->ExecSQL();
    q->Transaction()->Commit();
}

// Reconnecting registers the new attachment again with Z_SET_CONEXION and takes a new IdConexion.
// Disconnecting is silently refused while any form still uses this data module.
void TDM::SetConectado(bool on)
{
    if (on == GetConectado())
        return;
    if (on) {
        db_->Open();
        const TZvoVariant salida = ExecProcedure(
            ibTrProdRW_, "Z_SET_CONEXION",
            Valores({CodAplicacion, TZvoVariant::Null(), PuertoUDP, dmPrincipal_->NombreOrdenador,
                     dmPrincipal_->UsuarioWindows, TZvoVariant::Null()}));
        IdConexion = salida.At(0).AsInteger();
        // Resetting to 0 stops the unchanged-value check in SetSimulacion from skipping the write
        // for the new row.
        Simulacion = 0;  // the new attachment's row starts anew
        SetSimulacion(dmPrincipal_->ModoPrueba() ? 3 : 1);
        return;
    }
    for (QWidget *w : QApplication::allWidgets())
        if (auto *f = qobject_cast<TZvoFormBase *>(w); f && f->DataModule() == this)
            return;
    {
        // The row is deleted before closing, because CURRENT_CONNECTION names this attachment only
        // while it is open.
        TConsulta q(db_->DefaultRWQuery(), "delete from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION ");
        q->ExecSQL();
        q->Transaction()->Commit();
    }
    db_->Close();
}

void TDM::MostrarEstado(QObject *sender, const std::string &titulo, const std::string &texto)
{
    (void)sender;
    auto *main = qobject_cast<TFormBase *>(TZvoFormBase::MainForm());
    if (!main)
        return;
    // A colon at index 2 or 3 drops the text: "AB:x" (p = 2) and "ABC:x" (p = 3) are dropped.
    // "Hola: x" (p = 4) and text without a colon are shown.
    const size_t p = texto.find(':');
    if (p == 2 || p == 3)
        return;  // a command of another kind, not a text for the user
    std::string t = texto;
    // A blank or whitespace-only title adds no header line.
    if (!Trim(titulo).empty())
        t = "*** " + titulo + " ***\r\n" + t;
    main->MostrarTextoEstado(t);
}

void TDM::RecibirMensajeUDP()
{
    if (!listener_)
        return;
    // Nothing happens when no command is waiting.
    TZovraCommand *cmd = listener_->GetLastCommand();
    if (!cmd)
        return;
    Trace(tlTrace, "+++ UDP-Mensaje: '" + cmd->Text + "'");
    const std::string nombre = UpperCase(cmd->Name);
    // Any command other than RA with parameters is shown as status text, headed by the company's
    // short name.
    if (nombre != "RA" || cmd->Params.Count() == 0) {
        MostrarEstado(this, EmpresaNombreCorto, ibdbProd_->ConvertToSys(cmd->Text));
        return;
    }
    if (cmd->Params[0] == "TPV_TICKETS")
        return;
    // The parameters are joined one per line: A and B give "A\r\nB\r\n". The result is posted to
    // every open form as UWM_REFRESCARTABLAS.
    std::string texto;
    for (int i = 0; i < cmd->Params.Count(); ++i)
        texto += cmd->Params[i] + "\r\n";
    for (QWidget *w : TDMPrincipal::FormsAbiertos())
        PostZvoText(w, UWM_REFRESCARTABLAS, texto);
}

void TDM::EjecutarComando(QObject *sender, const std::string &texto)
{
    // The opener is the form that holds the sender; without one, or with empty text, nothing
    // happens.
    auto *opener = qobject_cast<TZvoFormBase *>(sender ? GetFormDeControl(sender) : nullptr);
    if (!opener || texto.empty())
        return;
    TZvoComando comando(appMenus_.get(), texto);
    QWidget *abierto = nullptr;
    // Three kinds of command. With no form code, a generic form opens; with a component, that
    // component is clicked; otherwise the form class registered for the code opens.
    if (comando.Form().empty()) {
        // FormTipo 1 opens TFormConsulta. FormTipo 2 opens TFormCabLinDet with TIPO_FORM=REJILLA
        // added. Anything else opens plain TFormCabLinDet.
        std::string clase = "TFormCabLinDet";
        if (comando.FormTipo() == 1)
            clase = "TFormConsulta";
        else if (comando.FormTipo() == 2)
            comando.Parametros().Add("TIPO_FORM=REJILLA");
        const TZvoClaseForm c = ClaseFormRegistrada(clase);
        if (!c)
            throw EZvoError("No está disponible la clase " + clase + ".");
        abierto = AbrirFormulario(opener, c, 0, comando.GetTexto());
    } else if (!comando.Comp().empty()) {
        // Only the first screen form whose name, numeric suffix stripped and upper-cased, equals
        // the form code is searched: "Clientes_2" matches "CLIENTES". In it, the first child with
        // the component's name is clicked or triggered.
        for (QWidget *w : FormulariosPantalla()) {
            if (UpperCase(StripNumSuffix(w->objectName().toStdString(), "_")) != comando.Form())
                continue;
            for (QObject *o : w->findChildren<QObject *>()) {
                if (UpperCase(o->objectName().toStdString()) != UpperCase(comando.Comp()))
                    continue;
                if (auto *b = qobject_cast<QAbstractButton *>(o))
                    b->click();
                else if (auto *a = qobject_cast<QAction *>(o))
                    a->trigger();
                break;
            }
            break;
        }
        return;
    } else {
        // A form code with no registered class does nothing.
        const std::string clase = appMenus_->FormClasses().Values(comando.Form());
        if (clase.empty())
            return;
        if (const TZvoClaseForm c = ClaseFormRegistrada(clase))
            abierto = AbrirFormulario(opener, c, 0, std::string());
    }
    // The new form is shown modally when its opener is modal or frameless.
    if (abierto && (opener->EsModal() || (opener->windowFlags() & Qt::FramelessWindowHint)))
        if (auto *f = qobject_cast<TZvoFormBase *>(abierto))
            f->ShowModal();
}

namespace {

// Returns the first column of the first row, or an empty string when there is no row.
std::string Primero(TZvoDB &db, const std::string &sql)
{
    TConsulta q(db.DefaultROQuery(), sql);
    q->Open();
    return q->Eof() ? std::string() : q->Fields(0)->AsString();
}

// A menu whose action is attached to nothing is a popup, not a submenu of a bar or of another
// menu.
bool EsPopup(const QMenu *m) { return m->menuAction()->associatedObjects().isEmpty(); }

// A menu item's name: its own, else its submenu's (Qt names the menu, not its action).
std::string NombreItem(const QAction *a)
{
    if (!a->objectName().isEmpty() || !a->menu())
        return a->objectName().toStdString();
    return a->menu()->objectName().toStdString();
}

// A widget's children are its actions, an action's are its submenu's actions, and anything else
// has none.
QList<QAction *> Hijos(QObject *c)
{
    if (auto *w = qobject_cast<QWidget *>(c))
        return w->actions();
    if (auto *a = qobject_cast<QAction *>(c); a && a->menu())
        return a->menu()->actions();
    return {};
}

// Builds the list inside "not in (...)". For example, {"A", "", "B'C"} without empties gives
// 'A','B''C'.
std::string ListaCodigos(const std::vector<std::string> &codigos, bool vaciosTambien)
{
    std::string r;
    for (const std::string &c : codigos) {
        if (c.empty() && !vaciosTambien)
            continue;
        std::string q = c;
        // Codes come from component names, but a quote in one must not end the literal.
        for (size_t i = q.find('\''); i != std::string::npos; i = q.find('\'', i + 2))
            q.insert(i, 1, '\'');
        r += (r.empty() ? "'" : ",'") + q + "'";
    }
    return r;
}

}  // namespace

// Conditions are tested in order: the main form first, then the query, header-line and dialog form
// classes, with FORMULARIO as the fallback.
std::string TDM::TipoForm(QWidget *form)
{
    std::string cond = "CODIGO = 'FORMULARIO' ";
    if (form == TZvoFormBase::MainForm())
        cond = "ES_PRINCIPAL = 'S' ";
    else if (form->inherits("TFormConsulta"))
        cond = "ES_INFORME = 'S' ";
    else if (form->inherits("TFormCabLinDet"))
        cond = "ES_CABLINDET = 'S' ";
    else if (form->inherits("TDlgBase"))
        cond = "CODIGO = 'DIALOGO' ";
    return Primero(*db_, "select CODIGO from Z_FORM_TIPO where " + cond);
}

void TDM::ProtocolizarForm(QWidget *form)
{
    if (!form)
        return;
    // The numeric suffix is stripped: "Pedidos_1" is stored as NOMBRE "Pedidos" with code
    // "PEDIDOS".
    const std::string nombre = StripNumSuffix(form->objectName().toStdString(), "_");
    const std::string codigo = UpperCase(nombre);
    const std::string clase = form->metaObject()->className();
    const std::string clave = CodAplicacion + "\\Formularios\\" + nombre;
    const std::string version = dmPrincipal_ ? dmPrincipal_->AppVersion : std::string();
    TZvoVariant guardada;
    // Cataloguing is skipped when the registry's VersionComponentes for this form equals the
    // program version.
    if (GetDBRegValue(0, clave, "VersionComponentes", guardada, ibTrProdRW_) && guardada.AsString() == version)
        return;
    const std::string tipo = TipoForm(form);
    // A class name over 60 characters is stored as NULL through Param.
    const std::string nombreClase = clase.size() > 60 ? std::string() : clase;
    // Writes only when no row exists or a stored field differs.
    bool cambiado = true;
    {
        TConsulta q(db_->DefaultROQuery(),
                    "select * from Z_FORM where COD_APLICACION = :COD_APLICACION and CODIGO = :CODIGO ");
        q->ParamByName("COD_APLICACION").SetAsString(CodAplicacion);
        q->ParamByName("CODIGO").SetAsString(codigo);
        q->Open();
        if (!q->Eof())
            cambiado = q->FieldByName("NOMBRE").AsString() != nombre ||
                       q->FieldByName("COD_FORM_TIPO").AsString() != tipo ||
                       q->FieldByName("NOMBRE_CLASE").AsString() != nombreClase ||
                       q->FieldByName("ES_FIJO").AsString() != "S";
    }
    if (cambiado) {
        TConsulta w(db_->DefaultRWQuery(),
                    "update or insert into Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, NOMBRE_CLASE ) "
                    "values ( :COD_APLICACION, :CODIGO, :NOMBRE, :COD_FORM_TIPO, 'S', :NOMBRE_CLASE) ");
        w->ParamByName("COD_APLICACION").SetAsString(CodAplicacion);
        w->ParamByName("CODIGO").SetAsString(codigo);
        w->ParamByName("NOMBRE").SetAsString(nombre);
        Param(*w, "COD_FORM_TIPO", tipo);
        Param(*w, "NOMBRE_CLASE", nombreClase);
        w->ExecSQL();
    }
    // The first code is the pseudo-component for opening the form. Menu bars, popup menus and
    // buttons follow, each with its own children.
    std::vector<std::string> codigos{CatalogarComponente(codigo, std::string(), nullptr)};
    for (QObject *o : form->findChildren<QObject *>()) {
        if (o->objectName().startsWith(QLatin1String("qt_")))
            continue;  // Qt's own parts of a widget, not components of the form
        auto *m = qobject_cast<QMenu *>(o);
        if (qobject_cast<QMenuBar *>(o) || (m && EsPopup(m)) || qobject_cast<QAbstractButton *>(o))
            codigos.push_back(CatalogarComponente(codigo, std::string(), o));
    }
    // Empty codes, such as skipped dynamic menus, are left out. Fixed top-level components no
    // longer present are then deleted.
    const std::string lista = ListaCodigos(codigos, false);
    if (!lista.empty()) {
        TConsulta w(db_->DefaultRWQuery(),
                    "delete from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = :COD_FORM and "
                    "PERTENECE_A is null and ES_FIJO = 'S' and CODIGO not in (" + lista + ") ");
        w->ParamByName("COD_APLICACION").SetAsString(CodAplicacion);
        w->ParamByName("COD_FORM").SetAsString(codigo);
        w->ExecSQL();
    }
    ExecProcedure(ibTrProdRW_, "Z_FORM_COMP_ARREGLAR", Valores({CodAplicacion, codigo}));
    // Storing the version makes the next start with the same version skip this form.
    SetDBRegValue(0, clave, "VersionComponentes", TZvoVariant(version), ibTrProdRW_);
    if (ibTrProdRW_->Active())
        ibTrProdRW_->Commit();
}

// Stores one component and then its child actions, recursively, and returns its code. The code is
// empty for a dynamic menu item, and for a nameless component with no stored row.
std::string TDM::CatalogarComponente(const std::string &codForm, const std::string &padre, QObject *c)
{
    std::string nombre, etiqueta, cond;
    auto *accion = qobject_cast<QAction *>(c);
    if (!c) {
        // A null component stands for opening the form itself.
        nombre = "SYS_FORMABRIR";
    } else if (qobject_cast<QMenuBar *>(c)) {
        nombre = c->objectName().toStdString();
        cond = "ES_MAIN_MENU = 'S' ";
    } else if (auto *m = qobject_cast<QMenu *>(c)) {
        nombre = m->objectName().toStdString();
        cond = "ES_POPUP_MENU = 'S' ";
    } else if (accion) {
        nombre = NombreItem(accion);
        etiqueta = accion->text().toStdString();
        cond = "ES_MENU_ITEM = 'S' ";
        // Items marked ZvoMenuDef are neither stored nor walked into.
        if (accion->property("ZvoMenuDef").toBool()) {
            Trace(tlTrace, "No protocolizamos el menú " + nombre + " (" + etiqueta + ") porque es dinámico.");
            return {};
        }
    } else if (auto *b = qobject_cast<QAbstractButton *>(c)) {
        nombre = b->objectName().toStdString();
        etiqueta = b->text().toStdString();
        cond = "ES_BOTON = 'S' ";
    }
    // The type code is read from Z_FORM_COMPONENT_TIPO by its flag; a component with no flag gets
    // an empty type, stored as NULL.
    const std::string tipo = cond.empty() ? std::string() : Primero(*db_, "select CODIGO from Z_FORM_COMPONENT_TIPO where " + cond);
    nombre = Trim(nombre);
    std::string codigo = UpperCase(nombre);
    if (nombre == "SYS_FORMABRIR")
        nombre = "ABRIR";
    bool cambiado = true;
    {
        // A nameless component is looked up by label, parent and type, because it has no code.
        TConsulta q(db_->DefaultROQuery(),
                    codigo.empty()
                        ? "select * from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = :COD_FORM "
                          "and ETIQUETA = :ETIQUETA and PERTENECE_A = :PERTENECE_A and COD_FORM_COMP_TIPO = "
                          ":COD_FORM_COMP_TIPO "
                        : "select * from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = :COD_FORM "
                          "and CODIGO = :CODIGO ");
        q->ParamByName("COD_APLICACION").SetAsString(CodAplicacion);
        q->ParamByName("COD_FORM").SetAsString(codForm);
        if (codigo.empty()) {
            Param(*q, "ETIQUETA", etiqueta);
            Param(*q, "PERTENECE_A", padre);
            Param(*q, "COD_FORM_COMP_TIPO", tipo);
        } else {
            q->ParamByName("CODIGO").SetAsString(codigo);
        }
        q->Open();
        if (!q->Eof()) {
            cambiado = q->FieldByName("NOMBRE").AsString() != nombre ||
                       q->FieldByName("PERTENECE_A").AsString() != padre ||
                       q->FieldByName("COD_FORM_COMP_TIPO").AsString() != tipo ||
                       q->FieldByName("ETIQUETA").AsString() != etiqueta || q->FieldByName("ES_FIJO").AsString() != "S";
            // A stored name is never replaced (a change of letter case keeps it).
            codigo = q->FieldByName("CODIGO").AsString();
            nombre = q->FieldByName("NOMBRE").AsString();
        }
    }
    // A nameless component with no stored row is not written, because its code stays empty.
    if (!codigo.empty() && cambiado) {
        TConsulta w(db_->DefaultRWQuery(),
                    "update or insert into Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, PERTENECE_A, "
                    "COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA ) values ( :COD_APLICACION, :COD_FORM, :CODIGO, :NOMBRE, "
                    ":PERTENECE_A, :COD_FORM_COD_TIPO, 'S', :ETIQUETA) ");
        w->ParamByName("COD_APLICACION").SetAsString(CodAplicacion);
        w->ParamByName("COD_FORM").SetAsString(codForm);
        w->ParamByName("CODIGO").SetAsString(codigo);
        w->ParamByName("NOMBRE").SetAsString(nombre);
        Param(*w, "PERTENECE_A", padre);
        Param(*w, "COD_FORM_COD_TIPO", tipo);
        Param(*w, "ETIQUETA", etiqueta);
        w->ExecSQL();
    }
    // Buttons have no children. Bars, menus and actions walk their actions, separators excepted,
    // storing each with this code as PERTENECE_A.
    if (c && !qobject_cast<QAbstractButton *>(c)) {
        std::vector<std::string> hijos;
        for (QAction *a : Hijos(c))
            if (!a->isSeparator())
                hijos.push_back(CatalogarComponente(codForm, codigo, a));
        // Empty codes stay in the list as '', and fixed children of this parent not listed are
        // deleted. With no children the list is empty and nothing is deleted.
        const std::string lista = ListaCodigos(hijos, true);
        if (!lista.empty()) {
            TConsulta w(db_->DefaultRWQuery(),
                        "delete from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = :COD_FORM "
                        "and PERTENECE_A = :PERTENECE_A and ES_FIJO = 'S' and CODIGO not in (" + lista + ") ");
            w->ParamByName("COD_APLICACION").SetAsString(CodAplicacion);
            w->ParamByName("COD_FORM").SetAsString(codForm);
            w->ParamByName("PERTENECE_A").SetAsString(codigo);
            w->ExecSQL();
        }
    }
    return codigo;
}
