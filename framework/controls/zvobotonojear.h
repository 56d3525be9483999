#pragma once
#include <functional>

class QToolButton;
class QWidget;

// The lookup button of a data control (edit, memo) and what the main form said about it:
// the lookup state, asked (0x1403) each time the user enters the control, and whether data
// controls are read-only, asked (0x1405) once when the control first shows.
class TZvoBotonOjear {
public:
    // Makes the hidden "..." button on the control; a click calls alPulsar.
    TZvoBotonOjear(QWidget *control, const std::function<void()> &alPulsar);
    TZvoBotonOjear(const TZvoBotonOjear &) = delete;
    TZvoBotonOjear &operator=(const TZvoBotonOjear &) = delete;

    QToolButton *Button() const { return button_; }
    // 0 no lookup, -1 not asked yet, above 0 the main form's answer.
    int Estado() const { return estado_; }
    void SetEstado(int value) { estado_ = value; }
    // Asks the main form for the lookup state when it is -1 and there is a main form; true
    // when it asked.
    bool PreguntarEstado();
    // On the control's show: the first time, and when the control is not on the main form
    // itself, the main form says whether data controls are read-only while focused.
    void PreguntarSoloLectura();
    bool SoloLecturaPorPrincipal() const { return soloLecturaPorPrincipal_; }
    // Asks the main form for the lookup of the control's field (0x1402: the control in
    // Objeto, WParam 1 as a filter).
    void Ojear(bool comoFiltro) const;

private:
    QWidget *control_;
    QToolButton *button_;
    int estado_ = 0;
    bool soloLecturaPorPrincipal_ = false;
    bool preguntadoSoloLectura_ = false;
};
