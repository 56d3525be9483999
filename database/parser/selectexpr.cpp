/*
 * Gives lazy, cached access to what an analysis reads of one SELECT expression. Each public count
 * or item accessor first runs its Compute step, which fills its list once and sets a flag; later
 * calls only read the list. Fields come from the query spec with the WITH list passed along,
 * tables from the FROM items, and procedure inputs from each FROM item's catalogue lookup.
 */
#include "database/parser/selectexpr.h"

#include "database/parser/tableprimary.h"

namespace {

// Returns null instead of reading out of range: for a list of 3, indexes -1 and 3 both give null.
template <class T>
T *At(const std::vector<std::unique_ptr<T>> &list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace

int TSelectExpr::SelectedFieldCount()
{
    ComputeSelectedFields();
    return static_cast<int>(selectedFields_.size());
}

TZovraFieldDesc *TSelectExpr::SelectedField(int index)
{
    ComputeSelectedFields();
    return At(selectedFields_, index);
}

int TSelectExpr::SelectedTableCount()
{
    ComputeSelectedTables();
    return static_cast<int>(selectedTables_.size());
}

TZovraTableDesc *TSelectExpr::SelectedTable(int index)
{
    ComputeSelectedTables();
    return At(selectedTables_, index);
}

int TSelectExpr::ProcParamCount()
{
    ComputeProcParams();
    return static_cast<int>(procParams_.size());
}

TZovraFieldDesc *TSelectExpr::ProcParam(int index)
{
    ComputeProcParams();
    return At(procParams_, index);
}

void TSelectExpr::ComputeSelectedFields()
{
    // The flag is set even when QuerySpec is absent, so an empty result is also kept and never
    // recomputed.
    if (fieldsComputed_)
        return;
    if (QuerySpec)
        QuerySpec->AddSelectedFields(selectedFields_, WithList);
    fieldsComputed_ = true;
}

void TSelectExpr::ComputeSelectedTables()
{
    if (tablesComputed_)
        return;
    if (QuerySpec && QuerySpec->FromList)
        for (int i = 0; i < QuerySpec->FromList->Count(); ++i)
            if (TTablePrimary *from = QuerySpec->FromList->ItemAs<TTablePrimary>(i)) {
                auto table = std::make_unique<TZovraTableDesc>();
                table->TableName = from->TableName;
                table->TableAlias = from->CorrelationName;
                selectedTables_.push_back(std::move(table));
            }
    tablesComputed_ = true;
}

void TSelectExpr::ComputeProcParams()
{
    if (paramsComputed_)
        return;
    if (QuerySpec && QuerySpec->FromList)
        for (int i = 0; i < QuerySpec->FromList->Count(); ++i)
            if (TTablePrimary *from = QuerySpec->FromList->ItemAs<TTablePrimary>(i))
                from->GetProcInputs(&procParams_);
    paramsComputed_ = true;
}
