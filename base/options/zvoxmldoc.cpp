/*
 * Reads option files into a tree of TZvoXmlNode and writes the tree back as indented text. Parse
 * walks a QXmlStreamReader and keeps a stack of open elements. Nodes met before the root go to the
 * prolog and nodes met after it go to the epilog. When each element closes, TidyMixed drops the
 * blank layout text inside any element that holds markup. Serialize writes the declaration, the
 * DTD, the prolog, the root and the epilog through WriteNode. WriteNode indents by depth and puts
 * text-only elements on one line, so the layout it adds is exactly what the reader throws away.
 */
#include "base/options/zvoxmldoc.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Deeper nesting than any option file has; it keeps the recursive walks off the stack's limit.
constexpr int kMaxDepth = 200;

// Strips spaces, tabs, CR and LF from both ends, e.g. "  a b \n" gives "a b". An all-blank string
// gives an empty one.
std::string Trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Appends S to Out with the markup characters escaped. In attribute values, quotes, LF and tab
// also become references, because an XML reader turns raw whitespace in an attribute into spaces.
// CR is always a reference, because readers turn raw CR and CRLF into LF.
void Escape(std::string &out, const std::string &s, bool attribute)
{
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        default: out += c;
        }
    }
}

// True when any child is an element, comment or processing instruction, i.e. anything but text or
// CDATA. This choice decides between the one-line layout and the indented layout, both when
// writing and when tidying after reading.
bool HasMarkupChildren(const TZvoXmlNode &n)
{
    return std::any_of(n.Children.begin(), n.Children.end(), [](const auto &c) {
        return c->Kind != TZvoXmlNode::nkText && c->Kind != TZvoXmlNode::nkCData;
    });
}

// Appends N and its whole subtree at Depth, indented two spaces per level.
void WriteNode(std::string &out, const TZvoXmlNode &n, int depth)
{
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    switch (n.Kind) {
    case TZvoXmlNode::nkText: {
        // Text beside markup is laid out on a line of its own, as the reader trims it.
        std::string text = Trimmed(n.Value);
        // Whitespace-only text writes nothing, as TidyMixed would drop it on reading anyway.
        if (text.empty())
            return;
        out += indent;
        Escape(out, text, false);
        out += '\n';
        return;
    }
    case TZvoXmlNode::nkCData:
        // CDATA and comment content is written as held, without escaping.
        out += indent + "<![CDATA[" + n.Value + "]]>\n";
        return;
    case TZvoXmlNode::nkComment:
        out += indent + "<!--" + n.Value + "-->\n";
        return;
    case TZvoXmlNode::nkProcessingInstruction:
        // A processing instruction with no data gets no space after its target, e.g. "<?target?>".
        out += indent + "<?" + n.Name + (n.Value.empty() ? "" : " " + n.Value) + "?>\n";
        return;
    case TZvoXmlNode::nkElement:
        break;
    }
    // Attributes come out in their stored order: file order for parsed ones, then any added by
    // SetAttribute.
    out += indent + "<" + n.Name;
    for (const auto &a : n.Attributes) {
        out += " " + a.first + "=\"";
        Escape(out, a.second, true);
        out += '"';
    }
    // An element with no children becomes an empty-element tag, so "<a></a>" read in is written
    // back as "<a/>".
    if (n.Children.empty()) {
        out += "/>\n";
        return;
    }
    // For text and CDATA only, the content goes inline between the tags with no added whitespace,
    // so the reader gets the value back unchanged.
    if (!HasMarkupChildren(n)) {
        out += '>';
        for (const auto &c : n.Children) {
            if (c->Kind == TZvoXmlNode::nkCData)
                out += "<![CDATA[" + c->Value + "]]>";
            else
                Escape(out, c->Value, false);
        }
        out += "</" + n.Name + ">\n";
        return;
    }
    // In mixed content each child goes on its own line one level deeper, and the closing tag
    // aligns with the opening one.
    out += ">\n";
    for (const auto &c : n.Children)
        WriteNode(out, *c, depth + 1);
    out += indent + "</" + n.Name + ">\n";
}

// Within an element that holds markup, text is layout: trimmed, and dropped when blank, so
// that the indentation we write is not read back as content.
void TidyMixed(TZvoXmlNode &n)
{
    // An element with only text keeps its whitespace as it is, since that text is the value of a
    // simple option.
    if (!HasMarkupChildren(n))
        return;
    auto &ch = n.Children;
    for (auto &c : ch)
        if (c->Kind == TZvoXmlNode::nkText)
            c->Value = Trimmed(c->Value);
    // Blank text is removed only after every text child has been trimmed, so text that was all
    // layout disappears.
    ch.erase(std::remove_if(ch.begin(), ch.end(),
                            [](const auto &c) { return c->Kind == TZvoXmlNode::nkText && c->Value.empty(); }),
             ch.end());
}

}  // namespace

// Returns the index of the first attribute whose name matches by SameText, or -1 when there is
// none.
int TZvoXmlNode::AttributeIndex(const std::string &name) const
{
    for (size_t i = 0; i < Attributes.size(); ++i)
        if (SameText(Attributes[i].first, name))
            return static_cast<int>(i);
    return -1;
}

// Returns the first matching child element, or null. Text, comment and processing-instruction
// children never match, even when their Name happens to be equal.
TZvoXmlNode *TZvoXmlNode::ChildElement(const std::string &name) const
{
    for (const auto &c : Children)
        if (c->Kind == nkElement && SameText(c->Name, name))
            return c.get();
    return nullptr;
}

// Returns every matching child element in document order; the list is empty when none match.
std::vector<TZvoXmlNode *> TZvoXmlNode::ChildElements(const std::string &name) const
{
    std::vector<TZvoXmlNode *> r;
    for (const auto &c : Children)
        if (c->Kind == nkElement && SameText(c->Name, name))
            r.push_back(c.get());
    return r;
}

// An existing attribute keeps its position and its written name, and only its value changes.
// Otherwise the attribute is appended last.
void TZvoXmlNode::SetAttribute(const std::string &name, const std::string &value)
{
    int i = AttributeIndex(name);
    if (i >= 0)
        Attributes[static_cast<size_t>(i)].second = value;
    else
        Attributes.emplace_back(name, value);
}

void TZvoXmlNode::RemoveAttribute(int index)
{
    // Index must be a valid position, as AttributeIndex gives it. A result of -1 is not checked
    // here.
    Attributes.erase(Attributes.begin() + index);
}

TZvoXmlNode *TZvoXmlNode::AppendElement(const std::string &name)
{
    Children.push_back(std::make_unique<TZvoXmlNode>(nkElement, name));
    return Children.back().get();
}

// Destroys the child with its subtree, so the pointer and any pointers into that subtree are
// dangling afterwards. A pointer that is not a child changes nothing.
void TZvoXmlNode::RemoveChild(const TZvoXmlNode *child)
{
    Children.erase(std::remove_if(Children.begin(), Children.end(), [&](const auto &c) { return c.get() == child; }),
                   Children.end());
}

// Joins the text and CDATA children in order and skips nested elements, so mixed content yields
// only its own direct text.
std::string TZvoXmlNode::Text() const
{
    std::string s;
    for (const auto &c : Children)
        if (c->Kind == nkText || c->Kind == nkCData)
            s += c->Value;
    return s;
}

// Removes every text and CDATA child and puts the new text first. Element and comment children
// stay. Empty text leaves the element with no text at all.
void TZvoXmlNode::SetText(const std::string &text)
{
    Children.erase(std::remove_if(Children.begin(), Children.end(),
                                  [](const auto &c) { return c->Kind == nkText || c->Kind == nkCData; }),
                   Children.end());
    if (!text.empty())
        Children.insert(Children.begin(), std::make_unique<TZvoXmlNode>(nkText, std::string(), text));
}

// Starts a fresh document: a declaration, no DTD, no prolog or epilog, and an empty root with the
// given name.
void TZvoXmlDocument::NewDocument(const std::string &rootName)
{
    declaration_ = true;
    standalone_ = false;
    dtd_.clear();
    prolog_.clear();
    epilog_.clear();
    root_ = std::make_unique<TZvoXmlNode>(TZvoXmlNode::nkElement, rootName);
}

// Builds the new tree in locals and moves it into the members only after the whole input has
// parsed.
void TZvoXmlDocument::Parse(const QByteArray &bytes, const std::string &origin)
{
    QXmlStreamReader r(bytes);
    // With namespace processing off, qualifiedName gives "prefix:name" as written, and xmlns
    // attributes stay ordinary attributes.
    r.setNamespaceProcessing(false);  // prefixes and xmlns attributes are kept as written
    bool declaration = false, standalone = false;
    std::string dtd;
    std::vector<std::unique_ptr<TZvoXmlNode>> prolog, epilog;
    std::unique_ptr<TZvoXmlNode> root;
    // Holds the open elements, innermost last. These raw pointers point into the tree owned by
    // root.
    std::vector<TZvoXmlNode *> stack;
    // Each message ends with the reader's current line and column, so a failure reports where the
    // reader stopped.
    auto fail = [&](const std::string &what) -> void {
        throw EZvoError("Error en el fichero XML " + origin + ", línea " + std::to_string(r.lineNumber()) +
                        ", columna " + std::to_string(r.columnNumber()) + ": " + what);
    };
    // A comment or processing instruction goes to the current element. Outside every element, it
    // goes to the epilog once the root exists and to the prolog before that.
    auto place = [&](std::unique_ptr<TZvoXmlNode> n) {
        if (!stack.empty())
            stack.back()->Children.push_back(std::move(n));
        else if (root)
            epilog.push_back(std::move(n));
        else
            prolog.push_back(std::move(n));
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The declaration is marked present only when the reader saw a version in an XML
            // declaration.
            declaration = !r.documentVersion().isEmpty();
            standalone = r.isStandaloneDocument();
            break;
        case QXmlStreamReader::DTD:
            dtd = r.text().toString().toStdString();
            break;
        case QXmlStreamReader::StartElement: {
            // With kMaxDepth elements already open, the next start tag raises instead of nesting
            // deeper.
            if (static_cast<int>(stack.size()) >= kMaxDepth)
                fail("demasiados niveles de elementos anidados");
            auto n = std::make_unique<TZvoXmlNode>(TZvoXmlNode::nkElement, r.qualifiedName().toString().toStdString());
            n->Line = static_cast<int>(r.lineNumber());
            for (const QXmlStreamAttribute &a : r.attributes())
                n->Attributes.emplace_back(a.qualifiedName().toString().toStdString(), a.value().toString().toStdString());
            TZvoXmlNode *raw = n.get();
            // The first element becomes the root. Later elements attach to the innermost open one.
            if (stack.empty())
                root = std::move(n);
            else
                stack.back()->Children.push_back(std::move(n));
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            // Each element is tidied as it closes, when all of its children are known.
            TidyMixed(*stack.back());
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root, such as line breaks between prolog items, is dropped.
            if (!stack.empty()) {
                std::string text = r.text().toString().toStdString();
                auto kind = r.isCDATA() ? TZvoXmlNode::nkCData : TZvoXmlNode::nkText;
                auto &ch = stack.back()->Children;
                // Adjacent plain-text pieces are merged, so text the reader reports in several
                // chunks becomes one node. CDATA always stays a separate node.
                if (kind == TZvoXmlNode::nkText && !ch.empty() && ch.back()->Kind == TZvoXmlNode::nkText)
                    ch.back()->Value += text;
                else
                    ch.push_back(std::make_unique<TZvoXmlNode>(kind, std::string(), text));
            }
            break;
        case QXmlStreamReader::Comment:
            place(std::make_unique<TZvoXmlNode>(TZvoXmlNode::nkComment, std::string(), r.text().toString().toStdString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            place(std::make_unique<TZvoXmlNode>(TZvoXmlNode::nkProcessingInstruction,
                                                r.processingInstructionTarget().toString().toStdString(),
                                                r.processingInstructionData().toString().toStdString()));
            break;
        case QXmlStreamReader::EntityReference:
            // A reference to an undeclared entity is a parse error here, not left as unresolved
            // content.
            fail("referencia a una entidad no declarada: " + r.name().toString().toStdString());
            break;
        default:
            break;
        }
    }
    // This also catches input that ends before the root element closes.
    if (r.hasError())
        fail(r.errorString().toStdString());
    if (!root)
        fail("el documento no tiene elemento raíz");
    // Nothing was assigned before this point, so a throw above leaves the previous document
    // unchanged.
    declaration_ = declaration;
    standalone_ = standalone;
    dtd_ = dtd;
    prolog_ = std::move(prolog);
    epilog_ = std::move(epilog);
    root_ = std::move(root);
}

QByteArray TZvoXmlDocument::Serialize() const
{
    std::string out;
    if (declaration_)
        out += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"") + (standalone_ ? " standalone=\"yes\"" : "") +
               "?>\n";
    if (!dtd_.empty())
        out += dtd_ + "\n";
    for (const auto &n : prolog_)
        WriteNode(out, *n, 0);
    if (root_)
        WriteNode(out, *root_, 0);
    for (const auto &n : epilog_)
        WriteNode(out, *n, 0);
    // Returns UTF-8 bytes. The declaration always names UTF-8, whatever encoding the input
    // declared.
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}
