#include "database/xml/xmlanswerdocument.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamReader>

namespace {

// The parser's name in its messages; the register-sheet form recognises an HTML error page
// by the text "unknown encoding" of this parser's warning.
const char *const kParserName = "TsdXmlParser";

// The encodings the reader can tell from the first four bytes: a byte-order mark, "<?xm"
// (also in EBCDIC), or "<" and "<?" in UTF-16 and UTF-32.
bool KnownEncodingStart(const std::string &data)
{
    if (data.size() < 4)
        return false;
    const auto b = [&](int i) { return static_cast<unsigned char>(data[i]); };
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return true;  // UTF-8 mark
    if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0xFF && b(1) == 0xFE))
        return true;  // UTF-16 marks (and UTF-32 LE)
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF)
        return true;  // UTF-32 BE mark
    if (data.compare(0, 4, "<?xm") == 0)
        return true;
    if (b(0) == 0x4C && b(1) == 0x6F && b(2) == 0xA7 && b(3) == 0x94)
        return true;  // "<?xm" in EBCDIC
    if (b(0) == 0x3C && b(1) == 0x00 && b(3) == 0x00)
        return true;  // UTF-16 LE "<" (and "<?")
    if (b(0) == 0x00 && b(1) == 0x3C && b(2) == 0x00)
        return true;  // UTF-16 BE
    if (b(0) == 0x3C && b(1) == 0x00 && b(2) == 0x00 && b(3) == 0x00)
        return true;  // UTF-32 LE
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0x00 && b(3) == 0x3C)
        return true;  // UTF-32 BE
    return false;
}

void SplitName(const QStringView qualified, TXMLNodeRow &row)
{
    const std::string name = qualified.toString().toStdString();
    const size_t colon = name.find(':');
    if (colon == std::string::npos) {
        row.HasPrefix = false;
        row.Name = name;
    } else {
        row.HasPrefix = true;
        row.Prefix = name.substr(0, colon);
        row.Name = name.substr(colon + 1);
    }
}

} // namespace

const char *XMLSeverityName(TXMLSeverity severity)
{
    switch (severity) {
    case TXMLSeverity::Info: return "info";
    case TXMLSeverity::Hint: return "hint";
    case TXMLSeverity::Warn: return "warn";
    case TXMLSeverity::Fail: return "fail";
    }
    return "info";
}

void TXMLAnswerDocument::Report(TXMLSeverity severity, const std::string &message)
{
    if (OnMessage)
        OnMessage(kParserName, severity, message);
}

bool TXMLAnswerDocument::LoadFromDevice(QIODevice &device)
{
    if (!device.isSequential())
        device.seek(0);
    // Read from the device as the reader goes, a piece at a time: a copy of the whole answer
    // (or the whole answer decoded at once) would hold it in memory twice or three times over.
    const QByteArray head = device.peek(4);
    QXmlStreamReader reader(&device);
    return Load(reader, std::string(head.constData(), static_cast<size_t>(head.size())));
}

bool TXMLAnswerDocument::LoadFromBytes(const std::string &data)
{
    QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadFromDevice(buffer);
}

bool TXMLAnswerDocument::Load(QXmlStreamReader &reader, const std::string &head)
{
    rows_.clear();
    if (!KnownEncodingStart(head))
        Report(TXMLSeverity::Warn, "unknown encoding");  // read on as UTF-8

    struct OpenElement {
        int row;
        bool gotText;   // its first text child has been seen
        bool textOpen;  // that text may still go on (split by the reader)
    };
    std::vector<OpenElement> open;
    // Prefixes are kept as written; undeclared ones are no error, as in the answers we get.
    reader.setNamespaceProcessing(false);

    const auto endText = [&]() {
        if (!open.empty())
            open.back().textOpen = false;
    };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (OnProgress)
            OnProgress(kParserName, reader.characterOffset());
        switch (token) {
        case QXmlStreamReader::StartElement: {
            endText();
            TXMLNodeRow row;
            row.Id = static_cast<int>(rows_.size());
            row.Parent = open.empty() ? -1 : open.back().row;
            SplitName(reader.qualifiedName(), row);
            rows_.push_back(std::move(row));
            const int element = static_cast<int>(rows_.size()) - 1;
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                TXMLNodeRow attr;
                attr.Id = static_cast<int>(rows_.size());
                attr.Parent = element;
                attr.Attribute = true;
                SplitName(a.qualifiedName(), attr);
                attr.Value = a.value().toString().toStdString();
                rows_.push_back(std::move(attr));
            }
            open.push_back({element, false, false});
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            endText();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                OpenElement &top = open.back();
                if (!top.gotText) {
                    top.gotText = true;
                    top.textOpen = !reader.isCDATA();
                    rows_[top.row].Value = reader.text().toString().toStdString();
                } else if (top.textOpen && !reader.isCDATA()) {
                    rows_[top.row].Value += reader.text().toString().toStdString();
                } else {
                    top.textOpen = false;
                }
            }
            break;
        case QXmlStreamReader::ProcessingInstruction:
            endText();
            // A style-sheet declaration inside the document element is kept as a prologue row.
            if (!open.empty() && reader.processingInstructionTarget() == QLatin1String("xml-stylesheet")) {
                TXMLNodeRow row;
                row.Id = static_cast<int>(rows_.size());
                row.Parent = open.back().row;
                row.Prologue = true;
                row.Name = "xml-stylesheet";
                row.Value = reader.processingInstructionData().toString().trimmed().toStdString();
                rows_.push_back(std::move(row));
            }
            break;
        default:
            endText();
            break;
        }
    }
    if (reader.hasError()) {
        // A declaration with no element after it is a document without a root, not a broken one.
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && rows_.empty())
            return true;
        std::string message = reader.errorString().toStdString();
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            message = "stream ends early: " + message;
        message += " (line " + std::to_string(reader.lineNumber()) + ", column " +
                   std::to_string(reader.columnNumber()) + ")";
        rows_.clear();
        Report(TXMLSeverity::Fail, message);
        return false;
    }
    return true;
}
