/*
 * Keeps the link's field pointer in step with the dataset and passes dataset notifications on to
 * the control's callbacks. Each change of name, activity or layout looks the field up again and
 * then clears the pending-edit flag through RecordChanged.
 */
#include "platform/dataset/fielddatalink.h"

void TFieldDataLink::SetFieldName(const std::string &name)
{
    fieldName_ = name;
    FindField();
    RecordChanged(nullptr);
}

void TFieldDataLink::FindField()
{
    TDataSet *ds = DataSet();
    field_ = Active() && ds && !fieldName_.empty() ? ds->FindField(fieldName_) : nullptr;
}

bool TFieldDataLink::CanModify() const { return !ReadOnly && field_ && !field_->ReadOnly && DataSet()->CanModify(); }

void TFieldDataLink::Reset()
{
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::ActiveChanged()
{
    FindField();
    if (OnActiveChange)
        OnActiveChange();
    RecordChanged(nullptr);
}

void TFieldDataLink::LayoutChanged()
{
    FindField();
    RecordChanged(nullptr);
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // A change to some other field is ignored. A null field means the whole record changed.
    if (field && field != field_)
        return;
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::UpdateData()
{
    if (!modified_)
        return;
    if (OnUpdateData)
        OnUpdateData();
    modified_ = false;
}
