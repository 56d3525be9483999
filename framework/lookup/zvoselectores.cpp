/*
 * Provides the default pickers on Qt dialogs and a replaceable service behind them. ZvoSelectores
 * returns the installed implementation, or the built-in one when none is installed.
 * SetZvoSelectores returns the previous pointer so a caller can put it back; passing null restores
 * the built-in pickers.
 */
#include "framework/lookup/zvoselectores.h"

#include "framework/lookup/dlgseleccionarfecha.h"
#include "framework/lookup/zvocalendariopopup.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {

class TSelectoresQt : public IZvoSelectores {
public:
    bool ElegirColor(QWidget *owner, QColor &color) override
    {
        QColor elegido = QColorDialog::getColor(color, owner, QStringLiteral("Color"));
        // getColor returns an invalid colour when cancelled, and color then keeps its value.
        if (!elegido.isValid())
            return false;
        color = elegido;
        return true;
    }
    bool ElegirImagen(QWidget *owner, std::string &fichero) override
    {
        QString f = QFileDialog::getOpenFileName(
            owner, QStringLiteral("Abrir imagen"), QString(),
            QStringLiteral("Imágenes (*.bmp *.png *.jpg *.jpeg *.ico *.gif);;Todos los ficheros (*)"));
        // An empty name means the dialog was cancelled.
        if (f.isEmpty())
            return false;
        fichero = f.toStdString();
        return true;
    }
    bool ElegirFecha(QWidget *owner, QWidget *control, QDate &fecha) override
    {
        // Both pickers live on the stack and are destroyed when the choice returns.
        if (control) {
            TZvoCalendarioPopup popup(owner);
            return popup.Ejecutar(control, fecha);
        }
        TDlgSeleccionarFecha dlg(owner);
        return dlg.Ejecutar(fecha);
    }
};

TSelectoresQt selectoresQt;
IZvoSelectores *instalado = nullptr;

}  // namespace

IZvoSelectores *SetZvoSelectores(IZvoSelectores *servicio)
{
    IZvoSelectores *previo = instalado;
    instalado = servicio;
    return previo;
}

IZvoSelectores &ZvoSelectores() { return instalado ? *instalado : selectoresQt; }
