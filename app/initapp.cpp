/*
 * Supplies the start-up object's installation, login and error choices. A single installation's
 * key is used as is, two or more open the company chooser, and none falls back to the base class.
 */
#include "app/initapp.h"

#include "framework/dialogs/abrirbd.h"
#include "framework/dialogs/dlgselempresa.h"
#include "framework/dialogs/zvomensajes.h"

std::string TInitApp::GetClaveInstalacionDefecto()
{
    TZvoInstalaciones &lista = PrgOpt()->INSTALACION()->ListaInstalaciones();
    if (lista.Count() == 1)
        return lista.GetItem(0)->Clave();
    if (lista.Count() >= 2) {
        std::string clave;
        SeleccionarEmpresa(lista, NombreApp(), clave);
        return clave;
    }
    return TInitAppBase::GetClaveInstalacionDefecto();
}

bool TInitApp::Login(std::string &conexion, std::string &usuario, std::string &rol, std::string &contrasena,
                     bool mostrarDialogo)
{
    // Reports success without attaching, so the dialog never opens.
    if (OtraInstancia)
        return true;
    return AbrirBD(conexion, usuario, rol, contrasena, mostrarDialogo, 0);
}

void TInitApp::MostrarError(const std::string &mensaje) { MostrarMensaje(mensaje); }
