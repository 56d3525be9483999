#pragma once
#include "base/core/zvostringlist.h"
#include "base/security/zvocert.h"
#include "framework/core/zvoappmenus.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class TDMPrincipal;
class TIBDatabase;
class TIBTransaction;
class TZovraUDPListener;
class TZvoDB;

// The company data module: one per database connection, owned by the main data module. It
// opens the session, registers the program's connection, reads the company's data, loads the
// commands and menus, opens forms for database-defined menu items and listens for UDP
// notices. Made with Crear<T>, which runs the creation once the object is whole.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(TDMPrincipal *owner);
    ~TDM() override;

    template <class T>
    static T *Crear(TDMPrincipal *owner)
    {
        auto dm = std::make_unique<T>(owner);
        dm->DataModuleCreate();
        return dm.release();  // owned by the main data module (its QObject parent)
    }

    virtual void EjecutarComando(QObject *sender, const std::string &texto);
    virtual void SetSimulacion(int32_t value);
    virtual void SetConectado(bool on);
    virtual bool GetConectado() const;
    // A status text for the main form; the company's short name heads it.
    virtual void MostrarEstado(QObject *sender, const std::string &titulo, const std::string &texto);
    // Runs on the main thread for each datagram the listener handed over.
    void RecibirMensajeUDP();
    // Catalogues a form's menus and buttons once per program version.
    void ProtocolizarForm(QWidget *form);

    TDMPrincipal *DMPrincipal() const { return dmPrincipal_; }
    // The authentication and signature certificates, as the options describe them.
    TZvoCert CertAut, CertFirma;
    // Reloads from the options CertAut (Nombre "AUT"), CertFirma ("FIRMA") or both (empty).
    void CargarCertificados(const std::string &nombre);
    TStringList Variables;
    int32_t PuertoUDP = -1;
    std::string CodAplicacion;
    std::string DBConnectionString, DBUserName, DBRoleName, DBPassword;
    TZvoDB &DB() const { return *db_; }
    int32_t IdConexion = -1;
    std::string EmpresaNombre, EmpresaNombreCorto, EmpresaCifNif, EmpresaTel, EmpresaEmail, EmpresaCodDivisa,
        ClaveInstalacion, ClaveInstalacionGrupo;
    int32_t VersionBD = -1;
    double FechaHoraServidor = 0.0;
    int32_t Simulacion = 0;
    TZvoAppMenus *AppMenus() const { return appMenus_.get(); }
    TZovraUDPListener *Listener() const { return listener_.get(); }
    const std::shared_ptr<TIBDatabase> &IBDBProd() const { return ibdbProd_; }
    const std::shared_ptr<TIBTransaction> &IBTrProdRW() const { return ibTrProdRW_; }
    const std::shared_ptr<TIBTransaction> &IBTrProdRO() const { return ibTrProdRO_; }

protected:
    virtual void DataModuleCreate();

private:
    std::string CatalogarComponente(const std::string &codForm, const std::string &padre, QObject *componente);
    std::string TipoForm(QWidget *form);

    TDMPrincipal *dmPrincipal_;
    std::shared_ptr<TIBDatabase> ibdbProd_;
    std::shared_ptr<TIBTransaction> ibTrProdRW_, ibTrProdRO_;
    std::unique_ptr<TZvoDB> db_;
    std::unique_ptr<TZvoAppMenus> appMenus_;
    std::unique_ptr<TZovraUDPListener> listener_;
};
