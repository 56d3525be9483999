/*
 * Tests AbrirBD through a scripted login dialog. TLoginGuionado installs a callback with
 * SetDialogoLogin that records each message the dialog would show and hands out queued
 * credentials, and its destructor removes the callback. The test checks two things. A failed open
 * returns to the dialog with the error until a good path connects. Forcing the dialog shows it
 * first, keeps read-only fields and returns false when the script is empty.
 */
#include "framework/dialogs/abrirbd.h"

#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {

// Answers the login dialog from a script of credentials; an empty script cancels.
struct TLoginGuionado {
    std::vector<TCredencialesBD> respuestas;
    std::vector<std::string> mensajes;
    TLoginGuionado()
    {
        SetDialogoLogin([this](TCredencialesBD &c, const std::string &mensaje, int) {
            mensajes.push_back(mensaje);
            if (respuestas.empty())
                return false;
            c = respuestas.front();
            // Answers are taken front first, so the order of respuestas is the order in which the
            // dialog calls are answered.
            respuestas.erase(respuestas.begin());
            return true;
        });
    }
    ~TLoginGuionado() { SetDialogoLogin(nullptr); }
};

}  // namespace

TEST(AbrirBDTest, ErrorsComeBackToTheDialogUntilACorrectionConnects)
{
    auto db = TTestDB::FromSQL({"CREATE TABLE T (A INTEGER);\n"});
    TLoginGuionado login;
    login.respuestas = {{"/no/existe.fdb", "SYSDBA", "", "x"}, {db->Path(), "SYSDBA", "", "x"}};
    std::string conexion, usuario = "SYSDBA", grupo, clave = "x";
    // conexion starts empty, so the first dialog call carries the missing-data message. The bad
    // path brings a second call with the open error, and the second answer connects, leaving
    // exactly two messages.
    EXPECT_TRUE(AbrirBD(conexion, usuario, grupo, clave, false, 0));
    ASSERT_EQ(login.mensajes.size(), 2u);
    EXPECT_EQ(login.mensajes[0], "Faltan datos obligatorios para acceder a la base de datos.");
    EXPECT_EQ(login.mensajes[1].rfind("Error al abrir la base de datos.\r\n", 0), 0u) << login.mensajes[1];
    EXPECT_EQ(conexion, db->Path());

    // Forced: the dialog comes first even with good values; Cancel ends with false, and a
    // read-only field keeps its value.
    login.mensajes.clear();
    login.respuestas = {{"/otra.fdb", "OTRO", "", "x"}};
    std::string conexion2 = db->Path(), usuario2 = "SYSDBA", grupo2, clave2 = "x";
    EXPECT_TRUE(AbrirBD(conexion2, usuario2, grupo2, clave2, true, abConexion | abUsuario));
    EXPECT_EQ(login.mensajes, std::vector<std::string>{"Por favor, introduzca sus credenciales."});
    EXPECT_EQ(conexion2, db->Path());
    EXPECT_EQ(usuario2, "SYSDBA");
    login.mensajes.clear();
    // With respuestas now empty the callback returns false, which AbrirBD turns into a false
    // result after one dialog call.
    EXPECT_FALSE(AbrirBD(conexion2, usuario2, grupo2, clave2, true, 0));
    EXPECT_EQ(login.mensajes.size(), 1u);
}
