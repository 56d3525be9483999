#pragma once
#include "framework/core/initappbase.h"

// The start-up object of ZovraSii: several installations bring up the chooser, the login is
// the login dialog's loop, and a start-up error is shown rather than raised.
class TInitApp : public TInitAppBase {
    Q_OBJECT
public:
    std::string GetClaveInstalacionDefecto() override;
    bool Login(std::string &conexion, std::string &usuario, std::string &rol, std::string &contrasena,
               bool mostrarDialogo) override;
    void MostrarError(const std::string &mensaje) override;

    // Set before the start when another instance of the program runs: the embedded engine
    // keeps the database to that one, so the login does not attach (and shows no dialog) and
    // the program ends at the single-instance check.
    static inline bool OtraInstancia = false;
};
