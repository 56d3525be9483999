/*
 * Reads the data dictionary of a dataset, or of a bare statement, from the Firebird catalogue and
 * the application's dictionary tables into a TDicInterno. Read checks the source and runs one
 * TDicReader. ReadMainTable finds the main table and decides whether its whole column list stands
 * for the fields. Run then reads the table settings, fills fieldList_ with table and column keys,
 * queries each table's group of columns in one statement and turns every row into an entry through
 * AddFromRow, ReadExt and DynamicTable, gives bare entries to columns without a row, and last
 * applies the form dictionary and the primary key. Every read shares one transaction, which is
 * started and committed here only when it was inactive.
 */
#include "database/dictionary/dictionaryreader.h"

#include "base/core/formatsettings.h"
#include "base/core/trace.h"
#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/text/wordscan.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/filter/filtertosql.h"
#include "database/metadata/lookupstatements.h"
#include "database/parser/parseselect.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/dataset/ibdataset.h"
#include "platform/dataset/ibquery.h"
#include "platform/dataset/ibtable.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QVariant>

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <set>

namespace {

// Stays at the "_NA_" sentinel until Run reads it from Z_CONEXION or SetDicAppCode sets it; a
// connection with no row gives an empty code, which turns the form dictionary off.
std::string gAppCode = "_NA_";
// Process-wide counts that TDicStatement raises on each prepare and each execution.
TDicReadCounters gCounters;

// Gives a row with tabTipo 1 for a table or 0 for a procedure; KindOf takes the first row, and -1
// when there is none.
const char *const kKindSql =
    "select 1 as tabTipo from rdb$relations where rdb$relation_name = :nombreTabla union select 0 as tabTipo from "
    "rdb$procedures where rdb$procedure_name = :nombreTabla ";

// Extension data for one field; with nombreCampo null, Run reads the table-level values
// S_SELECT_SQL and S_MENU_ADICIONAL from it.
const char *const kExtSql = "select * from z_get_dic_campos_ext(:nombreTabla, :nombreCampo, NULL, :codForm) ";

// The columns of the table's primary key constraint, in key order.
const char *const kPKSql =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = "
    "b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and b.RDB$RELATION_NAME = :nombreTabla order by "
    "a.RDB$FIELD_POSITION ";

// Column lists shared by both column statements. The builders put their own name, source and
// description columns between the two lists, and kColumnList2 ends at "from" so the joins follow
// it. AddFromRow reads these columns by name.
const char *const kColumnList =
    "dc.etiqueta, dc.descripcion, dc.anchura, dc.posicion, dc.solo_lectura,dc.visible, dc.valor_defecto, "
    "dc.ojear_tabla, dc.ojear_sql_select, ";
const char *const kColumnList2 =
    "dc.refrescar, dc.filtro_por_defecto, dc.ojear_desc, dc.campo_etiqueta, dc.ayuda, dc.es_contrasena, cp.lectura, "
    "cp.escritura, cp.condicion, cp2.lectura as lecturapublic, cp2.escritura as escriturapublic, cp2.condicion as "
    "condicionpublic, f.rdb$field_precision, f.rdb$field_scale, dc.min_nro_digitos, f.rdb$field_length, "
    "f.rdb$field_type, f.rdb$field_sub_type from ";

// One row for each listed column of the table: domain data from rdb$fields, the column dictionary,
// and two protection rows, the user's own (cp) and PUBLIC's (cp2, with its columns renamed
// ...PUBLIC). inList is a comma-separated list of QuotedName names.
std::string TableColumnSql(const std::string &inList)
{
    return std::string("select Trim(rf.rdb$field_name) as nombre_campo, ") + kColumnList +
           "rf.rdb$field_source, rf.rdb$description, " + kColumnList2 +
           "rdb$relation_fields rf left join rdb$fields f on f.rdb$field_name = rf.rdb$field_source left join "
           "z_dic_campos dc on dc.nombre_tabla=rf.rdb$relation_name and dc.nombre_campo=rf.rdb$field_name left join "
           "z_campos_protegidos cp on cp.nombre_tabla=rf.rdb$relation_name and cp.nombre_campo=rf.rdb$field_name and "
           "cp.usuario=user left join z_campos_protegidos cp2 on cp2.nombre_tabla=rf.rdb$relation_name and "
           "cp2.nombre_campo=rf.rdb$field_name and cp2.usuario='PUBLIC' where rf.rdb$relation_name = :nombreTabla "
           "and rf.rdb$field_name in (" +
           inList + ") ";
}

// The procedure form of the statement: the parameter name stands in the rdb$field_source column,
// so the domain prefix tests in AddFromRow look at the parameter name.
std::string ProcedureColumnSql(const std::string &inList)
{
    return std::string("select Trim(pp.rdb$parameter_name) as nombre_campo, ") + kColumnList +
           "pp.rdb$parameter_name as rdb$field_source, pp.rdb$description, " + kColumnList2 +
           "rdb$procedure_parameters pp left join rdb$fields f on f.rdb$field_name = pp.rdb$field_source left join "
           "z_dic_campos dc on dc.nombre_tabla=pp.rdb$procedure_name and dc.nombre_campo=pp.rdb$parameter_name left "
           "join z_campos_protegidos cp on cp.nombre_tabla=pp.rdb$procedure_name and "
           "cp.nombre_campo=pp.rdb$parameter_name and cp.usuario=user left join z_campos_protegidos cp2 on "
           "cp2.nombre_tabla=pp.rdb$procedure_name and cp2.nombre_campo=pp.rdb$parameter_name and "
           "cp2.usuario='PUBLIC' where pp.rdb$procedure_name = :nombreTabla and pp.rdb$parameter_name in (" +
           inList + ") ";
}

// COALESCE takes each value from the user's own row (c) first, then from the row of the user's
// menu profile (b), then from the form's base row (a).
const char *const kFormSql =
    "select TRIM(a.NOMBRE_CAMPO) as NOMBRE_CAMPO, COALESCE(c.VISIBLE, b.VISIBLE, a.VISIBLE) as VISIBLE, "
    "COALESCE(c.POS_X, b.POS_X, a.POS_X) as POS_X, COALESCE(c.POS_Y, b.POS_Y, a.POS_Y) as POS_Y, COALESCE(c.ANCHURA, "
    "b.ANCHURA, a.ANCHURA) as ANCHURA,COALESCE(c.POSICION, b.POSICION, a.POSICION) as POSICION, COALESCE(c.ORDER_BY, "
    "b.ORDER_BY, a.ORDER_BY) as ORDER_BY_POS from Z_FORM_CAMPO a left join USUARIO u on u.CODIGO = USER left join "
    "Z_FORM_CAMPO_USUARIO b on a.COD_APLICACION = b.COD_APLICACION and a.COD_FORM = b.COD_FORM and a.COD_TABLA = "
    "b.COD_TABLA and a.NOMBRE_CAMPO = b.NOMBRE_CAMPO and b.COD_USUARIO = u.USUARIO_MENUS left join "
    "Z_FORM_CAMPO_USUARIO c on a.COD_APLICACION = c.COD_APLICACION and a.COD_FORM = c.COD_FORM and a.COD_TABLA = "
    "c.COD_TABLA and a.NOMBRE_CAMPO = c.NOMBRE_CAMPO and c.COD_USUARIO = USER where a.COD_APLICACION = "
    ":COD_APLICACION and a.COD_FORM = :COD_FORM and a.COD_TABLA = :COD_TABLA ";

// A name between single quotes, its apostrophes doubled.
std::string QuotedName(const std::string &name)
{
    // Example: O'NEIL becomes 'O''NEIL'.
    std::string r = "'";
    for (char c : name) {
        r += c;
        if (c == '\'')
            r += '\'';
    }
    return r + "'";
}

// Case-insensitive order of the field list (names upper-cased byte by byte).
struct TCaseLess {
    // Keys that differ only in case count as one key, so a later assignment into fieldList_
    // overwrites the earlier number.
    bool operator()(const std::string &a, const std::string &b) const { return UpperCase(a) < UpperCase(b); }
};

// A statement of the reader: prepared once per text, with its prepares and executions counted.
class TDicStatement {
public:
    // Positions on the first row when the statement executes, so Eof right after Exec means an
    // empty result.
    explicit TDicStatement(const std::shared_ptr<TIBTransaction> &transaction) : q_(transaction)
    {
        q_.GoToFirstRecordOnExecute = true;
    }
    void SetSQL(const std::string &text)
    {
        // Only a changed text is set, which keeps the statement to one preparation per text.
        if (q_.SQL() != text)
            q_.SetSQL(text);
    }
    TIBXSQLVAR &Param(const std::string &name)
    {
        // Prepares before looking up the parameter, so each text is prepared at most once however
        // many parameters are set.
        Prepare();
        return q_.ParamByName(name);
    }
    TIBSQL &Exec()
    {
        Prepare();
        // Closes first, so a statement still open from its last execution can run again.
        q_.Close();
        q_.ExecQuery();
        ++gCounters.Executions;
        return q_;
    }
    TIBSQL &Q() { return q_; }
    std::string Str(const char *column) { return q_.FieldByName(column).AsString(); }
    bool Null(const char *column) { return q_.FieldByName(column).IsNull(); }
    void Close() { q_.Close(); }

private:
    void Prepare()
    {
        if (!q_.Prepared()) {
            q_.Prepare();
            ++gCounters.Prepares;
        }
    }
    TIBSQL q_;
};

// Returns an empty string for a null object, a property that is not there, or an empty value; a
// std::string variant is taken as it is, and anything else goes through its QString form.
std::string StringProperty(const QObject *object, const char *name)
{
    if (!object)
        return {};
    QVariant v = object->property(name);
    if (!v.isValid())
        return {};
    if (v.canConvert<std::string>())
        return v.value<std::string>();
    return v.toString().toStdString();
}

// Performs one dictionary read: Read builds it and runs it once, and it holds the five statements,
// the main table and the lists that Run fills.
class TDicReader {
public:
    TDicReader(TDataSet *dataSet, TIBSQL *statement, TDicInterno *dic, bool useTable, TStringList *keyFields)
        : dataSet_(dataSet), statement_(statement), dic_(*dic), useTable_(useTable), keyFields_(keyFields)
    {
    }

    void Run();

private:
    void ReadMainTable();
    int KindOf(const std::string &table);
    std::vector<std::string> PrimaryKey(const std::string &table);
    void AddFromRow(const std::string &table, const std::string &aliasPrefix, const std::string &column, int number);
    TCampo *NewEntry(const std::string &table, const std::string &column, int number);
    void ReadExt(TCampo &campo, const std::string &table, const std::string &column, const std::string &aliasPrefix);
    void DynamicTable(TCampo &campo, const std::string &table, const std::string &column);
    void ReadFormDictionary();

    TDataSet *dataSet_;
    TIBSQL *statement_;
    TDicInterno &dic_;
    bool useTable_;
    TStringList *keyFields_;
    std::shared_ptr<TIBTransaction> transaction_;
    std::unique_ptr<TDicStatement> s1_, s2_, s3_, kind_, pk_;
    std::string mainTable_;
    int mainKind_ = -2;  // -2 not known yet; -1 unknown; 0 procedure; 1 table
    std::string formCode_, dataSetCode_;
    bool formDictionary_ = false;
    // Keys are "TABLE=COLUMN", or "TABLE|ALIAS=COLUMN" when the statement names several tables.
    // The value is the selected-field number, -1 for a column from the main table's own list, or
    // -2 for a procedure parameter.
    std::map<std::string, int, TCaseLess> fieldList_;
    // "TABLE=COLUMN" keys of the synchronised columns, read from Z_SINC_CAMPOS_RO.
    std::set<std::string> syncList_;
    // Entry n holds "TITULO_1=TITULO_2" from line n of TABLA_DINAMICA_CAB.
    TStringList titles_;
    bool title2InUse_ = false;
};

// Only the main table's kind is cached; any other table is queried on every call.
int TDicReader::KindOf(const std::string &table)
{
    if (table == mainTable_ && mainKind_ != -2)
        return mainKind_;
    kind_->SetSQL(kKindSql);
    kind_->Param("nombreTabla").SetAsString(table);
    TIBSQL &q = kind_->Exec();
    const int kind = q.Eof() ? -1 : q.Fields(0).AsInteger();
    kind_->Close();
    if (table == mainTable_)
        mainKind_ = kind;
    return kind;
}

std::vector<std::string> TDicReader::PrimaryKey(const std::string &table)
{
    pk_->SetSQL(kPKSql);
    pk_->Param("nombreTabla").SetAsString(table);
    std::vector<std::string> keys;
    // Trimmed column names; the vector is empty for a table without a primary key.
    for (TIBSQL &q = pk_->Exec(); !q.Eof(); q.Next())
        keys.push_back(Trim(q.Fields(0).AsString()));
    pk_->Close();
    return keys;
}

// A valid selected-field number gives the entry the field name used in the select: number 2 with
// FieldName NOMBRE_1 names the entry NOMBRE_1, while NombreCampo keeps the column name. A number
// of -1 or -2, or one past the list, uses the column name.
TCampo *TDicReader::NewEntry(const std::string &table, const std::string &column, int number)
{
    std::string name = column;
    bool wildCard = false;
    if (number >= 0 && number < dic_.SelectedFieldCount()) {
        name = dic_.GetSelectedField(number)->FieldName;
        wildCard = dic_.GetSelectedField(number)->WildCard;
    }
    TCampo *campo = dic_.Add();
    campo->SetCampo(name);
    campo->NombreTabla = table;
    campo->NombreCampo = column;
    campo->Visible = true;
    campo->WildCard = wildCard;
    // A synchronised column makes the entry read-only through sync and marks the whole dictionary
    // as a sync destination.
    if (syncList_.count(table + "=" + column)) {
        campo->SoloLecturaSinc = true;
        dic_.SincDest = true;
    }
    // Table-level settings are copied only for the main table, so Titulo and the other settings
    // must already be read when the first entry is made.
    if (table == mainTable_) {
        campo->TabTitulo = dic_.Titulo;
        campo->TabGranTabla = dic_.GranTabla;
        campo->TabProtegerNoNulo = dic_.ProtegerNoNulo;
    }
    return campo;
}

// Fills a new entry from the current row of s1_, which Run is stepping through; a null column
// keeps the default that NewEntry gave.
void TDicReader::AddFromRow(const std::string &table, const std::string &aliasPrefix, const std::string &column, int number)
{
    TDicStatement &s = *s1_;
    TCampo &c = *NewEntry(table, column, number);
    Trace(tlTrace, "...campo " + column + "(" + c.Campo() + ")...");
    const bool isMain = table == mainTable_;
    auto str = [&](const char *name) { return s.Str(name); };
    auto has = [&](const char *name) { return !s.Null(name); };
    // The column's description becomes the warning text that CalcularAdvertencias looks at.
    if (has("RDB$DESCRIPTION"))
        c.Advertencia = str("RDB$DESCRIPTION");
    if (has("ETIQUETA"))
        c.Etiqueta = str("ETIQUETA");
    if (has("DESCRIPCION"))
        c.Descripcion = str("DESCRIPCION");
    if (has("AYUDA"))
        c.Ayuda = str("AYUDA");
    if (has("CAMPO_ETIQUETA"))
        c.CampoEtiqueta = str("CAMPO_ETIQUETA");
    if (has("ANCHURA"))
        c.Anchura = s.Q().FieldByName("ANCHURA").AsInteger();
    // The position is taken only for columns of the main table.
    if (isMain && has("POSICION"))
        c.SetPosicion(s.Q().FieldByName("POSICION").AsInteger());
    if (has("ES_CONTRASENA"))
        c.EsContrasena = str("ES_CONTRASENA") == "S";
    if (has("SOLO_LECTURA"))
        c.SoloLectura = str("SOLO_LECTURA") == "S";
    // The user's own protection row wins as a whole over the PUBLIC one.
    if (has("LECTURA")) {
        c.ProtegerLectura = str("LECTURA") == "N";
        c.ProtegerEscritura = str("ESCRITURA") == "N";
        if (has("CONDICION"))
            c.CondProteger = str("CONDICION");
    } else if (has("LECTURAPUBLIC")) {
        c.ProtegerLectura = str("LECTURAPUBLIC") == "N";
        c.ProtegerEscritura = str("ESCRITURAPUBLIC") == "N";
        if (has("CONDICIONPUBLIC"))
            c.CondProteger = str("CONDICIONPUBLIC");
    }
    // Without a condition, write protection makes the field read-only; a conditional protection is
    // left to CondProteger.
    if (!c.SoloLectura && c.CondProteger.empty())
        c.SoloLectura = c.ProtegerEscritura;
    // A null value keeps the entry visible; any value other than S hides it.
    if (has("VISIBLE") && str("VISIBLE") != "S")
        c.Visible = false;
    if (has("OJEAR_TABLA")) {
        const std::string t = str("OJEAR_TABLA");
        // Example: "CLIENTES/;" gives the table "CLIENTES" and the delimiter ";".
        const size_t slash = t.find('/');
        if (slash != std::string::npos) {
            c.OjearTabla = t.substr(0, slash);
            c.OjearMultiSelDelim = t.substr(slash + 1);
        } else {
            c.OjearTabla = t;
        }
    }
    if (has("OJEAR_SQL_SELECT"))
        c.OjearSQL = str("OJEAR_SQL_SELECT");
    // The lookup column comes from PrimerCampoSel, which is given PrimaryKey as its way to find
    // the key columns of a table.
    if (!c.OjearTabla.empty() || !c.OjearSQL.empty())
        c.OjearCampo = PrimerCampoSel([this](const std::string &t) { return PrimaryKey(t); }, c.OjearSQL, c.OjearTabla,
                                      c.OjearDatos, c.OjearExcluir);
    if (has("OJEAR_DESC")) {
        const std::string d = str("OJEAR_DESC");
        // Example: "NOMBRE:40" gives the column NOMBRE and width 40; a width that is not a number
        // gives 0.
        const size_t colon = d.find(':');
        if (colon != std::string::npos) {
            c.OjearDescCampo = d.substr(0, colon);
            int32_t width = 0;
            c.OjearDescAnchura = TryStrToInt(d.substr(colon + 1), width) ? width : 0;
        } else {
            c.OjearDescCampo = d;
        }
    }
    // The domain-based flags, the default value and the refresh flag are set only for TIBDataSet
    // and TIBTable sources.
    if (dynamic_cast<TIBDataSet *>(dataSet_) || dynamic_cast<TIBTable *>(dataSet_)) {
        if (has("RDB$FIELD_SOURCE")) {
            // Takes the first three characters of the trimmed domain name; a shorter name gives a
            // shorter prefix, which matches none of the tests.
            const std::string prefix = Trim(str("RDB$FIELD_SOURCE")).substr(0, 3);
            if (prefix == "CIF" || prefix == "CLA" || prefix == "COD" || prefix == "DOC" || prefix == "NOS" || prefix == "SIN")
                c.Codigo = true;
            if (prefix == "CIF")
                c.CorregirCIF = c.EsCif = true;
            if (prefix == "NOS" || prefix == "SIN")
                c.Sino = true;
            if (prefix == "NUM")
                c.Numerador = true;
            if (prefix == "GEN")
                c.Generador = true;
        }
        if (has("VALOR_DEFECTO") && !str("VALOR_DEFECTO").empty())
            c.ValDefecto = str("VALOR_DEFECTO");
        c.Refrescar = has("REFRESCAR") && str("REFRESCAR") == "S";
    }
    // Assigned on every row, empty when the column is null, so ReadExt decides afterwards whether
    // to replace it.
    c.FiltroPorDefecto = has("FILTRO_POR_DEFECTO") ? str("FILTRO_POR_DEFECTO") : std::string();
    auto small = [&](const char *name) {
        return has(name) ? static_cast<int16_t>(s.Q().FieldByName(name).AsInteger()) : static_cast<int16_t>(0);
    };
    c.RDBFieldType = small("RDB$FIELD_TYPE");
    c.RDBFieldSubType = small("RDB$FIELD_SUB_TYPE");
    c.RDBFieldLength = small("RDB$FIELD_LENGTH");
    c.RDBFieldPrecision = small("RDB$FIELD_PRECISION");
    // Stored as a positive count of digits: a scale of -2 gives 2.
    c.RDBFieldScale = static_cast<int16_t>(std::abs(small("RDB$FIELD_SCALE")));
    // -1 when the dictionary gives no minimum.
    c.MinScale = has("MIN_NRO_DIGITOS") ? std::abs(s.Q().FieldByName("MIN_NRO_DIGITOS").AsInteger()) : -1;
    // The company column of QZ7_ tables is hidden, and filtered by @EMPRESA unless a default
    // filter is already set.
    if (table.compare(0, 4, "QZ7_") == 0 && column == "COD_EMPRESA") {
        if (c.FiltroPorDefecto.empty())
            c.FiltroPorDefecto = "=@EMPRESA";
        c.Visible = false;
    }
    // ReadExt runs after the row so that its default filter wins; DynamicTable runs last so that
    // its labels and visibility win.
    ReadExt(c, table, column, aliasPrefix);
    DynamicTable(c, table, column);
}

// Uses s2_, whose text Run sets before the field loop, with one execution for each field.
void TDicReader::ReadExt(TCampo &c, const std::string &table, const std::string &column, const std::string &aliasPrefix)
{
    TDicStatement &s = *s2_;
    s.Param("nombreTabla").SetAsString(table);
    s.Param("nombreCampo").SetAsString(column);
    s.Param("codForm").SetAsString(formCode_);
    TIBSQL &q = s.Exec();
    if (!q.Eof()) {
        c.AgrupConsolidacion = s.Null("S_COD_AGRUP_CONSOLIDACION") ? std::string() : s.Str("S_COD_AGRUP_CONSOLIDACION");
        // Replaces the default filter from the dictionary only when the extension gives one.
        if (!s.Null("S_FILTRO_POR_DEFECTO"))
            c.FiltroPorDefecto = s.Str("S_FILTRO_POR_DEFECTO");
        // Runs only with a dataset, which FilterToSQL is given; the condition is built on the
        // alias-prefixed column, such as C.NOMBRE.
        if (!s.Null("S_FILTRO_DEL_SISTEMA") && dataSet_) {
            const std::string filter = s.Str("S_FILTRO_DEL_SISTEMA");
            std::string sql;
            try {
                sql = FilterToSQL(dataSet_, c.Campo(), aliasPrefix + column, filter, false);
            } catch (const std::exception &e) {
                sql.clear();
                Trace(tlWarning, std::string("FilterToSQL: ") + e.what());
            }
            // A filter that gives no condition is left out rather than opening the whole table silently.
            if (sql.empty() && !filter.empty())
                Trace(tlWarning, "Filtro del sistema no válido para " + table + "." + column + " ('" + filter +
                                     "'), se ignora.");
            c.FiltroDelSistema = sql;
            // The dictionary's filter collects the fields' conditions through AddToken with " AND
            // ", in reading order.
            dic_.FiltroDelSistema = AddToken(dic_.FiltroDelSistema, c.FiltroDelSistema, " AND ", 0);
        }
    }
    s.Close();
}

void TDicReader::DynamicTable(TCampo &c, const std::string &table, const std::string &column)
{
    // Acts only on fields of TABLA_DINAMICA when it is the main table.
    if (mainTable_ != "TABLA_DINAMICA" || table != "TABLA_DINAMICA")
        return;
    const TZvoCharSet noQuotes;
    if (column.compare(0, 6, "TITULO") == 0) {
        if (titles_.Count() > 0)
            c.Etiqueta = column == "TITULO_1" ? GetNamePart(titles_[0], noQuotes) : GetValuePart(titles_[0], noQuotes);
        if (column == "TITULO_2")
            c.Visible = title2InUse_;
        return;
    }
    int32_t n = 0;
    if (column.size() > 1 && column[0] == 'V' && TryStrToInt(column.substr(1), n) && n > 0) {
        std::string label;
        if (n < titles_.Count()) {
            label = GetNamePart(titles_[n], noQuotes);
            const std::string value = GetValuePart(titles_[n], noQuotes);
            if (!value.empty())
                label += " " + value;
        }
        if (label.empty())
            c.Visible = false;
        else
            c.Etiqueta = label;
    }
}

// Applies the form's per-user layout to the entries; a field found only in Z_FORM_CAMPO gets a
// bare entry holding just its name. Any non-null value marks a personal dictionary, but ORDER_BY
// does so only when nonzero.
void TDicReader::ReadFormDictionary()
{
    TDicStatement &s = *s3_;
    s.SetSQL(kFormSql);
    s.Param("COD_APLICACION").SetAsString(gAppCode);
    s.Param("COD_FORM").SetAsString(formCode_);
    s.Param("COD_TABLA").SetAsString(dataSetCode_);
    for (TIBSQL &q = s.Exec(); !q.Eof(); q.Next()) {
        const std::string name = s.Str("NOMBRE_CAMPO");
        TCampo *c = dic_.FindCampo(name);
        if (!c) {
            Trace(tlWarning, "LeeDicInterno no encuentra el dic. interno para el formulario " + formCode_ +
                                 ", el dataset " + dataSetCode_ + " y el campo " + name +
                                 ", que si existe en el dic. del formulario (Z_FORM...).");
            c = dic_.Add();
            c->SetCampo(name);
        }
        if (!s.Null("VISIBLE")) {
            c->Visible = s.Str("VISIBLE") == "S";
            dic_.ExisteDicPersonal = true;
        }
        if (!s.Null("POS_X")) {
            c->PosX = q.FieldByName("POS_X").AsInteger();
            dic_.ExisteDicPersonal = true;
        }
        if (!s.Null("POS_Y")) {
            c->PosY = q.FieldByName("POS_Y").AsInteger();
            dic_.ExisteDicPersonal = true;
        }
        if (!s.Null("ANCHURA")) {
            c->Anchura = q.FieldByName("ANCHURA").AsInteger();
            dic_.ExisteDicPersonal = true;
        }
        if (!s.Null("POSICION")) {
            c->SetPosicion(q.FieldByName("POSICION").AsInteger());
            dic_.ExisteDicPersonal = true;
        }
        if (!s.Null("ORDER_BY_POS")) {
            c->OrderByPos = static_cast<int16_t>(q.FieldByName("ORDER_BY_POS").AsInteger());
            if (c->OrderByPos != 0)
                dic_.ExisteDicPersonal = true;
        }
    }
    s.Close();
}

void TDicReader::ReadMainTable()
{
    // A memory table names its own table and always uses the table's whole column list.
    auto *memory = dynamic_cast<TZvoMemoryTable *>(dataSet_);
    if (memory) {
        mainTable_ = memory->TableName;
        useTable_ = true;
        return;
    }
    TIBSQL *select = statement_;
    // Datasets of the IB family are parsed from their select statement; any other source is parsed
    // from the statement given.
    auto *ib = dynamic_cast<TIBCustomDataSet *>(dataSet_);
    if (ib)
        select = &ib->QSelect();
    ParseSelect(select, &dic_.SelectedFields(), &dic_.SelectedTables(), &dic_.ProcParams());
    // A select with no parsed fields falls back to the main table's column list.
    if (dic_.SelectedFieldCount() == 0)
        useTable_ = true;
    if (dataSet_)
        GetDatasetTableName(dataSet_, mainTable_);
    else
        TableNameFromSQL(statement_->SQL(), mainTable_);
    // Without a table name, the text of an IB query or IB dataset is split into words, and EXECUTE
    // PROCEDURE X makes X, upper-cased, the main table; any other source gives no text and leaves
    // the name empty.
    if (mainTable_.empty() && useTable_) {
        std::string text;
        if (dynamic_cast<TIBQuery *>(dataSet_) || dynamic_cast<TIBDataSet *>(dataSet_))
            text = Trim(select->SQL());
        TStringList words;
        TokenizeStr(text, "\"0: = \t\n\r\"", true, false, 3, words, 0, 0, "", true);
        if (words.Count() >= 3 && words[0] == "EXECUTE" && words[1] == "PROCEDURE")
            mainTable_ = UpperCase(words[2]);
    }
}

void TDicReader::Run()
{
    ReadMainTable();
    if (dataSet_)
        transaction_ = GetDatasetTransaction(dataSet_);
    else
        transaction_ = statement_->Transaction();
    // Without a transaction nothing is read, and the warnings flag is not recomputed.
    if (!transaction_)
        return;
    // Only a transaction started here is committed here.
    const bool started = !transaction_->Active();
    if (started)
        transaction_->StartTransaction();
    // Frees every statement before the commit.
    auto finish = [&]() {
        s1_.reset();
        s2_.reset();
        s3_.reset();
        kind_.reset();
        pk_.reset();
        if (started && transaction_->Active())
            transaction_->Commit();
    };
    try {
        s1_ = std::make_unique<TDicStatement>(transaction_);
        s2_ = std::make_unique<TDicStatement>(transaction_);
        s3_ = std::make_unique<TDicStatement>(transaction_);
        kind_ = std::make_unique<TDicStatement>(transaction_);
        pk_ = std::make_unique<TDicStatement>(transaction_);
        TDicStatement &s1 = *s1_;

        if (mainTable_ == "TABLA_DINAMICA") {
            dic_.LeerSiempre = true;
            s1.SetSQL("select NRO_LINEA, TITULO_1, TITULO_2 from TABLA_DINAMICA_CAB order by NRO_LINEA");
            for (TIBSQL &q = s1.Exec(); !q.Eof(); q.Next()) {
                const int n = q.Fields(0).AsInteger();
                if (n < 0 || n > 1024)
                    continue;
                while (titles_.Count() < n)
                    titles_.Add("");
                titles_.Add(q.Fields(1).AsString() + "=" + q.Fields(2).AsString());
            }
            s1.SetSQL("select count(*) from TABLA_DINAMICA where TITULO_2 is not null and NRO_LINEA > 0");
            // Decides whether DynamicTable shows TITULO_2.
            title2InUse_ = s1.Exec().Fields(0).AsInteger() > 0;
            s1.Close();
        }

        s1.SetSQL("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'Z_DIC_TABLAS' ");
        // Without Z_DIC_TABLAS, only the main table's kind is cached, for the key-field step at
        // the end.
        const bool hasDictionary = !s1.Exec().Eof();
        s1.Close();
        if (!hasDictionary) {
            if (!mainTable_.empty())
                KindOf(mainTable_);
        } else {
            // The application code is read once per process.
            if (gAppCode == "_NA_") {
                s1.SetSQL("select COD_APLICACION from Z_CONEXION where ID_CONEXION = CURRENT_CONNECTION ");
                TIBSQL &q = s1.Exec();
                gAppCode = q.Eof() ? std::string() : Trim(q.Fields(0).AsString());
                s1.Close();
            }
            QObject *owner = dataSet_ ? dataSet_->parent() : nullptr;
            // The form code is the owner's NameDesign property, or its object name when it has no
            // such property, with the numeric suffix stripped and upper-cased.
            if (owner) {
                std::string name = StringProperty(owner, "NameDesign");
                if (name.empty() && !owner->property("NameDesign").isValid())
                    name = owner->objectName().toStdString();
                formCode_ = UpperCase(StripNumSuffixUnderscore(name));
            }
            if (dataSet_)
                dataSetCode_ = UpperCase(dataSet_->objectName().toStdString());

            // The form dictionary is looked for only when all three codes are known and both the
            // form and dataset codes are at most 60 characters.
            if (!gAppCode.empty() && !formCode_.empty() && !dataSetCode_.empty() && formCode_.size() <= 60 &&
                dataSetCode_.size() <= 60) {
                s1.SetSQL("select NOMBRE_CAMPO from Z_FORM_CAMPO where COD_APLICACION = :COD_APLICACION and COD_FORM "
                          "= :COD_FORM and COD_TABLA = :COD_TABLA ");
                s1.Param("COD_APLICACION").SetAsString(gAppCode);
                s1.Param("COD_FORM").SetAsString(formCode_);
                s1.Param("COD_TABLA").SetAsString(dataSetCode_);
                // True when the form has at least one row for this dataset.
                formDictionary_ = !s1.Exec().Eof();
                s1.Close();
            }

            s1.SetSQL("select NOMBRE_TABLA_O_PROC from Z_TABLAS_TEMPORALES where NOMBRE_TABLA_TEMPORAL = "
                      ":nombreTablaTemp");
            if (useTable_) {
                // A temporary W_ or Y_ table stands for its base table; a whole-table read of one
                // also gets the company and user entries first.
                if (mainTable_.compare(0, 2, "W_") == 0 || mainTable_.compare(0, 2, "Y_") == 0) {
                    s1.Param("nombreTablaTemp").SetAsString(mainTable_);
                    TIBSQL &q = s1.Exec();
                    if (!q.Eof()) {
                        const std::string base = Trim(q.Fields(0).AsString());
                        Trace(tlTrace, "  tabla temporal principal " + mainTable_ + "->" + base);
                        mainTable_ = base;
                        TCampo *c = dic_.Add();
                        c->SetCampo("NOMBRE_INSTALACION");
                        c->Etiqueta = "Empresa";
                        c = dic_.Add();
                        c->SetCampo("COD_USUARIO");
                        c->Etiqueta = "Usuario";
                    }
                    s1.Close();
                }
            } else {
                // Each selected temporary table records its base table, and the main table
                // switches to that base table when it is one of them.
                for (auto &table : dic_.SelectedTables()) {
                    s1.Param("nombreTablaTemp").SetAsString(table->TableName);
                    TIBSQL &q = s1.Exec();
                    if (!q.Eof()) {
                        table->BaseTableName = Trim(q.Fields(0).AsString());
                        Trace(tlTrace, "  tabla temporal " + table->TableName + "->" + table->BaseTableName);
                        if (table->TableName == mainTable_)
                            mainTable_ = table->BaseTableName;
                    }
                    s1.Close();
                }
            }

            // Reads the main table's settings and table-level extension data before any entry
            // exists, so NewEntry can copy them.
            if (!mainTable_.empty()) {
                s1.SetSQL("select 1 as tabTipo, dt.nombre, dt.descripcion, dt.gran_tabla, dt.proteger_no_nulo, "
                          "dt.tree_view, dt.campo_filtrar, dt.separar_proc from z_dic_tablas dt where dt.nombre = "
                          ":nombreTabla ");
                s1.Param("nombreTabla").SetAsString(mainTable_);
                TIBSQL &q = s1.Exec();
                if (!q.Eof()) {
                    if (!s1.Null("DESCRIPCION"))
                        dic_.Titulo = s1.Str("DESCRIPCION");
                    if (!s1.Null("GRAN_TABLA"))
                        dic_.GranTabla = s1.Str("GRAN_TABLA") == "S";
                    if (!s1.Null("PROTEGER_NO_NULO"))
                        dic_.ProtegerNoNulo = s1.Str("PROTEGER_NO_NULO") == "S";
                    if (!s1.Null("TREE_VIEW"))
                        dic_.TreeView = s1.Str("TREE_VIEW");
                    if (!s1.Null("CAMPO_FILTRAR"))
                        dic_.CampoFiltrar = s1.Str("CAMPO_FILTRAR");
                    if (!s1.Null("SEPARAR_PROC"))
                        dic_.SepararProc = s1.Str("SEPARAR_PROC");
                }
                s1.Close();
                s1.SetSQL(kExtSql);
                s1.Param("nombreTabla").SetAsString(mainTable_);
                s1.Param("nombreCampo").SetIsNull(true);
                s1.Param("codForm").SetAsString(formCode_);
                TIBSQL &e = s1.Exec();
                if (!e.Eof()) {
                    if (!s1.Null("S_SELECT_SQL"))
                        dic_.SelectSQL = s1.Str("S_SELECT_SQL");
                    if (!s1.Null("S_MENU_ADICIONAL") && !s1.Str("S_MENU_ADICIONAL").empty())
                        dic_.NeedMenusAdicionales().SetText(s1.Str("S_MENU_ADICIONAL"));
                }
                s1.Close();
            }

            // A Titulo property on the dataset overrides the dictionary's title.
            const std::string titulo = StringProperty(dataSet_, "Titulo");
            if (!titulo.empty())
                dic_.Titulo = titulo;

            // The field list and the synchronised columns.
            auto readSync = [&](const std::string &table) {
                s1.SetSQL("select * from Z_SINC_CAMPOS_RO(:nombreTabla) ");
                s1.Param("nombreTabla").SetAsString(table);
                for (TIBSQL &q = s1.Exec(); !q.Eof(); q.Next())
                    syncList_.insert(table + "=" + Trim(s1.Str("S_NOMBRE_CAMPO")));
                s1.Close();
            };
            if (useTable_) {
                s1.SetSQL("select rdb$field_name, 1 as tabTipo from rdb$relation_fields where rdb$relation_name = "
                          ":nombreTabla union select rdb$parameter_name, 0 as tabTipo from rdb$procedure_parameters "
                          "where rdb$procedure_name = :nombreTabla ");
                s1.Param("nombreTabla").SetAsString(mainTable_);
                // Every column or parameter of the main table, each with number -1.
                for (TIBSQL &q = s1.Exec(); !q.Eof(); q.Next())
                    fieldList_[mainTable_ + "=" + Trim(q.Fields(0).AsString())] = -1;
                s1.Close();
                readSync(mainTable_);
            } else {
                const size_t tables = dic_.SelectedTables().size();
                for (int i = 0; i < dic_.SelectedFieldCount(); ++i) {
                    const TZovraFieldDesc &f = *dic_.GetSelectedField(i);
                    std::string table = f.TableName;
                    for (const auto &t : dic_.SelectedTables())
                        if (t->TableName == f.TableName && !t->BaseTableName.empty()) {
                            table = t->BaseTableName;
                            break;
                        }
                    if (tables > 1)
                        table += "|" + (f.TableAlias.empty() ? f.TableName : f.TableAlias);
                    fieldList_[table + "=" + f.ColumnName] = i;
                }
                for (const auto &p : dic_.ProcParams())
                    fieldList_[p->TableName + "=" + p->ColumnName] = -2;
                for (const auto &t : dic_.SelectedTables())
                    readSync(t->BaseTableName.empty() ? t->TableName : t->BaseTableName);
            }

            // Set once here; ReadExt only sets its parameters.
            s2_->SetSQL(kExtSql);
            // Each pass takes the first group, reads it in one statement and erases every key of
            // the group, either when its row arrives or in the fill-in loop, so the map empties
            // and the loop ends.
            while (!fieldList_.empty()) {
                const std::string first = fieldList_.begin()->first;
                const std::string group = first.substr(0, first.find('='));
                std::string table = group, aliasPrefix;
                const size_t bar = group.find('|');
                if (bar != std::string::npos) {
                    table = group.substr(0, bar);
                    aliasPrefix = group.substr(bar + 1) + ".";
                }
                // The group's keys: consecutive in the sorted list, sharing the name part.
                std::vector<std::pair<std::string, int>> keys;
                for (auto it = fieldList_.begin(); it != fieldList_.end(); ++it) {
                    // Keys sharing a prefix sit next to each other in the sorted map, so the first
                    // key outside the group ends it.
                    if (UpperCase(it->first.substr(0, group.size() + 1)) != UpperCase(group + "="))
                        break;
                    keys.emplace_back(it->first, it->second);
                }
                std::string inList;
                for (const auto &k : keys)
                    inList += (inList.empty() ? "" : ",") + QuotedName(k.first.substr(group.size() + 1));
                Trace(tlTrace, "LeeDicInterno " + table + "(" + inList + ")...");
                // An empty or unknown table skips the query; its keys still get bare entries
                // below.
                const int kind = table.empty() ? -1 : KindOf(table);
                if (kind < 0) {
                    Trace(tlWarning, "No se puede averiguar si \"" + table + "\" es una tabla o un procedimiento.");
                } else {
                    const std::string sql = kind == 1 ? TableColumnSql(inList) : ProcedureColumnSql(inList);
                    Trace(tlTrace, "leer dic. con: " + sql);
                    s1.SetSQL(sql);
                    s1.Param("nombreTabla").SetAsString(table);
                    for (TIBSQL &q = s1.Exec(); !q.Eof(); q.Next()) {
                        const std::string column = s1.Str("NOMBRE_CAMPO");
                        auto it = fieldList_.find(group + "=" + column);
                        // A row whose key is not in the map, such as a second row for a column
                        // already handled, is skipped.
                        if (it == fieldList_.end()) {
                            Trace(tlWarning, "El campo \"" + table + "=" + column +
                                                 "\" no existe en listaCampos (no debe pasar).");
                            continue;
                        }
                        const int number = it->second;
                        fieldList_.erase(it);
                        AddFromRow(table, aliasPrefix, column, number);
                    }
                    s1.Close();
                }
                // Keys without a dictionary row get entries from NewEntry alone, with labels for
                // the two columns that the temporary-table branch also names.
                for (const auto &k : keys) {
                    auto it = fieldList_.find(k.first);
                    if (it == fieldList_.end())
                        continue;
                    const std::string column = k.first.substr(group.size() + 1);
                    TCampo *c = NewEntry(table, column, it->second);
                    Trace(tlTrace, "...campo " + table + "." + column + "(" + c->Campo() +
                                       ") no existe en el dic. interno, se crea...");
                    if (column == "COD_USUARIO")
                        c->Etiqueta = "Usuario";
                    else if (column == "NOMBRE_INSTALACION")
                        c->Etiqueta = "Empresa";
                    fieldList_.erase(it);
                }
            }
            // Runs after every entry exists, so the layout reaches all of them.
            if (formDictionary_)
                ReadFormDictionary();
        }

        // Key fields are replaced only when the main table is a table, not a procedure.
        if (keyFields_ && !mainTable_.empty() && KindOf(mainTable_) == 1) {
            keyFields_->Clear();
            for (const std::string &k : PrimaryKey(mainTable_))
                keyFields_->Add(k);
        }
    } catch (...) {
        // On any failure the statements are freed, a started transaction is committed and the
        // warnings flag is computed before the error is passed on; an error while finishing is
        // traced so that it does not replace the first one.
        fieldList_.clear();
        try {
            finish();
        } catch (const std::exception &e) {
            TraceSafe(tlError, std::string("LeeDicInt: ") + e.what());
        }
        dic_.CalcularAdvertencias();
        throw;
    }
    finish();
    dic_.CalcularAdvertencias();
}

int Read(TDataSet *dataSet, TIBSQL *statement, TDicInterno *dic, bool useTable, TStringList *keyFields)
{
    Trace(tlTrace, "LeeDicInt...");
    // A statement, an IB dataset or a memory table can be read; anything else, or a missing
    // dictionary, returns without reading. The result is 0 in every case, and failures arrive as
    // exceptions.
    const bool rightKind = statement || dynamic_cast<TIBCustomDataSet *>(dataSet) || dynamic_cast<TZvoMemoryTable *>(dataSet);
    if (!rightKind || !dic) {
        Trace(tlTrace, "...LeeDicInt (ibDSet no es de tipo correcto o no se ha asignado dicInterno)");
        return 0;
    }
    TDicReader(dataSet, statement, dic, useTable, keyFields).Run();
    Trace(tlTrace, "...LeeDicInt");
    return 0;
}

}  // namespace

int LeeDicInt(TDataSet *dataSet, TDicInterno *dic, bool useTable, TStringList *keyFields)
{
    return Read(dataSet, nullptr, dic, useTable, keyFields);
}

int LeeDicInt(TIBSQL *statement, TDicInterno *dic, bool useTable, TStringList *keyFields)
{
    return Read(nullptr, statement, dic, useTable, keyFields);
}

// Setting "_NA_" again makes the next read fetch the code from the database.
void SetDicAppCode(const std::string &code) { gAppCode = code; }
const std::string &DicAppCode() { return gAppCode; }
TDicReadCounters &DicReadCounters() { return gCounters; }
