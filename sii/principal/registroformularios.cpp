#include "sii/principal/registroformularios.h"

#include "framework/forms/formcablindet.h"
#include "framework/forms/zovrautilswin.h"
#include "sii/formsii.h"
#include "sii/formsiienvioresultado.h"

void RegistrarFormulariosSii()
{
    // Named here so that the linker keeps the classes the database's commands open by name.
    RegistrarClaseForm("TFormCabLinDet", ClaseForm<TFormCabLinDet>());
    RegistrarClaseForm("TFormSii", ClaseForm<TFormSii>());
    RegistrarClaseForm("TFormSiiEnvioResultado", ClaseForm<TFormSiiEnvioResultado>());
}
