#pragma once
// A small XML document of our own for the option files: elements keep their attributes in file
// order, and comments, processing instructions and unknown content survive an update, so that a
// file saved twice comes out byte for byte the same.
#include <QByteArray>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TZvoXmlNode {
public:
    enum TKind { nkElement, nkText, nkCData, nkComment, nkProcessingInstruction };

    TZvoXmlNode(TKind kind, std::string name, std::string value = {})
        : Kind(kind), Name(std::move(name)), Value(std::move(value))
    {
    }

    TKind Kind;
    std::string Name;   // element name, processing-instruction target
    std::string Value;  // text, comment or processing-instruction data
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::vector<std::unique_ptr<TZvoXmlNode>> Children;
    int Line = 0;  // where the node began in the parsed text; 0 for a node made here

    // Attributes and child elements are found by name without regard to case.
    int AttributeIndex(const std::string &name) const;
    TZvoXmlNode *ChildElement(const std::string &name) const;
    std::vector<TZvoXmlNode *> ChildElements(const std::string &name) const;
    void SetAttribute(const std::string &name, const std::string &value);  // replaces or appends
    void RemoveAttribute(int index);
    TZvoXmlNode *AppendElement(const std::string &name);
    void RemoveChild(const TZvoXmlNode *child);
    // The text of a simple element (its text and CDATA children joined); setting it replaces them.
    std::string Text() const;
    void SetText(const std::string &text);
};

class TZvoXmlDocument {
public:
    // Parses UTF-8 (or declared-encoding) bytes; Origin (a file name) opens every error message,
    // which names the line and column. Nothing of a failed parse is kept.
    void Parse(const QByteArray &bytes, const std::string &origin);
    // Declaration (UTF-8), prolog, root element and epilog; each element on a line of its own,
    // indented by its depth.
    QByteArray Serialize() const;
    void NewDocument(const std::string &rootName);

    TZvoXmlNode *Root() const { return root_.get(); }

private:
    bool declaration_ = true;
    bool standalone_ = false;
    std::string dtd_;
    std::vector<std::unique_ptr<TZvoXmlNode>> prolog_, epilog_;
    std::unique_ptr<TZvoXmlNode> root_;
};
