#include "framework/core/zvoappmenus.h"
#include "framework/core/zvocomando.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

struct StoredCommands : ::testing::Test {
    TZvoAppMenus menus;
    void SetUp() override
    {
        auto c = std::make_unique<TZvoComando>(&menus);
        c->SetIdComando(7);
        c->SetNombreTabla("CLIENTES");
        c->SetFormTipo(2);
        c->Parametros().Add("NIVEL=1");
        menus.AddComando(std::move(c));
    }
};

// Parses a text, writes it back and parses that again: both commands must be the same.
void ExpectRoundTrip(TZvoAppMenus *owner, const std::string &text)
{
    TZvoComando a(owner, text);
    TZvoComando b(owner, a.GetTexto());
    EXPECT_EQ(b.App(), a.App()) << text;
    EXPECT_EQ(b.Form(), a.Form()) << text;
    EXPECT_EQ(b.Comp(), a.Comp()) << text;
    EXPECT_EQ(b.FormTipo(), a.FormTipo()) << text;
    EXPECT_EQ(b.NombreTabla(), a.NombreTabla()) << text;
    EXPECT_EQ(b.SQL(), a.SQL()) << text;
    EXPECT_EQ(b.SoloLectura(), a.SoloLectura()) << text;
    EXPECT_EQ(b.MostrarTodo(), a.MostrarTodo()) << text;
    ASSERT_EQ(b.Parametros().Count(), a.Parametros().Count()) << text;
    for (int i = 0; i < a.Parametros().Count(); ++i)
        EXPECT_EQ(b.Parametros()[i], a.Parametros()[i]) << text;
}

}  // namespace

TEST(ComandoTest, IndicatorNamesATableAndWritesBothForms)
{
    TZvoComando c(nullptr, "T:CLIENTES");
    EXPECT_EQ(c.FormTipo(), 2);
    EXPECT_EQ(c.NombreTabla(), "CLIENTES");
    EXPECT_EQ(c.GetTexto(), "FORM_TIPO=2;NOMBRE_TABLA=CLIENTES");
    EXPECT_EQ(c.GetTextoConIndicador(), "T:;NOMBRE_TABLA=CLIENTES");
    // The cache answers each writer with its own text.
    EXPECT_EQ(c.GetTexto(), "FORM_TIPO=2;NOMBRE_TABLA=CLIENTES");

    TZvoComando back(nullptr, "T:;NOMBRE_TABLA=CLIENTES");
    EXPECT_EQ(back.FormTipo(), 2);
    EXPECT_EQ(back.NombreTabla(), "CLIENTES");

    TZvoComando lower(nullptr, "g:INFORME");
    EXPECT_EQ(lower.FormTipo(), 1);
    EXPECT_EQ(lower.NombreTabla(), "INFORME");
}

TEST(ComandoTest, ItemsWithoutKnownKeysAreParameters)
{
    TZvoComando plain(nullptr, "CLIENTES");
    EXPECT_EQ(plain.NombreTabla(), "");
    ASSERT_EQ(plain.Parametros().Count(), 1);
    EXPECT_EQ(plain.Parametros()[0], "CLIENTES");

    TZvoComando lowerKey(nullptr, "app=X");
    EXPECT_EQ(lowerKey.App(), "");
    EXPECT_EQ(lowerKey.Parametros()[0], "app=X");

    TZvoComando c(nullptr, "AB:C");  // first ":" is not the second character
    EXPECT_EQ(c.Parametros()[0], "AB:C");

    TZvoComando tipo(nullptr, "FORM_TIPO=300;FORM_TIPO=abc;SOLO_LECTURA=S;MOSTRAR_TODO=N");
    EXPECT_EQ(tipo.FormTipo(), 300 & 0xFF);
    EXPECT_TRUE(tipo.SoloLectura());
    EXPECT_FALSE(tipo.MostrarTodo());
}

TEST(ComandoTest, UnknownIndicatorAndMalformedTextRaise)
{
    try {
        TZvoComando c(nullptr, "x:Y");
        FAIL() << "no exception";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Indicador X: no soportado");
    }
    EXPECT_THROW(TZvoComando(nullptr, "SQL=\"select 1"), EZvoError);
    EXPECT_THROW(TZvoComando(nullptr, "X=\"a\"b"), EZvoError);
}

TEST_F(StoredCommands, StoredCommandIsCopiedAndOnlyDifferencesAreWritten)
{
    TZvoComando c(&menus, "ID_COMANDO=7;SOLO_LECTURA=S");
    EXPECT_EQ(c.NombreTabla(), "CLIENTES");
    EXPECT_EQ(c.FormTipo(), 2);
    EXPECT_TRUE(c.SoloLectura());
    EXPECT_EQ(c.GetTexto(), "ID_COMANDO=7;SOLO_LECTURA=S");

    // The identifier is found whatever its case, but only the exact key is skipped.
    TZvoComando lower(&menus, "id_comando=7");
    EXPECT_EQ(lower.NombreTabla(), "CLIENTES");
    EXPECT_EQ(lower.Parametros().Count(), 2);
    EXPECT_EQ(lower.Parametros()[1], "id_comando=7");

    // The stored command itself writes only its identifier.
    EXPECT_EQ(menus.GetComando(7)->GetTexto(), "ID_COMANDO=7");

    // A missing or non-numeric identifier copies nothing.
    TZvoComando missing(&menus, "ID_COMANDO=8");
    EXPECT_EQ(missing.NombreTabla(), "");
    TZvoComando bad(&menus, "ID_COMANDO=x");
    EXPECT_EQ(bad.NombreTabla(), "");

    // The indicator wins over the stored command's type.
    TZvoComando report(&menus, "G:ID_COMANDO=7");
    EXPECT_EQ(report.FormTipo(), 1);
}

TEST(ComandoTest, SettersClearTheCacheOnlyWhenAValueChanges)
{
    TZvoComando c(nullptr, "NOMBRE_TABLA=A");
    EXPECT_EQ(c.GetTexto(), "NOMBRE_TABLA=A");
    c.SetNombreTabla("A");
    EXPECT_EQ(c.Texto(), "NOMBRE_TABLA=A");
    c.SetNombreTabla("B");
    EXPECT_EQ(c.Texto(), "");
    EXPECT_EQ(c.GetTexto(), "NOMBRE_TABLA=B");
    c.Limpiar();
    EXPECT_EQ(c.GetTexto(), "");
}

TEST_F(StoredCommands, ValuesRoundTripWhateverTheyHold)
{
    // Values holding the delimiter, opening with a quote or with blanks at either end are
    // quoted with their inner quotes doubled; apostrophes inside an SQL need nothing.
    const char *cases[] = {
        "X=\"a;b\"",
        "SQL=\"select a from t where b = ';'\"",
        "SQL=select \"Nombre\" from \"Mi Tabla\" where x = 'it''s'",
        "SQL=\"\"\"Quoted\"\" first\"",
        "NOTA=\" hola \"",
        "NOMBRE_TABLA=\"A;B\";APP=\"'x\"",
        "ID_COMANDO=7;FILTRO=\"a=1;b=2\";SQL=select 1",
        "T:CLIENTES;MOSTRAR_TODO=S;COMP=Boton1",
        "X=1;\"A=\";\"C:D\"",  // an entry ending in "=" and one that looks like an indicator
    };
    for (const char *text : cases)
        ExpectRoundTrip(&menus, text);

    TZvoComando c(nullptr, "X=\"a;b\";SQL=\"select 1; select 2\"");
    EXPECT_EQ(c.Parametros()[0], "X=a;b");
    EXPECT_EQ(c.SQL(), "select 1; select 2");
    EXPECT_EQ(c.GetTexto(), "X=\"a;b\";SQL=\"select 1; select 2\"");

    TZvoComando nota(nullptr);
    nota.Parametros().Add("NOTA= hola");
    EXPECT_EQ(nota.GetTexto(), "NOTA=\" hola\"");
}

TEST(ComandoTest, SqlSplitsAtAnUnquotedSemicolon)
{
    TZvoComando c(nullptr, "SQL=select 1;X=2");
    EXPECT_EQ(c.SQL(), "select 1");
    EXPECT_EQ(c.Parametros()[0], "X=2");
    EXPECT_EQ(c.GetTexto(), "X=2;SQL=select 1");
}
