#pragma once
#include <string>

class QObject;
class TCampo;
class TDataSet;
class TField;

// The dictionary-driven set-up the application's datasets share: the dictionary load of an
// opening, the fields configured and ordered from it, new records initialised from the
// fields' defaults and the counter of the key generated. Options are read and written by
// published property name, so a dataset or field that does not publish one is skipped.

// A dictionary read for a statement is kept for the next dataset of the same statement,
// connection, form, name and user (unless RecargaDic or the dictionary's LeerSiempre).
void CargaDicInterno(TDataSet &dataSet);
// Forgets every dictionary kept (after the dictionary tables were changed).
void ClearDicCache();
// Rewrites the insert statement for a constant default; true when the statement settles it.
bool InsertaValDef(TDataSet &dataSet, const std::string &field, const std::string &defaultText);
void CargaRelaciones(TDataSet &dataSet);
bool BuscaRelacion(TDataSet &dataSet, const std::string &field, std::string &tablaRel, std::string &camposRel,
                   std::string &camposPropios, std::string &campoRel);
TCampo *GetCampoDic(TDataSet &dataSet, const std::string &field);
void ConfiguraCampos(TDataSet &dataSet);
void OrdenaCampos(TDataSet &dataSet);
// Evaluates an "A:" or "P:" default into the field; false for any other text.
bool EvaluaValorPorDefecto(TField &field, const std::string &text);
void InicRegistro(TDataSet &dataSet, bool enPost);
// Prepares CampoIncValor before an insert.
void GeneraClave(TDataSet &dataSet);
// Field protection by the dictionary's conditions; onlyWritable after an opening.
void ProtegeCampos(TDataSet &dataSet, bool onlyWritable);
// Labels taken from other fields' values (ComprobarEtiqueta).
void CompruebaEtiquetas(TDataSet &dataSet);
// The FiltroPorDefecto of the field's dictionary entry.
std::string FiltroPorDefectoDe(TDataSet &dataSet, const std::string &field);

// Published properties by name: absent ones read as empty or false and are not written.
bool HasProp(const QObject &object, const char *name);
std::string StrProp(const QObject &object, const char *name);
bool BoolProp(const QObject &object, const char *name);
void SetStrProp(QObject &object, const char *name, const std::string &value);
void SetBoolProp(QObject &object, const char *name, bool value);
