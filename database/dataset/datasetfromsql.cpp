/*
 * Builds datasets from SQL text and in-memory tables from open datasets or statements.
 * CrearDatasetDeSQL turns a bare table or procedure name into a full statement. It then answers
 * either a read-only query or an editable dataset whose refresh, insert, modify and delete
 * statements come from the table's metadata. CrearMemTabFromDataset and CrearMemTabFromStatement
 * collect the source's columns or parameters as TSourceColumn entries, and Define turns them into
 * the memory table's reduced field definitions plus any extra fields. When asked, they also copy
 * the rows, with FillExtra filling the extra fields from their defaults.
 */
#include "database/dataset/datasetfromsql.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "base/text/wordscan.h"
#include "database/access/dbcomponents.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibquery.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/metadata/columntypes.h"
#include "database/metadata/ibfbtable.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QVariant>

namespace {

// Tries DSet<table>1, DSet<table>2 and so on against the owner's direct children only: with a
// child DSetCLIENTES1, the answer for CLIENTES is DSetCLIENTES2; without an owner it is always the
// 1 form.
std::string UniqueName(QObject *owner, const std::string &table)
{
    for (int n = 1;; ++n) {
        std::string name = "DSet" + table + std::to_string(n);
        bool used = false;
        if (owner)
            for (QObject *child : owner->children())
                if (child->objectName().toStdString() == name)
                    used = true;
        if (!used)
            return name;
    }
}

// Type reductions of the memory table's definitions.
TFieldDef Reduced(const std::string &name, const std::string &tested, TFieldType type, int size)
{
    // All integer kinds become ftInteger, so a Largeint column is held in an Integer field.
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return TFieldDef(name, ftInteger);
    case ftFloat:
    case ftBCD: return TFieldDef(name, ftFloat);
    case ftDate:
    case ftTime:
    case ftDateTime: return TFieldDef(name, ftDateTime);
    case ftBlob:
    case ftMemo: return TFieldDef(name, type);
    default: break;
    }
    // Other types are judged by the tested text, which for dataset fields is the display label: a
    // label "Fec_alta" becomes ftDateTime. Anything else becomes a string of its size, or of 80
    // when no size is known.
    std::string upper = UpperCase(tested);
    if (upper.find("FECHA") != std::string::npos || upper.find("FEC_") != std::string::npos || upper == "DESDE" ||
        upper == "HASTA") {
        Trace(tlTrace, "CrearMemTabFromDataset: " + name + " cambiar tipo a ftDateTime por el nombre del campo");
        return TFieldDef(name, ftDateTime);
    }
    return TFieldDef(name, ftString, size > 0 ? size : 80);
}

// name is the field to create and tested is the text Reduced checks for date names; size is a
// string length, where 0 means unknown.
struct TSourceColumn {
    std::string name;
    std::string tested;
    TFieldType type = ftUnknown;
    int size = 0;
};

// columns is taken by value so the extra fields can be appended without touching the caller's
// list.
void Define(TZvoMemoryTable &memTable, TDicInterno *sourceDic, TDicInterno *extraFields,
            std::vector<TSourceColumn> columns)
{
    memTable.Close();
    memTable.FieldDefs().clear();
    // Fields that survive clearing the definitions would not follow the new ones, so that case is
    // refused.
    if (memTable.FieldCount() > 0)
        throw EZvoError("Existen campos a pesar de haber borrado las definiciones");
    TDicInterno *dic = nullptr;
    // The table's dictionary becomes a copy of the source's followed by the extra fields, or the
    // extra fields alone; without either, the dictionary is left as it was and not consulted.
    if (sourceDic || extraFields) {
        if (!memTable.DicInterno())
            memTable.SetDicInterno(std::make_shared<TDicInterno>());
        dic = memTable.DicInterno();
        dic->Clear();
        if (sourceDic) {
            dic->Assign(sourceDic);
            for (int i = 0; extraFields && i < extraFields->Count(); ++i)
                dic->Add()->Assign(extraFields->GetCampo(i));
        } else {
            dic->Assign(extraFields);
        }
    }
    // Extra fields follow the source columns, so extra field i is memory field sourceCount + i,
    // which FillExtra relies on.
    for (int i = 0; extraFields && i < extraFields->Count(); ++i)
        columns.push_back({extraFields->GetCampo(i)->Campo(), extraFields->GetCampo(i)->Campo(), ftUnknown, 80});
    for (const TSourceColumn &c : columns) {
        TCampo *campo = dic ? dic->FindCampo(c.name) : nullptr;
        // A dictionary entry with a known RDB type decides the type over the source's own. Extra
        // fields have no other type, so without such an entry they become 80-character strings
        // unless their name reads as a date.
        if (campo && campo->RDBFieldType != 0) {
            int16_t size = 0, precision = 0;
            TFieldType type = RDBTypeToFieldType(campo->RDBFieldType, campo->RDBFieldSubType, campo->RDBFieldLength,
                                                 campo->RDBFieldScale, size, precision);
            memTable.FieldDefs().push_back(Reduced(c.name, c.tested, type, size));
            continue;
        }
        memTable.FieldDefs().push_back(Reduced(c.name, c.tested, c.type == ftUnknown ? ftString : c.type, c.size));
    }
}

void FillExtra(TZvoMemoryTable &memTable, TDicInterno *extraFields, int sourceCount)
{
    for (int i = 0; extraFields && i < extraFields->Count(); ++i) {
        const TZvoVariant &value = extraFields->GetCampo(i)->ValorDefecto;
        // An empty default leaves the field as Append or Insert made it.
        if (!value.IsEmpty())
            memTable.Fields(sourceCount + i)->SetValue(value);
    }
}

// A text going into a field of another type is read as that field reads typed text.
void CopyValue(TField &target, const TZvoVariant &value)
{
    // For example, a text parameter going into an ftFloat field is set through SetAsString rather
    // than as a variant.
    if (value.IsString() && target.DataType() != ftString && target.DataType() != ftMemo)
        target.SetAsString(value.AsString());
    else
        target.SetValue(value);
}

TSourceColumn FromVar(TIBXSQLVAR &var)
{
    int16_t size = 0, precision = 0;
    TFieldType type = SQLTypeToFieldType(var.SQLType(), var.SQLSubtype(), var.Size(), var.SQLScale(), size, precision);
    return {var.Name(), var.Name(), type, size};
}

}  // namespace

TDataSet *CrearDatasetDeSQL(QObject *owner, const std::shared_ptr<TIBTransaction> &transaction, std::string sql,
                            int updateKinds, const std::string &dataSetName, const std::string &insertSQL,
                            const std::string &deleteSQL, const std::string &modifySQL, const std::string &refreshSQL)
{
    // Trimming lets the first word be found and makes an all-blank text count as empty.
    sql = Trim(sql);
    if (sql.empty() || !transaction || !transaction->DefaultDatabase())
        throw EZvoError("CrearDatasetDeSQL error interno: error en los parámetros.");
    // A transaction that is not running is started here and left running afterwards.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    std::shared_ptr<TIBDatabase> database = transaction->DefaultDatabase();
    std::string rest = sql, word;
    GetNextWord(rest, word, TZvoCharSet{' ', '\t', '\r', '\n'});
    std::string first = UpperCase(word);
    std::string table;
    // A first word that is not a statement keyword is taken as an object name and looked up
    // upper-cased; table keeps its original spelling.
    if (first != "WITH" && first != "SELECT" && first != "EXECUTE" && first != "UPDATE" && first != "INSERT" &&
        first != "DELETE") {
        TIBFBTable meta(database, UpperCase(word));
        // For Kind 1 the text is completed as a select: "CLIENTES where ID = 1" becomes "select *
        // from CLIENTES where ID = 1".
        if (meta.Kind == 1) {
            table = word;
            sql = "select * from " + sql;
        } else if (meta.Kind == 2) {
            table = word;
            updateKinds = 0;
            if (Trim(rest).empty())
                sql = meta.DefaultProcedureStatement();
            else
                sql = (meta.Selectable ? "select * from " : "execute procedure ") + sql;
        }
    }
    // The lambda reads sql and table when it is called, so it sees the completed text. Its query
    // belongs to owner, or to the caller when owner is null.
    auto makeQuery = [&]() -> TDataSet * {
        auto *q = new TZvoIBQuery();
        q->SetTransaction(transaction);
        q->SetSQL(sql);
        q->setObjectName(QString::fromStdString(dataSetName.empty() ? UniqueName(owner, table) : dataSetName));
        q->setParent(owner);
        return q;
    };
    if (updateKinds == 0)
        return makeQuery();
    // The unique_ptr frees the dataset if anything below raises, until it is handed over.
    auto ds = std::make_unique<TZvoIBDataSet>();
    ds->SetTransaction(transaction);
    ds->SetSelectSQL(sql);
    // Preparing lets the statement's kind and table be read and the dictionary be loaded before
    // deciding whether the dataset can be edited.
    ds->Prepare();
    LeeDicInterno(*ds, false);
    std::string updateTable;
    GetDatasetTableName(ds.get(), updateTable);
    TIBSQLTypes kind = ds->QSelect().SQLType();
    // Three cases fall back to a read-only query, so updateKinds is ignored for them: statements
    // that are not selects, selects over more than one table according to the dictionary, and a
    // procedure as update table.
    if ((kind != SQLSelect && kind != SQLSelectForUpdate) ||
        (ds->DicInterno() && ds->DicInterno()->SelectedTableCount() > 1) ||
        (!updateTable.empty() && ProcedureExists(database, updateTable))) {
        ds.reset();
        return makeQuery();
    }
    // A single-table select whose table could not be found is an error, not a read-only result.
    if (updateTable.empty())
        throw EZvoError("CrearDatasetDeSQL(" + sql + "): no se puede averiguar el nombre de la tabla de modificación.");
    ds->Unprepare();
    TIBFBTable meta(database, updateTable);
    // The refresh statement is always set; the others only for the flags in updateKinds. A given
    // text replaces the generated one.
    ds->SetRefreshSQL(refreshSQL.empty() ? meta.DataSetRefreshSQL(nullptr) : refreshSQL);
    if (updateKinds & ukInsert)
        ds->SetInsertSQL(insertSQL.empty() ? meta.DataSetInsertSQL() : insertSQL);
    if (updateKinds & ukModify)
        ds->SetModifySQL(modifySQL.empty() ? meta.DataSetModifySQL(nullptr) : modifySQL);
    if (updateKinds & ukDelete)
        ds->SetDeleteSQL(deleteSQL.empty() ? meta.DataSetDeleteSQL() : deleteSQL);
    ds->setObjectName(QString::fromStdString(dataSetName.empty() ? UniqueName(owner, updateTable) : dataSetName));
    ds->setParent(owner);
    // From here on, the owner, or the caller when owner is null, must delete the dataset.
    return ds.release();
}

void CrearMemTabFromDataset(TZvoMemoryTable &memTable, QObject *source, bool forParams, bool copyRows,
                            TDicInterno *extraFields)
{
    Trace(tlTrace, "CrearMemTabFromDataset...");
    auto *ds = qobject_cast<TIBCustomDataSet *>(source);
    // Only TIBCustomDataSet descendants are accepted; any other object, or null, raises.
    if (!ds)
        throw EZvoError("Solo se puede crear una tabla en memoria desde un TIBSQL, TIBQuery o TIBDataSet y sus "
                        "descendentes.");
    if (!forParams && !ds->Active())
        throw EZvoError("Solo se puede crear una tabla en memoria desde un dataset/ibsql abierto");
    if (forParams && !ds->Prepared())
        throw EZvoError(
            "Solo se puede crear una tabla en memoria para los parametros de un dataset si este está preparado");
    // Only a dataset that is not open reads its dictionary here, so Define can use its RDB types.
    if (!ds->Active())
        LeeDicInterno(*ds, false);
    std::vector<TSourceColumn> columns;
    if (forParams) {
        TIBXSQLDA &params = ds->Params();
        for (int i = 0; i < params.Count(); ++i)
            columns.push_back(FromVar(params[i]));
    } else {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField *f = ds->Fields(i);
            // Every field is copied, visible or not. Only strings carry a size, and the display
            // label is the text Reduced checks for dates.
            int size = f->DataType() == ftString ? f->Size : 0;
            columns.push_back({f->FieldName(), f->DisplayLabel(), f->DataType(), size});
        }
    }
    // Counted before Define appends the extra fields, so it marks where they begin.
    int sourceCount = static_cast<int>(columns.size());
    Define(memTable, ds->DicInterno(), extraFields, columns);
    if (copyRows) {
        memTable.Open();
        // Parameters give a single row holding their current values.
        if (forParams) {
            memTable.Insert();
            TIBXSQLDA &params = ds->Params();
            for (int i = 0; i < sourceCount; ++i)
                CopyValue(*memTable.Fields(i), params[i].AsVariant());
            FillExtra(memTable, extraFields, sourceCount);
            memTable.Post();
        } else {
            // The source's position is restored afterwards when the bookmark is still valid, and
            // its controls are not updated while the walk runs.
            TBookmark mark = ds->GetBookmark();
            ds->DisableControls();
            for (ds->First(); !ds->Eof(); ds->Next()) {
                memTable.Append();
                for (int i = 0; i < sourceCount; ++i)
                    CopyValue(*memTable.Fields(i), ds->Fields(i)->Value());
                FillExtra(memTable, extraFields, sourceCount);
                memTable.Post();
            }
            if (ds->BookmarkValid(mark))
                ds->GotoBookmark(mark);
            ds->EnableControls();
        }
    }
    Trace(tlTrace, "...CrearMemTabFromDataset");
}

void CrearMemTabFromStatement(TZvoMemoryTable &memTable, TIBSQL &source, bool forParams, bool copyRows,
                              TDicInterno *extraFields)
{
    Trace(tlTrace, "CrearMemTabFromDataset...");
    if (!forParams && !source.Open())
        throw EZvoError("Solo se puede crear una tabla en memoria desde un dataset/ibsql abierto");
    if (forParams && !source.Prepared())
        throw EZvoError(
            "Solo se puede crear una tabla en memoria para los parametros de un dataset si este está preparado");
    std::vector<TSourceColumn> columns;
    TIBXSQLDA &vars = forParams ? source.Params() : source.Current();
    for (int i = 0; i < vars.Count(); ++i)
        columns.push_back(FromVar(vars[i]));
    int sourceCount = static_cast<int>(columns.size());
    // Without a source dictionary, types come from the statement's variables, and only extra
    // fields can take RDB types from their own entries.
    Define(memTable, nullptr, extraFields, columns);
    if (copyRows) {
        memTable.Open();
        if (forParams) {
            memTable.Insert();
            for (int i = 0; i < sourceCount; ++i)
                CopyValue(*memTable.Fields(i), source.Params()[i].AsVariant());
            FillExtra(memTable, extraFields, sourceCount);
            memTable.Post();
        } else {
            // A statement that has already moved from its start is closed and run again so the
            // copy begins from the beginning.
            if (!source.Bof()) {
                source.Close();
                source.ExecQuery();
            }
            for (; !source.Eof(); source.Next()) {
                memTable.Append();
                for (int i = 0; i < sourceCount; ++i)
                    CopyValue(*memTable.Fields(i), source.Current()[i].AsVariant());
                FillExtra(memTable, extraFields, sourceCount);
                memTable.Post();
            }
        }
    }
    Trace(tlTrace, "...CrearMemTabFromDataset");
}
