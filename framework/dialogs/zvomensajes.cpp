/*
 * Sends every message, question and input box through one replaceable IZvoMensajes pointer. By
 * default this is a static TMensajesDialogos that forwards to TDlgMsg and TDlgInput. The free
 * routines call whatever service is current, and SetZvoMensajes swaps it.
 */
#include "framework/dialogs/zvomensajes.h"

#include "base/core/zvoexception.h"
#include "framework/dialogs/dlginput.h"
#include "framework/dialogs/dlgmsg.h"

namespace {

// The framework's dialogs, owned by the active window.
class TMensajesDialogos : public IZvoMensajes {
public:
    void MostrarMensaje(const std::string &texto) override { TDlgMsg::Mostrar(texto, TDlgMsg::mdMensaje); }
    void MostrarTexto(const std::string &texto) override { TDlgMsg::Mostrar(texto, TDlgMsg::mdTexto); }
    bool Preguntar(const std::string &texto) override { return TDlgMsg::Preguntar(texto); }
    bool InputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                  const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado) override
    {
        return TDlgInput::InputBox(owner, titulo, mensaje, campos, resultado);
    }
};

TMensajesDialogos dialogos;
// The pointer is never null. It starts at the default, and SetZvoMensajes turns a null argument
// back into the default.
IZvoMensajes *actual = &dialogos;

}  // namespace

IZvoMensajes *SetZvoMensajes(IZvoMensajes *servicio)
{
    IZvoMensajes *old = actual;
    actual = servicio ? servicio : &dialogos;
    // The default is returned as null, so passing the returned value back to SetZvoMensajes
    // restores exactly what was there.
    return old == &dialogos ? nullptr : old;
}

IZvoMensajes &ZvoMensajes() { return *actual; }

void MostrarMensaje(const std::string &texto) { actual->MostrarMensaje(texto); }
void MostrarTexto(const std::string &texto) { actual->MostrarTexto(texto); }
bool Preguntar(const std::string &texto) { return actual->Preguntar(texto); }

bool ZvoInputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                 const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado)
{
    // Six values make two fields. Seven raise an error before the service sees them, since the
    // services do not check this themselves.
    if (campos.size() % 3 != 0)
        throw EZvoError("ZvoInputBox: El parámetro aCampos tiene que tener un múltiple de 3 de campos.");
    return actual->InputBox(owner, titulo, mensaje, campos, resultado);
}
