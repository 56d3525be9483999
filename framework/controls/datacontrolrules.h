#pragma once
// What the data controls (edit, memo, check box) share: the post when the user leaves a
// field, the captions their labels show, the record and page keys, and the characters a
// field accepts.
#include <QColor>

#include <string>

class QChar;
class QObject;
class QWidget;
class TDataSet;
class TDicInterno;
class TField;
class TFieldDataLink;
class TStringList;

// The colour that leaves a control's own colour alone (the class library's clDefault).
inline QColor ColorPorDefecto() { return QColor(); }

// Published properties read by name: an absent one counts as false or empty.
bool PropiedadBool(const QObject *o, const char *nombre);
std::string PropiedadTexto(const QObject *o, const char *nombre);
bool TienePropiedad(const QObject *o, const char *nombre);

// The dictionary of an application dataset (the editable dataset, the table, the memory
// table); null for any other.
TDicInterno *DiccionarioDe(TDataSet *ds);

// The text a key violation is reported with: "Clave no válida", CR, "Probablemente FIELD:
// value ya exista".
std::string TextoClaveNoValida(const TField &field);

// Posts the link's record when it is being edited, unless the post is delayed (the field's
// DelayPost when it publishes it True, else the dataset's, as DelayPostDelCampo says) and the
// control that now has the focus edits the same dataset. CampoCausante gets the field's name
// first; a key violation is raised again with TextoClaveNoValida.
void PostCampoDeControl(QWidget *control, TFieldDataLink &link, bool delayPostDelCampo);

// LabelCaptions after the link's field changed: DESC<n> lines get their "=", the dictionary
// entry's description lines become NAME=value (or DESC<line>=line), and "FieldName" holds
// the caption (the field's display label, or the field name without a field).
void NormalizarDesc(TStringList &captions);
void CaptionsDelDiccionario(TStringList &captions, TFieldDataLink &link);
std::string CaptionCampo(TFieldDataLink &link);

// PgUp/PgDn: Ctrl on a control whose parent's parent is a page control changes the page;
// otherwise the dataset's OnAnterior/OnSiguiente when it has one, else the previous/next
// record. False when nothing could be done.
bool CambiarPagina(QWidget *control, bool siguiente);
void MoverRegistro(TDataSet &ds, bool siguiente);

// Whether the user may change the field (not calculated) and whether it takes the character
// (numbers only digits, sign, exponent and their decimal separator).
bool CampoModificable(const TField *field);
bool CampoAceptaCaracter(const TField *field, QChar c);
// The decimal separator users type into a number field ('.' none for integers).
QChar SeparadorDecimal(const TField *field);

// Scrolls the control into view when it sits in a scroll area.
void MostrarEnScrollArea(QWidget *control);

// ProtegerNoNulo: a filled-in field, not of the key, of a dataset that publishes it (or the
// application dataset's PProtegerNoNulo) True.
bool ProtegerCampoNoNulo(TField *field);
