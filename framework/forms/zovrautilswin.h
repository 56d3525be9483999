#pragma once
// Free routines every window uses: opening forms with the framework's modal, MDI and opener
// rules, closing the secondary windows, finding the control and data source commands act on,
// moving the focus by screen position, menus found or made by path, picture formats, desktop
// shortcuts.
#include "framework/forms/zvoformbase.h"

#include <QPoint>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;
class QObject;
class QWidget;
class TDataSource;
class TField;
class QImage;

// A form class: makes the form with its owner (TZvoFormBase::Crear for framework forms).
using TZvoClaseForm = std::function<QWidget *(QWidget *owner)>;
template <class T>
TZvoClaseForm ClaseForm()
{
    return [](QWidget *owner) -> QWidget * { return TZvoFormBase::Crear<T>(owner); };
}

// Form classes by class name, for what the database names (registered by each form class's
// unit; "TFormCabLinDet" and "TFormConsulta" open the generic forms of commands).
void RegistrarClaseForm(const std::string &nombreClase, TZvoClaseForm clase);
TZvoClaseForm ClaseFormRegistrada(const std::string &nombreClase);

QWidget *AbrirFormulario(QWidget *padre, const TZvoClaseForm &clase, int id, const std::string &code);
// The same, with the opener disabled until the new form closes.
QWidget *AbrirFormularioHijo(QWidget *padre, const TZvoClaseForm &clase, int id, const std::string &code);
// Closes every visible window but the main form; false when one refused to close.
// The application's top-level windows in the order they were made (framework forms first),
// as the class library lists its screen forms; Qt's own list has no order.
QWidgetList FormulariosPantalla();
bool CerrarVentanas();

QWidget *GetFormDeControl(QObject *c);
QWidget *GetControlActivo(QWidget *form);
TDataSource *GetDataSourceDeControl(QObject *c);
TDataSource *GetDataSourceActivo(QWidget *form);
bool EsVisible(QWidget *c);
// The field a control shows: its published SelectedField or Field, the field DataField of its
// published DataSource's dataset, or a dataset view's current column; none otherwise.
TField *GetCampoDeControl(QObject *c);
TField *GetCampoActivo(QWidget *form);

void SetFocusVisible(QWidget *c);
bool IrControlSiguiente(QWidget *c);
bool IrControlArriba(QWidget *c);
bool IrControlAbajo(QWidget *c);
bool IrControlIzquierda(QWidget *c);
bool IrControlDerecha(QWidget *c);
// The first focusable field of a container, pages in order, children in tab order.
QWidget *PrimerCampo(QWidget *contenedor);
bool EnfocarPrimerCampo(QWidget *c);
// Focuses the leftmost, then topmost focusable control inside C (C itself when none).
bool EnfocarContenedor(QWidget *c);
QWidget *ControlMasCercano(bool horizontal, bool positivo, QWidget *ref, QWidget *mejor, QWidget *cand);

// A menu item's group is its action's "GroupIndex" property (0 when unset). Copies the
// consecutive top items of group Grupo from Origen into Destino, before its first item of a
// higher group.
void MezclarMenuGrupo(QMenuBar *destino, QMenuBar *origen, int grupo);
// Copies name, caption, click, visibility, enabled state, shortcut, icon and sub-items.
void CopiarMenuItem(QAction *destino, QAction *origen);

// The menu or submenu at Ruta (tokens cut at Sep), made where missing. Raises on a null root
// or an empty separator.
QAction *FindCreateMenu(QMenuBar *raiz, const std::string &ruta, char sep);
QAction *FindCreateMenu(QMenu *raiz, const std::string &ruta, char sep);

enum TClaseGrafico { cgNinguna, cgBitmap, cgPNG, cgIcono, cgJPEG };
TClaseGrafico ClaseGraficoDeFichero(const std::string &fichero);
TClaseGrafico ClaseGraficoDeStream(std::istream &stream);

// The clipboard's picture (or text) into Destino; false when it holds none.
bool PegarPortapapeles(QImage &destino);
bool PegarPortapapeles(QString &destino);

// A .desktop launcher named Nombre in the user's desktop folder (XDG) that starts Destino with
// the arguments, each quoted by the rules of the Exec key; returns its path.
std::string CrearAccesoDirecto(const std::string &nombre, const std::string &destino,
                               const std::vector<std::string> &argumentos);
// One argument of an Exec key: in double quotes, ", `, $ and \ escaped, % doubled.
std::string ArgumentoExecDesktop(const std::string &argumento);
