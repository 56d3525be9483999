#pragma once
#include "base/core/zvovariant.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// How the program tells and asks the user something. Every window calls the free routines
// below; they go to the installed service, by default plain message boxes. The dialogs of the
// framework replace it, and tests install one that answers for the user.
class IZvoMensajes {
public:
    virtual ~IZvoMensajes() = default;
    virtual void MostrarMensaje(const std::string &texto) = 0;
    virtual void MostrarTexto(const std::string &texto) = 0;
    virtual bool Preguntar(const std::string &texto) = 0;
    // Campos: a multiple of three values per field (name, caption, initial value); Resultado
    // gets one value per field. False when the user cancelled.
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
