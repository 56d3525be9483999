#pragma once
#include "base/core/zvostringlist.h"

#include <cstdint>
#include <memory>
#include <string>

class TZvoAppMenus;

// A parsed command: what to open (a table or SQL in a generic form, a report, a form class,
// a component of a form) with its extra name=value parameters. Stored commands are reached
// through the owner by ID_COMANDO; the text written back holds only what differs from them.
class TZvoComando {
public:
    explicit TZvoComando(TZvoAppMenus *owner);
    // Parses Text; an unknown indicator or malformed text raises EZvoError.
    TZvoComando(TZvoAppMenus *owner, const std::string &text);
    TZvoComando(const TZvoComando &) = delete;
    TZvoComando &operator=(const TZvoComando &) = delete;
    virtual ~TZvoComando();

    virtual void SetApp(const std::string &value);
    virtual void SetForm(const std::string &value);
    virtual void SetComp(const std::string &value);
    virtual void SetFormTipo(uint8_t value);
    virtual void SetNombreTabla(const std::string &value);
    virtual void SetSQL(const std::string &value);
    virtual void SetSoloLectura(bool value);
    virtual void SetMostrarTodo(bool value);
    virtual std::string GetTexto();
    virtual std::string GetTextoConIndicador();
    virtual std::string CrearTexto(bool conIndicador);
    virtual void Limpiar();
    // Copies everything but the owner.
    virtual void Assign(const TZvoComando &source);

    TZvoAppMenus *Owner() const { return owner_; }
    int32_t IdComando() const { return idComando_; }
    void SetIdComando(int32_t value) { idComando_ = value; texto_.clear(); }
    const std::string &App() const { return app_; }
    const std::string &Form() const { return form_; }
    const std::string &Comp() const { return comp_; }
    TStringList &Parametros() { return *parametros_; }
    const TStringList &Parametros() const { return *parametros_; }
    uint8_t FormTipo() const { return formTipo_; }
    const std::string &NombreTabla() const { return nombreTabla_; }
    const std::string &SQL() const { return sql_; }
    bool SoloLectura() const { return soloLectura_; }
    bool MostrarTodo() const { return mostrarTodo_; }
    // The cached text: empty until one of the writers builds it.
    const std::string &Texto() const { return texto_; }

private:
    void Parse(std::string text);
    std::string Build(bool conIndicador) const;

    TZvoAppMenus *owner_ = nullptr;
    int32_t idComando_ = -1;
    std::string app_, form_, comp_;
    std::unique_ptr<TStringList> parametros_;
    uint8_t formTipo_ = 0;
    std::string nombreTabla_, sql_;
    bool soloLectura_ = false, mostrarTodo_ = false;
    std::string texto_;
    bool textoConIndicador_ = false;  // which writer built texto_
};
