/*
 * Reads the metadata of one table, view or stored procedure from the Firebird system tables into
 * TIBFBTable's lists, and answers indexed and by-name lookups over them. The constructor unquotes
 * the name and calls ReadInfo. ReadInfo first settles Kind, then fills either a procedure's
 * parameters and output columns, or a relation's columns, its declared foreign keys in both
 * directions, its virtual keys from Z_FKS_VIRTUALES, its primary key and its check constraints.
 * Two statements on one transaction share the work: query walks the main result sets, and check
 * runs the side lookups for array bounds and column existence.
 */
#include "database/metadata/ibfbtable.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "database/access/connectionstring.h"
#include "database/access/dbcomponents.h"
#include "database/metadata/columntypes.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <cctype>
#include <exception>

namespace {

// A relation of that name yields 1 and a procedure yields 2. ReadInfo reads only the first row,
// and no row at all means the name is unknown.
const char *const kKindSql =
    "select 1 as TAB_O_PROC from RDB$RELATIONS where RDB$RELATION_NAME = :tableName union all select 2 as TAB_O_PROC "
    "from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :tableName ";

// Columns shared by the column and parameter queries, so readField can read both by the same
// names: b is the domain in RDB$FIELDS, c and d the column's and the domain's collation, e the
// domain's character set.
const char *const kColumnTail =
    "b.RDB$DEFAULT_SOURCE as DOM_DEFAULT_SOURCE, b.RDB$NULL_FLAG as DOM_NULL_FLAG,        b.RDB$FIELD_TYPE, "
    "b.RDB$FIELD_SUB_TYPE,        b.RDB$FIELD_LENGTH, b.RDB$FIELD_PRECISION, b.RDB$FIELD_SCALE, b.RDB$SEGMENT_LENGTH,   "
    "     b.RDB$DIMENSIONS, b.RDB$VALIDATION_SOURCE, b.RDB$COMPUTED_SOURCE,        c.RDB$COLLATION_NAME as "
    "FLD_COLL_NAME, d.RDB$COLLATION_NAME as DOM_COLL_NAME, e.RDB$CHARACTER_SET_NAME ";

// Each collation is joined on both its id and the domain's character set id, because a collation
// is identified by that pair. The left joins keep columns that have no collation or character set.
const char *const kColumnJoins =
    "join RDB$FIELDS b on a.RDB$FIELD_SOURCE = b.RDB$FIELD_NAME left join RDB$COLLATIONS c on a.RDB$COLLATION_ID = "
    "c.RDB$COLLATION_ID and b.RDB$CHARACTER_SET_ID = c.RDB$CHARACTER_SET_ID left join RDB$COLLATIONS d on "
    "b.RDB$COLLATION_ID = d.RDB$COLLATION_ID and b.RDB$CHARACTER_SET_ID = d.RDB$CHARACTER_SET_ID left join "
    "RDB$CHARACTER_SETS e on b.RDB$CHARACTER_SET_ID = e.RDB$CHARACTER_SET_ID ";

// :paramType picks input (0) or output (1) parameters. Names are compared after trim because the
// system columns are blank-padded CHAR.
std::string ProcParamSql()
{
    return std::string("select a.RDB$PARAMETER_NAME, a.RDB$FIELD_SOURCE,        a.RDB$DEFAULT_SOURCE as "
                       "FLD_DEFAULT_SOURCE, a.RDB$NULL_FLAG as FLD_NULL_FLAG,        ") +
           kColumnTail + "from RDB$PROCEDURE_PARAMETERS a " + kColumnJoins +
           "where a.RDB$PARAMETER_TYPE = :paramType and trim(a.RDB$PROCEDURE_NAME) = :tableName order by "
           "a.RDB$PARAMETER_NUMBER ";
}

// Rows are ordered by field position, so fields_ keeps the table's column order.
std::string ColumnSql()
{
    return std::string("select a.RDB$FIELD_NAME, a.RDB$FIELD_SOURCE,        a.RDB$DEFAULT_SOURCE as "
                       "FLD_DEFAULT_SOURCE, a.RDB$NULL_FLAG AS FLD_NULL_FLAG,        ") +
           kColumnTail + "from RDB$RELATION_FIELDS a " + kColumnJoins +
           "where trim(a.RDB$RELATION_NAME) = :tableName order by a.RDB$FIELD_POSITION ";
}

// Returns one row per key segment: the detail column (ise) paired with the header column at the
// same position in the referenced unique key (ise2). Column 4 is the header table and column 6 the
// detail table. side "relc" matches keys this table declares, and "relc2" matches keys that
// reference it. Ordering keeps the rows of one key together, which readFKs relies on.
std::string FKSql(const char *side)
{
    return std::string("select relc.rdb$constraint_name, relc.rdb$index_name,ise.rdb$field_name, "
                       "ise.rdb$field_position,relc2.rdb$relation_name,ise2.rdb$field_name,relc.rdb$relation_name from "
                       "rdb$index_segments ise join rdb$relation_constraints relc on "
                       "relc.rdb$index_name=ise.rdb$index_name join rdb$ref_constraints rec on "
                       "rec.rdb$constraint_name=relc.rdb$constraint_name join rdb$relation_constraints relc2 on "
                       "relc2.rdb$constraint_name=rec.rdb$const_name_uq join rdb$index_segments ise2 on "
                       "relc2.rdb$index_name=ise2.rdb$index_name and ise2.rdb$field_position=ise.rdb$field_position "
                       "where ") +
           side + ".rdb$relation_name=:tableName order by relc.rdb$index_name, ise.rdb$field_position";
}

// Counts how many of these six columns Z_FKS_VIRTUALES has. Virtual keys are read only when the
// count is six, so a database without that table just gets 0.
const char *const kVirtualFKColumns =
    "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'Z_FKS_VIRTUALES' and RDB$FIELD_NAME in "
    "('ID', 'POSICION', 'NOMBRE_CAMPO_DET', 'NOMBRE_TABLA_CAB', 'NOMBRE_CAMPO_CAB', 'CONDICION') ";

// side names the column compared with this table's name. Rows of one ID come together, in POSICION
// order, which readVirtual's grouping needs.
std::string VirtualFKSql(const char *side)
{
    return std::string("select ID, POSICION, NOMBRE_CAMPO_DET, NOMBRE_TABLA_CAB, NOMBRE_CAMPO_CAB, CONDICION, "
                       "NOMBRE_TABLA_DET from Z_FKS_VIRTUALES where ") +
           side + " = :tableName order by ID, POSICION ";
}

// Answers whether another table has a given column. Virtual key rows are validated with it.
const char *const kColumnExists =
    "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :tableName and RDB$FIELD_NAME = :fieldName ";

// The primary key's columns, in key order.
const char *const kPKSql =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = "
    "b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and b.RDB$RELATION_NAME = :tableName order by "
    "a.RDB$FIELD_POSITION ";

// A check constraint can be linked to more than one system trigger. Grouping by constraint name
// and taking min of the trigger source yields one row per constraint.
const char *const kCheckSql =
    "select a.RDB$CONSTRAINT_NAME, min(c.RDB$TRIGGER_SOURCE) from RDB$RELATION_CONSTRAINTS a join "
    "RDB$CHECK_CONSTRAINTS b on a.RDB$CONSTRAINT_NAME = b.RDB$CONSTRAINT_NAME join RDB$TRIGGERS c on "
    "b.RDB$TRIGGER_NAME = c.RDB$TRIGGER_NAME where a.RDB$RELATION_NAME = :tableName group by a.RDB$CONSTRAINT_NAME ";

// Keyed by the domain name (FieldSource), not the column name. Returns one row per array
// dimension.
const char *const kDimensionsSql =
    "select RDB$LOWER_BOUND, RDB$UPPER_BOUND from RDB$FIELD_DIMENSIONS where RDB$FIELD_NAME = :fieldName ";

// "value" in any case replaced by the column's name.
std::string ReplaceValue(const std::string &source, const std::string &name)
{
    // Matches are found in an upper-cased copy, but the text is copied from source, so positions
    // must line up between the two. For example, source "value > 0" with name QTY gives "QTY > 0".
    std::string result;
    const std::string upper = UpperCase(source);
    size_t pos = 0;
    for (;;) {
        size_t hit = upper.find("VALUE", pos);
        if (hit == std::string::npos) {
            result += source.substr(pos);
            return result;
        }
        result += source.substr(pos, hit - pos) + name;
        // Skips past the five letters of the match.
        pos = hit + 5;
    }
}

bool IsWordChar(char c)
{
    // Identifier characters, including $ and _ as they appear in system names.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '_';
}

bool HasSuspend(const std::string &source)
{
    // Builds the current word and tests it at each ';'. The source runs SUSPEND when the word just
    // before a semicolon is SUSPEND in any case. For example, "begin suspend; end" returns true at
    // the first ';'.
    std::string word;
    bool comment = false;
    char prev2 = 0, prev = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : 0;
        if (comment) {
            if (c == '*' && next == '/' && prev != '/')
                comment = false;
        } else if (c == '/' && next == '*') {
            comment = true;
        } else if (c == ';') {
            if (UpperCase(word) == "SUSPEND")
                return true;
            word.clear();
        } else if (IsWordChar(c)) {
            word += c;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (IsWordChar(next))
                word.clear();
        } else {
            // Any other character (parentheses, quotes, operators) ends the word without a match.
            word.clear();
        }
        prev2 = prev;
        prev = c;
    }
    (void)prev2;
    return false;
}

// Reads a column by position, trimmed of the blank padding that CHAR system columns carry.
std::string Col(TIBSQL &q, int index) { return Trim(q.Fields(index).AsString()); }

template <class T>
T *At(const std::vector<std::unique_ptr<T>> &list, int index, const char *message)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EZvoError(message);
    return list[index].get();
}

}  // namespace

TIBFBTable::TIBFBTable(const std::shared_ptr<TIBDatabase> &database, const std::string &name)
    : Name(UnquoteIdentifier(name)), Database(database)
{
    ReadInfo();
}

TIBFBTable::~TIBFBTable() = default;

bool TIBFBTable::SourceSuspends(const std::string &source) { return HasSuspend(source); }

void TIBFBTable::ReadInfo()
{
    fields_.clear();
    params_.clear();
    fks_.clear();
    virtualFks_.clear();
    PKFields.Clear();
    if (!Database)
        throw EZvoError("TIBFBTable.ReadInfo: error en los parámetros");
    // One transaction serves both statements. freeAll releases check, query and transaction in
    // reverse order of creation, and it runs on every exit: both early returns, the normal end,
    // and before a rethrow.
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query, check;
    auto freeAll = [&]() {
        FreeDBComponent(check);
        FreeDBComponent(query);
        FreeDBComponent(transaction);
    };
    try {
        CreateDBComponents("", "", "", "", Database, transaction, query, true, true, false, "");
        CreateDBComponents("", "", "", "", Database, transaction, check, true, true, false, "");

        // Builds one TIBFBField from the current row of a ColumnSql or ProcParamSql result. A null
        // flag counts as NOT NULL only when it equals 1, and a null segment length stays 0.
        auto readField = [&](TIBSQL &q) {
            auto f = std::make_unique<TIBFBField>(this);
            f->Name = Col(q, 0);
            f->FieldSource = Col(q, 1);
            f->DefaultSource = q.FieldByName("FLD_DEFAULT_SOURCE").AsString();
            f->NotNull = !q.FieldByName("FLD_NULL_FLAG").IsNull() && q.FieldByName("FLD_NULL_FLAG").AsInteger() == 1;
            f->DomainDefaultSource = q.FieldByName("DOM_DEFAULT_SOURCE").AsString();
            f->DomainNotNull = !q.FieldByName("DOM_NULL_FLAG").IsNull() && q.FieldByName("DOM_NULL_FLAG").AsInteger() == 1;
            f->FieldType = q.FieldByName("RDB$FIELD_TYPE").AsInteger();
            f->FieldSubType = q.FieldByName("RDB$FIELD_SUB_TYPE").AsInteger();
            f->FieldLength = q.FieldByName("RDB$FIELD_LENGTH").AsInteger();
            f->FieldPrecision = q.FieldByName("RDB$FIELD_PRECISION").AsInteger();
            f->FieldScale = q.FieldByName("RDB$FIELD_SCALE").AsInteger();
            if (!q.FieldByName("RDB$SEGMENT_LENGTH").IsNull())
                f->SegmentLength = q.FieldByName("RDB$SEGMENT_LENGTH").AsInteger();
            f->CharacterSet = Trim(q.FieldByName("RDB$CHARACTER_SET_NAME").AsString());
            f->Collation = Trim(q.FieldByName("FLD_COLL_NAME").AsString());
            f->DomainCollation = Trim(q.FieldByName("DOM_COLL_NAME").AsString());
            f->ValidationSource = ReplaceValue(q.FieldByName("RDB$VALIDATION_SOURCE").AsString(), f->Name);
            f->ComputedSource = q.FieldByName("RDB$COMPUTED_SOURCE").AsString();
            // For an array domain, check reads each dimension's bounds into Dimensions as a lower,
            // upper pair, in the order the server returns them. Two dimensions give four numbers.
            if (!q.FieldByName("RDB$DIMENSIONS").IsNull()) {
                check->Close();
                check->SetSQL(kDimensionsSql);
                check->ParamByName("fieldName").SetAsString(f->FieldSource);
                for (check->ExecQuery(); !check->Eof(); check->Next()) {
                    f->Dimensions.push_back(check->Fields(0).AsInteger());
                    f->Dimensions.push_back(check->Fields(1).AsInteger());
                }
                check->Close();
            }
            return f;
        };

        query->SetSQL(kKindSql);
        query->ParamByName("tableName").SetAsString(Name);
        query->ExecQuery();
        // An unknown name is logged, not raised. Kind stays 0 and every list ReadInfo cleared
        // stays empty.
        if (query->Eof()) {
            Trace(tlWarning, Name + " no existe.");
            freeAll();
            return;
        }
        Kind = query->Fields(0).AsInteger() == 1 ? 1 : 2;
        query->Close();

        // For a procedure, paramType 0 rows fill params_ and paramType 1 rows fill fields_, so
        // SelectStatement and ProcedureStatement can read inputs from params_.
        if (Kind == 2) {
            query->SetSQL(ProcParamSql());
            for (int paramType = 0; paramType <= 1; ++paramType) {
                query->ParamByName("paramType").SetAsInteger(paramType);
                query->ParamByName("tableName").SetAsString(Name);
                for (query->ExecQuery(); !query->Eof(); query->Next())
                    (paramType == 0 ? params_ : fields_).push_back(readField(*query));
                query->Close();
            }
            query->SetSQL("select RDB$PROCEDURE_SOURCE, RDB$PROCEDURE_TYPE from RDB$PROCEDURES where "
                          "RDB$PROCEDURE_NAME = :tableName ");
            query->ParamByName("tableName").SetAsString(Name);
            query->ExecQuery();
            if (query->Eof())
                throw EZvoError("Procedure " + Name + " not found in RDB$PROCEDURES");
            ProcedureSource = query->Fields(0).AsString();
            // A null RDB$PROCEDURE_TYPE is read as -1. In that case a procedure with outputs
            // counts as selectable when its source runs SUSPEND. Every other type except 1 leaves
            // Selectable false.
            const int type = query->Fields(1).IsNull() ? -1 : query->Fields(1).AsInteger();
            query->Close();
            Selectable = type == 1;
            if (type == -1 && !fields_.empty() && HasSuspend(ProcedureSource))
                Selectable = true;
            // Procedures return here, with no keys, primary key or checks read.
            freeAll();
            return;
        }

        query->SetSQL(ColumnSql());
        query->ParamByName("tableName").SetAsString(Name);
        for (query->ExecQuery(); !query->Eof(); query->Next())
            fields_.push_back(readField(*query));
        query->Close();

        // Groups the FKSql rows into keys. A new TIBFBFK starts whenever the constraint name
        // changes, and its RefTable comes from refColumn: 4, the header table, for keys declared
        // here; 6, the detail table, for keys reaching here. Each row then adds "detail=header".
        // For example, rows (FK_A, CUST_ID, ID) and (FK_A, CUST_BR, BR) make one key with Fields
        // CUST_ID=ID and CUST_BR=BR.
        auto readFKs = [&](const char *side, int refColumn, std::vector<std::unique_ptr<TIBFBFK>> &into) {
            query->SetSQL(FKSql(side));
            query->ParamByName("tableName").SetAsString(Name);
            std::string last;
            for (query->ExecQuery(); !query->Eof(); query->Next()) {
                const std::string name = Col(*query, 0);
                // The into.empty() test starts the first key even though last is still empty.
                if (into.empty() || name != last) {
                    into.push_back(std::make_unique<TIBFBFK>(this));
                    into.back()->Name = name;
                    into.back()->RefTable = Col(*query, refColumn);
                    last = name;
                }
                into.back()->Fields.Add(Col(*query, 2) + "=" + Col(*query, 5));
            }
            query->Close();
        };
        readFKs("relc", 4, fks_);

        check->SetSQL(kVirtualFKColumns);
        check->ExecQuery();
        const bool virtualKeys = check->Fields(0).AsInteger() == 6;
        check->Close();

        // Virtual keys grouped by ID; a key with one invalid row is dropped whole.
        auto readVirtual = [&](bool asDetail, std::vector<std::unique_ptr<TIBFBFK>> &into) {
            // asDetail true reads keys this table declares, with RefTable set to the header table.
            // false reads keys that reach this table, with RefTable set to the detail table. Any
            // error logs a warning and empties into, so only the declared keys remain.
            try {
                query->SetSQL(VirtualFKSql(asDetail ? "NOMBRE_TABLA_DET" : "NOMBRE_TABLA_CAB"));
                query->ParamByName("tableName").SetAsString(Name);
                check->SetSQL(kColumnExists);
                // Uses the kColumnExists text set just above, so check must not be given other SQL
                // while the loop runs.
                auto columnExists = [&](const std::string &table, const std::string &column) {
                    check->ParamByName("tableName").SetAsString(table);
                    check->ParamByName("fieldName").SetAsString(column);
                    check->ExecQuery();
                    const bool found = !check->Eof();
                    check->Close();
                    return found;
                };
                std::unique_ptr<TIBFBFK> current;
                int64_t currentId = 0;
                bool first = true, dropped = false;
                for (query->ExecQuery(); !query->Eof(); query->Next()) {
                    const int64_t id = query->FieldByName("ID").AsInt64();
                    // On a new ID, the previous key is kept unless it was dropped, and a fresh one
                    // is started. dropped is reset so a bad key does not hide the next one.
                    if (first || id != currentId) {
                        first = false;
                        if (current)
                            into.push_back(std::move(current));
                        current = std::make_unique<TIBFBFK>(this);
                        current->Name = std::to_string(id);
                        current->RefTable = Trim(query->FieldByName(asDetail ? "NOMBRE_TABLA_CAB" : "NOMBRE_TABLA_DET").AsString());
                        currentId = id;
                        dropped = false;
                    } else if (dropped) {
                        continue;
                    }
                    const std::string det = Trim(query->FieldByName("NOMBRE_CAMPO_DET").AsString());
                    const std::string cab = Trim(query->FieldByName("NOMBRE_CAMPO_CAB").AsString());
                    const std::string tabCab = Trim(query->FieldByName("NOMBRE_TABLA_CAB").AsString());
                    const std::string tabDet = Trim(query->FieldByName("NOMBRE_TABLA_DET").AsString());
                    const std::string condition = query->FieldByName("CONDICION").AsString();
                    // For keys declared here, the header column must exist in the header table,
                    // and the detail side must be either a field of this table or, when it has no
                    // detail column, a non-empty condition. For keys reaching here, the roles
                    // swap. FieldByName works because fields_ was filled before.
                    bool valid;
                    if (asDetail)
                        valid = !tabCab.empty() && !cab.empty() && columnExists(tabCab, cab) &&
                                ((det.empty() && !condition.empty()) || (!det.empty() && FieldByName(det)));
                    else
                        valid = ((!det.empty() && columnExists(tabDet, det)) || (det.empty() && !condition.empty())) &&
                                !cab.empty() && FieldByName(cab);
                    if (!valid) {
                        Trace(tlWarning, "Ignorar FK virtual nº " + std::to_string(id));
                        current.reset();
                        dropped = true;
                        continue;
                    }
                    // Fields gets "det=cab", or "condition=cab" when there is no detail column.
                    // For example, an empty det with condition "TIPO = 1" and cab "ID" gives "TIPO
                    // = 1=ID". A condition that sits beside a detail column goes to Conditions
                    // instead.
                    current->Fields.Add((det.empty() ? Trim(condition) : det) + "=" + cab);
                    if (!det.empty() && !condition.empty())
                        current->Conditions.Add(condition);
                }
                // The last key has no following ID to push it, so it is pushed after the loop.
                if (current)
                    into.push_back(std::move(current));
                query->Close();
            } catch (const std::exception &e) {
                Trace(tlWarning, std::string("TIBFBTable.ReadInfo (FK virtuales): ") + e.what());
                into.clear();
                query->Close();
                check->Close();
            }
        };
        // Virtual keys are read after the columns, because their validation calls FieldByName.
        if (virtualKeys)
            readVirtual(true, virtualFks_);
        // Declared keys of other tables that reference this one, with RefTable set to the detail
        // table.
        readFKs("relc2", 6, depFks_);
        if (virtualKeys)
            readVirtual(false, virtualDepFks_);

        query->SetSQL(kPKSql);
        query->ParamByName("tableName").SetAsString(Name);
        for (query->ExecQuery(); !query->Eof(); query->Next())
            PKFields.Add(Col(*query, 0));
        query->Close();

        query->SetSQL(kCheckSql);
        query->ParamByName("tableName").SetAsString(Name);
        for (query->ExecQuery(); !query->Eof(); query->Next())
            checks_.push_back(std::make_unique<TIBFBCheck>(this, query->Fields(0).AsString(), query->Fields(1).AsString()));
        query->Close();
    } catch (...) {
        // Releases the components before passing the error on, so a failed read leaves no open
        // statement or transaction.
        freeAll();
        throw;
    }
    freeAll();
}

TIBFBField *TIBFBTable::GetField(int index) const { return At(fields_, index, "GetField: Index out of bounds."); }
TIBFBField *TIBFBTable::GetParam(int index) const { return At(params_, index, "GetParam: Index out of bounds."); }
TIBFBFK *TIBFBTable::GetFK(int index) const { return At(fks_, index, "GetFK: Index out of bounds."); }
TIBFBFK *TIBFBTable::GetVirtualFK(int index) const
{
    return At(virtualFks_, index, "GetVirtualFK: Index out of bounds.");
}
TIBFBFK *TIBFBTable::GetDepFK(int index) const { return At(depFks_, index, "GetDepFK: Index out of bounds."); }
TIBFBFK *TIBFBTable::GetVirtualDepFK(int index) const
{
    return At(virtualDepFks_, index, "GetVirtualDepFK: Index out of bounds.");
}
TIBFBCheck *TIBFBTable::GetCheck(int index) const { return At(checks_, index, "GetCheck: Index out of bounds."); }

// Declared keys come first, then virtual ones. With 2 declared and 1 virtual key, index 2 returns
// virtual key 0.
TIBFBFK *TIBFBTable::GetAllFK(int index) const
{
    if (index < 0 || index >= AllFKCount())
        throw EZvoError("GetAllFK: Index out of bounds.");
    return index < FKCount() ? GetFK(index) : GetVirtualFK(index - FKCount());
}

// Same layout as GetAllFK: declared keys that reach this table first, then virtual ones.
TIBFBFK *TIBFBTable::GetAllDepFK(int index) const
{
    if (index < 0 || index >= AllDepFKCount())
        throw EZvoError("GetAllDepFK: Index out of bounds.");
    return index < DepFKCount() ? GetDepFK(index) : GetVirtualDepFK(index - DepFKCount());
}

std::string TIBFBTable::GetPKField(int index) const
{
    if (index < 0 || index >= PKFields.Count())
        throw EZvoError("GetPKField: Index out of bounds.");
    return PKFields[index];
}

// Exact, case-sensitive match on the trimmed names. Returns nullptr when nothing matches, which
// readVirtual uses as its existence test.
TIBFBField *TIBFBTable::FieldByName(const std::string &name) const
{
    for (const auto &f : fields_)
        if (f->Name == name)
            return f.get();
    return nullptr;
}

TIBFBField *TIBFBTable::ParamByName(const std::string &name) const
{
    for (const auto &f : params_)
        if (f->Name == name)
            return f.get();
    return nullptr;
}

std::string TIBFBField::TypeText() const
{
    // A domain not starting with RDB$ is a user domain and is written by name. Server-made RDB$
    // domains and columns without a domain are spelled out in full.
    if (!FieldSource.empty() && FieldSource.compare(0, 4, "RDB$") != 0) {
        // The server reads the default before NOT NULL and the collation last.
        std::string text = FieldSource;
        if (!DefaultSource.empty())
            text += " " + DefaultSource;
        if (NotNull)
            text += " NOT NULL";
        // A collation of NONE, in any case, is left out.
        if (!Collation.empty() && UpperCase(Collation) != "NONE")
            text += " COLLATE " + Collation;
        return text;
    }
    return FieldTypeDDL(FieldType, FieldSubType, FieldLength, FieldPrecision, FieldScale, Dimensions, SegmentLength,
                        CharacterSet, Collation, ValidationSource, ComputedSource, DefaultSource, NotNull);
}
