/*
 * Keeps a form's saved values as child elements of one element named after the form, under the XML
 * document's root, each child holding its value in a "Value" attribute. Leer fills Valores from
 * the file. Guardar reads the file again, replaces that element's children with Valores and writes
 * the whole document back. Valor and Entero read Valores and fall back to a default.
 */
#include "framework/forms/zvoformplacement.h"

#include "base/options/zvoxmldoc.h"
#include "base/system/fileutils.h"

#include <QFile>

namespace {

// False when the file is missing or cannot be opened, or when parsing leaves no root element.
bool LeerDocumento(const std::string &fichero, TZvoXmlDocument &doc)
{
    QFile f(QString::fromStdString(fichero));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    doc.Parse(f.readAll(), fichero);
    return doc.Root() != nullptr;
}

}  // namespace

bool TZvoFormPlacement::Leer(const std::string &fichero, const std::string &formName)
{
    // Cleared first, so a failed read leaves Valores empty rather than holding the values of an
    // earlier form.
    Valores.clear();
    TZvoXmlDocument doc;
    if (!LeerDocumento(fichero, doc))
        return false;
    const TZvoXmlNode *nodo = doc.Root()->ChildElement(formName);
    if (!nodo)
        return false;
    for (const auto &child : nodo->Children)
        if (child->Kind == TZvoXmlNode::nkElement) {
            const int i = child->AttributeIndex("Value");
            // A child without a Value attribute still gets an entry with an empty string, so Valor
            // then returns "" rather than its default.
            Valores[child->Name] = i >= 0 ? child->Attributes[size_t(i)].second : std::string();
        }
    return true;
}

void TZvoFormPlacement::Guardar(const std::string &fichero, const std::string &formName) const
{
    TZvoXmlDocument doc;
    // When the file cannot be read, a new document with a CONFIG root is started, so the first
    // save creates the file.
    if (!LeerDocumento(fichero, doc))
        doc.NewDocument("CONFIG");
    TZvoXmlNode *root = doc.Root();
    // The form's element keeps its place in the file; only its content is new.
    TZvoXmlNode *nodo = root->ChildElement(formName);
    if (nodo)
        nodo->Children.clear();
    else
        nodo = root->AppendElement(formName);
    for (const auto &[nombre, valor] : Valores)
        nodo->AppendElement(nombre)->SetAttribute("Value", valor);
    ReplaceFileContents(fichero, doc.Serialize().toStdString(), 0600);
}

std::string TZvoFormPlacement::Valor(const std::string &nombre, const std::string &defecto) const
{
    const auto it = Valores.find(nombre);
    return it == Valores.end() ? defecto : it->second;
}

int TZvoFormPlacement::Entero(const std::string &nombre, int defecto) const
{
    const auto it = Valores.find(nombre);
    if (it == Valores.end())
        return defecto;
    try {
        // std::stoi reads a leading integer: "12px" gives 12, while "abc" or a number outside
        // int's range throws and yields defecto.
        return std::stoi(it->second);
    } catch (...) {
        return defecto;
    }
}
