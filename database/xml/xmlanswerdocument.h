#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QIODevice;
class QXmlStreamReader;

// Severity of a reader message; the names in the messages are "info", "hint", "warn", "fail".
enum class TXMLSeverity { Info, Hint, Warn, Fail };
const char *XMLSeverityName(TXMLSeverity severity);

// One node of an answer as table XML keeps it.
struct TXMLNodeRow {
    int Id = 0;
    int Parent = -1;         // -1 for the document element
    bool HasPrefix = false;  // false: ESPACIO_DE_NOMBRE is NULL
    std::string Prefix;
    std::string Name;
    bool Prologue = false;   // a declaration met inside the document element
    bool Attribute = false;
    std::string Value;       // empty: VALOR is NULL
};

// An XML answer read into the rows of table XML, in depth-first order (each node numbered
// before its children, attributes before the element's content). Rows are kept for elements,
// attributes and style-sheet declarations inside the document element; an element's value
// is the untrimmed text of its first character-data or CDATA child. Whitespace is kept.
//
// The input must start with a byte-order mark, "<?xm" or the UTF-16/32 forms of "<";
// anything else (an HTML page, say) is reported as the warning "unknown encoding".
class TXMLAnswerDocument {
public:
    // Position in the input (characters read so far).
    using TProgressEvent = std::function<void(const char *sender, int64_t position)>;
    // Sender is the class name of the part that reports; empty for none.
    using TMessageEvent = std::function<void(const char *sender, TXMLSeverity severity, const std::string &message)>;

    TProgressEvent OnProgress;
    TMessageEvent OnMessage;

    // Reads the whole device from its start. Warnings and failures go to OnMessage (which
    // may throw to stop the reading); after a failure the rows read so far are dropped and
    // the result is false.
    bool LoadFromDevice(QIODevice &device);
    bool LoadFromBytes(const std::string &data);

    // False when the input held no document element.
    bool HasDocumentElement() const { return !rows_.empty(); }
    const std::vector<TXMLNodeRow> &Rows() const { return rows_; }
    std::vector<TXMLNodeRow> &MutableRows() { return rows_; }
    void Clear() { rows_.clear(); }

private:
    bool Load(QXmlStreamReader &reader, const std::string &head);
    void Report(TXMLSeverity severity, const std::string &message);
    std::vector<TXMLNodeRow> rows_;
};
