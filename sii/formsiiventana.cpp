/*
 * Lends the form's TVentana to the submission road as its window.
 */
#include "sii/formsiiventana.h"

ISiiVentanaEnvio &TFormSii::VentanaEnvio() { return *ventana_; }
