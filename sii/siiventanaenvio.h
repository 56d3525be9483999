#pragma once
#include <string>

// The register-sheet window as a submission, a query or the writing of request files see
// it: questions, status texts, the busy state of the application and what is opened at the
// end. The window implements it; the tests implement it too.
class ISiiVentanaEnvio {
public:
    enum TCursor { crDefecto, crReloj, crRecordado };

    virtual ~ISiiVentanaEnvio() = default;
    // A question with the answers "Si" (true) and "No".
    virtual bool Preguntar(const std::string &texto) = 0;
    virtual void MostrarTexto(const std::string &texto) = 0;
    virtual void SetTextoEstado(const std::string &texto) = 0;
    // A message box, shown only when the user asked for status boxes.
    virtual void MostrarEstadoEnvio(const std::string &texto) = 0;
    virtual void DeshabilitarVentanas() = 0;
    virtual void HabilitarVentanas() = 0;
    // Remembers the screen's cursor, to be set back with crRecordado.
    virtual void RecordarCursor() = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // Lets the application handle what is pending (repaint, keys).
    virtual void ProcesarMensajes() = 0;
    // The submission-results viewer as a child window, given its command ("NRO_HOJA=...").
    virtual void AbrirResultados(const std::string &comando) = 0;
    // Opens a file with the system's default program.
    virtual void AbrirFichero(const std::string &fichero) = 0;
    // A folder for request files; empty when the user cancelled.
    virtual std::string SeleccionarCarpeta() = 0;
    // Refreshes the sheet and restarts the synchronisation of its levels.
    virtual void RefrescarHoja() = 0;
};
