/*
 * Runs the login loop around a replaceable dialog. Each pass either tests the credentials with a
 * throw-away connection or, when Ctrl is held, data is missing or entry is forced, skips the test.
 * The loop then shows the dialog with the reason. A test that connects returns true, and Cancel
 * returns false. Otherwise the edited credentials, except the read-only fields, feed the next
 * pass.
 */
#include "framework/dialogs/abrirbd.h"

#include "base/core/trace.h"
#include "framework/dialogs/zvomensajes.h"
#include "platform/firebird/ibdatabase.h"

#include <QGuiApplication>

namespace {

bool DialogoSimple(TCredencialesBD &c, const std::string &mensaje, int soloLectura)
{
    (void)soloLectura;
    // The fields go as triples of caption, value and a number; any answer that is not exactly four
    // values counts as Cancel.
    const std::vector<TZvoVariant> campos{"Conexión", c.Conexion, 60, "Usuario", c.Usuario, 31,
                                          "Grupo",    c.Grupo,    31, "Clave",   c.Clave,   31};
    std::vector<TZvoVariant> r;
    if (!ZvoInputBox(nullptr, "Conectar...", mensaje, campos, r) || r.size() != 4)
        return false;
    c = {r[0].AsString(), r[1].AsString(), r[2].AsString(), r[3].AsString()};
    return true;
}

TDialogoLogin &Dialogo()
{
    // A function-local static, so the default dialog is in place before any call to
    // SetDialogoLogin.
    static TDialogoLogin dialogo = DialogoSimple;
    return dialogo;
}

}  // namespace

void SetDialogoLogin(TDialogoLogin dialogo) { Dialogo() = dialogo ? std::move(dialogo) : TDialogoLogin(DialogoSimple); }

bool AbrirBD(std::string &conexion, std::string &usuario, std::string &grupo, std::string &clave, bool forzar,
             int soloLectura)
{
    TIBDatabase prueba;
    for (;;) {
        std::string mensaje;
        // Ctrl is checked on every pass, so holding it lets the user change credentials that would
        // otherwise connect.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
            mensaje = "Se ha presionado la tecla <Ctrl>. Mostrar dialogo para meter los credenciales.";
        } else if (!forzar && !conexion.empty() && !usuario.empty() && !clave.empty()) {
            try {
                prueba.SetLoginPrompt(false);
                prueba.SetDatabaseName(conexion);
                prueba.Params().Clear();
                prueba.Params().SetValues("user_name", usuario);
                // The group is optional: no role is passed when it is empty, and the test needs
                // only connection, user and password.
                if (!grupo.empty())
                    prueba.Params().SetValues("role_name", grupo);
                prueba.Params().SetValues("password", clave);
                // Connecting and disconnecting at once only proves the credentials; the connection
                // is not kept.
                prueba.SetConnected(true);
                prueba.SetConnected(false);
                return true;
            } catch (const std::exception &e) {
                mensaje = std::string("Error al abrir la base de datos.\r\n") + e.what();
                try {
                    if (prueba.Connected())
                        prueba.SetConnected(false);
                } catch (const std::exception &) {
                }
            }
        } else {
            mensaje = forzar ? "Por favor, introduzca sus credenciales."
                             : "Faltan datos obligatorios para acceder a la base de datos.";
        }
        TCredencialesBD c{conexion, usuario, grupo, clave};
        if (!Dialogo()(c, mensaje, soloLectura))
            return false;
        // Read-only fields keep their values whatever the dialog answered.
        if (!(soloLectura & abConexion))
            conexion = c.Conexion;
        if (!(soloLectura & abUsuario))
            usuario = c.Usuario;
        if (!(soloLectura & abGrupo))
            grupo = c.Grupo;
        if (!(soloLectura & abClave))
            clave = c.Clave;
        // Only the first pass is forced; after the dialog the new values are tested.
        forzar = false;
    }
}
