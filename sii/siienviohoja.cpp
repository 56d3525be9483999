/*
 * Sends a register sheet to the web service URLs that the database procedure SII_GEN_XML names,
 * queries records already sent, or writes the same requests to files. Enviar and Consultar first
 * insert and commit a 'BLOQUEO' row in SII_ENVIO_RESULTADO. They read each request from
 * SII_GEN_XML_FICH as S_XML pieces up to a row with S_FIN 'S', store it, post it through
 * Intercambiar, import the answer, store the answer and commit a separate transaction. They then
 * delete the lock. Busy state, questions and status texts all go through ventana_. Between steps,
 * ComprobarInterrupcion reads interrumpir_ and may turn it into an error.
 */
#include "sii/siienviohoja.h"

#include "base/system/fileutils.h"
#include "base/system/processutils.h"
#include "base/core/trace.h"
#include "base/security/zvocert.h"
#include "base/core/zvoexception.h"
#include "base/net/zvoinet.h"
#include "base/text/strutils.h"
#include "database/access/procedurerunner.h"
#include "database/xml/xmlimport.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QBuffer>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace {

// The lock is a row with DESC_ESTADO 'BLOQUEO' for the sheet. Bloquear inserts it before a
// submission or a query, and kDeleteBloqueo removes it at the end, through a second connection if
// needed.
const char *const kInsertBloqueo = "INSERT INTO SII_ENVIO_RESULTADO (NRO_HOJA, DESC_ESTADO) VALUES (:NRO_HOJA, 'BLOQUEO')";
const char *const kDeleteBloqueo = "DELETE FROM SII_ENVIO_RESULTADO WHERE NRO_HOJA = :NRO_HOJA AND DESC_ESTADO = 'BLOQUEO'";
// Passes NULL as the communication type. kGenXmlConsulta passes one, and Consultar uses "CO". Each
// row names an S_URL, an S_TIPO_ENVIO and an S_TIPO_COMUNICACION.
const char *const kGenXml = "SELECT * FROM SII_GEN_XML (:NRO_HOJA, NULL, :CERT_CON_SELLO)";
const char *const kGenXmlConsulta = "SELECT * FROM SII_GEN_XML (:NRO_HOJA, :TIPO_COMUNICACION, :CERT_CON_SELLO)";
// Returns a request as rows of S_XML pieces, with S_FIN 'S' on the last row of each request. That
// row's S_NRO_LINEA is passed back as NRO_LINEA so the next call continues after it, and MAX_REGS
// is given maxRegistros_.
const char *const kGenXmlFich =
    "SELECT * FROM SII_GEN_XML_FICH (:NRO_HOJA, :TIPO_ENVIO, :TIPO_COMUNICACION, :MAX_REGS, :NRO_LINEA)";
// Consultar prepares two statements from this text: one with IND_PAGINACION 'N' for the first page
// and one with 'S' for the pages that follow.
const char *const kGenXmlFichPaginas =
    "SELECT * FROM SII_GEN_XML_FICH (:NRO_HOJA, :TIPO_ENVIO, :TIPO_COMUNICACION, :MAX_REGS, :NRO_LINEA, :IND_PAGINACION)";
// Every stored request gets a new ID here first. Running kGuardar again with that same ID then
// rewrites the row that the first run stored, adding the answer and the state.
const char *const kNuevoId = "SELECT GEN_ID(GEN_SII_ENVIO_RESULTADO, 1) FROM RDB$DATABASE";
const char *const kGuardar =
    "UPDATE OR INSERT INTO SII_ENVIO_RESULTADO (ID, NRO_HOJA, TIPO_ENVIO, TIPO_COMUNICACION, XML_ENVIO, XML_RESPUESTA, "
    "DESC_ESTADO) VALUES (:ID, :NRO_HOJA, :TIPO_ENVIO, :TIPO_COMUNICACION, :XML_ENVIO, :XML_RESPUESTA, :DESC_ESTADO)";

// Lowercases byte by byte. The cast to unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values.
std::string Lower(std::string s)
{
    for (auto &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Escapes the five XML special characters in one pass, so an ampersand is never escaped twice. For
// example, "a<b & c" becomes "a&lt;b &amp; c", ready to go inside a faultstring.
std::string XmlEscape(const std::string &s)
{
    std::string o;
    o.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        case '\'': o += "&apos;"; break;
        default: o += c;
        }
    }
    return o;
}

// Two error texts told together, the earlier first.
std::string Juntar(const std::string &primero, const std::string &segundo)
{
    // If either text is empty, the other is returned unchanged. Otherwise a separator is added:
    // ("Sin red", "XML malo") gives "Sin red. XML malo", and ("Fallo.", "X") gives "Fallo. X".
    if (primero.empty())
        return segundo;
    if (segundo.empty())
        return primero;
    return primero + (primero.back() == '.' ? " " : ". ") + segundo;
}

// The separate read-write transaction of a submission: read committed, record versions, no wait.
std::shared_ptr<TIBTransaction> NuevaTransaccion(const std::shared_ptr<TIBDatabase> &db)
{
    // Returned already started, and callers Commit and then StartTransaction again between parts.
    // "nowait" makes a lock conflict fail at once instead of waiting.
    auto tr = std::make_shared<TIBTransaction>(db);
    tr->Params().Add("read_committed");
    tr->Params().Add("rec_version");
    tr->Params().Add("nowait");
    tr->StartTransaction();
    return tr;
}

template <typename... T>
TZvoVariant MakeValues(const T &...values)
{
    // Builds a zero-based array with one slot per argument. The comma fold assigns the slots left
    // to right, so MakeValues(7, "CONSULTA") gives slot 0 = 7 and slot 1 = "CONSULTA".
    TZvoVariant a = TZvoVariant::Array(0, static_cast<int>(sizeof...(values)) - 1);
    int i = 0;
    ((a.At(i++) = TZvoVariant(values)), ...);
    return a;
}

// The window's transaction as SII_GEN_XML needs it: started here when it was not running,
// and then ended here too.
class TTransaccionPrestada {
public:
    // started_ records whether the transaction was idle on entry. Only in that case does this
    // object commit it, so a transaction the window already had running is left as it was.
    explicit TTransaccionPrestada(const std::shared_ptr<TIBTransaction> &tr) : tr_(tr), started_(!tr->InTransaction())
    {
        if (started_)
            tr_->StartTransaction();
    }
    ~TTransaccionPrestada()
    {
        // Runs during stack unwinding too, so an error from the commit is traced and not thrown.
        try {
            Terminar();
        } catch (const std::exception &e) {
            TraceSafe(tlError, std::string("TSiiEnvioHoja: ") + e.what());
        }
    }
    // Commits it now when it was started here.
    void Terminar()
    {
        if (started_ && tr_->InTransaction())
            tr_->Commit();
        // Cleared so that the destructor does not commit a second time after an explicit Terminar.
        started_ = false;
    }
    TTransaccionPrestada(const TTransaccionPrestada &) = delete;
    TTransaccionPrestada &operator=(const TTransaccionPrestada &) = delete;

private:
    std::shared_ptr<TIBTransaction> tr_;
    bool started_;
};

// Adds the time of a scope to a counter.
class TCronometro {
public:
    // total_ is a reference, so the counter must outlive the scope. The elapsed seconds are added
    // even when the scope ends by an exception, and the steady clock ignores changes to the wall
    // clock.
    explicit TCronometro(double &total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~TCronometro() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    double &total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

// The kind of submission of the current row of SII_GEN_XML.
struct TSiiEnvioHoja::TTipo {
    // Filled from S_URL, S_TIPO_ENVIO and S_TIPO_COMUNICACION. An empty url makes every part of
    // that type fail.
    std::string url, tipoEnvio, tipoComunicacion;
};

// Hourglass, disabled windows and the running flags while a submission or a query runs;
// undone in reverse order whatever happens.
class TSiiEnvioHoja::TOcupado {
public:
    // enviando is true for Enviar and Consultar only. In that case interrumpir_ is cleared on
    // entry, so a stop request from before the run does not stop this run.
    TOcupado(TSiiEnvioHoja &owner, bool enviando) : owner_(owner), enviando_(enviando)
    {
        // The cursor is remembered before the hourglass is set, so crRecordado in the destructor
        // brings back the earlier cursor.
        owner_.ventana_.RecordarCursor();
        owner_.ventana_.SetCursor(ISiiVentanaEnvio::crReloj);
        owner_.ventana_.DeshabilitarVentanas();
        if (enviando_) {
            owner_.interrumpir_ = false;
            owner_.enviando_ = true;
        }
    }
    ~TOcupado()
    {
        // Undoes the constructor in reverse order: flags, then windows, then cursor. Any error is
        // swallowed because the destructor also runs while an exception unwinds.
        try {
            if (enviando_) {
                owner_.enviando_ = false;
                owner_.interrumpir_ = false;
            }
            owner_.ventana_.HabilitarVentanas();
            owner_.ventana_.SetCursor(ISiiVentanaEnvio::crRecordado);
        } catch (const std::exception &e) {
            TraceSafe(tlError, std::string("TSiiEnvioHoja: ") + e.what());
        } catch (...) {
        }
    }

private:
    TSiiEnvioHoja &owner_;
    bool enviando_;
};

// ventana_ is held by reference and must outlive this object. formTransaction_ is the window's
// transaction and is shared with it.
TSiiEnvioHoja::TSiiEnvioHoja(std::shared_ptr<TIBTransaction> formTransaction, ISiiVentanaEnvio &ventana)
    : formTransaction_(std::move(formTransaction)), ventana_(ventana)
{
}

TSiiEnvioHoja::~TSiiEnvioHoja() = default;

// Builds a SOAP Client fault around the message. Intercambiar uses it as the answer when an
// exchange throws, so XML_RESPUESTA and Importar still receive an XML envelope.
std::string TSiiEnvioHoja::SoapFault(const std::string &message)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
           "  <env:Body>\r\n"
           "    <env:Fault>\r\n"
           "      <faultcode>env:Client</faultcode>\r\n"
           "      <faultstring>" +
           XmlEscape(message) +
           "</faultstring>\r\n"
           "    </env:Fault>\r\n"
           "  </env:Body>\r\n"
           "</env:Envelope>";
}

// Control characters, DEL and the characters in the list become '_', and then every ".." becomes
// "__". For example, "12_A/B_..x" gives "12_A_B_..x" and then "12_A_B___x".
std::string TSiiEnvioHoja::NombreFicheroSeguro(const std::string &part)
{
    std::string out;
    for (unsigned char c : part) {
        if (c < 32 || c == 127 || std::string("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
            out += '_';
        else
            out += static_cast<char>(c);
    }
    size_t p;
    // The search starts again from the beginning after each replacement. So "..." becomes "__."
    // and stops, since no ".." is left.
    while ((p = out.find("..")) != std::string::npos)
        out.replace(p, 2, "__");
    return out;
}

// Does nothing unless interrumpir_ is set. The flag is cleared before asking, so answering "no"
// does not bring the question back at the next check. The thrown EZvoError ends the current part
// in Enviar or Consultar.
void TSiiEnvioHoja::ComprobarInterrupcion()
{
    if (!interrumpir_)
        return;
    interrumpir_ = false;
    ventana_.SetCursor(ISiiVentanaEnvio::crDefecto);
    bool si = ventana_.Preguntar("¿Interrumpir el envío en curso?");
    ventana_.SetCursor(ISiiVentanaEnvio::crReloj);
    if (si)
        throw EZvoError("Envío interrumpido por el usuario.");
}

// ImportXMLStream calls this for each node it imports. Only invoice-number nodes update the
// status, process messages and check for interruption. A "yes" therefore throws from inside the
// import, and Importar returns it as error text.
void TSiiEnvioHoja::ProgresoImportacion(int kind, const std::string &text, const std::string &value)
{
    (void)kind;
    if (text != "NODE:NumSerieFacturaEmisor")
        return;
    ventana_.SetTextoEstado("Factura " + value);
    ventana_.ProcesarMensajes();
    ComprobarInterrupcion();
}

void TSiiEnvioHoja::Estado(const std::string &texto, bool caja)
{
    ventana_.SetTextoEstado(texto);
    if (caja)
        ventana_.MostrarEstadoEnvio(texto);
}

// Posts peticion with the certificate, if one is set, and returns the transport's own success
// result. The response body, the result code and the Content-Type value are handed back through
// the other parameters.
bool TSiiEnvioHoja::Publicar(const std::string &url, const std::string &peticion, std::string &respuesta,
                             std::string &estado, std::string &tipo)
{
    TZvoInetParams params;
    params.URL = url;
    params.Method = "POST";
    if (cert_)
        params.Certificate->Assign(cert_);
    std::istringstream in(peticion);
    std::ostringstream out;
    params.RequestBody = &in;
    params.ResponseBody = &out;
    bool ok = GetInetResource(&params);
    respuesta = out.str();
    estado = params.ResultCode;
    tipo.clear();
    for (int i = 0; i < params.ResponseHeaders.Count(); ++i) {
        const std::string linea = params.ResponseHeaders[i];
        // Matches a case-insensitive "content-type:" prefix, and the last such header wins. 13 is
        // the length of that prefix, so "Content-Type: text/xml; charset=utf-8" gives "text/xml;
        // charset=utf-8".
        if (Lower(linea).rfind("content-type:", 0) == 0)
            tipo = Trim(linea.substr(13));
    }
    return ok;
}

// Returns the import error as text, and an empty string on success, instead of throwing. That way
// the caller still stores the answer when the import fails. The imported data goes into the given
// transaction, and the caller commits it.
std::string TSiiEnvioHoja::Importar(const std::shared_ptr<TIBTransaction> &transaction, const std::string &respuesta)
{
    // fromRawData points at respuesta's own bytes without copying them, so respuesta must not
    // change until the import has finished.
    QByteArray bytes = QByteArray::fromRawData(respuesta.data(), static_cast<qsizetype>(respuesta.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        TXMLImportStats stats;
        ImportXMLStream(
            transaction, &buffer,
            [this](int kind, const std::string &text, const std::string &value) { ProgresoImportacion(kind, text, value); },
            &stats);
        // The engine time is added only when the import succeeded.
        tiempos_.importacionMotor += stats.EngineSeconds;
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// Writes the answer to a unique temporary .html file in carpetaTemporal_ and asks the window to
// open it. A '/' is added first so that the name falls inside the folder.
void TSiiEnvioHoja::GuardarHtml(const std::string &respuesta)
{
    std::string folder = carpetaTemporal_;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string name = UniqueTempFileName(folder, "sii", ".html");
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(respuesta.data(), static_cast<std::streamsize>(respuesta.size()));
    f.close();
    // The stream state is checked after close, so a failure in writing or in closing both raise an
    // error.
    if (!f)
        RaiseLastError("TSiiEnvioHoja: no se puede escribir " + name);
    ventana_.AbrirFichero(name);
}

// An answer counts as a page when its Content-Type says HTML, or when its body starts with an html
// tag. To check the body, a UTF-8 byte order mark and leading whitespace are skipped and 15
// characters are lowercased. "\xEF\xBB\xBF  <HTML lang=es>" gives "<html lang=es>" and matches.
bool TSiiEnvioHoja::EsPaginaHtml(const std::string &tipoContenido, const std::string &cuerpo)
{
    const std::string tipo = Lower(tipoContenido);
    if (tipo.find("text/html") != std::string::npos || tipo.find("application/xhtml") != std::string::npos)
        return true;
    size_t p = cuerpo.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (p < cuerpo.size() && std::isspace(static_cast<unsigned char>(cuerpo[p])))
        ++p;
    // 15 characters hold "<!doctype html" (14) plus the character that must end the name.
    const std::string inicio = Lower(cuerpo.substr(p, 15));
    const auto etiqueta = [&](const std::string &nombre) {
        if (inicio.compare(0, nombre.size(), nombre) != 0)
            return false;
        // The name ends there: "<htmlx>" is an element of another name.
        return inicio.size() == nombre.size() || inicio[nombre.size()] == '>' ||
               std::isspace(static_cast<unsigned char>(inicio[nombre.size()]));
    };
    return etiqueta("<!doctype html") || etiqueta("<html");
}

// Returns the error text, empty on success, rather than throwing. respuesta always ends with
// something that can be stored: the service's body, or a SOAP fault made from the error.
// contestado is only ever set to true here, so over a whole query it tells whether any exchange
// succeeded.
std::string TSiiEnvioHoja::Intercambiar(const std::string &url, const std::string &peticion, std::string &respuesta,
                                        bool &contestado, bool &html)
{
    html = false;
    try {
        bool ok = false;
        std::string estado, tipo;
        try {
            ok = Publicar(url, peticion, respuesta, estado, tipo);
        } catch (...) {
            respuesta.clear();  // a body cut short by a transport failure is no answer
            throw;
        }
        // A failed call with a body keeps that body and does not build a fault. contestado is left
        // unchanged, so an answer with an error status does not count as answered.
        if (!ok) {
            if (respuesta.empty())
                throw EZvoError("No se puede conectar con el servicio web en " + url);
            // The service answered with another status: its own body (its SOAP Fault, or the
            // page of a server in between) is the answer that is stored and imported.
            html = EsPaginaHtml(tipo, respuesta);
            // For example, status 500 with a fault body keeps that body in respuesta and returns
            // "... (HTTP 500)". The caller then stores the body and imports it.
            return "No se puede conectar con el servicio web en " + url + " (HTTP " + estado + ")";
        }
        // An empty body on a successful call reaches the catch below, which turns it into a stored
        // fault.
        if (respuesta.empty())
            throw EZvoError("Contestación del servicio web vacía.");
        Trace(tlTrace, "...contestación del servicio web: Tamaño " + std::to_string(respuesta.size()));
        contestado = true;
        html = EsPaginaHtml(tipo, respuesta);
        return {};
    } catch (const std::exception &e) {
        respuesta = SoapFault(e.what());
        return e.what();
    }
}

// Appends S_XML pieces until the row with S_FIN 'S' and records that row's S_NRO_LINEA. Unlike
// LeerPeticion, it leaves the cursor on that row, so Consultar can check Eof for more requests
// before calling Next. If rows run out before S_FIN, it returns what it has read.
std::string TSiiEnvioHoja::LeerPeticionConsulta(TIBSQL &query, TZvoVariant &lastLine)
{
    // Stops on the row with S_FIN 'S': the caller moves on from there.
    std::string peticion;
    while (!query.Eof()) {
        peticion += query.FieldByName("S_XML").AsString();
        if (query.FieldByName("S_FIN").AsString() == "S") {
            lastLine = query.FieldByName("S_NRO_LINEA").AsVariant();
            break;
        }
        query.Next();
    }
    return peticion;
}

// Reads one request. The status is shown only when at least one row exists. Each row processes
// messages and, when comprobar is true, may throw on interruption. An empty string means there
// were no rows.
std::string TSiiEnvioHoja::LeerPeticion(TIBSQL &query, TZvoVariant &lastLine, bool comprobar, const std::string &estado)
{
    std::string peticion;
    bool primera = true;
    while (!query.Eof()) {
        if (primera && !estado.empty())
            Estado(estado, true);
        primera = false;
        ventana_.ProcesarMensajes();
        if (comprobar)
            ComprobarInterrupcion();
        peticion += query.FieldByName("S_XML").AsString();
        if (query.FieldByName("S_FIN").AsString() == "S") {
            lastLine = query.FieldByName("S_NRO_LINEA").AsVariant();
            // Moving past the S_FIN row means that a later !Eof() tells the caller another request
            // follows.
            query.Next();
            break;
        }
        query.Next();
    }
    return peticion;
}

// Runs body and then the closing steps: opening the results filtered by NRO_HOJA, if asked, and
// refreshing the sheet. abrirResultados is taken by reference so the value body sets is read
// afterwards. On an error, the closing steps run, their own failure is only traced, and the first
// error is rethrown.
template <typename Body>
void TSiiEnvioHoja::ConFin(const TSiiHoja &hoja, const bool &abrirResultados, Body &&body)
{
    auto fin = [&] {
        if (abrirResultados)
            ventana_.AbrirResultados("NRO_HOJA=" + std::to_string(hoja.NroHoja));
        ventana_.RefrescarHoja();
    };
    try {
        body();
    } catch (...) {
        // The error being told wins over one of the end.
        try {
            fin();
        } catch (const std::exception &e) {
            TraceSafe(tlError, std::string("TSiiEnvioHoja: ") + e.what());
        }
        throw;
    }
    fin();
}

// Refuses a sheet whose Confirmado is the string 'N'. It warns of production when EsPrueba is 'N'
// and of test otherwise. Each type from SII_GEN_XML is split into parts of up to maxRegistros_
// records, and each part is stored, posted, imported and committed on its own.
void TSiiEnvioHoja::Enviar(const TSiiHoja &hoja)
{
    if (hoja.Confirmado.IsString() && hoja.Confirmado.AsString() == "N")
        throw EZvoError("Antes de enviar la hoja la tiene que confirmar.");
    bool produccion = hoja.EsPrueba.IsString() && hoja.EsPrueba.AsString() == "N";
    if (!ventana_.Preguntar(produccion ? "¡Envío de PRODUCCIÓN!\r\n¿Enviar datos al servidor de producción de hacienda?"
                                       : "¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas de hacienda?"))
        return;

    // Lets ConFin open the results only when at least one part was committed.
    bool committed = false;
    ConFin(hoja, committed, [&] {
        auto db = formTransaction_->DefaultDatabase();
        // Declared before genXml, so it is destroyed after it: the window's transaction is
        // committed, if it was started here, once the statement on it is gone.
        TTransaccionPrestada form(formTransaction_);
        TIBSQL genXml(db, formTransaction_);
        // Parts, answers and the lock use this separate transaction. Committing it after each part
        // leaves genXml's cursor open on the window's transaction.
        auto tr = NuevaTransaccion(db);
        TIBSQL guardar(db, tr), partes(db, tr);

        // The lock is committed before anything is posted. An error here leaves before the try
        // below, so no unlock is attempted.
        Bloquear(*tr, guardar, hoja.NroHoja);

        // Keeps the first error so that unlocking runs before it is rethrown.
        std::exception_ptr failure;
        try {
            // Declared inside the try, so windows and cursor are restored before the unlock and
            // before any rethrow.
            TOcupado ocupado(*this, true);
            tiempos_ = {};
            genXml.SetSQL(kGenXml);
            genXml.ParamByName("NRO_HOJA").SetAsInteger(hoja.NroHoja);
            // 'S' only when a certificate is set and reports itself sealed.
            genXml.ParamByName("CERT_CON_SELLO").SetAsString(cert_ && cert_->Sealed() ? "S" : "N");
            {
                TCronometro t(tiempos_.procedimientos);
                genXml.ExecQuery();
            }
            // Counts the types whose first part produced rows. For example, the second part of the
            // third such type shows "3/2".
            int contTipo = 0;
            bool seguir = true;
            while (seguir && !genXml.Eof()) {
                TTipo tipo{genXml.FieldByName("S_URL").AsString(), genXml.FieldByName("S_TIPO_ENVIO").AsString(),
                           genXml.FieldByName("S_TIPO_COMUNICACION").AsString()};
                // Advanced at once, so a later genXml.Eof() tells whether this is the last type.
                genXml.Next();
                Trace(tlTrace, "Envío para el tipo " + tipo.tipoEnvio + " y la comunicación " + tipo.tipoComunicacion + "...");
                // Null starts the procedure at the beginning. LeerPeticion then replaces it with
                // the S_NRO_LINEA of the last request read, so the next call continues after it.
                TZvoVariant nroLinea = TZvoVariant::Null();
                bool masPartes = true;
                int contParte = 0;
                while (seguir && masPartes) {
                    ++contParte;
                    partes.SetSQL(kGenXmlFich);
                    partes.ParamByName("NRO_HOJA").SetAsInteger(hoja.NroHoja);
                    partes.ParamByName("TIPO_ENVIO").SetAsString(tipo.tipoEnvio);
                    partes.ParamByName("TIPO_COMUNICACION").SetAsString(tipo.tipoComunicacion);
                    partes.ParamByName("MAX_REGS").SetAsInteger(maxRegistros_);
                    partes.ParamByName("NRO_LINEA").SetAsVariant(nroLinea);
                    std::string peticion, cont;
                    {
                        TCronometro t(tiempos_.procedimientos);
                        partes.ExecQuery();
                        if (!partes.Eof() && contParte == 1)
                            ++contTipo;
                        cont = std::to_string(contTipo) + "/" + std::to_string(contParte);
                        peticion = LeerPeticion(partes, nroLinea, true, "Crear xml " + cont + "...");
                        // After LeerPeticion has moved past the S_FIN row, Eof means this type has
                        // no further part.
                        masPartes = !partes.Eof();
                        partes.Close();
                    }
                    // A part with no rows is skipped. The loop condition is tested again, and it
                    // normally stops because masPartes is already false.
                    if (peticion.empty()) {
                        Trace(tlTrace, "...sin datos para el tipo de envío " + tipo.tipoEnvio + " y el tipo de comunicación " +
                                           tipo.tipoComunicacion + ".");
                        continue;
                    }

                    std::string respuesta;
                    // Tells DeshacerParte whether the stored request must be kept by committing
                    // it, rather than rolled back.
                    bool publicado = false;  // posted and not yet committed
                    try {
                        if (tipo.url.empty())
                            throw EZvoError("El tipo de envío " + tipo.tipoEnvio + " no tiene ninguna url asignado.");
                        Trace(tlTrace, "...envío fichero nº " + cont + " hasta la línea " +
                                           (nroLinea.IsEmptyOrNull() ? std::string("-1") : nroLinea.AsString()) + "...");
                        {
                            TCronometro t(tiempos_.almacenamiento);
                            // partes is closed by now and is reused to fetch the new ID. The first
                            // run of kGuardar stores the request with no answer and no state.
                            PrepararFila(partes, guardar, hoja.NroHoja, tipo, peticion);
                            Trace(tlTrace, "...tamaño del envío: " + std::to_string(peticion.size()));
                            guardar.ExecQuery();
                        }

                        Estado("Enviar xml " + cont + "...", true);
                        // From this point the request may have reached the service.
                        publicado = true;
                        bool contestado = false, html = false;
                        std::string error;
                        {
                            TCronometro t(tiempos_.publicacion);
                            error = Intercambiar(tipo.url, peticion, respuesta, contestado, html);
                        }

                        // What was posted is stored whatever comes now, an interruption included.
                        try {
                            ComprobarInterrupcion();
                        } catch (const std::exception &e) {
                            error = e.what();
                        }
                        Trace(tlTrace, "...importar datos xml...");
                        ventana_.MostrarEstadoEnvio("Importar resultado del xml " + cont + "...");
                        std::string importError;
                        {
                            TCronometro t(tiempos_.importacion);
                            // Imports into tr even when the exchange failed. respuesta then holds
                            // the service's own body or the fault built from the error.
                            importError = Importar(tr, respuesta);
                        }
                        // Kept apart so that, for an HTML page, the import error can be replaced
                        // while the transport's text stays.
                        const std::string errorTransporte = error;
                        error = Juntar(error, importError);

                        {
                            TCronometro t(tiempos_.almacenamiento);
                            guardar.ParamByName("XML_RESPUESTA").SetAsString(respuesta);
                        }
                        ventana_.SetTextoEstado("Analizar xml " + cont + "...");
                        ventana_.MostrarEstadoEnvio("Tratar resultado del xml " + cont + "...");
                        ventana_.ProcesarMensajes();
                        Trace(tlTrace, "...importados, tratar datos...");
                        // 'COMPROBAR' is written only for the last part of the last type. Every
                        // other part gets a null state.
                        if (genXml.Eof() && !masPartes)
                            guardar.ParamByName("DESC_ESTADO").SetAsString("COMPROBAR");
                        else
                            guardar.ParamByName("DESC_ESTADO").Clear();
                        {
                            TCronometro t(tiempos_.almacenamiento);
                            {
                                TCronometro e(tiempos_.evaluacion);
                                // The second run of kGuardar with the same ID writes the answer
                                // and the state into the row stored at 581.
                                guardar.ExecQuery();
                            }
                            Trace(tlTrace, "...tratados...");
                            // Each part, with its answer and imported data, becomes permanent
                            // before the next post.
                            tr->Commit();
                            tr->StartTransaction();
                        }
                        committed = true;
                        publicado = false;

                        // The error is thrown only after the commit, so the posted part and its
                        // answer are kept.
                        if (!error.empty()) {
                            // A page of a server in between (the service's own, or a proxy's)
                            // is for a browser; what the transport said stays in the message.
                            if (!importError.empty() && html) {
                                GuardarHtml(respuesta);
                                error = Juntar(errorTransporte, "Mire por favor el mensaje mostrador en su explorador");
                            }
                            throw EZvoError(error);
                        }
                        Trace(tlTrace, "...envío ok.");
                        ComprobarInterrupcion();
                    } catch (const std::exception &e) {
                        ventana_.SetCursor(ISiiVentanaEnvio::crRecordado);
                        masPartes = false;
                        seguir = ventana_.Preguntar("Error para el tipo de envío " + tipo.tipoEnvio + " y el tipo de com. " +
                                                    tipo.tipoComunicacion + ": " + e.what() + ".\r\n¿Continuar con el siguiente tipo?");
                        // On "no", work already posted is committed and anything not yet posted is
                        // rolled back.
                        if (!seguir)
                            DeshacerParte(*tr, publicado);
                        ventana_.SetCursor(ISiiVentanaEnvio::crReloj);
                        Trace(tlError, std::string("Error de envío: ") + e.what());
                    }
                }
            }
            genXml.Close();
        } catch (...) {
            failure = std::current_exception();
        }

        // false: tr ends with a full commit.
        Desbloquear(*tr, guardar, hoja.NroHoja, false, failure);
        ventana_.SetTextoEstado("");
        // Rethrown after the lock is gone and the status is cleared.
        if (failure)
            std::rethrow_exception(failure);
    });
}

// Takes a new ID through ids, which may be any statement on the same transaction, and sets every
// kGuardar parameter. The answer and the state are cleared so that values from an earlier part are
// not carried over.
void TSiiEnvioHoja::PrepararFila(TIBSQL &ids, TIBSQL &guardar, int nroHoja, const TTipo &tipo, const std::string &peticion)
{
    ids.SetSQL(kNuevoId);
    ids.ExecQuery();
    int64_t id = ids.Fields(0).AsInt64();
    ids.Close();
    guardar.SetSQL(kGuardar);
    guardar.ParamByName("ID").SetAsInt64(id);
    guardar.ParamByName("NRO_HOJA").SetAsInteger(nroHoja);
    guardar.ParamByName("TIPO_ENVIO").SetAsString(tipo.tipoEnvio);
    guardar.ParamByName("TIPO_COMUNICACION").SetAsString(tipo.tipoComunicacion);
    guardar.ParamByName("XML_RESPUESTA").Clear();
    guardar.ParamByName("DESC_ESTADO").Clear();
    guardar.ParamByName("XML_ENVIO").SetAsString(peticion);
}

// A posted request is kept with a retaining commit, since the service may have received it.
// Otherwise the work is rolled back. Errors are traced, not thrown, because this runs inside a
// catch.
void TSiiEnvioHoja::DeshacerParte(TIBTransaction &transaction, bool publicado)
{
    try {
        if (publicado)
            transaction.CommitRetaining();
        else
            transaction.RollbackRetaining();
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("TSiiEnvioHoja: ") + e.what());
    }
}

// The retaining commit makes the lock row visible to other transactions while tr stays usable.
void TSiiEnvioHoja::Bloquear(TIBTransaction &transaction, TIBSQL &query, int nroHoja)
{
    query.SetSQL(kInsertBloqueo);
    query.ParamByName("NRO_HOJA").SetAsInteger(nroHoja);
    query.ExecQuery();
    transaction.CommitRetaining();
}

// Starts the transaction again if an error ended it. An error here becomes failure only when no
// earlier error is held, and otherwise is traced. Either way, the lock is then removed through a
// connection of its own.
void TSiiEnvioHoja::Desbloquear(TIBTransaction &transaction, TIBSQL &query, int nroHoja, bool retaining,
                                std::exception_ptr &failure)
{
    try {
        if (!transaction.InTransaction())
            transaction.StartTransaction();
        query.SetSQL(kDeleteBloqueo);
        query.ParamByName("NRO_HOJA").SetAsInteger(nroHoja);
        query.ExecQuery();
        // Consultar asks for a retaining commit and Enviar for a full commit.
        if (retaining)
            transaction.CommitRetaining();
        else
            transaction.Commit();
    } catch (const std::exception &e) {
        if (!failure)
            failure = std::current_exception();
        else
            TraceSafe(tlError, "No se ha podido desbloquear la hoja " + std::to_string(nroHoja) + ": " + e.what());
        DesbloquearAparte(transaction, nroHoja);
    }
}

void TSiiEnvioHoja::DesbloquearAparte(TIBTransaction &transaction, int nroHoja) noexcept
{
    // The connection may be gone: a lock left behind would keep the sheet from being sent
    // ever again, so it is taken off through a connection of its own.
    try {
        const auto &old = transaction.DefaultDatabase();
        // A new connection with the same database name and parameters, and no login prompt, so no
        // dialog can appear during the attempt.
        auto db = std::make_shared<TIBDatabase>();
        db->SetDatabaseName(old->DatabaseName());
        db->Params().Assign(old->Params());
        db->SetLoginPrompt(false);
        db->Open();
        auto tr = NuevaTransaccion(db);
        TIBSQL q(db, tr);
        q.SetSQL(kDeleteBloqueo);
        q.ParamByName("NRO_HOJA").SetAsInteger(nroHoja);
        q.ExecQuery();
        tr->Commit();
        Trace(tlWarning, "Hoja " + std::to_string(nroHoja) + " desbloqueada desde otra conexión.");
    } catch (const std::exception &e) {
        TraceSafe(tlError, "No se ha podido desbloquear la hoja " + std::to_string(nroHoja) + ": " + e.what());
    }
}

// Refuses a sheet whose Confirmado is the string 'S'. It clears the earlier query results with
// SII_HOJA_LIMPIAR and then, for each type, posts the first-page requests and follows each with
// paging requests until one comes back empty. Finally it calls SII_HOJA_CONF when an answer was
// committed and the service answered.
void TSiiEnvioHoja::Consultar(const TSiiHoja &hoja)
{
    if (hoja.Confirmado.IsString() && hoja.Confirmado.AsString() == "S")
        throw EZvoError("No se puede consultar una hoja confirmada.");
    if (!ventana_.Preguntar("¿Consultar registros presentados anteriormente?"))
        return;

    // recibido goes to ConFin, so the results open only when an answer was committed.
    bool recibido = false;     // an answer was committed
    bool contestado = false;   // the service answered at least once
    ConFin(hoja, recibido, [&] {
        auto db = formTransaction_->DefaultDatabase();
        // Ended here when this query started it, also when the lock is refused.
        TTransaccionPrestada form(formTransaction_);
        TIBSQL genXml(db, formTransaction_);
        auto tr = NuevaTransaccion(db);
        TIBSQL guardar(db, tr), aux(db, tr);

        Bloquear(*tr, guardar, hoja.NroHoja);

        std::exception_ptr failure;
        {
            // The first-page statement runs on the window's transaction and the paging statement
            // on tr. Both are held by unique_ptr so they can be freed before those transactions
            // are ended.
            auto primera = std::make_unique<TIBSQL>(db, formTransaction_);
            auto paginas = std::make_unique<TIBSQL>(db, tr);
            try {
                // Parameters shared by every type are set once here. The type and the
                // communication are set for each row further down.
                for (TIBSQL *q : {primera.get(), paginas.get()}) {
                    q->SetSQL(kGenXmlFichPaginas);
                    q->ParamByName("NRO_HOJA").SetAsInteger(hoja.NroHoja);
                    q->ParamByName("MAX_REGS").SetAsInteger(maxRegistros_);
                    q->ParamByName("NRO_LINEA").Clear();
                    q->ParamByName("IND_PAGINACION").SetAsString(q == primera.get() ? "N" : "S");
                }
                TOcupado ocupado(*this, true);
                ExecProcedure(tr, "SII_HOJA_LIMPIAR", MakeValues(hoja.NroHoja, "CONSULTA"), true);
                genXml.SetSQL(kGenXmlConsulta);
                genXml.ParamByName("NRO_HOJA").SetAsInteger(hoja.NroHoja);
                genXml.ParamByName("TIPO_COMUNICACION").SetAsString("CO");
                genXml.ParamByName("CERT_CON_SELLO").SetAsString(cert_ && cert_->Sealed() ? "S" : "N");
                genXml.ExecQuery();
                int contFichero = 0;
                bool seguir = true;
                while (seguir && !genXml.Eof()) {
                    TTipo tipo;
                    tipo.url = genXml.FieldByName("S_URL").AsString();
                    tipo.tipoEnvio = genXml.FieldByName("S_TIPO_ENVIO").AsString();
                    // Unlike in Enviar, an empty URL ends the whole query, and the catch below
                    // keeps the error.
                    if (tipo.url.empty())
                        throw EZvoError("El tipo de envío " + tipo.tipoEnvio + " no tiene ninguna url asignado.");
                    tipo.tipoComunicacion = genXml.FieldByName("S_TIPO_COMUNICACION").AsString();
                    Trace(tlTrace, "Envío para el tipo " + tipo.tipoEnvio + " y la comunicación " + tipo.tipoComunicacion + "...");
                    for (TIBSQL *q : {primera.get(), paginas.get()}) {
                        q->ParamByName("TIPO_ENVIO").SetAsString(tipo.tipoEnvio);
                        q->ParamByName("TIPO_COMUNICACION").SetAsString(tipo.tipoComunicacion);
                    }
                    primera->ExecQuery();
                    int contPagina = 1;
                    std::string anterior;
                    while (seguir && !primera->Eof()) {
                        // contFichero counts the first-page requests across all types, and
                        // contPagina counts pages. For example, "2/3" is the third page of the
                        // second request.
                        ++contFichero;
                        ventana_.SetTextoEstado("Crear xml " + std::to_string(contFichero) + "/" + std::to_string(contPagina) + "...");
                        ventana_.ProcesarMensajes();
                        ComprobarInterrupcion();
                        TZvoVariant nroLinea;
                        // Leaves primera on the S_FIN row. The Next at 879 moves it on once this
                        // request's pages are done.
                        std::string peticion = LeerPeticionConsulta(*primera, nroLinea);
                        // When rows remain, the line of this request's last row becomes the paging
                        // statement's start. When none remain, the paging statement keeps the
                        // value it had.
                        if (!primera->Eof())
                            paginas->ParamByName("NRO_LINEA").SetAsVariant(nroLinea);
                        // An empty first request is not posted.
                        bool masPaginas = !peticion.empty();
                        while (seguir && masPaginas) {
                            bool publicado = false;
                            try {
                                const std::string cont = std::to_string(contFichero) + "/" + std::to_string(contPagina);
                                Trace(tlTrace, "Enviando xml: " + peticion);
                                // anterior holds the request posted before. An identical repeat is
                                // reported as an error instead of being posted again.
                                if (peticion == anterior)
                                    throw EZvoError("Error interno: la petición xml es igual que la anterior - posible búcle indefinido.");
                                anterior = peticion;
                                Trace(tlTrace, "...Tamaño fichero: " + std::to_string(peticion.size()));
                                PrepararFila(aux, guardar, hoja.NroHoja, tipo, peticion);
                                guardar.ExecQuery();

                                ventana_.SetTextoEstado("Enviar xml " + cont + "...");
                                ventana_.ProcesarMensajes();
                                publicado = true;
                                std::string respuesta;
                                bool html = false;
                                // contestado builds up over every post of the query and is read
                                // after ConFin.
                                std::string error = Intercambiar(tipo.url, peticion, respuesta, contestado, html);

                                Trace(tlTrace, "...importar datos xml...");
                                try {
                                    ComprobarInterrupcion();
                                } catch (const std::exception &e) {
                                    error = e.what();  // stored first, told after
                                }
                                // The import error joins any transport or interruption error. The
                                // answer is stored in either case.
                                error = Juntar(error, Importar(tr, respuesta));

                                guardar.ParamByName("XML_RESPUESTA").SetAsString(respuesta);
                                ventana_.SetTextoEstado("Analizar xml " + cont + "...");
                                ventana_.ProcesarMensajes();
                                Trace(tlTrace, "...importados, tratar datos...");
                                guardar.ExecQuery();
                                Trace(tlTrace, "...tratados...");
                                // Committed before any error is thrown, so the stored request, its
                                // answer and the imported data are kept.
                                tr->Commit();
                                tr->StartTransaction();
                                recibido = true;
                                publicado = false;
                                if (!error.empty())
                                    throw EZvoError(error);
                                Trace(tlTrace, "...envío ok.");

                                // Runs with the NRO_LINEA set at 813. The line read back is
                                // discarded, so that start does not change between pages.
                                paginas->ExecQuery();
                                ventana_.SetTextoEstado("ver si hay más datos...");
                                ventana_.ProcesarMensajes();
                                ComprobarInterrupcion();
                                TZvoVariant ignorada;
                                // Reads without a status text and without checking interruption.
                                // The checks at 859 and 866 cover this step.
                                peticion = LeerPeticion(*paginas, ignorada, false, "");
                                paginas->Close();
                                masPaginas = !peticion.empty();
                                if (masPaginas)
                                    ++contPagina;
                                ComprobarInterrupcion();
                            } catch (const std::exception &e) {
                                DeshacerParte(*tr, publicado);
                                ventana_.SetCursor(ISiiVentanaEnvio::crRecordado);
                                masPaginas = false;
                                seguir = ventana_.Preguntar("Error para el tipo de envío " + tipo.tipoEnvio + " y el tipo de com. " +
                                                            tipo.tipoComunicacion + ": " + e.what() +
                                                            ".\r\n¿Continuar con la siguiente consulta?");
                                ventana_.SetCursor(ISiiVentanaEnvio::crReloj);
                                Trace(tlError, std::string("Error de envío: ") + e.what());
                            }
                        }
                        // Moves off the S_FIN row that LeerPeticionConsulta left it on.
                        if (!primera->Eof())
                            primera->Next();
                    }
                    primera->Close();
                    genXml.Next();
                }
                genXml.Close();
            } catch (...) {
                failure = std::current_exception();
            }
            // Freed in this order before the window's transaction is ended and before the lock is
            // removed.
            paginas.reset();
            primera.reset();
        }
        // The first-page statement ran on the window's transaction: it is ended when this
        // query started it.
        try {
            form.Terminar();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // Runs even after an error. The first error stays in failure.
        Desbloquear(*tr, guardar, hoja.NroHoja, true, failure);
        genXml.Close();
        ventana_.SetTextoEstado("");
        // These closing steps run also when an error ended the query.
        try {
            if (formTransaction_->InTransaction())
                formTransaction_->CommitRetaining();
            // A query whose every post failed confirms nothing: the sheet holds no answer of the service.
            if (recibido && contestado)
                ExecProcedure(formTransaction_, "SII_HOJA_CONF", MakeValues(hoja.NroHoja), true);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    });
    // Answers were committed, but every one was a fault or an error page and none was a successful
    // exchange. The sheet was then not confirmed, and the user is told why.
    if (recibido && !contestado)
        throw EZvoError("El servicio web no ha contestado a ninguna consulta: la hoja " + std::to_string(hoja.NroHoja) +
                        " no se ha confirmado.");
}

// Runs the same generation as Enviar but writes each part to a file instead of posting it. Nothing
// is locked or stored in SII_ENVIO_RESULTADO, and the list of files written is shown at the end.
void TSiiEnvioHoja::CrearXml(const TSiiHoja &hoja)
{
    if (hoja.Confirmado.IsString() && hoja.Confirmado.AsString() == "N")
        throw EZvoError("Antes de enviar la hoja la tiene que confirmar.");
    bool produccion = hoja.EsPrueba.IsString() && hoja.EsPrueba.AsString() == "N";
    if (!ventana_.Preguntar(produccion ? "¡Crear XML de PRODUCCIÓN!\r\n¿Seguir?" : "¡Crear XML de PRUEBA!\r\n¿Seguir?"))
        return;
    std::string carpeta = ventana_.SeleccionarCarpeta();
    // Choosing no folder ends the operation quietly.
    if (carpeta.empty())
        return;
    if (carpeta.back() != '/')
        carpeta += '/';

    try {
        auto db = formTransaction_->DefaultDatabase();
        TTransaccionPrestada form(formTransaction_);
        TIBSQL genXml(db, formTransaction_);
        auto tr = NuevaTransaccion(db);
        TIBSQL partes(db, tr);
        std::string lista;
        {
            // false: interrumpir_ is left alone, and LeerPeticion below is called without the
            // interruption check.
            TOcupado ocupado(*this, false);
            genXml.SetSQL(kGenXml);
            genXml.ParamByName("NRO_HOJA").SetAsInteger(hoja.NroHoja);
            genXml.ParamByName("CERT_CON_SELLO").SetAsString(cert_ && cert_->Sealed() ? "S" : "N");
            genXml.ExecQuery();
            while (!genXml.Eof()) {
                TTipo tipo{genXml.FieldByName("S_URL").AsString(), genXml.FieldByName("S_TIPO_ENVIO").AsString(),
                           genXml.FieldByName("S_TIPO_COMUNICACION").AsString()};
                genXml.Next();
                Trace(tlTrace, "Envío para el tipo " + tipo.tipoEnvio + " y la comunicación " + tipo.tipoComunicacion + "...");
                TZvoVariant nroLinea = TZvoVariant::Null();
                bool masPartes = true;
                int contParte = 0;
                while (masPartes) {
                    ++contParte;
                    // For example, sheet 12, type "FE", communication "A0", part 2 gives
                    // "12_FE_A0_2.xml". Any characters NombreFicheroSeguro rejects become '_'.
                    std::string fichero = NombreFicheroSeguro(std::to_string(hoja.NroHoja) + "_" + tipo.tipoEnvio + "_" +
                                                              tipo.tipoComunicacion + "_" + std::to_string(contParte)) +
                                          ".xml";
                    partes.SetSQL(kGenXmlFich);
                    partes.ParamByName("NRO_HOJA").SetAsInteger(hoja.NroHoja);
                    partes.ParamByName("TIPO_ENVIO").SetAsString(tipo.tipoEnvio);
                    partes.ParamByName("TIPO_COMUNICACION").SetAsString(tipo.tipoComunicacion);
                    partes.ParamByName("MAX_REGS").SetAsInteger(maxRegistros_);
                    partes.ParamByName("NRO_LINEA").SetAsVariant(nroLinea);
                    partes.ExecQuery();
                    std::string peticion = LeerPeticion(partes, nroLinea, false, "Crear xml " + fichero + "...");
                    masPartes = !partes.Eof();
                    partes.Close();
                    // tr is committed and restarted after each part, including parts with no rows.
                    tr->Commit();
                    tr->StartTransaction();
                    if (peticion.empty()) {
                        Trace(tlTrace, "...sin datos para el tipo de envío " + tipo.tipoEnvio + " y el tipo de comunicación " +
                                           tipo.tipoComunicacion + ".");
                        continue;
                    }
                    // Written beside and renamed into place: a failed write leaves an earlier file whole.
                    try {
                        ReplaceFileContents(carpeta + fichero, peticion, 0666);
                    } catch (const std::exception &e) {
                        throw EZvoError("Crear XML: no se puede escribir " + carpeta + fichero + " (" + e.what() + ")");
                    }
                    // Only files that were written are listed, each on its own line.
                    lista += "\r\n" + fichero;
                }
            }
            genXml.Close();
        }
        ventana_.MostrarTexto("Ficheros creados:" + lista);
        ventana_.SetTextoEstado("");
    } catch (...) {
        try {
            ventana_.SetTextoEstado("");
            ventana_.RefrescarHoja();
        } catch (const std::exception &e) {
            TraceSafe(tlError, std::string("TSiiEnvioHoja: ") + e.what());
        }
        throw;
    }
    ventana_.RefrescarHoja();
}
