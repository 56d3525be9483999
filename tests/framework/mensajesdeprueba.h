#pragma once
#include "framework/dialogs/zvomensajes.h"

#include <deque>
#include <string>
#include <vector>

// Answers for the user: records every text shown and gives the queued answers to questions
// (No when none is queued). Installed for the life of the object.
class TMensajesDePrueba : public IZvoMensajes {
public:
    TMensajesDePrueba() { previo_ = SetZvoMensajes(this); }
    ~TMensajesDePrueba() override { SetZvoMensajes(previo_); }

    void MostrarMensaje(const std::string &texto) override { Mensajes.push_back(texto); }
    void MostrarTexto(const std::string &texto) override { Textos.push_back(texto); }
    bool Preguntar(const std::string &texto) override
    {
        Preguntas.push_back(texto);
        if (Respuestas.empty())
            return false;
        const bool r = Respuestas.front();
        Respuestas.pop_front();
        return r;
    }
    bool InputBox(QWidget *, const std::string &, const std::string &, const std::vector<TZvoVariant> &campos,
                  std::vector<TZvoVariant> &resultado) override
    {
        resultado.clear();
        for (size_t i = 1; i < campos.size(); i += 3)
            resultado.push_back(campos[i]);
        return true;
    }

    std::vector<std::string> Mensajes, Textos, Preguntas;
    std::deque<bool> Respuestas;

private:
    IZvoMensajes *previo_ = nullptr;
};
