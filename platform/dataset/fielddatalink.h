#pragma once
#include "platform/dataset/datalink.h"

#include <functional>
#include <string>

// The data link of a control that edits one field: it finds the field by name when the
// dataset opens and tells the control when the field's value or the editing state changes.
class TFieldDataLink : public TDataLink {
public:
    const std::string &FieldName() const { return fieldName_; }
    void SetFieldName(const std::string &name);
    TField *Field() const { return field_; }
    // The control changed the text and has not written it yet.
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    void Reset();  // drops the pending change and shows the field's value again
    // Edit through the source when the field may be changed.
    bool CanModify() const;

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField *field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void UpdateData() override;

private:
    void FindField();
    std::string fieldName_;
    TField *field_ = nullptr;
    bool modified_ = false;
};
