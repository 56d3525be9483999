#pragma once
#include <QSize>

#include <string>

class QObject;
class QWidget;
class TDataSource;
class TField;

// Laying out generated input fields: labelled data edits for every field of a dataset in
// columns, the container a field goes into, a free place for a control, free component
// names, the size a panel needs for its children, and scrolling an edit into view.

// Edit columns: column c starts at (c + 1) x 129 + c x 8; a position x is in column x div 129.
int IzquierdaColumna(int columna);
int ColumnaDeX(int x);

// How a control fills its container (the class library's Align), read from the widget's
// property "Align" (an int; none when absent). Pages of a tab widget fill their client area.
enum TAlineacion { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
inline constexpr const char *kPropiedadAlign = "Align";
TAlineacion AlineacionDe(const QWidget *c);

struct THueco {
    int Izquierda = 0;
    int Arriba = 0;
    int Columna = 0;
    int MaxDerecha = 0;
    int MaxAbajo = 0;
};

// A free place in k for a control of `ancho` x `alto` with its label's room to its left:
// automatic columns (columnaPedida -1) fill top-down up to alturaMaxima and continue in the
// next column; a requested column is filled downwards without limit.
THueco BuscarHueco(QWidget *k, int anchoEtiqueta, int ancho, int sepY, int sepX, int alturaMaxima, int columnaPedida,
                   int alto);

// The container a field goes into: a page or panel itself; in a tab widget the page of the
// group (made when missing; a memo field is a group of its own), or the first page, or a new
// page "General" with its tab hidden. Raises for any other container.
QWidget *GetInsWinCtl(QWidget *contenedor, TField *campo, const std::string &grupo);

// The class name without its first letter followed by the first number not used by a
// component of the owner (the component's window); empty without component or owner.
std::string NombreLibre(QObject *componente, QObject *owner = nullptr);

// The size the control needs for its visible children by their alignment; with soloHijos
// false a control not filling its container keeps its own size in that direction.
QSize TamanoNecesario(QWidget *c, bool soloHijos);

// Scrolls the nearest scroll area up the parent chain so that c is wholly visible.
void HacerVisibleEnScroll(QWidget *c);

// A labelled data edit for every visible field of the open dataset of `fuente` (a memo per
// memo field on a page of its own), or a grid over it when comoRejilla. extraAncho and
// extraAlto tell how much the containers fall short; the caller grows its window by them.
// libre1 and libre2 are accepted and ignored.
void CrearCamposFromDataset(TDataSource *fuente, QWidget *contenedor, bool comoRejilla, int libre1, int alturaMaxima,
                            int &extraAncho, int &extraAlto, bool libre2);
