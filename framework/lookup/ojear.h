#pragma once
// The lookup ("Ojear", F6) of the field the user is on: the list of another table, query or
// list of options, the field's own selection handler, the text pop-up, or the colour, picture
// and date pickers; and whether a field has any of them (its lookup button shows then).
#include <QColor>

#include <functional>
#include <string>

class QObject;
class QWidget;
class TDataSet;
class TField;
class TFormBase;
class TZvoFormBase;

using TEventoAntesCerrar = std::function<void(TZvoFormBase &)>;

// A control stands for its field (GetCampoDeControl); anything else that is no field: false.
bool PuedeOjearCampo(QObject *controlOCampo);

// Opens the picker that suits the field; true when one was shown or run. Filtrar: the lookup
// is a filter (DBOjearFiltrar); Semilla: text typed in the control, filters the list.
// AntesDeCerrar becomes the list window's OnBeforeClose.
bool Ojear(TFormBase *form, TField *field, bool filtrar, const std::string &semilla,
           const TEventoAntesCerrar &antesDeCerrar = {});

// Makes current the record of the lookup dataset whose Columna holds Valor. With a path
// delimiter and both tree fields, Valor is a path from the root ("A/B/C"), each piece looked
// up among the children of the one before.
bool LocalizarValor(TDataSet &dataSet, const std::string &valor, const std::string &delimRuta,
                    const std::string &campoPadre, const std::string &campoClave, const std::string &columna);

// The pickers of Ojear by the field's type: each asks the user (IZvoSelectores) and, on
// acceptance, writes the field (its dataset put in edit state) and posts the dataset.
bool OjearColor(QWidget *form, TField &field);
bool OjearImagen(QWidget *form, TField &field);
bool OjearFecha(QWidget *form, TField &field);
// The text pop-up of the form's active control (the edit's or grid's EditarTextoCampo).
bool OjearTexto(QWidget *form);

// A colour field holds the class library's colour value as eight hexadecimal digits:
// 0x00BBGGRR, red in the lowest byte. Not valid when the text does not read as one.
QColor ColorDeTexto(const std::string &texto);
std::string TextoDeColor(const QColor &color);
