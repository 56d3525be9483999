/*
 * Forwards company status texts to the main window's status display, with the title between
 * asterisks.
 */
#include "sii/principal/dmsii.h"

#include "framework/forms/formbase.h"

void TDMSii::MostrarEstado(QObject *sender, const std::string &titulo, const std::string &texto)
{
    (void)sender;
    auto *main = qobject_cast<TFormBase *>(TZvoFormBase::MainForm());
    if (!main || texto.find(':') == 2)
        return;
    main->MostrarTextoEstado("*** " + titulo + " ***\r\n" + texto);
}
