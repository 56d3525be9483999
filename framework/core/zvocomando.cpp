/*
 * Parses command text into fields and writes it back. Parse reads an optional "T:"/"G:" indicator,
 * then ';'-separated name=value entries; an ID_COMANDO entry first copies the stored command from
 * the owner, and later entries override it. Build writes only what differs from that stored
 * command, quoting values the parser would misread. Every setter clears the cached text, which
 * CrearTexto rebuilds on demand.
 */
#include "framework/core/zvocomando.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/text/textlists.h"
#include "base/text/wordscan.h"
#include "base/text/strutils.h"
#include "framework/core/zvoappmenus.h"

namespace {

const TZvoCharSet kDelims{';'};
const TZvoCharSet kQuotes{'"', '\''};

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// A value the parser would not read back as written: it holds the item delimiter, opens with
// a quote (a quote opening a part is taken as quoting) or has blanks the parser skips.
bool NeedsQuotes(const std::string &value)
{
    if (value.empty())
        return false;
    return value.find(';') != std::string::npos || kQuotes.Contains(value.front()) ||
           IsBlankOrControl(value.front()) || IsBlankOrControl(value.back());
}

std::string Quoted(const std::string &value)
{
    // Inner double quotes are doubled: a"b becomes "a""b".
    std::string r = "\"";
    for (char c : value) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + '"';
}

std::string ValueText(const std::string &value)
{
    return NeedsQuotes(value) ? Quoted(value) : value;
}

// A parameter's name as the parser reads it back; a name like "C:" would pass for an
// indicator at the start of the text.
std::string NameText(const std::string &name)
{
    // Example: a parameter named "C:" is written as "\"C:\"" so Parse does not take it as an
    // indicator.
    return NeedsQuotes(name) || name.find(':') == 1 ? Quoted(name) : name;
}

// A parameter entry as the parser reads it back: name and value quoted when needed.
std::string ParameterText(const std::string &entry)
{
    const auto eq = entry.find('=');
    // "X=" would read back as "X": the whole entry goes quoted, as one word.
    if (eq == std::string::npos)
        return NameText(entry);
    // Example: "X=" is written as "\"X=\"", kept as one quoted word.
    if (eq + 1 == entry.size())
        return Quoted(entry);
    // Example: "DIR= x" becomes "DIR=\" x\"" because the value opens with a blank.
    return NameText(entry.substr(0, eq)) + "=" + ValueText(entry.substr(eq + 1));
}

bool ContainsExactly(const TStringList &list, const std::string &entry)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == entry)
            return true;
    return false;
}

void AddPart(std::string &text, const std::string &part)
{
    if (!text.empty())
        text += ';';
    text += part;
}

}  // namespace

TZvoComando::TZvoComando(TZvoAppMenus *owner) : owner_(owner), parametros_(std::make_unique<TStringList>())
{
    Limpiar();
}

TZvoComando::TZvoComando(TZvoAppMenus *owner, const std::string &text) : TZvoComando(owner)
{
    Parse(text);
}

TZvoComando::~TZvoComando() = default;

void TZvoComando::Parse(std::string text)
{
    std::string indicador;
    const auto colon = text.find(':');
    // An indicator is recognised only when the colon is the second character; it is compared
    // upper-cased.
    if (colon == 1) {
        indicador = UpperCase(text.substr(0, 2));
        if (indicador != "T:" && indicador != "G:")
            throw EZvoError("Indicador " + indicador + " no soportado");
        text.erase(0, 2);
        // "T:CLIENTES" names a table.
        if (ExtractWord(text, 1, kDelims, true).find('=') == std::string::npos)
            text = "NOMBRE_TABLA=" + text;
    }

    TStringList items;
    StringToList(text, &items, true, true, kDelims, kQuotes, '=', false);

    // Handled before the other entries so the stored command is the base they override; a
    // non-numeric identifier or a missing owner skips the copy.
    const std::string id = items.Values("ID_COMANDO");
    if (!id.empty()) {
        int32_t n = 0;
        if (TryStrToInt(id, n) && owner_) {
            if (TZvoComando *stored = owner_->GetComando(n))
                Assign(*stored);
        }
    }
    // Set after the copy so the indicator overrides the stored form type.
    if (indicador == "G:")
        formTipo_ = 1;
    else if (indicador == "T:")
        formTipo_ = 2;

    for (int i = 0; i < items.Count(); ++i) {
        const std::string &item = items[i];
        const auto eq = item.find('=');
        const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        // Names are matched exactly, so a lower-case "app" falls through to the parameters.
        if (name == "ID_COMANDO")
            continue;
        if (name == "APP")
            app_ = value;
        else if (name == "FORM")
            form_ = value;
        else if (name == "COMP")
            comp_ = value;
        else if (name == "NOMBRE_TABLA")
            nombreTabla_ = value;
        else if (name == "SQL")
            sql_ = value;
        else if (name == "FORM_TIPO") {
            int32_t n = 0;
            // Only the low byte is kept: 258 gives 2.
            if (TryStrToInt(value, n))
                formTipo_ = static_cast<uint8_t>(n & 0xFF);
        } else if (name == "SOLO_LECTURA")
            soloLectura_ = value == "S";
        else if (name == "MOSTRAR_TODO")
            mostrarTodo_ = value == "S";
        else
            parametros_->Add(item);
    }
    texto_.clear();
}

void TZvoComando::SetApp(const std::string &value)
{
    // The cached text is cleared only when the value actually changes; the other setters follow
    // the same rule.
    if (app_ != value) {
        app_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetForm(const std::string &value)
{
    if (form_ != value) {
        form_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetComp(const std::string &value)
{
    if (comp_ != value) {
        comp_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetFormTipo(uint8_t value)
{
    if (formTipo_ != value) {
        formTipo_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetNombreTabla(const std::string &value)
{
    if (nombreTabla_ != value) {
        nombreTabla_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetSQL(const std::string &value)
{
    if (sql_ != value) {
        sql_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetSoloLectura(bool value)
{
    if (soloLectura_ != value) {
        soloLectura_ = value;
        texto_.clear();
    }
}

void TZvoComando::SetMostrarTodo(bool value)
{
    if (mostrarTodo_ != value) {
        mostrarTodo_ = value;
        texto_.clear();
    }
}

std::string TZvoComando::GetTexto()
{
    return CrearTexto(false);
}

std::string TZvoComando::GetTextoConIndicador()
{
    return CrearTexto(true);
}

std::string TZvoComando::CrearTexto(bool conIndicador)
{
    // The cache remembers its writer: the short form with "G:"/"T:" is not the form a form
    // receives as its code.
    if (texto_.empty() || textoConIndicador_ != conIndicador) {
        texto_ = Build(conIndicador);
        textoConIndicador_ = conIndicador;
    }
    return texto_;
}

std::string TZvoComando::Build(bool conIndicador) const
{
    // The owner's command with the same identifier is the base the text is compared with.
    const TZvoComando *stored = owner_ && idComando_ >= 0 ? owner_->GetComando(idComando_) : nullptr;
    // The stored command itself is written as its identifier alone.
    if (stored == this)
        return "ID_COMANDO=" + std::to_string(idComando_);

    std::string text;
    if (stored)
        AddPart(text, "ID_COMANDO=" + std::to_string(idComando_));
    if (!app_.empty() && (!stored || stored->app_ != app_))
        AddPart(text, "APP=" + ValueText(app_));
    if (!form_.empty() && (!stored || stored->form_ != form_))
        AddPart(text, "FORM=" + ValueText(form_));
    if (!comp_.empty() && (!stored || stored->comp_ != comp_))
        AddPart(text, "COMP=" + ValueText(comp_));
    // The form type is left out when it is 0 or equal to the stored one.
    if (formTipo_ != 0 && (!stored || stored->formTipo_ != formTipo_)) {
        if (conIndicador) {
            if (formTipo_ == 1)
                text = "G:" + text;
            else if (formTipo_ == 2)
                text = "T:" + text;
        } else {
            AddPart(text, "FORM_TIPO=" + std::to_string(formTipo_));
        }
    }
    if (!nombreTabla_.empty() && (!stored || stored->nombreTabla_ != nombreTabla_))
        AddPart(text, "NOMBRE_TABLA=" + ValueText(nombreTabla_));
    // Flags appear only when set here and not already set in the stored command.
    if (soloLectura_ && (!stored || !stored->soloLectura_))
        AddPart(text, "SOLO_LECTURA=S");
    if (mostrarTodo_ && (!stored || !stored->mostrarTodo_))
        AddPart(text, "MOSTRAR_TODO=S");
    for (int i = 0; i < parametros_->Count(); ++i) {
        const std::string &entry = (*parametros_)[i];
        // Entries the stored command holds in exactly the same form are omitted.
        if (stored && ContainsExactly(*stored->parametros_, entry))
            continue;
        AddPart(text, ParameterText(entry));
    }
    // SQL is written last, after all parameters.
    if (!sql_.empty() && (!stored || stored->sql_ != sql_))
        AddPart(text, "SQL=" + ValueText(sql_));
    return text;
}

void TZvoComando::Limpiar()
{
    idComando_ = -1;
    app_.clear();
    form_.clear();
    comp_.clear();
    nombreTabla_.clear();
    sql_.clear();
    parametros_->Clear();
    formTipo_ = 0;
    soloLectura_ = false;
    mostrarTodo_ = false;
    texto_.clear();
}

void TZvoComando::Assign(const TZvoComando &source)
{
    // Assigning to itself keeps everything, including the cached text.
    if (&source == this)
        return;
    idComando_ = source.idComando_;
    app_ = source.app_;
    form_ = source.form_;
    comp_ = source.comp_;
    parametros_->Clear();
    parametros_->AddStrings(*source.parametros_);
    formTipo_ = source.formTipo_;
    nombreTabla_ = source.nombreTabla_;
    sql_ = source.sql_;
    soloLectura_ = source.soloLectura_;
    mostrarTodo_ = source.mostrarTodo_;
    // The copy has the same fields but rebuilds its own text, since the owner may hold a different
    // stored command.
    texto_.clear();
}
