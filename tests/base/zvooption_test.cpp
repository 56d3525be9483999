/*
 * Tests the XML persistence and copying of option objects. A root built by CreateRoot writes only
 * the properties that differ from their defaults, and reads values in several textual forms. It
 * reports conversion and parse errors with the file and line, and keeps foreign content when it
 * updates an existing file. It remembers the files it loaded so that its destructor can write them
 * back when it is modified. The test classes declare one property of each kind the walks handle,
 * plus a nested sub-option, a collection and an array. Further tests check deep copies through
 * Assign and its refusal when names or types do not match.
 */
#include "base/options/zvooption.h"

#include "base/options/zvoappopt.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>

#include <fstream>
#include <sstream>

// Option classes of the tests: every group of property kinds the walks know.
class TTestSub : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string Conexion READ Conexion WRITE SetConexion)
    Q_PROPERTY(bool Activo READ Activo WRITE SetActivo)
    Q_PROPERTY(int Numero READ Numero WRITE SetNumero)
public:
    // Q_INVOKABLE lets the meta-object system construct instances through
    // QMetaObject::newInstance, as array items read back from a file need.
    Q_INVOKABLE TTestSub() = default;
    std::string Conexion() const { return conexion_; }
    void SetConexion(const std::string &v) { conexion_ = v; }
    bool Activo() const { return activo_; }
    void SetActivo(bool v) { activo_ = v; }
    int Numero() const { return numero_; }
    void SetNumero(int v) { numero_ = v; }

private:
    std::string conexion_;
    bool activo_ = false;
    // Numero defaults to 7, so a file holds Numero only when it differs. Setting it back to 7
    // removes it, and setting it to 0 makes it appear.
    int numero_ = 7;
};

class TTestOpt : public TZvoOption {
    Q_OBJECT
public:
    // Q_ENUM gives the meta-object the value names, so Color is written and read by name, such as
    // clAzul, and read without regard to case.
    enum TColor { clRojo, clVerde, clAzul };
    Q_ENUM(TColor)
    enum TDia { dLunes = 1, dMartes = 2, dMiercoles = 4 };
    // The values are powers of two so they combine. dLunes|dMiercoles is 5, written as
    // "dLunes,dMiercoles".
    Q_DECLARE_FLAGS(TDias, TDia)
    Q_FLAG(TDias)

private:
    // Q_PROPERTY works in the private section too. The saved files list attributes in this
    // declaration order. The pointer properties have no WRITE and are walked as nested options, a
    // collection and an array.
    Q_PROPERTY(std::string Nombre READ Nombre WRITE SetNombre)
    Q_PROPERTY(bool Activo READ Activo WRITE SetActivo)
    Q_PROPERTY(qint16 Puerto READ Puerto WRITE SetPuerto)
    Q_PROPERTY(qint64 Grande READ Grande WRITE SetGrande)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TDias Dias READ Dias WRITE SetDias)
    Q_PROPERTY(double Factor READ Factor WRITE SetFactor)
    Q_PROPERTY(TTestSub *SUB READ SUB)
    Q_PROPERTY(TZvoInstalaciones *LISTA READ LISTA)
    Q_PROPERTY(TZvoOptionArrayBase *Items READ Items)

public:
    // The sub-option is created through CreateSubOption with the name "SUB", which is also its
    // element name in the file and its name in trace output.
    Q_INVOKABLE TTestOpt() : lista_(std::make_unique<TZvoInstalaciones>())
    {
        sub_ = CreateSubOption<TTestSub>("SUB");
    }
    // Writing pending changes here is what makes a reset root update its remembered files, as
    // ExtensionsAndRememberedFiles checks.
    ~TTestOpt() override { SaveIfModified(); }

    std::string Nombre() const { return nombre_; }
    void SetNombre(const std::string &v) { nombre_ = v; }
    bool Activo() const { return activo_; }
    void SetActivo(bool v) { activo_ = v; }
    qint16 Puerto() const { return puerto_; }
    void SetPuerto(qint16 v) { puerto_ = v; }
    qint64 Grande() const { return grande_; }
    void SetGrande(qint64 v) { grande_ = v; }
    TColor Color() const { return color_; }
    void SetColor(TColor v) { color_ = v; }
    TDias Dias() const { return dias_; }
    void SetDias(TDias v) { dias_ = v; }
    double Factor() const { return factor_; }
    void SetFactor(double v) { factor_ = v; }
    TTestSub *SUB() const { return sub_; }
    TZvoInstalaciones *LISTA() const { return lista_.get(); }
    // The getter is const but the property exposes a mutable base pointer, hence the const_cast.
    TZvoOptionArrayBase *Items() const { return const_cast<TZvoOptionArray<TTestSub> *>(&items_); }
    // This typed access to the array is what tests use to resize it and set items. The property
    // above only offers the base type.
    TZvoOptionArray<TTestSub> &ItemArray() { return items_; }

private:
    std::string nombre_;
    bool activo_ = false;
    qint16 puerto_ = 0;
    qint64 grande_ = 0;
    TColor color_ = clRojo;
    // Default-constructed flags are empty, so under SaveAll this property is written as Dias="".
    TDias dias_;
    double factor_ = 1.5;
    // Set once in the constructor and never reassigned.
    TTestSub *sub_ = nullptr;
    std::unique_ptr<TZvoInstalaciones> lista_;
    TZvoOptionArray<TTestSub> items_;
};

// This provides operator| on TDia values so that their combination yields TDias rather than int.
Q_DECLARE_OPERATORS_FOR_FLAGS(TTestOpt::TDias)

class TTestOptDerived : public TTestOpt {
    Q_OBJECT
    Q_PROPERTY(std::string Extra READ Extra WRITE SetExtra)
public:
    // Adds one property the base lacks, so Assign can be tried from descendant to ancestor and
    // back.
    Q_INVOKABLE TTestOptDerived() = default;
    std::string Extra() const { return extra_; }
    void SetExtra(const std::string &v) { extra_ = v; }

private:
    std::string extra_;
};

// Same names, one of another type: copies between it and TTestSub are refused.
class TOtherSub : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string Conexion READ Conexion WRITE SetConexion)
    Q_PROPERTY(std::string Activo READ Activo WRITE SetActivo)
    Q_PROPERTY(int Numero READ Numero WRITE SetNumero)
public:
    // The same three names as TTestSub, but Activo is a string here while it is a bool there.
    Q_INVOKABLE TOtherSub() = default;
    std::string Conexion() const { return {}; }
    void SetConexion(const std::string &) {}
    std::string Activo() const { return {}; }
    void SetActivo(const std::string &) {}
    int Numero() const { return 0; }
    void SetNumero(int) {}
};

// A QVariant property falls outside the handled kinds. Save reports it as tkVariant, and load
// answers "Tipo no soportado."
class TUnsupported : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(QVariant Raro READ Raro WRITE SetRaro)
public:
    Q_INVOKABLE TUnsupported() = default;
    QVariant Raro() const { return raro_; }
    void SetRaro(const QVariant &v) { raro_ = v; }

private:
    QVariant raro_;
};

namespace {

// If the file is missing, nothing is inserted and the result is "". One test relies on this to
// check that a file was never written.
std::string ReadFile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string &name, const std::string &text)
{
    // Binary mode and truncation make the file hold exactly these bytes, as malformed-input cases
    // need.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

// Returns the exception text, or a sentinel that cannot match any expected message, so a call that
// throws nothing fails the comparison visibly. Only std::exception descendants are caught.
std::string Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<no exception>";
}

bool Contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

// Root element "TEST", second root "SEGUNDA" used by SaveXML(…, true), TTestOpt's meta-object as
// the class the instance must inherit from, and ".vqz" as the overlay extension.
std::unique_ptr<TTestOpt> NewRoot()
{
    return TZvoOption::CreateRoot<TTestOpt>("TEST", "SEGUNDA", &TTestOpt::staticMetaObject, ".vqz");
}

class OptionFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh directory that QTemporaryDir removes when the fixture is destroyed.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const std::string &name) const { return dir_.path().toStdString() + "/" + name; }
    QTemporaryDir dir_;
};

// The declaration put at the head of files the code creates. Files read without one keep having
// none.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

}  // namespace

TEST_F(OptionFileTest, NewFileHoldsOnlyWhatDiffersInDeclarationOrder)
{
    auto o = NewRoot();
    std::string f = Path("a.xml");
    o->SaveToFile(f);
    // With everything at its default, only the structure is written: an empty SUB, LISTA with its
    // empty list, and an empty Items.
    EXPECT_EQ(std::string(kHead) + "<TEST>\n  <SUB/>\n  <LISTA>\n    <list/>\n  </LISTA>\n  <Items/>\n</TEST>\n", ReadFile(f));

    // The text mixes non-ASCII letters with XML-special characters. The expected output keeps the
    // letters as UTF-8 and escapes & < > as entities.
    o->SetNombre("Ñandú & <co>");
    o->SetActivo(true);
    o->SetColor(TTestOpt::clAzul);
    o->SetDias(TTestOpt::dLunes | TTestOpt::dMiercoles);
    o->SetFactor(2.25);
    // A value below the 32-bit range, which checks that qint64 goes through the file intact.
    o->SetGrande(-9000000000LL);
    o->SUB()->SetNumero(0);
    // Puerto is left at 0, so it does not appear among the attributes, and Activo is written as
    // "Si".
    o->SaveToFile(f);
    EXPECT_EQ(std::string(kHead) +
                  "<TEST Nombre=\"Ñandú &amp; &lt;co&gt;\" Activo=\"Si\" Grande=\"-9000000000\" Color=\"clAzul\" "
                  "Dias=\"dLunes,dMiercoles\" Factor=\"2.25\">\n  <SUB Numero=\"0\"/>\n  <LISTA>\n    <list/>\n  </LISTA>\n  <Items/>\n</TEST>\n",
              ReadFile(f));

    // A second root reading the same file must reproduce every changed value, including the
    // escaped name.
    auto back = NewRoot();
    back->LoadFromFile(f);
    EXPECT_EQ("Ñandú & <co>", back->Nombre());
    EXPECT_TRUE(back->Activo());
    EXPECT_EQ(TTestOpt::clAzul, back->Color());
    EXPECT_EQ(TTestOpt::TDias(TTestOpt::dLunes | TTestOpt::dMiercoles), back->Dias());
    EXPECT_EQ(2.25, back->Factor());
    EXPECT_EQ(-9000000000LL, back->Grande());
    EXPECT_EQ(0, back->SUB()->Numero());

    // Back to the defaults: the attributes go.
    o->SetActivo(false);
    // The empty string is Nombre's default, so it leaves the file like false does for Activo.
    o->SetNombre("");
    o->SaveToFile(f);
    EXPECT_FALSE(Contains(ReadFile(f), "Activo"));
    EXPECT_FALSE(Contains(ReadFile(f), "Nombre"));
}

TEST_F(OptionFileTest, ValueTextsAsRead)
{
    struct Case {
        const char *attr;
        const char *value;
        bool activo;
    };
    // True is accepted as si, Sí, true, 1 or YES in any case. The rest, including the empty
    // string, reads as false. The last case checks that attribute names match without regard to
    // case.
    const Case booleans[] = {{"Activo", "si", true},     {"Activo", "Sí", true},    {"Activo", "true", true},
                             {"Activo", "1", true},      {"Activo", "YES", true},   {"Activo", "No", false},
                             {"Activo", "0", false},     {"Activo", "false", false}, {"Activo", "", false},
                             {"activo", "Si", true}};  // names without regard to case
    for (const Case &c : booleans) {
        auto o = NewRoot();
        // Starting from the opposite value proves that the load set the field, rather than it
        // keeping its default.
        o->SetActivo(!c.activo);
        // The root element is X, not TEST: reading does not require the root name to match.
        o->LoadXMLFromBytes(QByteArray("<X ") + c.attr + "=\"" + c.value + "\"/>", "mem");
        EXPECT_EQ(c.activo, o->Activo()) << c.attr << "=" << c.value;
    }
    auto o = NewRoot();
    // The set may come in brackets with spaces and in any order. The enum name matches in any
    // case. Nombre comes from a child element, and SUB has both a lowercase attribute and an
    // element for Conexion.
    o->LoadXMLFromBytes("<X Dias='[dMartes, dLunes]' Color='CLVERDE' Puerto='-12'><Nombre>elemento</Nombre>"
                        "<SUB conexion='attr'><Conexion>elem</Conexion></SUB></X>",
                        "mem");
    EXPECT_EQ(TTestOpt::TDias(TTestOpt::dLunes | TTestOpt::dMartes), o->Dias());
    EXPECT_EQ(TTestOpt::clVerde, o->Color());
    EXPECT_EQ(-12, o->Puerto());
    EXPECT_EQ("elemento", o->Nombre());
    EXPECT_EQ("attr", o->SUB()->Conexion());  // the attribute wins over the element
}

TEST_F(OptionFileTest, ConversionErrorsNameValueKindFileAndLine)
{
    struct Case {
        const char *xml;
        const char *message;
    };
    const Case cases[] = {
        {"<X>\n<SUB Numero='abc'/></X>", "SUB.Numero: Error al convertir el valor \"abc\" a un tkInteger. (f.xml, línea 2)"},
        {"<X Puerto='40000'/>", "X.Puerto: Error al convertir el valor \"40000\" a un tkInteger. (f.xml, línea 1)"},
        {"<X Dias='dLunes,dDomingo'/>", "X.Dias: Error al convertir el valor \"dLunes,dDomingo\" a un tkSet."},
        {"<X Color='clNegro'/>", "X.Color: Error al convertir el valor \"clNegro\" a un tkEnumeration."},
        {"<X Grande='12x'/>", "X.Grande: Error al convertir el valor \"12x\" a un tkInt64."},
        {"<X Factor='uno'/>", "\"uno\" is an invalid float"},
    };
    for (const Case &c : cases) {
        auto o = NewRoot();
        std::string msg = Message([&] { o->LoadXMLFromBytes(c.xml, "f.xml"); });
        EXPECT_TRUE(Contains(msg, c.message)) << msg;
        // Every message must name the file passed to LoadXMLFromBytes.
        EXPECT_TRUE(Contains(msg, "f.xml")) << msg;
    }
}

TEST_F(OptionFileTest, MalformedFilesNameFileAndLineAndStayAsTheyWere)
{
    const char *bad[] = {
        "<TEST Nombre='x'>\n  <SUB>\n</TEST>\n",          // mismatched tags
        "<TEST Nombre='x'>\n  <SUB Numero='1'",             // truncated
        "{\"TEST\": {\"Nombre\": \"x\"}}\n",               // not XML at all
        "",                                                 // empty file
        "<TEST a='1' a='2'/>",                              // duplicate attribute
        "<TEST>&desconocida;</TEST>",                       // undeclared entity
        "<?xml version=\"1.0\"?>\n<!-- only a comment -->\n",  // no root element
        "<A/><B/>",                                         // two roots
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        std::string f = Path("bad.xml");
        WriteFile(f, text);
        auto o = NewRoot();
        // A known value before the failing load lets the test check that nothing was applied
        // partially.
        o->SetNombre("antes");
        std::string msg = Message([&] { o->LoadFromFile(f); });
        EXPECT_TRUE(Contains(msg, "Error en el fichero XML " + f + ", línea ")) << msg;
        EXPECT_EQ("antes", o->Nombre());
        // The failed file is not added to LoadedFiles, so a later destructor save cannot overwrite
        // it.
        EXPECT_EQ(0, o->LoadedFiles().Count());  // a broken file is not remembered, so never overwritten
        // Saving over it refuses too, and leaves it as it was.
        o->SetNombre("otro");
        EXPECT_TRUE(Contains(Message([&] { o->SaveToFile(f); }), "Error en el fichero XML " + f));
        // The bytes must match what WriteFile put there, including the empty file.
        EXPECT_EQ(text, ReadFile(f));
    }
    // Too deep a nesting is refused instead of exhausting the stack.
    std::string deep;
    // 5000 unclosed levels must raise the nesting error and not recurse until the stack is
    // exhausted.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    auto o = NewRoot();
    EXPECT_TRUE(Contains(Message([&] { o->LoadXMLFromBytes(QByteArray::fromStdString(deep), "deep"); }),
                         "demasiados niveles"));
}

TEST_F(OptionFileTest, UpdateKeepsForeignContentAndIsByteStable)
{
    std::string f = Path("keep.xml");
    // The file carries a root of another name, unknown attributes, a namespace, comments, mixed
    // text, CDATA and a processing instruction. All of these must survive an update.
    const std::string original = std::string(kHead) +
                                 "<!-- cabecera -->\n"
                                 "<OTRA_RAIZ Desconocido=\"1\" nombre=\"viejo\" xmlns:z=\"urn:z\">\n"
                                 "  <!-- nota -->\n"
                                 "  <Extra z:a=\"b\">texto <b>mixto</b></Extra>\n"
                                 "  <SUB Numero=\"3\" Otro=\"x\">\n"
                                 "    <Hijo/>\n"
                                 "  </SUB>\n"
                                 "  <Activo>Si</Activo>\n"
                                 "  <![CDATA[raw <data>]]>\n"
                                 "  <?proc instruccion?>\n"
                                 "</OTRA_RAIZ>\n";
    WriteFile(f, original);
    auto o = NewRoot();
    o->LoadFromFile(f);
    // The lowercase attribute nombre still fills Nombre because names match without regard to
    // case.
    EXPECT_EQ("viejo", o->Nombre());
    EXPECT_TRUE(o->Activo());
    o->SetNombre("nuevo");
    o->SUB()->SetConexion("db");
    o->SaveToFile(f);
    const std::string first = ReadFile(f);
    // The update changes nombre in place and appends Conexion after SUB's existing attributes. It
    // splits the mixed text onto indented lines and adds the LISTA and Items the file lacked at
    // the end of the root.
    EXPECT_EQ(std::string(kHead) +
                  "<!-- cabecera -->\n"
                  "<OTRA_RAIZ Desconocido=\"1\" nombre=\"nuevo\" xmlns:z=\"urn:z\">\n"
                  "  <!-- nota -->\n"
                  "  <Extra z:a=\"b\">\n"
                  "    texto\n"
                  "    <b>mixto</b>\n"
                  "  </Extra>\n"
                  "  <SUB Numero=\"3\" Otro=\"x\" Conexion=\"db\">\n"
                  "    <Hijo/>\n"
                  "  </SUB>\n"
                  "  <Activo>Si</Activo>\n"
                  "  <![CDATA[raw <data>]]>\n"
                  "  <?proc instruccion?>\n"
                  "  <LISTA>\n    <list/>\n  </LISTA>\n"
                  "  <Items/>\n"
                  "</OTRA_RAIZ>\n",
              first);
    auto again = NewRoot();
    again->LoadFromFile(f);
    // Loading and saving the result again must give identical bytes, so repeated saves do not keep
    // growing or reformatting the file.
    again->SaveToFile(f);
    EXPECT_EQ(first, ReadFile(f));
}

// A value kept as a child element and set back to its default must not come back from the file.
TEST_F(OptionFileTest, ChildElementSetBackToDefaultIsRemoved)
{
    std::string f = Path("elem.xml");
    // Values stored as child elements rather than attributes, and no XML declaration.
    WriteFile(f, "<TEST><Activo>Si</Activo><Nombre>viejo</Nombre><SUB><Numero>9</Numero></SUB></TEST>");
    auto o = NewRoot();
    o->LoadFromFile(f);
    ASSERT_TRUE(o->Activo());
    ASSERT_EQ(9, o->SUB()->Numero());
    o->SetActivo(false);
    o->SetNombre("nuevo");
    // 7 is Numero's default, so its element must be dropped.
    o->SUB()->SetNumero(7);
    o->SaveToFile(f);
    auto back = NewRoot();
    back->LoadFromFile(f);
    EXPECT_FALSE(back->Activo());
    EXPECT_EQ("nuevo", back->Nombre());
    EXPECT_EQ(7, back->SUB()->Numero());
    // The file had no declaration, and gets none.
    EXPECT_EQ(std::string() + "<TEST>\n  <Nombre>nuevo</Nombre>\n  <SUB/>\n  <LISTA>\n    <list/>\n  </LISTA>\n  <Items/>\n</TEST>\n",
              ReadFile(f));
}

TEST_F(OptionFileTest, ExtensionsAndRememberedFiles)
{
    auto o = NewRoot();
    // Three loads of files that do not exist. The uppercase .XML extension is accepted, and its
    // entry is later replaced by dos.xml.
    o->LoadFromFile(Path("uno.XML"));  // missing files are remembered too
    o->LoadFromFile(Path("dos.xml"));
    o->LoadFromFile(Path("capa.vqz"));
    // LoadedFiles keeps one path per extension, so the later .xml load replaced uno.XML and the
    // count stays at 2.
    EXPECT_EQ(Path("dos.xml"), o->LoadedFiles().Values(".xml"));
    EXPECT_EQ(Path("capa.vqz"), o->LoadedFiles().Values(".vqz"));
    EXPECT_EQ(2, o->LoadedFiles().Count());
    // Unknown extensions include a known one followed by another suffix, and a name with no
    // extension. Load and save both refuse them with the same message.
    for (const std::string &bad : {Path("x.txt"), Path("x.xml.bak"), Path("sin_extension")}) {
        EXPECT_EQ("La extensión del fichero de opciones " + bad + " está desconocida.",
                  Message([&] { o->LoadFromFile(bad); }));
        EXPECT_EQ("La extensión del fichero de opciones " + bad + " está desconocida.",
                  Message([&] { o->SaveToFile(bad); }));
    }
    EXPECT_EQ(2, o->LoadedFiles().Count());

    // Modified options write every remembered file when they go.
    o->SetNombre("cambiado");
    // The test sets the modified flag explicitly before the root is destroyed.
    o->SetModified(true);
    // Destroying the root runs SaveIfModified, which writes each remembered file. uno.XML is no
    // longer remembered and is never created.
    o.reset();
    EXPECT_TRUE(Contains(ReadFile(Path("dos.xml")), "Nombre=\"cambiado\""));
    EXPECT_TRUE(Contains(ReadFile(Path("capa.vqz")), "Nombre=\"cambiado\""));
    EXPECT_EQ("", ReadFile(Path("uno.XML")));
}

TEST_F(OptionFileTest, SaveAllSecondRootAndNoRootName)
{
    auto o = NewRoot();
    // SaveAll writes every property, defaults included, which fixes the textual form of each
    // default value.
    o->SetSaveAll(true);
    std::string f = Path("all.xml");
    o->SaveToFile(f);
    EXPECT_EQ(std::string(kHead) +
                  "<TEST Nombre=\"\" Activo=\"No\" Puerto=\"0\" Grande=\"0\" Color=\"clRojo\" Dias=\"\" Factor=\"1.5\">\n"
                  "  <SUB Conexion=\"\" Activo=\"No\" Numero=\"7\"/>\n"
                  "  <LISTA AsString=\"\">\n    <list/>\n  </LISTA>\n"
                  "  <Items>\n    <Item Conexion=\"\" Activo=\"No\" Numero=\"7\"/>\n  </Items>\n"
                  "</TEST>\n",
              ReadFile(f));
    o->SetSaveAll(false);
    // Passing true writes the second root name, SEGUNDA, instead of TEST.
    o->SaveXML(Path("second.xml"), true);
    EXPECT_TRUE(Contains(ReadFile(Path("second.xml")), "<SEGUNDA>"));

    // Built directly rather than through CreateRoot, so it has no root name and saving must fail
    // before any file is created.
    TTestOpt plain;
    EXPECT_EQ("No se puede guardar el fichero porque no se ha asignado ningún nombre para la raíz del fichero xml.",
              Message([&] { plain.SaveToFile(Path("noroot.xml")); }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("noroot.xml"))));
}

TEST_F(OptionFileTest, ExcludedParts)
{
    std::string f = Path("ex.xml");
    WriteFile(f, "<TEST Nombre='n' Activo='Si'><SUB Numero='1'/></TEST>");
    auto o = NewRoot();
    // The excluded sub-option and property are skipped in both directions. The property name is
    // given in another case than Nombre.
    o->SUB()->SetExcluded(true);
    o->ExcludedProperties().Add("NOMBRE");
    o->LoadFromFile(f);
    EXPECT_EQ("", o->Nombre());
    EXPECT_TRUE(o->Activo());
    EXPECT_EQ(7, o->SUB()->Numero());
    o->SUB()->SetNumero(99);
    o->SetNombre("zz");
    o->SetActivo(false);
    // Nombre and SUB.Numero differ but are excluded, and Activo is back at its default, so nothing
    // counts.
    EXPECT_TRUE(o->IsEmpty());  // what differs is all excluded
    o->SaveToFile(f);
    // Excluded values are neither read nor written: the file keeps Nombre="n" and Numero="1". The
    // non-excluded Activo, now at its default, is removed.
    EXPECT_EQ(std::string() + "<TEST Nombre=\"n\">\n  <SUB Numero=\"1\"/>\n  <LISTA>\n    <list/>\n  </LISTA>\n  <Items/>\n</TEST>\n",
              ReadFile(f));
}

TEST_F(OptionFileTest, FailedSaveLeavesTheFileIntact)
{
    std::string f = Path("keep.xml");
    const std::string before = "<TEST Raro='x'><!-- mío --></TEST>";
    WriteFile(f, before);
    // Our own temporary folder, so that the check for left-over copies sees only ours.
    QByteArray oldTmp = qgetenv("TMPDIR");
    QDir(dir_.path()).mkdir("tmp");
    qputenv("TMPDIR", (dir_.path() + "/tmp").toUtf8());
    TUnsupported u;
    // Gives the unconfigured object a root name so the save reaches the property walk.
    u.Configure("TEST", "", nullptr, "");
    EXPECT_EQ("Raro: Tipo del campo tkVariant no soportado.", Message([&] { u.SaveToFile(f); }));
    EXPECT_EQ(before, ReadFile(f));
    EXPECT_TRUE(Contains(Message([&] { u.LoadFromFile(f); }), "Tipo no soportado."));
    // No backup copy is left behind in the temporary folder either way.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList(QDir::Files).isEmpty());
    // Confirms that the redirection took effect, otherwise the empty-folder checks would say
    // nothing.
    EXPECT_EQ(dir_.path() + "/tmp", QDir::tempPath());
    // A successful save over an existing file leaves none behind either.
    auto ok = NewRoot();
    ok->SaveToFile(Path("ok.xml"));
    ok->SetNombre("x");
    // The second save goes over an existing file, the case where a temporary copy could be made.
    ok->SaveToFile(Path("ok.xml"));
    EXPECT_TRUE(Contains(ReadFile(Path("ok.xml")), "Nombre=\"x\""));
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList(QDir::Files).isEmpty());
    // Restores the caller's TMPDIR, or removes it if it was unset, so later tests use the usual
    // folder.
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST_F(OptionFileTest, CollectionItemsAndArraysRoundTrip)
{
    auto o = NewRoot();
    TZvoInstalacion *a = o->LISTA()->Add();
    a->SetClave("A");
    a->SetConexion("srv:/db/a.fdb");
    TZvoInstalacion *b = o->LISTA()->Add();
    b->SetClave("B");
    b->SetNombre("Empresa B");
    // The array is resized to two slots before items are placed in them with Set.
    o->ItemArray().Reset(2);
    auto *first = new TTestSub();
    first->SetConexion("uno");
    o->ItemArray().Set(0, first);
    auto *second = new TTestSub();
    second->SetNumero(42);
    o->ItemArray().Set(1, second);

    std::string f = Path("coll.xml");
    o->SaveToFile(f);
    const std::string text = ReadFile(f);
    // Collection items are written as lowercase item elements holding only the fields that were
    // set. Array items are written as Item elements.
    EXPECT_TRUE(Contains(text, "<item Clave=\"A\" Conexion=\"srv:/db/a.fdb\"/>")) << text;
    EXPECT_TRUE(Contains(text, "<Item Conexion=\"uno\"/>")) << text;
    EXPECT_TRUE(Contains(text, "<Item Numero=\"42\"/>")) << text;

    // The items come back from the elements they were written as.
    auto back = NewRoot();
    // Renaming AsString makes it an unknown attribute, so the items can only come from the item
    // and Item elements.
    back->LoadXMLFromBytes(QByteArray::fromStdString(text).replace("AsString=", "Ignorado="), f);
    ASSERT_EQ(2, back->LISTA()->Count());
    EXPECT_EQ("srv:/db/a.fdb", back->LISTA()->GetItem(0)->Conexion());
    EXPECT_EQ("Empresa B", back->LISTA()->GetItem(1)->Nombre());
    ASSERT_EQ(2, back->ItemArray().Count());
    EXPECT_EQ("uno", back->ItemArray()[0]->Conexion());
    EXPECT_EQ(42, back->ItemArray()[1]->Numero());
    // Items created while reading are attached to the reading root as their parent.
    EXPECT_EQ(back.get(), back->ItemArray()[0]->ParentOption());
    EXPECT_FALSE(back->IsEmpty());

    // Saved again over the same file: one list, the same bytes.
    o->SaveToFile(f);
    EXPECT_EQ(text, ReadFile(f));
}

TEST(OptionObject, AssignCopiesDeepAndRefusesMismatches)
{
    auto src = TZvoOption::CreateRoot<TTestOptDerived>("R", "S", &TTestOpt::staticMetaObject, ".vqz");
    src->SetNombre("n");
    src->SetColor(TTestOpt::clVerde);
    src->SetExtra("solo en la derivada");
    src->SUB()->SetConexion("c");
    src->LISTA()->SetAsString("K|conn|Nom");
    src->ItemArray().Reset(1);
    src->ItemArray().Set(0, new TTestSub());
    src->ItemArray()[0]->SetNumero(5);
    // The exclusion is part of what Assign copies, checked by the count below.
    src->ExcludedProperties().Add("Grande");

    TTestOpt dst;
    // Only properties both classes have are copied, so Extra is skipped. The sub-option and array
    // items are copied into dst's own objects.
    dst.Assign(src.get());  // a descendant into its ancestor: the ancestor's properties
    EXPECT_EQ("n", dst.Nombre());
    EXPECT_EQ(TTestOpt::clVerde, dst.Color());
    EXPECT_EQ("c", dst.SUB()->Conexion());
    EXPECT_EQ(&dst, dst.SUB()->ParentOption());
    EXPECT_EQ("K|conn|Nom", dst.LISTA()->AsString());
    ASSERT_EQ(1, dst.ItemArray().Count());
    EXPECT_EQ(5, dst.ItemArray()[0]->Numero());
    // The array item is a new object, not the source's pointer, so the two roots do not share
    // items.
    EXPECT_NE(src->ItemArray()[0], dst.ItemArray()[0]);
    // The root name, overlay extension and exclusions are copied along with the values.
    EXPECT_EQ("R", dst.RootName());
    EXPECT_EQ(".vqz", dst.OverlayExtension());
    EXPECT_EQ(1, dst.ExcludedProperties().Count());

    TTestOptDerived derived;
    derived.Assign(&dst);  // an ancestor into a descendant: the ancestor's properties
    EXPECT_EQ("n", derived.Nombre());
    // The source has Nombre and TTestSub does not, so the copy is refused with both class names in
    // the message.
    EXPECT_EQ("TZvoOption.Assign(TTestSub<-TTestOptDerived): No existe la propiedad \"Nombre\" en ambas clases.",
              Message([&] { dst.SUB()->Assign(&derived); }));
    TOtherSub other;
    // Activo exists in both classes but as string against bool, which is refused.
    EXPECT_EQ("TZvoOption.Assign(TOtherSub<-TTestSub): Propiedad \"Activo\" con tipo diferente en ambas clases.",
              Message([&] { other.Assign(dst.SUB()); }));
    QObject plain;
    // A QObject that is not an option cannot be assigned and raises EConvertError.
    EXPECT_THROW(dst.Assign(&plain), EConvertError);
}

TEST(OptionObject, IsEmptyAndConfiguration)
{
    TTestOpt o;
    // IsEmpty is true when nothing differs from the defaults. Sub-options count unless they are
    // excluded, and collections count once they hold an item.
    EXPECT_TRUE(o.IsEmpty());
    o.SUB()->SetActivo(true);
    EXPECT_FALSE(o.IsEmpty());
    o.SUB()->SetExcluded(true);
    EXPECT_TRUE(o.IsEmpty());
    o.LISTA()->Add();
    EXPECT_FALSE(o.IsEmpty());

    // The meta-object given must belong to a class that the created type inherits from. TTestOpt
    // does not descend from TTestOptDerived.
    EXPECT_EQ("TZvoOption.Create error de configuración: mi clase TTestOpt no hereda de la clase TTestOptDerived",
              Message([] { TZvoOption::CreateRoot<TTestOpt>("R", "S", &TTestOptDerived::staticMetaObject, ""); }));
    EXPECT_EQ(&o, o.SUB()->ParentOption());
}

TEST(OptionObject, TraceReadsRaisesTheLevelOfEachPropertyRead)
{
    // The capture keeps messages at tlTrace. Only reads raised by SetTraceReads reach it, while
    // the root's reads stay at tlAll.
    TTraceCapture capture(tlTrace);
    TTestOpt o;
    o.SUB()->SetTraceReads(true);
    o.LoadXMLFromBytes("<X Nombre='n'><SUB Numero='3'/></X>", "mem");
    EXPECT_TRUE(capture.Contains("  leer propiedad \"Numero\"..."));
    EXPECT_TRUE(capture.Contains("  ...Valor=\"3\"..."));
    EXPECT_FALSE(capture.Contains("  leer propiedad \"Nombre\"..."));  // the root's reads stay at tlAll
}

#include "zvooption_test.moc"
