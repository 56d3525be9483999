#pragma once
#include <QColor>
#include <QDate>

#include <string>

class QWidget;

// How a lookup asks the user for a colour, a picture file or a date. The lookups call the
// free routines below; they go to the installed service, by default Qt's colour and file
// dialogs and our calendar pop-up and date dialog. Tests install one that answers.
class IZvoSelectores {
public:
    virtual ~IZvoSelectores() = default;
    // Color comes in as the start and goes out as the choice; false when the user cancelled.
    virtual bool ElegirColor(QWidget *owner, QColor &color) = 0;
    virtual bool ElegirImagen(QWidget *owner, std::string &fichero) = 0;
    // With a control: the calendar pop-up under it; without: the date dialog.
    virtual bool ElegirFecha(QWidget *owner, QWidget *control, QDate &fecha) = 0;
};

// Installs the service (null: the default dialogs again); returns the one it replaces.
IZvoSelectores *SetZvoSelectores(IZvoSelectores *servicio);
IZvoSelectores &ZvoSelectores();
