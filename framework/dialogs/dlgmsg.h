#pragma once
#include "framework/dialogs/dlgbase.h"

#include <cstdint>
#include <string>

class QLabel;
class QScrollArea;

// The message dialog behind MostrarMensaje (mode 2), MostrarTexto (mode 1) and Preguntar
// (mode 0, buttons "Si" and "No"; the keys S and N answer too). The text is plain text; a text
// too long for the window scrolls.
class TDlgMsg : public TDlgBase {
    Q_OBJECT
public:
    enum : uint8_t { mdPregunta = 0, mdTexto = 1, mdMensaje = 2 };

    explicit TDlgMsg(QWidget *owner = nullptr);
    ~TDlgMsg() override;

    QLabel *Imagen = nullptr;
    QScrollArea *SBCenter = nullptr;
    QLabel *LblMsg = nullptr;

    uint8_t Modo() const { return modo_; }
    virtual void SetModo(uint8_t modo);
    // Sizes the window for the text (wider for long lines, at most most of the screen).
    void AjustarATexto();

    // The routines: a dialog owned by the active window, shown modally and freed.
    static void Mostrar(const std::string &texto, uint8_t modo);
    static bool Preguntar(const std::string &texto);
    // The dialog MostrarMensaje is showing now, if any.
    static TDlgMsg *MensajeActual();

protected:
    void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar, bool &procesarMenus,
                      bool &consumir) override;
    void showEvent(QShowEvent *e) override;
    // The text's height grows the label in its scroll box when the box is lower.
    void ZvoFormBaseShow();

private:
    uint8_t modo_ = mdPregunta;
};
