#include "sii/principal/registroformularios.h"

#include "framework/forms/zovrautilswin.h"

void RegistrarFormulariosSii()
{
}
