#pragma once
#include "base/core/zvovariant.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// How the program tells and asks the user something. Every window calls the free routines
// below; they go to the installed service, by default the framework's dialogs (TDlgMsg,
// TDlgInput); tests install one that answers for the user.
class IZvoMensajes {
public:
    virtual ~IZvoMensajes() = default;
    virtual void MostrarMensaje(const std::string &texto) = 0;
    virtual void MostrarTexto(const std::string &texto) = 0;
    virtual bool Preguntar(const std::string &texto) = 0;
    // Campos: three values per field (label, initial value, size); the initial value's type
    // gives the field's (a text longer than 60 is a memo). Resultado gets one value per field,
    // null for an empty one. False when the user cancelled.
    virtual bool InputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                          const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado) = 0;
};

// Installs the service (null: the plain boxes again); returns the one it replaces.
IZvoMensajes *SetZvoMensajes(IZvoMensajes *servicio);
IZvoMensajes &ZvoMensajes();

void MostrarMensaje(const std::string &texto);
void MostrarTexto(const std::string &texto);
bool Preguntar(const std::string &texto);
// Raises EZvoError when Campos does not hold whole triples.
bool ZvoInputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                 const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado);
