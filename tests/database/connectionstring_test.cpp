/*
 * Table-driven tests of the connection-string helpers. ParseConnectionString splits a text into
 * server, service, folder, file and full path, and returns whether the database is local.
 * QuoteIdentifier and UnquoteIdentifier turn SQL names into their written form and back. Each case
 * carries its expected outputs, and every failure prints the input text.
 */
#include "database/access/connectionstring.h"

#include <gtest/gtest.h>

namespace {

// One expected split: the five outputs of ParseConnectionString, with its return value in local.
struct ParseCase {
    const char *text;
    const char *server, *service, *folder, *file, *path;
    bool local;
};

TEST(ParseConnectionString, SplitsServerServiceFolderAndFile)
{
    // A single character before the colon, or none, is read as part of a local path, so x:emp.fdb
    // stays local with the colon in the file name; a longer prefix names a server. With no
    // /service the service is gds_db, while srv/: shows that an empty written service stays empty.
    // A file without a folder gets '.'.
    const ParseCase cases[] = {
        {"srv/3051:C:\\data\\emp.fdb", "srv", "3051", "C:\\data", "emp.fdb", "C:\\data\\emp.fdb", false},
        {"C:\\data\\emp.fdb", "localhost", "gds_db", "C:\\data", "emp.fdb", "C:\\data\\emp.fdb", true},
        {"srv:emp.fdb", "srv", "gds_db", ".", "emp.fdb", "emp.fdb", false},
        {"srv:/db/emp.fdb", "srv", "gds_db", "/db", "emp.fdb", "/db/emp.fdb", false},
        {"x:emp.fdb", "localhost", "gds_db", ".", "x:emp.fdb", "x:emp.fdb", true},
        {"/var/db/emp.fdb", "localhost", "gds_db", "/var/db", "emp.fdb", "/var/db/emp.fdb", true},
        {"127.0.0.1/3050:/tmp/a/b.fdb", "127.0.0.1", "3050", "/tmp/a", "b.fdb", "/tmp/a/b.fdb", false},
        {"", "localhost", "gds_db", ".", "", "", true},
        {":x", "localhost", "gds_db", ".", ":x", ":x", true},
        {"srv/:", "srv", "", ".", "", "", false},
    };
    for (const ParseCase &c : cases) {
        // Outputs are preset to ? so that a case leaving one untouched fails instead of passing on
        // an empty default.
        std::string server = "?", service = "?", folder = "?", file = "?", path = "?";
        EXPECT_EQ(ParseConnectionString(c.text, server, service, folder, file, path), c.local) << c.text;
        EXPECT_EQ(server, c.server) << c.text;
        EXPECT_EQ(service, c.service) << c.text;
        EXPECT_EQ(folder, c.folder) << c.text;
        EXPECT_EQ(file, c.file) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }
}

TEST(QuoteIdentifier, PlainNamesUpperCasedOthersQuoted)
{
    // With upperOnly, only names already in upper case stay bare; otherwise plain names are
    // upper-cased. Names that start with a digit or hold spaces or bytes above 127 are quoted as
    // written. An already quoted name is kept, surrounding whitespace is trimmed, and blank input
    // gives an empty result.
    struct {
        const char *name;
        bool upperOnly;
        const char *expected;
    } cases[] = {
        {"cliente", false, "CLIENTE"},
        {"cliente", true, "\"cliente\""},
        {"CLIENTE", true, "CLIENTE"},
        {"RDB$FIELDS", true, "RDB$FIELDS"},
        {"_x1", false, "_X1"},
        {"1ABC", false, "\"1ABC\""},
        {"MI TABLA", false, "\"MI TABLA\""},
        {"a\xC3\xB1o", false, "\"a\xC3\xB1o\""},
        {"\"Ya Citado\"", false, "\"Ya Citado\""},
        {"  \tcliente \r\n", false, "CLIENTE"},
        {"", false, ""},
        {"   ", true, ""},
        // An inner quote is doubled so the name cannot end early.
        {"a\"b", false, "\"a\"\"b\""},
        {"x\" or 1=1 --", false, "\"x\"\" or 1=1 --\""},
        {"\"", false, "\"\"\"\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteIdentifier(c.name, c.upperOnly), c.expected) << c.name;
}

TEST(UnquoteIdentifier, InnerTextOrUpperCase)
{
    // A quoted name loses its quotes and keeps its case, a bare name is upper-cased, and a lone
    // quote character comes back as it is.
    EXPECT_EQ(UnquoteIdentifier("\"MiTabla\""), "MiTabla");
    EXPECT_EQ(UnquoteIdentifier("cliente"), "CLIENTE");
    EXPECT_EQ(UnquoteIdentifier("  \"a b\"  "), "a b");
    EXPECT_EQ(UnquoteIdentifier("\"\""), "");
    EXPECT_EQ(UnquoteIdentifier("\""), "\"");
    // Quote and unquote are each other's inverse for names that need quotes.
    for (const char *name : {"a\"b", "x\" or 1=1 --", "Mi \"Tabla\" 2"})
        EXPECT_EQ(UnquoteIdentifier(QuoteIdentifier(name, true)), name) << name;
}

} // namespace
