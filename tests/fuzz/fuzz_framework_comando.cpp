// Any command text either raises EZvoError or parses; what it parses to is written back in both
// forms and must parse again to the same command.
#include "framework/core/zvocomando.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Same(const TZvoComando &a, const TZvoComando &b, bool withType)
{
    if (a.App() != b.App() || a.Form() != b.Form() || a.Comp() != b.Comp() || a.NombreTabla() != b.NombreTabla() ||
        a.SQL() != b.SQL() || a.SoloLectura() != b.SoloLectura() || a.MostrarTodo() != b.MostrarTodo() ||
        (withType && a.FormTipo() != b.FormTipo()) || a.Parametros().Count() != b.Parametros().Count())
        return false;
    for (int i = 0; i < a.Parametros().Count(); ++i)
        if (a.Parametros()[i] != b.Parametros()[i])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    try {
        TZvoComando a(nullptr, text);
        TZvoComando plain(nullptr, a.GetTexto());
        if (!Same(a, plain, true))
            abort();
        // The short form writes no type other than a report or a grid.
        TZvoComando shortForm(nullptr, a.GetTextoConIndicador());
        if (!Same(a, shortForm, a.FormTipo() <= 2))
            abort();
    } catch (const EZvoError &) {
    }
    return 0;
}
