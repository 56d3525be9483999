/*
 * Checks how TXMLAnswerDocument turns raw bytes into a flat list of node rows, and how
 * TXMLProgressWrapper relays the reader's messages to a callback. Load mirrors the import: it
 * attaches a wrapper, loads the bytes, and keeps the rows and the root flag even when loading
 * throws. Describe prints each row as one pipe-separated string, so each case compares as a vector
 * of strings. The wrapper tests count progress events and check that the reader's own handler
 * still works once the wrapper is gone.
 */
#include "database/xml/xmlanswerdocument.h"
#include "database/xml/xmlprogresswrapper.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// Accepted cases open with this declaration because input with neither a declaration nor a
// byte-order mark is refused as an unknown encoding.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Kind 1 comes with a [warn] text and kind 2 with [fail]; progress reports use kind 0.
struct Msg {
    int kind;
    std::string text;
};

// Loads through the wrapper as the import does, and keeps what the callback got.
struct Loaded {
    std::vector<TXMLNodeRow> rows;
    std::vector<Msg> messages;
    std::string error;
    bool hasRoot = false;
};

Loaded Load(const std::string &xml)
{
    Loaded out;
    TXMLAnswerDocument doc;
    try {
        // With the last argument true, a reported warning or failure also throws EZvoError
        // carrying the same text.
        TXMLProgressWrapper wrapper(
            [&](int kind, const std::string &text, const std::string &) {
                // rfind at position 0 matches only at the start, so every message not beginning
                // with PROGRESS: is kept.
                if (text.rfind("PROGRESS:", 0) != 0)
                    out.messages.push_back({kind, text});
            },
            10000, &doc, true);
        doc.LoadFromBytes(xml);
    } catch (const EZvoError &e) {
        out.error = e.what();
    }
    // Read after the try block so the refusal cases can check that a failed load left no rows.
    out.rows = doc.Rows();
    out.hasRoot = doc.HasDocumentElement();
    return out;
}

std::string Describe(const TXMLNodeRow &r)
{
    // A missing prefix and an empty value both print <null>; attribute x="1", as row 1 under root
    // 0, prints 1|0|<null>|x|NS|1.
    return std::to_string(r.Id) + "|" + std::to_string(r.Parent) + "|" + (r.HasPrefix ? r.Prefix : "<null>") + "|" +
           r.Name + "|" + (r.Prologue ? "S" : "N") + (r.Attribute ? "S" : "N") + "|" +
           (r.Value.empty() ? "<null>" : r.Value);
}

std::vector<std::string> Describe(const std::vector<TXMLNodeRow> &rows)
{
    std::vector<std::string> out;
    for (const TXMLNodeRow &r : rows)
        out.push_back(Describe(r));
    return out;
}

// Ids follow document order, with attributes right after their element. Only the first text child
// sets a value, so the u after <b/> is dropped. A processing instruction inside an element becomes
// a prologue row.
TEST(XMLAnswerDocument, RowsInDocumentOrder)
{
    struct {
        std::string xml;
        std::vector<std::string> rows;
    } cases[] = {
        {kDecl + "<a/>", {"0|-1|<null>|a|NN|<null>"}},
        {kDecl + "<a x=\"1\">t<b/>u</a>", {"0|-1|<null>|a|NN|t", "1|0|<null>|x|NS|1", "2|0|<null>|b|NN|<null>"}},
        {kDecl + "<env:Envelope xmlns:env=\"urn:e\"><env:Body/></env:Envelope>",
         {"0|-1|env|Envelope|NN|<null>", "1|0|xmlns|env|NS|urn:e", "2|0|env|Body|NN|<null>"}},
        // Comments, processing instructions and CDATA give no rows; the first text or
        // CDATA child is the value, escapes resolved.
        {kDecl + "<!-- c --><?pi x?><r><!--k--><![CDATA[<raw>]]>tail<?p y?></r><!-- after -->",
         {"0|-1|<null>|r|NN|<raw>"}},
        {kDecl + "<r>a &amp; b &#65;<c/></r>", {"0|-1|<null>|r|NN|a & b A", "1|0|<null>|c|NN|<null>"}},
        // Indentation is kept and becomes the value of an element whose first content it is.
        {kDecl + "<r>\n  <c>v</c>\n</r>", {"0|-1|<null>|r|NN|\n  ", "1|0|<null>|c|NN|v"}},
        {"\xEF\xBB\xBF<r>\xC3\xB1</r>", {"0|-1|<null>|r|NN|\xC3\xB1"}},
        {kDecl + "<r><?xml-stylesheet href=\"s.xsl\"?></r>",
         {"0|-1|<null>|r|NN|<null>", "1|0|<null>|xml-stylesheet|SN|href=\"s.xsl\""}},
        {kDecl + "<a><b><c x='1'/></b><d/></a>",
         {"0|-1|<null>|a|NN|<null>", "1|0|<null>|b|NN|<null>", "2|1|<null>|c|NN|<null>", "3|2|<null>|x|NS|1",
          "4|0|<null>|d|NN|<null>"}},
    };
    for (const auto &c : cases) {
        const Loaded l = Load(c.xml);
        EXPECT_EQ(l.error, "") << c.xml;
        EXPECT_EQ(Describe(l.rows), c.rows) << c.xml;
    }
}

TEST(XMLAnswerDocument, UTF16WithoutMarkIsRead)
{
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00f1</r>";
    std::string bytes;
    // Bytes are laid out low byte first with no byte-order mark, and the value must come back as
    // the UTF-8 bytes of the same character.
    for (char16_t ch : text) {
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>(ch >> 8);
    }
    const Loaded l = Load(bytes);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(Describe(l.rows), std::vector<std::string>{"0|-1|<null>|r|NN|\xC3\xB1"});
}

// The exception text must be 'XML error: ' plus the callback's first message, and no rows may
// survive; encoding refusals come as kind 1, broken content as kind 2.
TEST(XMLAnswerDocument, RefusedInputKeepsNoRowsAndReportsFirst)
{
    struct {
        std::string xml;
        std::string error;  // the start of the exception message
        int kind;
    } cases[] = {
        {"<!DOCTYPE HTML><html><body>Error 500</body></html>", "XML error: [warn] TsdXmlParser: unknown encoding", 1},
        {"<a/>", "XML error: [warn] TsdXmlParser: unknown encoding", 1},
        {"", "XML error: [warn] TsdXmlParser: unknown encoding", 1},
        {"  " + kDecl + "<a/>", "XML error: [warn] TsdXmlParser: unknown encoding", 1},
        {kDecl + "<a><b></a>", "XML error: [fail] TsdXmlParser: ", 2},
        {kDecl + "<a><b>text", "XML error: [fail] TsdXmlParser: stream ends early", 2},
        {kDecl + "<a>\xFF\xFE</a>", "XML error: [fail] TsdXmlParser: ", 2},
        {kDecl + "<a>&nope;</a>", "XML error: [fail] TsdXmlParser: ", 2},
        // Our reader holds names to the namespace form: one colon at most.
        {kDecl + "<a:b:c/>", "XML error: [fail] TsdXmlParser: ", 2},
    };
    for (const auto &c : cases) {
        const Loaded l = Load(c.xml);
        EXPECT_EQ(l.error.substr(0, c.error.size()), c.error) << c.xml;
        EXPECT_TRUE(l.rows.empty()) << c.xml;
        ASSERT_FALSE(l.messages.empty()) << c.xml;
        EXPECT_EQ(l.messages.front().kind, c.kind) << c.xml;
        EXPECT_EQ("XML error: " + l.messages.front().text, l.error) << c.xml;
    }
}

// Parsing succeeds without any element; the import reports this state as its own no root error.
TEST(XMLAnswerDocument, DeclarationAloneHasNoRoot)
{
    const Loaded l = Load(kDecl + "<!-- nothing -->");
    EXPECT_EQ(l.error, "");
    EXPECT_FALSE(l.hasRoot);
}

TEST(XMLProgressWrapper, ReportsEveryIntervalAndRestoresHandlers)
{
    TXMLAnswerDocument doc;
    int saved = 0;
    doc.OnProgress = [&](const char *, int64_t) { ++saved; };
    std::vector<std::string> progress;
    {
        TXMLProgressWrapper wrapper(
            [&](int kind, const std::string &text, const std::string &value) {
                EXPECT_EQ(kind, 0);
                EXPECT_EQ(value, "");
                progress.push_back(text);
            },
            3, &doc, true);
        doc.LoadFromBytes(kDecl + "<a><b/><c/><d/><e/></a>");
    }
    // The reader's events reach the handler it had, and every third one the callback.
    ASSERT_GT(saved, 6);
    // With an interval of 3, eight events give two reports; a remainder is not reported.
    EXPECT_EQ(progress.size(), static_cast<size_t>(saved / 3));
    for (const std::string &p : progress)
        EXPECT_EQ(p.rfind("PROGRESS:", 0), 0u) << p;
    // The wrapper is destroyed by now: later events still reach the counting handler but no longer
    // the callback.
    const int before = saved;
    doc.LoadFromBytes(kDecl + "<a/>");
    EXPECT_GT(saved, before);
    EXPECT_EQ(progress.size(), static_cast<size_t>(before / 3));
}

TEST(XMLProgressWrapper, WithoutRaiseFlagReadsOn)
{
    TXMLAnswerDocument doc;
    std::vector<int> kinds;
    TXMLProgressWrapper wrapper([&](int kind, const std::string &, const std::string &) { kinds.push_back(kind); }, 10000,
                                &doc, false);
    EXPECT_NO_THROW(doc.LoadFromBytes("<a/>"));  // unknown encoding, read on as UTF-8
    EXPECT_EQ(kinds, std::vector<int>{1});
    EXPECT_EQ(doc.Rows().size(), 1u);
}

TEST(XMLAnswerDocument, ReadsFromDeviceStart)
{
    QByteArray data = QByteArray::fromStdString(kDecl + "<a>x</a>");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Moved off the start on purpose; the load still reads the whole text.
    buffer.seek(5);
    TXMLAnswerDocument doc;
    EXPECT_TRUE(doc.LoadFromDevice(buffer));
    ASSERT_EQ(doc.Rows().size(), 1u);
    EXPECT_EQ(doc.Rows()[0].Value, "x");
}

} // namespace
