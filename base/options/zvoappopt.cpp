/*
 * Implements the option groups declared in zvoappopt.h: the text form of installations, the range
 * and default rules of single settings, the conversions applied while loading and saving, and the
 * root that builds the groups. An installation list is read and written as one string. The
 * collection splits it on its list delimiter and hands each token to a new item, which splits it
 * again on its own delimiter into key, connection and name. Several setters also push their value
 * outward, into the transport defaults read by InetDefaults, the certificate store folder or a
 * named variable. The root migrates the older certificate settings after each load and calls
 * SaveIfModified when destroyed.
 */
#include "base/options/zvoappopt.h"
#include "base/text/strutils.h"

#include "base/text/textlists.h"
#include "base/text/variables.h"
#include "base/core/zvoexception.h"
#include "base/net/zvoinet.h"

#include <QDir>
#include <QMetaEnum>
#include <QStandardPaths>

#include <cctype>

namespace {

// Replaces every occurrence of From and resumes scanning after the inserted To, so a To that
// contains From is not replaced again.
std::string ReplaceAll(std::string s, const std::string &from, const std::string &to)
{
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// The other quote character when a delimiter would clash with the current one.
char SwitchedQuote(char quote)
{
    // Flips between the single and the double quote, so a delimiter equal to the quote can still
    // be told apart from it.
    return quote == '\'' ? '"' : '\'';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Installations

TZvoInstalacion::TZvoInstalacion(const TZvoInstalaciones *collection)
{
    // The collection's item delimiter is copied once here and not followed afterwards; without a
    // collection the item keeps "|".
    delimiter_ = collection ? collection->ItemDelimiter() : "|";
}

void TZvoInstalacion::Assign(const QObject *source)
{
    // Only another installation is accepted; a null source or any other class raises EConvertError
    // naming what was given.
    const auto *src = qobject_cast<const TZvoInstalacion *>(source);
    if (!src)
        throw EConvertError(std::string("Cannot assign a ") + (source ? source->metaObject()->className() : "nil") +
                            " to a TZvoInstalacion");
    // Copies the three values only; this item's delimiter and quote stay as they are, so the text
    // form follows this item's settings.
    SetClave(src->Clave());
    SetConexion(src->Conexion());
    SetNombre(src->Nombre());
}

void TZvoInstalacion::SetDelimiter(const std::string &value)
{
    if (value != delimiter_)
        delimiter_ = value;
    // A one-character delimiter equal to the quote swaps the quote, for example delimiter "\""
    // turns the quote from '"' into '\''.
    if (value.size() == 1 && value[0] == quoteChar_)
        quoteChar_ = SwitchedQuote(quoteChar_);
}

std::string TZvoInstalacion::AsString() const
{
    // Without a delimiter the parts cannot be separated, so only the connection is written and the
    // key and name are not kept.
    if (delimiter_.empty())
        return Conexion();
    const std::string parts[3] = {Clave(), Conexion(), Nombre()};
    // Last ends at the index of the last non-empty part, so trailing empty parts are left out; for
    // example key K, connection C and no name give "K|C" for plain values with the default
    // delimiter.
    int last = 2;
    while (last >= 0 && parts[last].empty())
        --last;
    // A connection alone, and complete entries, are written as they always were; an empty key
    // or connection before a later part is written as an empty part, so that nothing shifts.
    if (last < 0)
        return {};
    if (last == 1 && parts[0].empty())
        return JoinTokens(std::string(), parts[1], delimiter_, quoteChar_);
    std::string s = AddToken(std::string(), parts[0], delimiter_, quoteChar_);
    for (int i = 1; i <= last; ++i)
        s += delimiter_ + AddToken(std::string(), parts[i], delimiter_, quoteChar_);
    // For example, a key K alone gives "K||" for a plain value.
    if (last == 0)
        s += delimiter_ + delimiter_;  // a key alone: two tokens at least, or it reads as a connection
    return s;
}

void TZvoInstalacion::SetAsString(const std::string &value)
{
    // All three are cleared first, so parts missing from Value end up empty instead of keeping
    // older values.
    SetClave({});
    SetConexion({});
    SetNombre({});
    std::string rest = value, token;
    // N counts the tokens read; tokens after the third are read and dropped.
    int n = 0;
    while (!rest.empty()) {
        GetTokenS(rest, token, delimiter_, quoteChar_);
        if (n == 0)
            SetClave(token);
        else if (n == 1)
            SetConexion(token);
        else if (n == 2)
            SetNombre(token);
        ++n;
    }
    // Two or more tokens are positional, and an empty Value leaves all three empty; only a single
    // token, which first landed in Clave, is treated as a connection.
    if (n != 1)
        return;
    // A connection alone: the key and the name come from a data file named KQV<key>.<ext>.
    SetConexion(Clave());
    SetClave({});
    const std::string &c = Conexion();
    // Example: "C:\data\KQV12.DAT" gives the last part "KQV12.DAT", then "12.DAT" after the
    // prefix, then "12" at the first dot, which becomes both key and name. Without any '/', '\' or
    // ':' the whole connection is compared as it stands, not upper-cased.
    size_t sep = c.find_last_of("/\\:");
    std::string file = sep == std::string::npos ? c : UpperCase(c.substr(sep + 1));
    if (file.compare(0, 3, "KQV") == 0) {
        file = file.substr(3);
        file = file.substr(0, file.find('.'));
        SetClave(file);
        SetNombre(file);
    }
}

TZvoInstalaciones::TZvoInstalaciones() = default;

TZvoInstalaciones::TZvoInstalaciones(const std::string &listDelimiter, const std::string &itemDelimiter)
{
    // Only the first character of ListDelimiter is kept, and the quote is switched if it clashes;
    // the item delimiter is stored whole and reaches every item added afterwards.
    SetListDelimiter(listDelimiter.substr(0, 1));
    itemDelimiter_ = itemDelimiter;
}

void TZvoInstalaciones::Assign(const QObject *source)
{
    const auto *src = qobject_cast<const TZvoInstalaciones *>(source);
    if (!src)
        throw EConvertError(std::string("Cannot assign a ") + (source ? source->metaObject()->className() : "nil") +
                            " to a TZvoInstalaciones");
    // Assigning a collection to itself would clear the source before copying it, so it does
    // nothing.
    if (src == this)
        return;
    items_.clear();
    // The new items take this collection's item delimiter, not the source's.
    for (const auto &item : src->items_)
        Add()->Assign(item.get());
}

TZvoInstalacion *TZvoInstalaciones::GetItem(int index) const
{
    // at() throws std::out_of_range for a bad index; a negative index becomes a huge size_t and
    // throws as well.
    return items_.at(static_cast<size_t>(index)).get();
}

void TZvoInstalaciones::SetItem(int index, const TZvoInstalacion *item)
{
    // Copies into the existing item instead of replacing it, so pointers to that item stay valid;
    // bad indexes throw as in GetItem.
    GetItem(index)->Assign(item);
}

TZvoInstalacion *TZvoInstalaciones::FindByKey(const std::string &key) const
{
    for (const auto &item : items_)
        if (item->Clave() == key)
            return item.get();
    return nullptr;
}

void TZvoInstalaciones::SetListDelimiter(const std::string &value)
{
    if (value != listDelimiter_)
        listDelimiter_ = value;
    // Only the quote of the collection changes here; the items keep their own delimiter and quote.
    if (value.size() == 1 && value[0] == quoteChar_)
        quoteChar_ = SwitchedQuote(quoteChar_);
}

TZvoInstalacion *TZvoInstalaciones::Add()
{
    // The items live on the heap and are owned here, so their pointers stay valid while the vector
    // grows, until ClearItems, Assign or SetAsString drop them.
    items_.push_back(std::make_unique<TZvoInstalacion>(this));
    return items_.back().get();
}

std::string TZvoInstalaciones::AsString() const
{
    std::string s;
    for (const auto &item : items_)
        s = AddToken(s, item->AsString(), listDelimiter_, quoteChar_);
    return s;
}

void TZvoInstalaciones::SetAsString(const std::string &value)
{
    // The existing items are dropped first, so the text replaces the whole list; an empty text
    // leaves it empty.
    items_.clear();
    std::string rest = value, token;
    while (!rest.empty()) {
        GetTokenS(rest, token, listDelimiter_, quoteChar_);
        // Each list token is parsed by a new item that carries this collection's item delimiter.
        Add()->SetAsString(token);
    }
}

// ---------------------------------------------------------------------------------------------
// Groups

TZvoAppOptInstalacion::TZvoAppOptInstalacion() : lista_(std::make_unique<TZvoInstalaciones>()) {}

std::string TZvoAppOptInstalacion::Instalaciones() const
{
    // The installations are stored only in lista_; this property reads and writes its text form.
    return lista_->AsString();
}

void TZvoAppOptInstalacion::SetInstalaciones(const std::string &value)
{
    lista_->SetAsString(value);
}

void TZvoAppOptBaseDeDatos::SetMaxRegistros(int value)
{
    // Example: 0 or 20000 become 1000, while 1 and 10000 are kept.
    if (value < 1 || value > 10000)
        value = 1000;
    if (value != maxRegistros_)
        maxRegistros_ = value;
}

TZvoAppOptCert::TZvoAppOptCert() : autCert_(std::make_unique<TZvoCert>()), firmaCert_(std::make_unique<TZvoCert>()) {}

std::string TZvoAppOptCert::BeforeLoadProp(const std::string &propName, const std::string &value)
{
    // In the file these multi-line parameters sit on one line, with the two characters backslash
    // and n between entries; loading turns each pair into CR LF.
    if (propName == "AutCertParams" || propName == "FirmaCertParams")
        return ReplaceAll(value, "\\n", "\r\n");
    return TZvoOption::BeforeLoadProp(propName, value);
}

std::string TZvoAppOptCert::BeforeSaveProp(const std::string &propName, const std::string &value)
{
    if (propName == "AutCertParams" || propName == "FirmaCertParams")
        return ReplaceAll(value, "\r\n", "\\n");
    return TZvoOption::BeforeSaveProp(propName, value);
}

void TZvoAppOptCert::SetCarpetaCertificados(const std::string &value)
{
    // The folder is passed to SetCertStoreFolder only when it really changes.
    if (value == carpetaCertificados_)
        return;
    carpetaCertificados_ = value;
    SetCertStoreFolder(value);
}

void TZvoAppOptCert::SetCAServidores(const std::string &value)
{
    caServidores_ = value;
    // Reads the defaults, changes one field and writes them back, so the time-outs set by the
    // other setters are kept.
    TZvoInetDefaults d = InetDefaults();
    d.CAFile = value;
    SetInetDefaults(d);
}

void TZvoAppOptCert::SetTimeoutConexion(int value)
{
    // Example: 0 or -5 store 30 and set a connect time-out of 30000 ms; 10 stores 10 and sets
    // 10000 ms.
    timeoutConexion_ = value > 0 ? value : 30;
    TZvoInetDefaults d = InetDefaults();
    d.ConnectTimeoutMs = timeoutConexion_ * 1000;
    SetInetDefaults(d);
}

void TZvoAppOptCert::SetTimeoutPeticion(int value)
{
    // 0 or less stores 300, which gives 300000 ms for the whole request.
    timeoutPeticion_ = value > 0 ? value : 300;
    TZvoInetDefaults d = InetDefaults();
    d.TransferTimeoutMs = timeoutPeticion_ * 1000;
    SetInetDefaults(d);
}

void TZvoAppOptCert::Fill(TZvoCert &cert, const std::string &alias, bool sealed, const std::string &fileName,
                          const std::string &password, const std::string &params)
{
    // Clearing first keeps nothing from the previous fill, such as a password or the parameters of
    // an earlier setting.
    cert.Clear();
    // The parameters go in before the alias, so that an alias "FILTRO=..." adds its filter to
    // them instead of being wiped out by them.
    cert.Params().SetText(params);
    cert.SetAliasName(alias);
    cert.SetFileName(fileName);
    cert.SetPassword(password);
    cert.SetSealed(sealed);
}

TZvoCert *TZvoAppOptCert::GetAutCert()
{
    // Rebuilt from the current options on every call into the same owned object, so a pointer held
    // by a caller shows new values only after the next call and stays valid while this group
    // lives.
    Fill(*autCert_, AutCertAlias(), AutCertConSello(), AutCertNombreFichero(), AutCertContrasena(), AutCertParams());
    return autCert_.get();
}

TZvoCert *TZvoAppOptCert::GetFirmaCert()
{
    // Same as GetAutCert, using the FirmaCert options and its own object.
    Fill(*firmaCert_, FirmaCertAlias(), FirmaCertConSello(), FirmaCertNombreFichero(), FirmaCertContrasena(),
         FirmaCertParams());
    return firmaCert_.get();
}

void TZvoAppOptDebug::SetEMailDirPorDefecto(const std::string &value)
{
    // Setting the same value again leaves the variable untouched.
    if (value == eMailDirPorDefecto_)
        return;
    eMailDirPorDefecto_ = value;
    SetVariable("EMAIL_DIR_POR_DEFECTO", value, nullptr);
}

std::string TZvoAppOptDebug::BeforeLoadProp(const std::string &propName, const std::string &value)
{
    // Only NivelDebug is converted; every other property goes through the base conversion.
    if (propName != "NivelDebug")
        return TZvoOption::BeforeLoadProp(propName, value);
    QMetaEnum e = QMetaEnum::fromType<TTraceLevelId>();
    // The name read from the file becomes a level through TraceLevelFromName and then the key of
    // TTraceLevelId, which is the form the enum property is set from.
    std::string result = e.valueToKey(TraceLevelFromName(value));
    Trace(::tlTrace, "TZvoAppOptDebug.BeforeLoadProp(" + propName + ", " + value + "): " + result);
    return result;
}

std::string TZvoAppOptDebug::BeforeSaveProp(const std::string &propName, const std::string &value)
{
    if (propName != "NivelDebug")
        return TZvoOption::BeforeSaveProp(propName, value);
    QMetaEnum e = QMetaEnum::fromType<TTraceLevelId>();
    bool ok = false;
    int level = e.keyToValue(value.c_str(), &ok);
    // A key of TTraceLevelId is written as the English level name; a value that is not a key is
    // written unchanged.
    std::string result = ok ? TraceLevelName(static_cast<TTraceLevel>(level), "EN") : value;
    Trace(::tlTrace, "TZvoAppOptDebug.BeforeSaveProp(" + propName + ", " + value + "): " + result);
    return result;
}

std::string TZvoAppOptCarpeta::Export() const
{
    // Computed once and cached in the mutable field. The home folder is created if it is missing,
    // and a trailing '/' is added so file names can be appended.
    if (export_.empty()) {
        QString home = QDir::homePath();
        QDir().mkpath(home);
        export_ = home.toStdString();
        if (export_.empty() || export_.back() != '/')
            export_ += '/';
    }
    return export_;
}

std::string TZvoAppOptCarpeta::AutoFirma() const
{
    // Looks on the PATH for the lowercase name before the mixed-case one; when neither is found
    // the result stays empty and the search runs again on the next read.
    if (autoFirma_.empty())
        for (const char *name : {"autofirma", "AutoFirma"}) {
            QString found = QStandardPaths::findExecutable(name);
            if (!found.isEmpty()) {
                autoFirma_ = found.toStdString();
                break;
            }
        }
    return autoFirma_;
}

void TZvoAppOptCarpeta::SetAutoFirma(const std::string &value)
{
    if (value != autoFirma_)
        autoFirma_ = value;
}

// ---------------------------------------------------------------------------------------------
// The root

TZvoAppOpt::TZvoAppOpt()
{
    // Each group is created under the name of its element in the options file; the pointers kept
    // here are what the accessors and Q_PROPERTY entries return.
    instalacion_ = CreateSubOption<TZvoAppOptInstalacion>("INSTALACION");
    baseDeDatos_ = CreateSubOption<TZvoAppOptBaseDeDatos>("BASE_DE_DATOS");
    cert_ = CreateSubOption<TZvoAppOptCert>("CERT");
    autoStart_ = CreateSubOption<TZvoAppOptAutoStart>("AUTOSTART");
    debug_ = CreateSubOption<TZvoAppOptDebug>("DEBUG");
    interfaz_ = CreateSubOption<TZvoAppOptInterfaz>("INTERFAZ");
    eMail_ = CreateSubOption<TZvoAppOptEMail>("EMAIL");
    carpeta_ = CreateSubOption<TZvoAppOptCarpeta>("CARPETA");
    servicio_ = CreateSubOption<TZvoAppOptServicio>("SERVICIO");
}

TZvoAppOpt::~TZvoAppOpt()
{
    SaveIfModified();
}

void TZvoAppOpt::LoadXML(const std::string &fileName)
{
    TZvoOption::LoadXML(fileName);
    // Migration runs after the load, so it sees the loaded values of both the old and the new
    // groups.
    MigrateCertificates();
}

void TZvoAppOpt::MigrateCertificates()
{
    TZvoAppOptBaseDeDatos *db = BASE_DE_DATOS();
    TZvoAppOptCert *c = CERT();
    // There is nothing to migrate when either group is missing or when there is no old certificate
    // name and no old file.
    if (!db || !c || (db->CertNombre().empty() && db->CertNombreFichero().empty()))
        return;
    std::string alias = db->CertNombre(), params;
    // An old name "FILTRO=<filter>", in any case, becomes the parameter "FILTER=<filter>" with no
    // alias; for example "filtro=ABC" gives alias "" and params "FILTER=ABC".
    if (UpperCase(alias.substr(0, 7)) == "FILTRO=") {
        params = "FILTER=" + alias.substr(7);
        alias.clear();
    }
    // Each target group is filled only when its alias, file name and parameters are all empty, so
    // values already set are never overwritten.
    if (c->AutCertAlias().empty() && c->AutCertNombreFichero().empty() && c->AutCertParams().empty()) {
        c->SetAutCertAlias(alias);
        c->SetAutCertParams(params);
        c->SetAutCertNombreFichero(db->CertNombreFichero());
        c->SetAutCertConSello(db->CertConSello());
        c->SetAutCertContrasena(db->CertContrasena());
    }
    if (c->FirmaCertAlias().empty() && c->FirmaCertNombreFichero().empty() && c->FirmaCertParams().empty()) {
        c->SetFirmaCertAlias(alias);
        c->SetFirmaCertParams(params);
        c->SetFirmaCertNombreFichero(db->CertNombreFichero());
        c->SetFirmaCertConSello(db->CertConSello());
        c->SetFirmaCertContrasena(db->CertContrasena());
    }
}

std::string TZvoAppOpt::TemplateFileName(const std::string &optionsFileName)
{
    // Only '/' counts as a folder separator, and a dot before the last slash belongs to a folder;
    // "/etc/app/opt.xml" gives "/etc/app/opt_patron.xml", and "/etc/app.d/opt" gives
    // "/etc/app.d/opt_patron".
    size_t slash = optionsFileName.find_last_of('/');
    size_t dot = optionsFileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return optionsFileName + "_patron";
    return optionsFileName.substr(0, dot) + "_patron" + optionsFileName.substr(dot);
}

std::string TZvoAppOpt::SaveTemplate(const std::string &optionsFileName)
{
    const std::string name = TemplateFileName(optionsFileName);
    // SaveAll is forced on so that defaults are written too, and its old value is restored on both
    // the normal path and the exception path before the exception is passed on.
    const bool was = SaveAll();
    SetSaveAll(true);
    try {
        SaveToFile(name);
    } catch (...) {
        SetSaveAll(was);
        throw;
    }
    SetSaveAll(was);
    return name;
}
