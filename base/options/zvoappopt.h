/*
 * Declares the option groups of an application and the root that holds them. Plain values are
 * declared through two macros and exposed as Q_PROPERTY entries, so the base option code can write
 * and read them by name. Groups with rules or side effects declare their own getters and setters
 * instead. Installations are a nested collection kept in one string property, and the debug level
 * is exposed through an enum property so that it is stored by name. The root creates one
 * sub-option per group, migrates old certificate settings after loading and can save a template.
 */
#pragma once
// The options tree of a framework application: a root with one sub-option per group of
// settings, each one element of the options file under "CONFIG".
#include "base/core/trace.h"
#include "base/security/zvocert.h"
#include "base/options/zvooption.h"

#include <memory>
#include <string>
#include <vector>

// Accessors of plain stored values; the Q_PROPERTY lines name them.
#define ZVO_OPT_TEXT(Name)                                                                                              \
public:                                                                                                                 \
    std::string Name() const { return f##Name##_; }                                                                     \
    void Set##Name(const std::string &value) { f##Name##_ = value; }                                                    \
                                                                                                                        \
private:                                                                                                                \
    std::string f##Name##_;

// Like ZVO_OPT_TEXT, but for a flag that starts false. Both macros end in private:, so a class has
// to write public: again before any member that follows them.
#define ZVO_OPT_BOOL(Name)                                                                                              \
public:                                                                                                                 \
    bool Name() const { return f##Name##_; }                                                                            \
    void Set##Name(bool value) { f##Name##_ = value; }                                                                  \
                                                                                                                        \
private:                                                                                                                \
    bool f##Name##_ = false;

// Declared ahead because an installation is constructed from its collection.
class TZvoInstalaciones;

// One installation (company): key, connection and name, kept in one text as key|connection|name.
class TZvoInstalacion : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Clave READ Clave WRITE SetClave)
    Q_PROPERTY(std::string Conexion READ Conexion WRITE SetConexion)
    Q_PROPERTY(std::string Nombre READ Nombre WRITE SetNombre)
    ZVO_OPT_TEXT(Clave)
    ZVO_OPT_TEXT(Conexion)
    ZVO_OPT_TEXT(Nombre)
public:
    // Q_INVOKABLE makes this constructor callable through the meta-object; an item made this way
    // uses the delimiter "|" and the quote '"'.
    Q_INVOKABLE TZvoInstalacion() = default;
    // Copies the collection's item delimiter once; a null collection gives "|".
    explicit TZvoInstalacion(const TZvoInstalaciones *collection);

    virtual void Assign(const QObject *source);
    // A one-character delimiter equal to the quote switches the quote to the other kind.
    virtual void SetDelimiter(const std::string &value);
    const std::string &Delimiter() const { return delimiter_; }
    char QuoteChar() const { return quoteChar_; }
    // Writes the parts joined by Delimiter and leaves out trailing empty ones; an empty Delimiter
    // writes the connection alone.
    virtual std::string AsString() const;
    // Clears all three parts, then reads them in order; a single token is taken as a connection,
    // whose file name may supply the key and the name.
    virtual void SetAsString(const std::string &value);

private:
    // The separator of the parts and the quote passed to the token helpers; SetDelimiter keeps the
    // two apart when the delimiter is one character.
    std::string delimiter_ = "|";
    char quoteChar_ = '"';
};

// The installations, kept as one text: the installations joined by ';'.
class TZvoInstalaciones : public TZvoCollection {
    Q_OBJECT
    Q_PROPERTY(std::string AsString READ AsString WRITE SetAsString)
public:
    // Uses ';' between installations and '|' inside one.
    Q_INVOKABLE TZvoInstalaciones();
    // Keeps only the first character of ListDelimiter and stores ItemDelimiter whole.
    TZvoInstalaciones(const std::string &listDelimiter, const std::string &itemDelimiter);

    // Tells the generic collection code which class its items are.
    const QMetaObject *ItemClass() const override { return &TZvoInstalacion::staticMetaObject; }
    int Count() const override { return static_cast<int>(items_.size()); }
    // Item, like GetItem, throws std::out_of_range for a bad index.
    QObject *Item(int index) const override { return GetItem(index); }
    QObject *AddItem() override { return Add(); }
    // Destroys the items, so pointers obtained from Add or GetItem dangle afterwards.
    void ClearItems() override { items_.clear(); }
    // Replaces the items with copies of the source's items. Self-assignment does nothing; a null
    // source or another class raises EConvertError.
    void Assign(const QObject *source) override;

    virtual TZvoInstalacion *GetItem(int index) const;
    // Copies Item's values into the item at Index; the item object itself is kept.
    virtual void SetItem(int index, const TZvoInstalacion *item);
    // The first installation whose key is exactly Key; null when none.
    virtual TZvoInstalacion *FindByKey(const std::string &key) const;
    // A one-character value equal to the quote switches the quote; the items keep their own
    // delimiter.
    virtual void SetListDelimiter(const std::string &value);
    // The items' texts, added one by one as tokens separated by ListDelimiter.
    virtual std::string AsString() const;
    // Replaces every item with those parsed from Value.
    virtual void SetAsString(const std::string &value);
    // Appends an empty item with this collection's item delimiter and returns it; the collection
    // owns it.
    TZvoInstalacion *Add();

    const std::string &ListDelimiter() const { return listDelimiter_; }
    const std::string &ItemDelimiter() const { return itemDelimiter_; }
    char QuoteChar() const { return quoteChar_; }

private:
    // Set by the constructors and SetListDelimiter; the item delimiter has no setter after
    // construction.
    std::string listDelimiter_ = ";";
    std::string itemDelimiter_ = "|";
    char quoteChar_ = '"';
    // Owns the items; unique_ptr keeps each item at one address while the vector grows.
    std::vector<std::unique_ptr<TZvoInstalacion>> items_;
};

// The installation group. Its Instalaciones property has no field of its own and is only the text
// form of lista_.
class TZvoAppOptInstalacion : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string FechaInstalacion READ FechaInstalacion WRITE SetFechaInstalacion)
    Q_PROPERTY(std::string CarpetaFicheros READ CarpetaFicheros WRITE SetCarpetaFicheros)
    Q_PROPERTY(std::string FicherosCopiar READ FicherosCopiar WRITE SetFicherosCopiar)
    Q_PROPERTY(std::string Instalaciones READ Instalaciones WRITE SetInstalaciones)
    ZVO_OPT_TEXT(FechaInstalacion)
    ZVO_OPT_TEXT(CarpetaFicheros)
    ZVO_OPT_TEXT(FicherosCopiar)
public:
    Q_INVOKABLE TZvoAppOptInstalacion();
    virtual std::string Instalaciones() const;
    virtual void SetInstalaciones(const std::string &value);
    // Direct access to the parsed installations; changes made here show in the Instalaciones text
    // on its next read.
    TZvoInstalaciones &ListaInstalaciones() { return *lista_; }

private:
    // Created in the constructor and never reset, so ListaInstalaciones always has an object to
    // return.
    std::unique_ptr<TZvoInstalaciones> lista_;
};

// The database group. Its Cert* values are the older one-certificate layout, which
// TZvoAppOpt::MigrateCertificates copies into CERT.
class TZvoAppOptBaseDeDatos : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string ClaveInstalacion READ ClaveInstalacion WRITE SetClaveInstalacion)
    Q_PROPERTY(std::string Conexion READ Conexion WRITE SetConexion)
    Q_PROPERTY(std::string Usuario READ Usuario WRITE SetUsuario)
    Q_PROPERTY(std::string Grupo READ Grupo WRITE SetGrupo)
    Q_PROPERTY(std::string Contrasena READ Contrasena WRITE SetContrasena)
    Q_PROPERTY(bool MostrarLogin READ MostrarLogin WRITE SetMostrarLogin)
    Q_PROPERTY(std::string CertNombre READ CertNombre WRITE SetCertNombre)
    Q_PROPERTY(bool CertConSello READ CertConSello WRITE SetCertConSello)
    Q_PROPERTY(std::string CertNombreFichero READ CertNombreFichero WRITE SetCertNombreFichero)
    Q_PROPERTY(std::string CertContrasena READ CertContrasena WRITE SetCertContrasena)
    Q_PROPERTY(int MaxRegistros READ MaxRegistros WRITE SetMaxRegistros)
    ZVO_OPT_TEXT(ClaveInstalacion)
    ZVO_OPT_TEXT(Conexion)
    ZVO_OPT_TEXT(Usuario)
    ZVO_OPT_TEXT(Grupo)
    ZVO_OPT_TEXT(Contrasena)
    ZVO_OPT_BOOL(MostrarLogin)
    ZVO_OPT_TEXT(CertNombre)
    ZVO_OPT_BOOL(CertConSello)
    ZVO_OPT_TEXT(CertNombreFichero)
    ZVO_OPT_TEXT(CertContrasena)
public:
    Q_INVOKABLE TZvoAppOptBaseDeDatos() = default;
    // Starts at 1000, and the setter keeps it within 1..10000.
    int MaxRegistros() const { return maxRegistros_; }
    // Records per request: outside 1..10000 it becomes 1000.
    virtual void SetMaxRegistros(int value);

private:
    int maxRegistros_ = 1000;
};

// The certificate and HTTPS transport group. It holds two certificate descriptions, the store
// folder and the transport settings. Its setters push the folder, the CA file and the time-outs
// outward as they are set. The *Params values are multi-line texts that are stored on one line.
class TZvoAppOptCert : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string AutCertAlias READ AutCertAlias WRITE SetAutCertAlias)
    Q_PROPERTY(bool AutCertConSello READ AutCertConSello WRITE SetAutCertConSello)
    Q_PROPERTY(std::string AutCertNombreFichero READ AutCertNombreFichero WRITE SetAutCertNombreFichero)
    Q_PROPERTY(std::string AutCertContrasena READ AutCertContrasena WRITE SetAutCertContrasena)
    Q_PROPERTY(std::string AutCertParams READ AutCertParams WRITE SetAutCertParams)
    Q_PROPERTY(std::string FirmaCertAlias READ FirmaCertAlias WRITE SetFirmaCertAlias)
    Q_PROPERTY(bool FirmaCertConSello READ FirmaCertConSello WRITE SetFirmaCertConSello)
    Q_PROPERTY(std::string FirmaCertNombreFichero READ FirmaCertNombreFichero WRITE SetFirmaCertNombreFichero)
    Q_PROPERTY(std::string FirmaCertContrasena READ FirmaCertContrasena WRITE SetFirmaCertContrasena)
    Q_PROPERTY(std::string FirmaCertParams READ FirmaCertParams WRITE SetFirmaCertParams)
    Q_PROPERTY(std::string CarpetaCertificados READ CarpetaCertificados WRITE SetCarpetaCertificados)
    Q_PROPERTY(std::string CAServidores READ CAServidores WRITE SetCAServidores)
    Q_PROPERTY(int TimeoutConexion READ TimeoutConexion WRITE SetTimeoutConexion)
    Q_PROPERTY(int TimeoutPeticion READ TimeoutPeticion WRITE SetTimeoutPeticion)
    ZVO_OPT_TEXT(AutCertAlias)
    ZVO_OPT_BOOL(AutCertConSello)
    ZVO_OPT_TEXT(AutCertNombreFichero)
    ZVO_OPT_TEXT(AutCertContrasena)
    ZVO_OPT_TEXT(AutCertParams)
    ZVO_OPT_TEXT(FirmaCertAlias)
    ZVO_OPT_BOOL(FirmaCertConSello)
    ZVO_OPT_TEXT(FirmaCertNombreFichero)
    ZVO_OPT_TEXT(FirmaCertContrasena)
    ZVO_OPT_TEXT(FirmaCertParams)
public:
    Q_INVOKABLE TZvoAppOptCert();
    std::string BeforeLoadProp(const std::string &propName, const std::string &value) override;
    std::string BeforeSaveProp(const std::string &propName, const std::string &value) override;
    // The authentication (signature) certificate, filled anew from the options of its group.
    TZvoCert *GetAutCert();
    // The signature certificate, filled anew from the FirmaCert options on each call.
    TZvoCert *GetFirmaCert();
    // The folder of the certificate store "MY"; empty for the per-user default.
    std::string CarpetaCertificados() const { return carpetaCertificados_; }
    // Passes a changed folder on to SetCertStoreFolder.
    void SetCarpetaCertificados(const std::string &value);
    // The HTTPS transport's settings for every request: a PEM file of further CAs trusted for
    // the servers (besides the system's), and the connect and whole-request time-outs in seconds
    // (0 or less: 30 and 300).
    std::string CAServidores() const { return caServidores_; }
    // Stores the path and sets it as CAFile of the transport defaults.
    void SetCAServidores(const std::string &value);
    int TimeoutConexion() const { return timeoutConexion_; }
    // Stores the seconds (30 for 0 or less) and sets ConnectTimeoutMs to that value times 1000.
    void SetTimeoutConexion(int value);
    int TimeoutPeticion() const { return timeoutPeticion_; }
    // Stores the seconds (300 for 0 or less) and sets TransferTimeoutMs to that value times 1000.
    void SetTimeoutPeticion(int value);

private:
    // Resets Cert and sets its values from one group; used by both GetAutCert and GetFirmaCert.
    void Fill(TZvoCert &cert, const std::string &alias, bool sealed, const std::string &fileName,
              const std::string &password, const std::string &params);
    // The owned certificate objects that GetAutCert and GetFirmaCert refill and return.
    std::unique_ptr<TZvoCert> autCert_, firmaCert_;
    std::string carpetaCertificados_;
    std::string caServidores_;
    // These defaults match the fallbacks of the setters; the constructor does not push them to the
    // transport defaults.
    int timeoutConexion_ = 30;
    int timeoutPeticion_ = 300;
};

class TZvoAppOptAutoStart : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string Formulario READ Formulario WRITE SetFormulario)
    ZVO_OPT_TEXT(Formulario)
public:
    Q_INVOKABLE TZvoAppOptAutoStart() = default;
};

// The debug group. The trace level is kept as TTraceLevel and is exposed to the property code as
// the TTraceLevelId enum.
class TZvoAppOptDebug : public TZvoOption {
    Q_OBJECT
public:
    // The trace levels under their own identifiers, so that the walk writes and reads them by name.
    enum TTraceLevelId {
        // Each value equals the global level of the same name, so the casts in NivelDebugId and
        // SetNivelDebugId keep the number.
        tlIgnore = ::tlIgnore,
        tlAll = ::tlAll,
        tlTrace = ::tlTrace,
        tlInfo = ::tlInfo,
        tlWarning = ::tlWarning,
        tlError = ::tlError,
        tlNone = ::tlNone
    };
    // Registers the enum with the meta-object system, which QMetaEnum::fromType in the load and
    // save conversions needs.
    Q_ENUM(TTraceLevelId)

private:
    // The property is declared on the private enum accessors, while NivelDebug and SetNivelDebug
    // give other code the level as TTraceLevel.
    Q_PROPERTY(TTraceLevelId NivelDebug READ NivelDebugId WRITE SetNivelDebugId)
    Q_PROPERTY(bool Desarrollando READ Desarrollando WRITE SetDesarrollando)
    Q_PROPERTY(bool ProtocolarComponentes READ ProtocolarComponentes WRITE SetProtocolarComponentes)
    Q_PROPERTY(bool ImprimirEnPantalla READ ImprimirEnPantalla WRITE SetImprimirEnPantalla)
    Q_PROPERTY(std::string EMailDirPorDefecto READ EMailDirPorDefecto WRITE SetEMailDirPorDefecto)
    ZVO_OPT_BOOL(Desarrollando)
    ZVO_OPT_BOOL(ProtocolarComponentes)
    ZVO_OPT_BOOL(ImprimirEnPantalla)
public:
    Q_INVOKABLE TZvoAppOptDebug() = default;
    TTraceLevel NivelDebug() const { return nivelDebug_; }
    void SetNivelDebug(TTraceLevel value) { nivelDebug_ = value; }
    std::string EMailDirPorDefecto() const { return eMailDirPorDefecto_; }
    // A changed value also sets the named variable EMAIL_DIR_POR_DEFECTO.
    virtual void SetEMailDirPorDefecto(const std::string &value);
    // On load, turn the level name stored in the file into the enum key; on save, turn it back
    // into the English level name.
    std::string BeforeLoadProp(const std::string &propName, const std::string &value) override;
    std::string BeforeSaveProp(const std::string &propName, const std::string &value) override;

private:
    TTraceLevelId NivelDebugId() const { return static_cast<TTraceLevelId>(nivelDebug_); }
    void SetNivelDebugId(TTraceLevelId value) { nivelDebug_ = static_cast<TTraceLevel>(value); }
    // Starts at ::tlIgnore.
    TTraceLevel nivelDebug_ = ::tlIgnore;
    std::string eMailDirPorDefecto_;
};

// The interface group; Entorno is virtual, so a subclass can return its own value.
class TZvoAppOptInterfaz : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(bool IgnorarMayusMinus READ IgnorarMayusMinus WRITE SetIgnorarMayusMinus)
    Q_PROPERTY(bool EulaAceptada READ EulaAceptada WRITE SetEulaAceptada)
    Q_PROPERTY(std::string Entorno READ Entorno WRITE SetEntorno)
    ZVO_OPT_BOOL(IgnorarMayusMinus)
    ZVO_OPT_BOOL(EulaAceptada)
public:
    Q_INVOKABLE TZvoAppOptInterfaz() = default;
    virtual std::string Entorno() const { return entorno_; }
    void SetEntorno(const std::string &value) { entorno_ = value; }

private:
    std::string entorno_;
};

// The e-mail group: plain text values with no rules.
class TZvoAppOptEMail : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string ServidorSMTP READ ServidorSMTP WRITE SetServidorSMTP)
    Q_PROPERTY(std::string From READ From WRITE SetFrom)
    Q_PROPERTY(std::string ToError READ ToError WRITE SetToError)
    Q_PROPERTY(std::string ToMRU READ ToMRU WRITE SetToMRU)
    Q_PROPERTY(std::string CcMRU READ CcMRU WRITE SetCcMRU)
    Q_PROPERTY(std::string BccMRU READ BccMRU WRITE SetBccMRU)
    Q_PROPERTY(std::string AsuntoMRU READ AsuntoMRU WRITE SetAsuntoMRU)
    ZVO_OPT_TEXT(ServidorSMTP)
    ZVO_OPT_TEXT(From)
    ZVO_OPT_TEXT(ToError)
    ZVO_OPT_TEXT(ToMRU)
    ZVO_OPT_TEXT(CcMRU)
    ZVO_OPT_TEXT(BccMRU)
    ZVO_OPT_TEXT(AsuntoMRU)
public:
    Q_INVOKABLE TZvoAppOptEMail() = default;
};

// The folder and tool group; Export and AutoFirma fill in a default when they are read while
// empty.
class TZvoAppOptCarpeta : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string Export READ Export WRITE SetExport)
    Q_PROPERTY(std::string AccesoExcel READ AccesoExcel WRITE SetAccesoExcel)
    Q_PROPERTY(std::string AutoFirma READ AutoFirma WRITE SetAutoFirma)
    Q_PROPERTY(std::string AutoFirmaParams READ AutoFirmaParams WRITE SetAutoFirmaParams)
    ZVO_OPT_TEXT(AccesoExcel)
public:
    Q_INVOKABLE TZvoAppOptCarpeta() = default;
    // The user's home folder (with a trailing '/') while no folder is set.
    std::string Export() const;
    // An empty value makes the next Export read fall back to the home folder again.
    void SetExport(const std::string &value) { export_ = value; }
    // The signing tool's program ("autofirma" on the PATH) while no path is set.
    virtual std::string AutoFirma() const;
    // An empty value makes the next read search the PATH again.
    virtual void SetAutoFirma(const std::string &value);
    virtual std::string AutoFirmaParams() const { return autoFirmaParams_; }
    void SetAutoFirmaParams(const std::string &value) { autoFirmaParams_ = value; }

private:
    // Mutable so that the const getters can cache the defaults they find.
    mutable std::string export_, autoFirma_;
    std::string autoFirmaParams_;
};

// The service group: address, port and delay are kept as set, with no checks.
class TZvoAppOptServicio : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string IP READ IP WRITE SetIP)
    Q_PROPERTY(qint16 Puerto READ Puerto WRITE SetPuerto)
    Q_PROPERTY(int DelaySecs READ DelaySecs WRITE SetDelaySecs)
    ZVO_OPT_TEXT(IP)
public:
    Q_INVOKABLE TZvoAppOptServicio() = default;
    // The port is a signed 16-bit value, so it holds -32768..32767.
    qint16 Puerto() const { return puerto_; }
    void SetPuerto(qint16 value) { puerto_ = value; }
    int DelaySecs() const { return delaySecs_; }
    void SetDelaySecs(int value) { delaySecs_ = value; }

private:
    qint16 puerto_ = 0;
    int delaySecs_ = 0;
};

// The root of the options. It creates the groups in its constructor, migrates certificates after
// loading, saves on destruction and can write a template.
class TZvoAppOpt : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(TZvoAppOptInstalacion *INSTALACION READ INSTALACION)
    Q_PROPERTY(TZvoAppOptBaseDeDatos *BASE_DE_DATOS READ BASE_DE_DATOS)
    Q_PROPERTY(TZvoAppOptCert *CERT READ CERT)
    Q_PROPERTY(TZvoAppOptAutoStart *AUTOSTART READ AUTOSTART)
    Q_PROPERTY(TZvoAppOptDebug *DEBUG READ DEBUG)
    Q_PROPERTY(TZvoAppOptInterfaz *INTERFAZ READ INTERFAZ)
    Q_PROPERTY(TZvoAppOptEMail *EMAIL READ EMAIL)
    Q_PROPERTY(TZvoAppOptCarpeta *CARPETA READ CARPETA)
    Q_PROPERTY(TZvoAppOptServicio *SERVICIO READ SERVICIO)
public:
    Q_INVOKABLE TZvoAppOpt();
    // Calls SaveIfModified, so unsaved changes are written when the root is destroyed.
    ~TZvoAppOpt() override;

    // Each accessor returns the group created in the constructor under the element name of the
    // same spelling.
    TZvoAppOptInstalacion *INSTALACION() const { return instalacion_; }
    TZvoAppOptBaseDeDatos *BASE_DE_DATOS() const { return baseDeDatos_; }
    TZvoAppOptCert *CERT() const { return cert_; }
    TZvoAppOptAutoStart *AUTOSTART() const { return autoStart_; }
    TZvoAppOptDebug *DEBUG() const { return debug_; }
    TZvoAppOptInterfaz *INTERFAZ() const { return interfaz_; }
    TZvoAppOptEMail *EMAIL() const { return eMail_; }
    TZvoAppOptCarpeta *CARPETA() const { return carpeta_; }
    TZvoAppOptServicio *SERVICIO() const { return servicio_; }

    // Loads the file, then carries the certificate settings of the older layout into CERT.
    void LoadXML(const std::string &fileName) override;
    // The template of an options file: every value written, also the defaults, to the file named
    // like OptionsFileName with "_patron" before its extension. Returns that name.
    std::string SaveTemplate(const std::string &optionsFileName);
    // Only computes the name: "_patron" goes before the extension of the last path part, or at the
    // end when that part has none.
    static std::string TemplateFileName(const std::string &optionsFileName);
    // The older layout kept one certificate in BASE_DE_DATOS; a CERT group without any of its
    // own names takes it over. LoadXML runs it after every load.
    void MigrateCertificates();

private:
    // Filled by CreateSubOption in the constructor.
    TZvoAppOptInstalacion *instalacion_ = nullptr;
    TZvoAppOptBaseDeDatos *baseDeDatos_ = nullptr;
    TZvoAppOptCert *cert_ = nullptr;
    TZvoAppOptAutoStart *autoStart_ = nullptr;
    TZvoAppOptDebug *debug_ = nullptr;
    TZvoAppOptInterfaz *interfaz_ = nullptr;
    TZvoAppOptEMail *eMail_ = nullptr;
    TZvoAppOptCarpeta *carpeta_ = nullptr;
    TZvoAppOptServicio *servicio_ = nullptr;
};
