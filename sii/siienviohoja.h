#pragma once
#include "base/core/zvovariant.h"
#include "sii/siiventanaenvio.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class TIBSQL;
class TIBTransaction;
class TZvoCert;

// Where the time of the last submission went, in seconds (for measurements). The first four
// do not overlap; what they leave of the whole is the road's own work between them.
struct TSiiTiempos {
    double procedimientos = 0;  // SII_GEN_XML and SII_GEN_XML_FICH
    double publicacion = 0;     // posting and waiting for the answer
    double importacion = 0;     // the answer into table XML
    double almacenamiento = 0;  // storing request and answer, with the database's evaluation, and commits
    // Parts of the above: the engine's calls of the import, and the storage of the answer, in
    // which the database evaluates it.
    double importacionMotor = 0;
    double evaluacion = 0;
};

// The sheet as the register-sheet window shows it.
struct TSiiHoja {
    int NroHoja = 0;
    TZvoVariant Confirmado;  // "S", "N"; anything else counts as not confirmed
    TZvoVariant EsPrueba;    // "N" production; anything else test
};

// Sends a register sheet to the SII service ("Enviar"), queries the records presented
// before ("Consultar") and writes the requests to files ("Crear XML"). The database makes
// every request; this class posts them with the company's certificate, stores every request
// and answer in SII_ENVIO_RESULTADO, imports each answer into table XML and commits part by
// part, so that what was sent and answered stays stored whatever fails later. Everything
// that belongs to the window goes through ISiiVentanaEnvio.
class TSiiEnvioHoja {
public:
    // FormTransaction: the window's transaction on the company's connection.
    TSiiEnvioHoja(std::shared_ptr<TIBTransaction> formTransaction, ISiiVentanaEnvio &ventana);
    ~TSiiEnvioHoja();
    TSiiEnvioHoja(const TSiiEnvioHoja &) = delete;
    TSiiEnvioHoja &operator=(const TSiiEnvioHoja &) = delete;

    // The company's authentication certificate; each request gets a copy. Not owned.
    void SetCertificado(const TZvoCert *cert) { cert_ = cert; }
    // Records per request (the option BASE_DE_DATOS.MaxRegistros).
    void SetMaxRegistros(int value) { maxRegistros_ = value; }
    // Folder of the HTML pages the service may answer with; empty: the system's temporary folder.
    void SetCarpetaTemporal(const std::string &folder) { carpetaTemporal_ = folder; }

    void Enviar(const TSiiHoja &hoja);
    void Consultar(const TSiiHoja &hoja);
    void CrearXml(const TSiiHoja &hoja);

    const TSiiTiempos &Tiempos() const { return tiempos_; }

    // A submission or a query is running.
    bool Enviando() const { return enviando_; }
    // The window's interrupt keys: the next step asks whether to interrupt.
    void PedirInterrupcion() { interrumpir_ = true; }
    bool InterrupcionPedida() const { return interrumpir_; }
    // Asks, when an interruption was asked for; "Si" raises "Envío interrumpido por el usuario.".
    void ComprobarInterrupcion();
    // Progress of the answer's import: shows each invoice number and lets the user interrupt.
    void ProgresoImportacion(int kind, const std::string &text, const std::string &value);

    // The SOAP 1.1 Fault of the client that stands for an answer when the transport failed.
    static std::string SoapFault(const std::string &message);
    // A file-name part made safe from database values: separators, reserved and control
    // characters become "_", and ".." cannot climb out of the folder.
    static std::string NombreFicheroSeguro(const std::string &part);
    // An HTML page, by its content type or, any letter case, by "<!doctype html" or "<html"
    // after leading blanks.
    static bool EsPaginaHtml(const std::string &tipoContenido, const std::string &cuerpo);

private:
    class TOcupado;
    struct TTipo;

    // Posts a request; False when the service answered with a status other than 200 (its body
    // stays in Respuesta); transport failures raise.
    // Estado and Tipo get the answer's status and content type.
    bool Publicar(const std::string &url, const std::string &peticion, std::string &respuesta, std::string &estado,
                  std::string &tipo);
    // Imports an answer into table XML; returns the error text, empty when it went well.
    std::string Importar(const std::shared_ptr<TIBTransaction> &transaction, const std::string &respuesta);
    void Estado(const std::string &texto, bool caja);
    // The request text from the current row of Query up to the row with S_FIN 'S';
    // LastLine gets that row's S_NRO_LINEA.
    std::string LeerPeticion(TIBSQL &query, TZvoVariant &lastLine, bool comprobar, const std::string &estado);
    std::string LeerPeticionConsulta(TIBSQL &query, TZvoVariant &lastLine);
    // Posts a request and leaves the answer in Respuesta: the service's body, or a SOAP Fault
    // standing for a transport failure. Returns the error text, empty when it went well;
    // Contestado becomes true when the service answered with status 200 and a body.
    // Html becomes true when the answer is a web page (by its content type or its start).
    std::string Intercambiar(const std::string &url, const std::string &peticion, std::string &respuesta, bool &contestado,
                             bool &html);
    void GuardarHtml(const std::string &respuesta);
    // Takes a new ID and prepares the row that stores a request (its answer still NULL).
    static void PrepararFila(TIBSQL &ids, TIBSQL &guardar, int nroHoja, const TTipo &tipo, const std::string &peticion);
    // Undoes what a failed part left pending; a request that was posted stays stored.
    static void DeshacerParte(TIBTransaction &transaction, bool publicado);
    // Inserts the lock row and commits it with retaining; the database refuses a second one.
    static void Bloquear(TIBTransaction &transaction, TIBSQL &query, int nroHoja);
    // Deletes the lock row and commits (with retaining when asked); a failure becomes Failure
    // unless an earlier one is there already, which is then the one told.
    void Desbloquear(TIBTransaction &transaction, TIBSQL &query, int nroHoja, bool retaining, std::exception_ptr &failure);
    static void DesbloquearAparte(TIBTransaction &transaction, int nroHoja) noexcept;
    // Runs Body, then the end of a submission or query whatever happened: the results viewer
    // when AbrirResultados is set by then, and the refresh of the sheet.
    template <typename Body>
    void ConFin(const TSiiHoja &hoja, const bool &abrirResultados, Body &&body);

    std::shared_ptr<TIBTransaction> formTransaction_;
    ISiiVentanaEnvio &ventana_;
    const TZvoCert *cert_ = nullptr;
    int maxRegistros_ = 1000;
    std::string carpetaTemporal_;
    TSiiTiempos tiempos_;
    bool enviando_ = false;
    bool interrumpir_ = false;
};
