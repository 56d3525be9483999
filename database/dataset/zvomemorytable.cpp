/*
 * An in-memory dataset with the application's field classes, a dictionary, key numbering for new
 * rows and a list of text filters. The dictionary is read through the LeeDicInt hook at the first
 * opening that has a table name and a transaction; the fields are then configured before
 * AfterOpen. On insert, DoBeforeInsert computes the next key and DoOnNewRecord writes it, so they
 * depend on running in that order. SetFiltered routes filtering to FiltrosAccept, which tests each
 * row against the Filtros entries.
 */
#include "database/dataset/zvomemorytable.h"

#include "base/core/formatsettings.h"
#include "base/core/trace.h"
#include "base/text/strutils.h"
#include "database/dataset/zvodatasethooks.h"
#include "database/dataset/zvodatefield.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvosmallintfield.h"
#include "database/dictionary/dicinterno.h"
#include "platform/dataset/bcdfield.h"

#include <cmath>

TZvoMemoryTable::TZvoMemoryTable() = default;

TZvoMemoryTable::~TZvoMemoryTable() { Close(); }

// Each entry's object is copied too, because FiltrosAccept reads it as the case-insensitive flag.
void TZvoMemoryTable::SetFiltros(const TStringList &filtros)
{
    Filtros.Clear();
    for (int i = 0; i < filtros.Count(); ++i)
        Filtros.AddObject(filtros[i], filtros.Objects(i));
}

void TZvoMemoryTable::SetDicInterno(std::shared_ptr<TDicInterno> dictionary)
{
    if (dictionary != dicInterno_)
        dicInterno_ = std::move(dictionary);
}

std::unique_ptr<TField> TZvoMemoryTable::CreateField(const TFieldDef &def)
{
    switch (def.DataType) {
    case ftString: return std::make_unique<TZvoIBStringField>();
    case ftSmallint: return std::make_unique<TZvoSmallIntField>();
    case ftInteger: return std::make_unique<TZvoIntegerField>();
    case ftFloat: return std::make_unique<TZvoFloatField>();
    case ftDate: return std::make_unique<TZvoDateField>();
    case ftDateTime: return std::make_unique<TZvoDateTimeField>();
    case ftMemo: return std::make_unique<TZvoIBMemoField>();
    default: return TMemoryDataSet::CreateField(def);
    }
}

void TZvoMemoryTable::InternalOpen()
{
    TMemoryDataSet::InternalOpen();
    // Needs a table name and a transaction; an existing dictionary is cleared and reused. Without
    // the LeeDicInt hook it stays empty but still counts as read.
    if (!dicRead_ && !TableName.empty() && transaction_) {
        if (dicInterno_)
            dicInterno_->Clear();
        else
            SetDicInterno(std::make_shared<TDicInterno>());
        if (TZvoDataSetHooks::LeeDicInt)
            TZvoDataSetHooks::LeeDicInt(*this, *dicInterno_, false, nullptr);
        dicRead_ = true;
    }
}

void TZvoMemoryTable::DoAfterOpen()
{
    // The fields exist only now; the dictionary is applied to them before AfterOpen runs.
    ConfigurarCampos(*this);
    TMemoryDataSet::DoAfterOpen();
}

void TZvoMemoryTable::DoBeforeInsert()
{
    TMemoryDataSet::DoBeforeInsert();
    if (CampoInc.empty())
        return;
    // The key is derived from the CampoInc value of the record that is current before the insert.
    TField &field = FieldByName(CampoInc);
    int64_t current = field.AsLargeInt();
    // Manual insertion takes the rounded midpoint between the previous visible row and the current
    // one, reading 0 as 20000: 10000 and 20000 give 15000, and 10001 and 10002 give 10002.
    // Otherwise the key is current plus 10000, so 30000 gives 40000.
    if (InsercionManual) {
        if (current == 0)
            current = 20000;
        // The previous row's number, read in place rather than by moving there.
        int64_t previous = 0;
        // Hidden rows are skipped; with no visible row before, previous is 0, so 20000 gives
        // 10000.
        for (int row = CurrentRow() - 1; row >= 0; --row)
            if (RowVisible(row)) {
                TZvoVariant v = RowValue(row, field);
                previous = v.IsNull() ? 0 : v.AsInt64();
                break;
            }
        campoIncValor_ = std::to_string(static_cast<int64_t>(std::nearbyint((previous + current) * 0.5)));
    } else {
        campoIncValor_ = std::to_string(current + 10000);
    }
}

void TZvoMemoryTable::DoOnNewRecord()
{
    // The key is written before the base DoOnNewRecord runs, so code called from there already
    // sees it.
    if (!CampoInc.empty())
        if (TField *field = FindField(CampoInc); field && !campoIncValor_.empty())
            field->SetAsLargeInt(std::stoll(campoIncValor_));
    TMemoryDataSet::DoOnNewRecord();
}

void TZvoMemoryTable::SetFiltered(bool value)
{
    // The callback is set before the base call turns filtering on, so the first filtered pass uses
    // FiltrosAccept.
    if (value)
        OnFilterRecord = [this](TDataSet &, bool &accept) { accept = FiltrosAccept(); };
    else
        OnFilterRecord = nullptr;
    TMemoryDataSet::SetFiltered(value);
}

namespace {

enum TOperator { opNotEqual, opGreaterEqual, opLessEqual, opLess, opGreater, opEqual, opContains, opNotContains, opStarts };

// Two-character operators are tried before their one-character prefixes, so "<=5" is less-or-equal
// with operand "5" rather than less with "=5"; text without an operator is a starts-with test.
void SplitCondition(const std::string &condition, TOperator &op, std::string &operand)
{
    struct {
        const char *text;
        TOperator op;
    } const operators[] = {{"<>", opNotEqual}, {">=", opGreaterEqual}, {"<=", opLessEqual},  {"<", opLess},
                           {">", opGreater},   {"=", opEqual},         {"?", opContains},     {"\xC2\xBF", opNotContains}};
    for (const auto &o : operators)
        if (condition.rfind(o.text, 0) == 0) {
            op = o.op;
            operand = condition.substr(std::string(o.text).size());
            return;
        }
    op = opStarts;
    operand = condition;
}

template <typename T>
bool Compare(TOperator op, const T &a, const T &b)
{
    switch (op) {
    case opNotEqual: return a != b;
    case opGreaterEqual: return a >= b;
    case opLessEqual: return a <= b;
    case opLess: return a < b;
    case opGreater: return a > b;
    default: return a == b;  // equal, and starts with for numbers and dates
    }
}

}  // namespace

// Each entry is "FIELD=condition" and every entry must accept. The first rejection returns false,
// an entry with no effect keeps the verdict before it, and an empty list rejects every row.
bool TZvoMemoryTable::FiltrosAccept()
{
    enum TEffect { efNone, efAccept, efReject };
    bool accept = false;
    if (Filtros.Count() == 0)
        return false;
    for (int i = 0; i < Filtros.Count(); ++i) {
        const std::string &entry = Filtros[i];
        size_t eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        std::string condition = eq == std::string::npos ? "" : entry.substr(eq + 1);
        bool noCase = Filtros.Objects(i) == reinterpret_cast<TObject *>(1);
        TField *field = FindField(name);
        TEffect effect = efNone;
        if (!field) {
            Trace(tlAll, "TZvoMemoryTable.Filtros: no field '" + name + "'; the entry '" + entry + "' has no effect");
        } else {
            TOperator op;
            std::string operand;
            SplitCondition(condition, op, operand);
            // For the operand '', equal accepts a null or blank value, not-equal accepts any
            // non-null value, even a blank one, and any other operator rejects.
            if (operand == "''") {
                bool isNull = field->IsNull();
                // No operator reads as equal here, as it does for numbers and dates.
                if (op == opEqual || op == opStarts)
                    effect = isNull || Trim(field->AsString()).empty() ? efAccept : efReject;
                else if (op == opNotEqual)
                    effect = isNull ? efReject : efAccept;
                else
                    effect = efReject;
            } else {
                switch (field->DataType()) {
                case ftString: {
                    std::string text = field->AsString();
                    if (noCase) {
                        text = UpperCase(text);
                        operand = UpperCase(operand);
                    }
                    bool ok;
                    if (op == opContains)
                        ok = text.find(operand) != std::string::npos;
                    else if (op == opNotContains)
                        ok = text.find(operand) == std::string::npos;
                    else if (op == opStarts)
                        ok = text.rfind(operand, 0) == 0;
                    else
                        ok = Compare(op, text, operand);
                    effect = ok ? efAccept : efReject;
                    break;
                }
                case ftSmallint:
                case ftInteger:
                case ftLargeint:
                case ftFloat:
                    // Contains and not-contains have no effect on numbers and dates; the operand
                    // is parsed with StrToFloat or StrToDate.
                    if (op != opContains && op != opNotContains)
                        effect = Compare(op, field->AsFloat(), StrToFloat(operand)) ? efAccept : efReject;
                    break;
                case ftDate:
                case ftTime:
                case ftDateTime:
                    if (op != opContains && op != opNotContains)
                        effect = Compare(op, field->AsDateTime(), StrToDate(operand)) ? efAccept : efReject;
                    break;
                default: break;
                }
            }
        }
        if (effect != efNone)
            accept = effect == efAccept;
        if (!accept)
            return false;
    }
    return accept;
}
