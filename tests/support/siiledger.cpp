/*
 * Simulates the SOAP ledger service for tests: Answer parses a submission or query with a
 * streaming XML reader, then records invoices or pages through those recorded earlier. Parse
 * follows the open element path, collecting header fields, one Record per RegistroLR element and
 * an optional ClavePaginacion key. Submissions judge each record by its numero and by duplication,
 * store all but the rejected ones in the FE or FR ledger, and answer line by line; queries return
 * stored records after the key, pageSize_ at a time. The ledgers in accepted_ and the requests_
 * count persist across calls on one object.
 */
#include "support/siiledger.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Namespace URIs written into the generated envelopes; input is matched by local names only.
const char *const kSoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
const char *const kSii =
    "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/ssii/fact/ws/"
    "SuministroInformacion.xsd";
const char *const kRespuesta =
    "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/ssii/fact/ws/"
    "RespuestaSuministro.xsd";
const char *const kRespuestaConsulta =
    "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/ssii/fact/ws/"
    "RespuestaConsultaLR.xsd";

// Escapes &, < and > for element text only; quotes are left as they are.
std::string Esc(const std::string &s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        default: o += c;
        }
    }
    return o;
}

// The name goes in raw and only the value is escaped, e.g. Tag("a", "1<2") gives <a>1&lt;2</a>.
std::string Tag(const std::string &name, const std::string &value)
{
    return "<" + name + ">" + Esc(value) + "</" + name + ">";
}

// Fields gathered from one request; clave holds a query's pagination key and hasClave tells
// whether one was present.
struct Request {
    std::string operation;  // local name of the Body's first element
    std::string version, titularNombre, titularNif, tipoComunicacion, ejercicio, periodo;
    std::vector<SiiLedger::Record> records;
    bool hasClave = false;
    SiiLedger::Record clave;
};

bool Parse(const std::string &text, Request &r, std::string &error)
{
    QXmlStreamReader x(QByteArray::fromStdString(text));
    std::vector<std::string> path;
    SiiLedger::Record cur;
    bool inBody = false;
    while (!x.atEnd()) {
        auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            std::string name = x.name().toString().toStdString();
            // The first element opened after Body names the operation, e.g.
            // ConsultaLRFacturasEmitidas.
            if (inBody && r.operation.empty())
                r.operation = name;
            if (name == "Body")
                inBody = true;
            path.push_back(name);
            // Any element whose name starts with RegistroLR begins a fresh record, which its end
            // tag appends.
            if (name.rfind("RegistroLR", 0) == 0)
                cur = {};
        } else if (t == QXmlStreamReader::EndElement) {
            std::string name = x.name().toString().toStdString();
            if (name.rfind("RegistroLR", 0) == 0)
                r.records.push_back(cur);
            if (!path.empty())
                path.pop_back();
        } else if (t == QXmlStreamReader::Characters && !x.isWhitespace() && !path.empty()) {
            std::string v = x.text().toString().toStdString();
            const std::string &n = path.back();
            std::string parent = path.size() > 1 ? path[path.size() - 2] : "";
            // Values inside ClavePaginacion fill the key instead of the current record.
            bool inClave = std::find(path.begin(), path.end(), "ClavePaginacion") != path.end();
            bool inRecord = std::any_of(path.begin(), path.end(), [](const std::string &p) { return p.rfind("RegistroLR", 0) == 0; });
            SiiLedger::Record &target = inClave ? r.clave : cur;
            if (inClave)
                r.hasClave = true;
            // Header fields match by local name anywhere; NIF counts for the holder only under
            // Titular and for an invoice only under IDEmisorFactura, and ImporteTotal only inside
            // a record.
            if (n == "IDVersionSii") r.version = v;
            else if (n == "TipoComunicacion") r.tipoComunicacion = v;
            else if (n == "NombreRazon" && parent == "Titular") r.titularNombre = v;
            else if (n == "NIF" && parent == "Titular") r.titularNif = v;
            else if (n == "Ejercicio") r.ejercicio = v;
            else if (n == "Periodo") r.periodo = v;
            else if ((inRecord || inClave) && n == "NIF" && parent == "IDEmisorFactura") target.nif = v;
            else if ((inRecord || inClave) && n == "NumSerieFacturaEmisor") target.numero = v;
            else if ((inRecord || inClave) && n == "FechaExpedicionFacturaEmisor") target.fecha = v;
            else if (inRecord && n == "ImporteTotal") target.importe = v;
        }
    }
    if (x.hasError()) {
        error = x.errorString().toStdString();
        return false;
    }
    // A body with no element inside still fails, since there is no operation to answer.
    if (r.operation.empty()) {
        error = "Falta el elemento de la operación";
        return false;
    }
    return true;
}

}  // namespace

// The code goes in unescaped; only the text is escaped.
std::string SiiLedger::Fault(const std::string &code, const std::string &text)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<env:Envelope xmlns:env=\"") + kSoapEnv +
           "\"><env:Body><env:Fault><faultcode>" + code + "</faultcode><faultstring>" + Esc(text) +
           "</faultstring></env:Fault></env:Body></env:Envelope>";
}

std::string SiiLedger::Answer(const std::string &request)
{
    // Counts every call, including those answered with a fault.
    ++requests_;
    Request r;
    std::string error;
    if (!Parse(request, r, error))
        return Fault("env:Client", "Codigo[4102].El XML no está bien formado: " + error);

    std::string head = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<env:Envelope xmlns:env=\"") + kSoapEnv +
                       "\"><env:Header/><env:Body>";
    std::string tail = "</env:Body></env:Envelope>";
    std::string cabecera = Tag("sii:IDVersionSii", r.version) + "<sii:Titular>" + Tag("sii:NombreRazon", r.titularNombre) +
                           Tag("sii:NIF", r.titularNif) + "</sii:Titular>";

    // Emitidas selects the FE ledger and Recibidas the FR one; a name containing both counts as
    // Emitidas.
    bool emitidas = r.operation.find("Emitidas") != std::string::npos;
    bool recibidas = r.operation.find("Recibidas") != std::string::npos;
    if (!emitidas && !recibidas)
        return Fault("env:Client", "Codigo[4104].Operación desconocida: " + r.operation);
    std::string kind = emitidas ? "FE" : "FR";
    std::vector<Record> &ledger = accepted_[kind];

    if (r.operation.rfind("Consulta", 0) == 0) {
        std::string suffix = emitidas ? "Emitidas" : "Recibidas";
        size_t start = 0;
        if (r.hasClave) {
            auto it = std::find_if(ledger.begin(), ledger.end(), [&](const Record &x) {
                return x.nif == r.clave.nif && x.numero == r.clave.numero && x.fecha == r.clave.fecha;
            });
            // Paging resumes after the record matching the key, and an unknown key starts past the
            // end with no data. E.g. 5 records, pageSize_ 2, key at index 1: records 2 and 3 are
            // returned and IndicadorPaginacion is S since one remains.
            start = it == ledger.end() ? ledger.size() : static_cast<size_t>(it - ledger.begin()) + 1;
        }
        size_t end = std::min(ledger.size(), start + static_cast<size_t>(pageSize_));
        std::string body = "<siiLRRC:RespuestaConsultaLRFacturas" + suffix + " xmlns:siiLRRC=\"" + kRespuestaConsulta +
                           "\" xmlns:sii=\"" + kSii + "\"><siiLRRC:Cabecera>" + cabecera + "</siiLRRC:Cabecera>" +
                           Tag("siiLRRC:IndicadorPaginacion", end < ledger.size() ? "S" : "N") +
                           Tag("siiLRRC:ResultadoConsulta", end > start ? "ConDatos" : "SinDatos");
        for (size_t i = start; i < end; ++i) {
            const Record &x = ledger[i];
            body += "<siiLRRC:RegistroRespuestaConsultaLRFacturas" + suffix + "><siiLRRC:IDFactura><sii:IDEmisorFactura>" +
                    Tag("sii:NIF", x.nif) + "</sii:IDEmisorFactura>" + Tag("sii:NumSerieFacturaEmisor", x.numero) +
                    Tag("sii:FechaExpedicionFacturaEmisor", x.fecha) + "</siiLRRC:IDFactura><siiLRRC:DatosFactura" +
                    (emitidas ? "Emitida" : "Recibida") + ">" + Tag("sii:ImporteTotal", x.importe) + "</siiLRRC:DatosFactura" +
                    (emitidas ? "Emitida" : "Recibida") + "><siiLRRC:EstadoFactura>" +
                    Tag("siiLRRC:EstadoRegistro", x.estado) + "</siiLRRC:EstadoFactura></siiLRRC:RegistroRespuestaConsultaLRFacturas" +
                    suffix + ">";
        }
        body += "</siiLRRC:RespuestaConsultaLRFacturas" + suffix + ">";
        return head + body + tail;
    }

    std::string lines;
    int ok = 0, bad = 0;
    for (const Record &rec : r.records) {
        Record x = rec;
        std::string code, text;
        // Duplicates count only when TipoComunicacion is A0, matching NIF, numero and fecha
        // against stored records, including ones stored earlier in this same request.
        bool duplicate = r.tipoComunicacion == "A0" &&
                         std::any_of(ledger.begin(), ledger.end(), [&](const Record &y) {
                             return y.nif == x.nif && y.numero == x.numero && y.fecha == x.fecha;
                         });
        // Precedence: a numero containing ERR is rejected first, then a duplicate, then AVISO is
        // accepted with a warning code.
        if (x.numero.find("ERR") != std::string::npos) {
            x.estado = "Incorrecto";
            code = "1100";
            text = "Valor o tipo incorrecto del campo: NumSerieFacturaEmisor";
        } else if (duplicate) {
            x.estado = "Incorrecto";
            code = "3000";
            text = "Registro de factura duplicado.";
        } else if (x.numero.find("AVISO") != std::string::npos) {
            x.estado = "AceptadoConErrores";
            code = "2011";
            text = "El NIF de la contraparte no está identificado.";
        } else {
            x.estado = "Correcto";
        }
        // Only rejected records stay out of the ledger; AceptadoConErrores records are stored and
        // count as ok.
        if (x.estado == "Incorrecto") {
            ++bad;
        } else {
            ++ok;
            ledger.push_back(x);
        }
        lines += "<siiR:RespuestaLinea><siiR:IDFactura><sii:IDEmisorFactura>" + Tag("sii:NIF", x.nif) +
                 "</sii:IDEmisorFactura>" + Tag("sii:NumSerieFacturaEmisor", x.numero) +
                 Tag("sii:FechaExpedicionFacturaEmisor", x.fecha) + "</siiR:IDFactura>" + Tag("siiR:EstadoRegistro", x.estado);
        if (!code.empty())
            lines += Tag("siiR:CodigoErrorRegistro", code) + Tag("siiR:DescripcionErrorRegistro", text);
        lines += "</siiR:RespuestaLinea>";
    }
    // All accepted gives Correcto, all rejected Incorrecto, a mix ParcialmenteCorrecto; a
    // submission without records has bad 0 and so is Correcto.
    std::string estado = bad == 0 ? "Correcto" : (ok == 0 ? "Incorrecto" : "ParcialmenteCorrecto");
    std::string op = emitidas ? "RespuestaLRFacturasEmitidas" : "RespuestaLRFacturasRecibidas";
    // The fixed CSV value is sent only when at least one record was accepted, otherwise the
    // element is empty.
    return head + "<siiR:" + op + " xmlns:siiR=\"" + kRespuesta + "\" xmlns:sii=\"" + kSii + "\">" +
           Tag("siiR:CSV", ok > 0 ? "A7K3BQ9LMN2P4R5S" : "") + "<siiR:Cabecera>" + cabecera +
           Tag("sii:TipoComunicacion", r.tipoComunicacion) + "</siiR:Cabecera>" + Tag("siiR:EstadoEnvio", estado) + lines +
           "</siiR:" + op + ">" + tail;
}
