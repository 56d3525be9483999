/*
 * Checks ImportXMLStream, which reads an XML answer from a device and writes one row per node into
 * the XML table through the given transaction, replacing the rows that were there. Import wraps
 * the text in a QBuffer left at its end before handing it over. Rows reads only committed data, so
 * a test can tell whether the import committed, rolled back or left the caller's transaction open.
 * Former seeds a previous answer that every failed import must leave untouched.
 */
#include "database/xml/xmlimport.h"

#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"

#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class XMLImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = db.Connect();
        transaction = std::make_shared<TIBTransaction>(database);
    }
    // Returns the count of rows written, for example 2 for the former answer's two elements.
    int Import(const std::string &xml, const TXMLImportEvent &callback = nullptr)
    {
        QByteArray data = QByteArray::fromStdString(xml);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(data.size());  // read from the start whatever the position
        return ImportXMLStream(transaction, &buffer, callback);
    }
    std::vector<std::string> Rows()
    {
        return CommittedRows(database, "select ID, ESPACIO_DE_NOMBRE, NOMBRE, TIPO_PROLOGO, TIPO_ATRIBUTO, VALOR, "
                                       "PERTENECE_A, CERRADO from XML order by ID");
    }
    // Fills the table with a former answer.
    void Former()
    {
        ASSERT_EQ(Import(kDecl + "<antes><uno>1</uno></antes>"), 2);
        ASSERT_EQ(Rows(), kFormer);
    }
    // Unlike the document rows, the root's PERTENECE_A here is <null> rather than -1, and these
    // rows show CERRADO as S.
    const std::vector<std::string> kFormer{"0|<null>|antes|N|N|<null>|<null>|S", "1|<null>|uno|N|N|1|0|S"};
    TTestDB db;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
};

TEST_F(XMLImportTest, NodesBecomeRows)
{
    struct {
        std::string xml;
        std::vector<std::string> rows;
    } cases[] = {
        {kDecl + "<a/>", {"0|<null>|a|N|N|<null>|<null>|S"}},
        {kDecl + "<a x=\"1\">t<b/>u</a>",
         {"0|<null>|a|N|N|t|<null>|S", "1|<null>|x|N|S|1|0|S", "2|<null>|b|N|N|<null>|0|S"}},
        {kDecl + "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
                 "<sii:NumSerieFacturaEmisor>F-2024/001 \xC3\xB1</sii:NumSerieFacturaEmisor></env:Body></env:Envelope>",
         {"0|env|Envelope|N|N|<null>|<null>|S", "1|xmlns|env|N|S|http://schemas.xmlsoap.org/soap/envelope/|0|S",
          "2|env|Body|N|N|<null>|0|S", "3|sii|NumSerieFacturaEmisor|N|N|F-2024/001 \xC3\xB1|2|S"}},
        {kDecl + "<r>\n  <c>v</c>\n</r>", {"0|<null>|r|N|N|\n  |<null>|S", "1|<null>|c|N|N|v|0|S"}},
    };
    for (auto &c : cases) {
        // Each case sees only its own rows, so an import first deletes the previous ones.
        EXPECT_EQ(Import(c.xml), static_cast<int>(c.rows.size())) << c.xml;
        EXPECT_EQ(Rows(), c.rows) << c.xml;  // committed: the import started the transaction
        EXPECT_FALSE(transaction->InTransaction());
    }
}

TEST_F(XMLImportTest, CallbackSeesEveryNodeBeforeItsRow)
{
    std::vector<std::string> seen;
    const std::string longValue = "0123456789abcdefghi\xC3\xB1xyz";  // the 20th byte starts a character
    // The callback gets the value cut to its first 19 bytes, ending before that character, while
    // the row keeps all of it.
    Import(kDecl + "<a><NumSerieFacturaEmisor>" + longValue + "</NumSerieFacturaEmisor><b c=\"d\"/></a>",
           [&](int kind, const std::string &text, const std::string &value) {
               EXPECT_EQ(kind, 0);
               if (text.rfind("NODE:", 0) == 0)
                   seen.push_back(text + "=" + value);
           });
    // Attributes are reported as nodes too, with their value, as c=d.
    EXPECT_EQ(seen, (std::vector<std::string>{"NODE:a=", "NODE:NumSerieFacturaEmisor=0123456789abcdefghi",
                                              "NODE:b=", "NODE:c=d"}));
    // The row keeps the whole value.
    EXPECT_EQ(CommittedRows(database, "select VALOR from XML where ID = 1"), std::vector<std::string>{longValue});
}

// A non-XML page, a broken document and a declaration with no root each throw, leave the former
// rows in place and leave no transaction running.
TEST_F(XMLImportTest, RefusedInputKeepsFormerRows)
{
    Former();
    struct {
        std::string xml;
        std::string error;
    } cases[] = {
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html><body>502 Bad Gateway</body></html>",
         "XML error: [warn] TsdXmlParser: unknown encoding"},
        {kDecl + "<a><b></a>", "XML error: [fail] TsdXmlParser: "},
        {kDecl, "Error en el formato xml (no root)"},
    };
    for (auto &c : cases) {
        std::vector<int> kinds;
        try {
            Import(c.xml, [&](int kind, const std::string &, const std::string &) { kinds.push_back(kind); });
            // Reached only when the import returned instead of throwing.
            ADD_FAILURE() << "imported " << c.xml;
        } catch (const EZvoError &e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error);
        }
        EXPECT_EQ(Rows(), kFormer) << c.xml;
        EXPECT_FALSE(transaction->InTransaction());
    }
}

TEST_F(XMLImportTest, DatabaseErrorWhileWritingUndoesTheDeleteAndTheRows)
{
    Former();
    // The third row's value does not fit VALOR: two rows were written when it fails.
    const std::string tooLong(32001, 'x');
    const std::string xml = kDecl + "<nueva><a>1</a><b>" + tooLong + "</b></nueva>";
    // The import began its own transaction, so its rollback also brings back the deleted former
    // rows.
    EXPECT_THROW(Import(xml), EIBError);
    EXPECT_EQ(Rows(), kFormer);
    EXPECT_FALSE(transaction->InTransaction());

    // In the caller's running transaction: its own earlier work stays, the import's goes.
    transaction->StartTransaction();
    {
        TIBSQL q(transaction);
        q.SetSQL("insert into Z_DEPURACION (OBJETO) values ('bloqueo')");
        q.ExecQuery();
    }
    // Inside a running transaction the import's delete and rows are undone but the transaction
    // stays open, so the caller's earlier insert commits below.
    EXPECT_THROW(Import(xml), EIBError);
    EXPECT_TRUE(transaction->InTransaction());
    transaction->Commit();
    EXPECT_EQ(Rows(), kFormer);
    EXPECT_EQ(CommittedRows(database, "select OBJETO from Z_DEPURACION"), std::vector<std::string>{"bloqueo"});

    // A callback that stops the import half-way is a failure like any other.
    EXPECT_THROW(Import(kDecl + "<n><a/><b/><c/></n>",
                        [](int, const std::string &text, const std::string &) {
                            // Thrown from inside the callback at node b, the error leaves the
                            // import and undoes its work.
                            if (text == "NODE:b")
                                throw EZvoError("interrumpido");
                        }),
                 EZvoError);
    EXPECT_EQ(Rows(), kFormer);
}

TEST_F(XMLImportTest, CharactersTheDatabaseCannotHoldBecomeQuestionMarksAndAreCounted)
{
    // Captures warnings so the count of replaced characters can be checked.
    TTraceCapture trace(tlWarning);
    // The three- and four-byte sequences each become one ?, while the two-byte one in bien is
    // kept; one in the attribute plus two in b gives the 3 in the trace. The attribute, also named
    // a, comes before the element a.
    EXPECT_EQ(Import(kDecl + "<n a=\"\xE4\xB8\xAD\"><a>bien \xC3\xB1</a><b>\xE4\xB8\xAD x \xF0\x9F\x98\x80</b></n>"), 4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0|<null>|n|N|N|<null>|<null>|S", "1|<null>|a|N|S|?|0|S",
                                                "2|<null>|a|N|N|bien \xC3\xB1|0|S", "3|<null>|b|N|N|? x ?|0|S"}));
    EXPECT_TRUE(trace.Contains("ImportXMLStream: 3 caracteres")) << trace.Text();
}

TEST_F(XMLImportTest, CallersTransactionStaysOpen)
{
    Former();
    transaction->StartTransaction();
    // The import writes but does not commit a transaction it did not start.
    EXPECT_EQ(Import(kDecl + "<nueva/>"), 1);
    EXPECT_TRUE(transaction->InTransaction());
    EXPECT_EQ(Rows(), kFormer);  // not committed yet
    transaction->Commit();
    EXPECT_EQ(Rows(), std::vector<std::string>{"0|<null>|nueva|N|N|<null>|<null>|S"});
}

TEST_F(XMLImportTest, NothingWithoutTransactionOrDatabase)
{
    QBuffer buffer;
    // A null transaction, or one with no database, writes nothing and returns 0.
    EXPECT_EQ(ImportXMLStream(nullptr, &buffer, nullptr), 0);
    auto orphan = std::make_shared<TIBTransaction>();
    EXPECT_EQ(ImportXMLStream(orphan, &buffer, nullptr), 0);
}

} // namespace
