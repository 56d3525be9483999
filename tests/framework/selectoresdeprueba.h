#pragma once
#include "framework/lookup/zvoselectores.h"

#include <QPointer>
#include <QWidget>

// Answers the lookups' pickers for the user and remembers what each was shown. Installed for
// the life of the object; Aceptar false answers as a cancel.
class TSelectoresDePrueba : public IZvoSelectores {
public:
    TSelectoresDePrueba() { previo_ = SetZvoSelectores(this); }
    ~TSelectoresDePrueba() override { SetZvoSelectores(previo_); }

    bool ElegirColor(QWidget *, QColor &color) override
    {
        ++Llamadas;
        ColorInicial = color;
        if (Aceptar)
            color = Color;
        return Aceptar;
    }
    bool ElegirImagen(QWidget *, std::string &fichero) override
    {
        ++Llamadas;
        if (Aceptar)
            fichero = Fichero;
        return Aceptar;
    }
    bool ElegirFecha(QWidget *, QWidget *control, QDate &fecha) override
    {
        ++Llamadas;
        Control = control;
        FechaInicial = fecha;
        if (Aceptar)
            fecha = Fecha;
        return Aceptar;
    }

    bool Aceptar = true;
    int Llamadas = 0;
    QColor Color, ColorInicial;
    std::string Fichero;
    QDate Fecha, FechaInicial;
    QPointer<QWidget> Control;

private:
    IZvoSelectores *previo_ = nullptr;
};
