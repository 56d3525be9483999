#pragma once
#include "base/core/zvostringlist.h"
#include "framework/core/zvoappprops.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QWidget;
class TDataSource;
class TField;
class TZvoAppOpt;
class TZvoFormBase;

// The one main data module: the generic actions every form shares, the company data modules
// (one per connection) and the current one, and the idle step that keeps titles current.
class TDMPrincipal : public QObject {
    Q_OBJECT
public:
    TDMPrincipal();
    ~TDMPrincipal() override;

    // The action list, in list order (the key dispatch searches it so).
    const std::vector<QAction *> &ZvoActions() const { return actions_; }
    QAction *AgregarAccion(const std::string &name, const QKeySequence &shortcut = {});
    QAction *Accion(const std::string &name) const;

    // What the user is working on, for the generic actions: the active window (the active
    // MDI child inside a main window), the control commands act on, its published
    // DataSource and the field it shows.
    virtual QWidget *GetVentanaActiva() const;
    virtual QWidget *GetControlVentanaActiva() const;
    virtual QWidget *GetControlActual() const;
    virtual TDataSource *GetDataSource() const;
    virtual bool DataSetActivo(const TDataSource *ds) const;
    TField *GetCampoActual() const;

    // Set by an action handler that consumed the key which ran it.
    bool TeclaUsada = false;
    // Clears TeclaUsada, runs the action, and tells whether it took the key.
    virtual bool EjecutarAccion(QAction *accion);

    // Every open framework form (TFormBase) in the screen's order.
    static std::vector<QWidget *> FormsAbiertos();
    virtual void NotificarForms(uint8_t codigo, void *datos);
    // Posts Texto1 CR LF Texto2 to every open form as a refresh of tables.
    virtual void PostTablasRefresco(const std::string &texto1, const std::string &texto2);

    // Company modules: name = connection string, value = the company's short name.
    const TStringList &DMs() const { return dms_; }
    QObject *DM(int index) const;
    // Adds the module of a connection; the entry stays whatever its short name.
    int AgregarDM(const std::string &conexion, QObject *modulo, const std::string &nombreCorto);
    int IdxDMActual() const { return idxDMActual_; }
    QObject *GetDMActual() const { return DM(idxDMActual_); }
    virtual void SetIdxDMActual(int index);

    // What the company modules read while they are created (the program fills them from the
    // options and the start-up object).
    std::string CodAplicacion;
    std::string NombreOrdenador;
    std::string UsuarioWindows;
    const std::string DatoConexionVacio;
    std::string AppVersion;
    std::string DBUsuario, DBGrupo, DBContrasena;
    bool ModoPrueba() const { return modoPrueba_; }
    virtual void SetModoPrueba(bool value);
    // The connection string of the current company (entry IdxDMActual).
    std::string GetConnectionStr() const;
    // The class of the company modules it makes (TDM when not set).
    std::function<QObject *(TDMPrincipal *)> DMClass;
    // Opens a company module for each ";"-separated connection (empty ones counted): the first
    // without asking when DBConectado (the start-up logged in already), the others through
    // the login loop with only the connection editable. A connection the user gives up is
    // skipped. Returns the connections as the user left them, for the options.
    std::string ConectarEmpresas(const std::string &conexiones, bool &dbConectado);
    // The creation steps that depend on the options: the companies of BASE_DE_DATOS.Conexion
    // connected (the user, group and password the login left written back, and the
    // connections as the user left them, the options marked modified so they are saved), the
    // program variables the options ask for, and INTERFAZ.EulaAceptada set.
    void ConectarConOpciones(TZvoAppOpt &opciones, bool &dbConectado);
    // The program's options, which the company modules read and complete (none in tests
    // that make modules by hand).
    TZvoAppOpt *Opciones = nullptr;
    // A progress hook called while the module is made; nothing by default.
    virtual void MostrarProgreso(const std::string &texto);
    // The main form's active MDI child when it is a framework form.
    virtual TZvoFormBase *GetFormBaseActivo() const;
    // Whether a control's field (or a field) can be looked up: the main form's answer to a
    // data control's question (0x1403), so that it shows its lookup button.
    bool PuedeOjear(QObject *controlOCampo) const;
    // Makes the module of a connection the current one while it is created, as the company
    // modules read their connection here; the entry keeps the module and its short name.
    template <class T>
    T *CrearDM(const std::string &conexion);

    // The program-wide display of an error no caller took: traced, a foreign-key violation
    // named by its table through the current company's session, shown with MostrarMensaje.
    virtual void MostrarExcepcion(const std::exception &e);

    TZvoAppProps &AppProps() { return appProps_; }
    // Keeps the titles of the active form and of the main form up to date.
    virtual void AppPropsIdle();

private:
    std::vector<QAction *> actions_;
    TStringList dms_;
    std::vector<QPointer<QObject>> modulos_;
    int idxDMActual_ = -1;
    bool modoPrueba_ = false;
    TZvoAppProps appProps_;
};

template <class T>
T *TDMPrincipal::CrearDM(const std::string &conexion)
{
    const int i = AgregarDM(conexion, nullptr, "");
    idxDMActual_ = i;
    T *dm = nullptr;
    try {
        dm = T::template Crear<T>(this);
    } catch (...) {
        idxDMActual_ = -1;
        dms_.Delete(i);
        modulos_.erase(modulos_.begin() + i);
        throw;
    }
    idxDMActual_ = -1;
    modulos_[size_t(i)] = dm;
    dms_.Put(i, conexion + "=" + dm->EmpresaNombreCorto);
    return dm;
}
