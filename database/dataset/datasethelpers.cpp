/*
 * Builds what data forms need from a dataset: a caption for the current record, a reopen that
 * returns to the same record, the parts of the dictionary's tree definition, the select text and
 * table behind a dataset, and whether a field belongs to its table's primary key. The table lookup
 * is a chain: GetDatasetTableName tries the published TableName, then the dictionary's first
 * selected table, then GetSelectSQL followed by TableNameFromSQL. IsPrimaryKeyField asks the
 * database catalog with the name that chain gives. Published values are read by name through Qt's
 * property system.
 */
#include "database/dataset/datasethelpers.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/text/wordscan.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/zovradesc.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <QVariant>

namespace {

// The text of a field, a failing conversion counting as empty.
std::string SafeText(const TField &field)
{
    try {
        return field.AsString();
    } catch (const std::exception &) {
        return {};
    }
}

// Reads the property by name through the Qt meta-object system. An absent property is invalid and
// gives an empty text, a std::string value is taken as is, and anything else goes through QString.
std::string StringProperty(const QObject *object, const char *name)
{
    QVariant v = object->property(name);
    if (!v.isValid())
        return {};
    if (v.canConvert<std::string>())
        return v.value<std::string>();
    return v.toString().toStdString();
}

}  // namespace

void GetRecordCaption(TIBCustomDataSet &dataSet, const std::string &title, std::string &caption)
{
    caption.clear();
    TDicInterno *dic = dataSet.DicInterno();
    if (!dic)
        return;
    std::string base = title.empty() ? dic->Titulo : title;
    std::string record;
    bool confirmed = false;
    // Bof and Eof together mean no record, so record stays empty, confirmed stays false and the
    // caption is the base alone.
    if (dataSet.Active() && !(dataSet.Bof() && dataSet.Eof())) {
        // Key values go in KeyFields order, with hidden keys and empty values left out: keys 12
        // and A give "12,A".
        for (int i = 0; i < dataSet.KeyFields.Count(); ++i) {
            TField *field = dataSet.FindField(dataSet.KeyFields[i]);
            if (!field || !field->Visible)
                continue;
            std::string value = SafeText(*field);
            if (!value.empty())
                record += (record.empty() ? "" : ",") + value;
        }
        // The break stops at the first of the three name fields in field order, even when its
        // value is empty.
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const std::string &name = dataSet.Fields(i)->FieldName();
            if (name == "RAZON_SOCIAL" || name == "NOMBRE" || name == "DESCRIPCION") {
                std::string value = SafeText(*dataSet.Fields(i));
                if (!value.empty())
                    record = record.empty() ? value : record + "-" + value;
                break;
            }
        }
        // This value is read with AsString rather than SafeText, so a failing conversion here
        // reaches the caller.
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields(i)->FieldName() == "CONFIRMADO") {
                confirmed = dataSet.Fields(i)->AsString() == "S";
                break;
            }
    }
    // With base "Cliente" and record "12-ACME" the caption is "Cliente - 12-ACME"; when one part
    // is empty, only the other is used.
    if (base.empty())
        caption = record;
    else if (record.empty())
        caption = base;
    else
        caption = base + " - " + record;
    if (confirmed && !caption.empty())
        caption += " (CONFIRMADO)";
}

void ReopenKeepingPosition(TDataSet &dataSet, bool keepPosition)
{
    if (!dataSet.Active())
        return;
    // The guard's destructor re-enables controls on every way out, including the early return
    // after Open and an exception from Close, Open or a field read, so DisableControls always has
    // its matching call.
    dataSet.DisableControls();
    struct TEnable {
        TDataSet &ds;
        ~TEnable() { ds.EnableControls(); }
    } enable{dataSet};
    std::string names;
    std::vector<TZvoVariant> values;
    if (keepPosition && !dataSet.IsEmpty()) {
        // Our datasets keep no server record key, so the key fields find the record again.
        if (auto *ib = dynamic_cast<TIBCustomDataSet *>(&dataSet))
            for (int i = 0; i < ib->KeyFields.Count(); ++i)
                if (TField *field = ib->FindField(ib->KeyFields[i])) {
                    // Locate takes several field names joined with ";" and one value for each, in
                    // the same order.
                    names += (names.empty() ? "" : ";") + field->FieldName();
                    values.push_back(field->Value());
                }
        if (names.empty())
            for (int i = 0; i < dataSet.FieldCount(); ++i) {
                names += (names.empty() ? "" : ";") + dataSet.Fields(i)->FieldName();
                values.push_back(dataSet.Fields(i)->Value());
            }
    }
    dataSet.Close();
    dataSet.Open();
    // There is nothing to find when the position is not kept or the dataset was empty; the dataset
    // then stays where Open left it.
    if (names.empty())
        return;
    // Several search values go to Locate as a variant array with bounds 0 to n-1.
    TZvoVariant keys = TZvoVariant::Array(0, static_cast<int>(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i)
        keys.At(static_cast<int>(i)) = values[i];
    // A record that cannot be located only leaves a warning; the dataset stays at the position
    // Open gave it.
    try {
        dataSet.Locate(names, keys, 0);
    } catch (const std::exception &e) {
        Trace(tlWarning, std::string("Locate error: ") + e.what());
    }
}

bool GetTreeViewFields(TDataSet &dataSet, std::string &keyField, std::string &refField, std::string &labelField,
                       bool &sideBySide, bool &keyVisible)
{
    keyField.clear();
    refField.clear();
    labelField.clear();
    sideBySide = true;
    keyVisible = true;
    auto *ib = dynamic_cast<TIBCustomDataSet *>(&dataSet);
    if (!ib || !ib->DicInterno() || ib->DicInterno()->TreeView.empty())
        return false;
    const std::string &tree = ib->DicInterno()->TreeView;
    size_t bracket = tree.find(']');
    size_t slash = tree.find('\\');
    // The bracketed form skips one character after "]": "[PADRE] NOMBRE" gives ref PADRE and label
    // NOMBRE and puts the tree above rather than beside. "PADRE\NOMBRE" takes the second branch
    // instead.
    if (tree[0] == '[' && bracket != std::string::npos && bracket >= 1) {
        refField = tree.substr(1, bracket - 1);
        labelField = bracket + 2 <= tree.size() ? tree.substr(bracket + 2) : "";
        sideBySide = false;
    } else if (slash != std::string::npos && slash >= 1) {
        refField = tree.substr(0, slash);
        labelField = tree.substr(slash + 1);
    } else {
        refField = tree;
    }
    if (refField.size() != 1 && !dataSet.FindField(refField))
        return false;
    if (!labelField.empty() && !dataSet.FindField(labelField))
        return false;
    bool result = false;
    const TStringList &keys = ib->KeyFields;
    // Hidden key fields are passed over, except the last one when none has been taken yet, and a
    // second usable key ends with false. Keys ID (hidden) and CODIGO (visible) give CODIGO; a lone
    // hidden ID is taken with keyVisible false; two visible keys give false.
    for (int i = 0; i < keys.Count(); ++i) {
        TField *field = dataSet.FindField(keys[i]);
        if (!field)
            continue;
        if (!field->Visible && !(i == keys.Count() - 1 && !result))
            continue;
        if (result)
            return false;
        keyField = field->FieldName();
        keyVisible = field->Visible;
        result = true;
    }
    return result;
}

void GetSelectSQL(const QObject *component, std::string &sql)
{
    sql.clear();
    if (component) {
        sql = StringProperty(component, "SQL");
        if (sql.empty())
            sql = StringProperty(component, "SelectSQL");
    }
    if (sql.empty())
        Trace(tlWarning, "GetSelectSQL: No se puede leer la instrucción para el dataset " +
                             (component ? component->objectName().toStdString() : std::string()) + " de tipo " +
                             (component ? component->metaObject()->className() : "nil") + ".");
}

std::shared_ptr<TIBTransaction> GetDatasetTransaction(const QObject *component)
{
    if (auto *ib = dynamic_cast<const TIBCustomDataSet *>(component))
        return ib->Transaction();
    if (auto *memory = dynamic_cast<const TZvoMemoryTable *>(component))
        return memory->IBTransaction();
    return nullptr;
}

void TableNameFromSQL(const std::string &sql, std::string &tableName)
{
    tableName.clear();
    TStringList tokens(true);
    TokenizeStr(sql, "0: =\t\n\r;1:()", true, true, -1, tokens, 2 | 4, 8 | 16, "", true);
    if (tokens.Count() > 0 && (tokens[0] == "WITH" || tokens[0] == "SELECT")) {
        // Depth counts open parentheses, so a FROM inside a subquery or a WITH body is passed
        // over: "WITH C AS (SELECT A FROM X) SELECT * FROM Y" gives Y. A FROM as the last token
        // gives nothing.
        int depth = 0;
        for (int i = 0; i < tokens.Count(); ++i) {
            if (tokens[i] == "(")
                ++depth;
            else if (tokens[i] == ")")
                --depth;
            else if (depth == 0 && tokens[i] == "FROM" && i + 1 < tokens.Count()) {
                tableName = tokens[i + 1];
                break;
            }
        }
    }
    Trace(tlTrace, "Tablename is '" + tableName + "' for sql '" + sql + "'");
}

void GetDatasetTableName(const QObject *component, std::string &tableName)
{
    tableName.clear();
    if (!dynamic_cast<const TDataSet *>(component))
        return;
    tableName = StringProperty(component, "TableName");
    if (tableName.empty() && !dynamic_cast<const TZvoMemoryTable *>(component)) {
        auto *ib = dynamic_cast<const TIBCustomDataSet *>(component);
        if (ib && ib->DicInterno() && ib->DicInterno()->SelectedTableCount() > 0)
            tableName = ib->DicInterno()->GetSelectedTable(0)->TableName;
        if (tableName.empty()) {
            std::string sql;
            GetSelectSQL(component, sql);
            if (!sql.empty())
                TableNameFromSQL(sql, tableName);
        }
    }
    Trace(tlTrace, "Tablename for dataset " + component->objectName().toStdString() + " (" +
                       component->metaObject()->className() + "): " + tableName + ".");
}

bool IsPrimaryKeyField(const TField *field)
{
    if (!field || !field->DataSet())
        return false;
    std::string table;
    GetDatasetTableName(field->DataSet(), table);
    auto *ib = dynamic_cast<TIBCustomDataSet *>(field->DataSet());
    if (table.empty() || field->FieldName().empty() || !ib || !ib->Transaction())
        return false;
    std::shared_ptr<TIBTransaction> transaction = ib->Transaction();
    // A transaction is started only when none is active, and only that one is committed, both on
    // the normal path and before rethrowing, so a transaction the caller already has open is left
    // as it was.
    bool started = !transaction->InTransaction();
    if (started)
        transaction->StartTransaction();
    bool result = false;
    try {
        TIBSQL q(transaction);
        // Joins the catalog's relation constraints to their index segments; a row exists only when
        // the named column is a segment of the table's primary key index. Names are compared as
        // stored, so the table and field names must match the catalog's text exactly.
        q.SetSQL("SELECT I.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS I ON "
                 "I.RDB$INDEX_NAME=C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME=:tableName AND "
                 "I.RDB$FIELD_NAME=:fieldName AND C.RDB$CONSTRAINT_TYPE='PRIMARY KEY'");
        q.ParamByName("tableName").SetAsString(table);
        q.ParamByName("fieldName").SetAsString(field->FieldName());
        q.ExecQuery();
        result = !q.Eof();
        q.Close();
    } catch (...) {
        if (started)
            transaction->Commit();
        throw;
    }
    if (started)
        transaction->Commit();
    return result;
}
