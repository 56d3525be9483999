#pragma once
#include <functional>
#include <string>

// Read-only bits of the login dialog's fields.
enum : int { abConexion = 1, abUsuario = 2, abGrupo = 4, abClave = 8 };

struct TCredencialesBD {
    std::string Conexion, Usuario, Grupo, Clave;
};

// The login dialog: shows Mensaje, lets the user correct the credentials (the fields whose
// bit is in SoloLectura stay as they are) and answers false on Cancel. The program installs
// its dialog; without one the plain input box asks for the four values.
using TDialogoLogin = std::function<bool(TCredencialesBD &credenciales, const std::string &mensaje, int soloLectura)>;
void SetDialogoLogin(TDialogoLogin dialogo);

// Tests the credentials with a throw-away connection and asks the user again until one
// connects (true, the credentials as they connected) or the user cancels (false). Connection
// errors never leave it: they come back as the dialog's message.
bool AbrirBD(std::string &conexion, std::string &usuario, std::string &grupo, std::string &clave, bool forzar,
             int soloLectura);
