/*
 * Base field whose values live in the owning dataset and are read and written through
 * GetFieldValue and SetFieldValue. Incoming text passes through SetText, then OnSetText or the
 * kind's SetTextValue, then SetValue, where Coerce converts it before it is stored. Outgoing text
 * passes through TextOf, then FormatValue, then OnGetText. Subclasses change these conversions by
 * overriding FormatValue, SetTextValue and Coerce.
 */
#include "platform/dataset/field.h"

#include "platform/dataset/databaseerror.h"
#include "platform/dataset/dataset.h"

TField::TField(TFieldType type) : dataType_(type) {}

TField::~TField()
{
    // Removing itself keeps the dataset from holding a pointer to a destroyed field.
    if (dataSet_)
        dataSet_->RemoveField(this);
}

int TField::FieldNo() const { return dataSet_ ? dataSet_->IndexOfField(this) + 1 : 0; }

void TField::SetFieldName(const std::string &name)
{
    // Renaming is refused while the dataset is open.
    if (dataSet_ && dataSet_->Active())
        throw EDatabaseError("Cannot perform this operation on an open dataset");
    fieldName_ = name;
}

int TField::DisplayWidth() const
{
    if (displayWidth_ > 0)
        return displayWidth_;
    // An explicit width wins; otherwise Size is used, then the kind's default.
    return Size > 0 ? Size : DefaultWidth();
}

TZvoVariant TField::Value() const
{
    if (!dataSet_)
        throw EDatabaseError("Field '" + fieldName_ + "' has no dataset");
    return dataSet_->GetFieldValue(*this);
}

TZvoVariant TField::OldValue() const
{
    if (!dataSet_)
        throw EDatabaseError("Field '" + fieldName_ + "' has no dataset");
    return dataSet_->GetOldFieldValue(*this);
}

void TField::SetValue(const TZvoVariant &value)
{
    if (!dataSet_)
        throw EDatabaseError("Field '" + fieldName_ + "' has no dataset");
    TZvoVariant v;
    try {
        // A null or empty value is stored as null without calling Coerce.
        v = value.IsEmptyOrNull() ? TZvoVariant::Null() : Coerce(value);
    } catch (const EConvertError &e) {
        // The conversion message is replaced by one that names the value and the field.
        throw EConvertError("'" + value.AsString() + "' is not a valid value for field '" + fieldName_ + "'");
    }
    dataSet_->SetFieldValue(*this, v);
}

std::string TField::AsString() const
{
    TZvoVariant v = Value();
    // The As readers turn null into an empty string, 0, 0.0 or false.
    return v.IsNull() ? std::string() : FormatValue(v, false);
}

int32_t TField::AsInteger() const
{
    TZvoVariant v = Value();
    return v.IsNull() ? 0 : v.AsInteger();
}

int64_t TField::AsLargeInt() const
{
    TZvoVariant v = Value();
    return v.IsNull() ? 0 : v.AsInt64();
}

double TField::AsFloat() const
{
    TZvoVariant v = Value();
    return v.IsNull() ? 0.0 : v.AsDouble();
}

TDateTime TField::AsDateTime() const
{
    TZvoVariant v = Value();
    return v.IsNull() ? 0.0 : v.AsDateTime();
}

bool TField::AsBoolean() const
{
    TZvoVariant v = Value();
    return !v.IsNull() && v.AsBoolean();
}

// Unlike SetText, this skips OnSetText.
void TField::SetAsString(const std::string &value) { SetTextValue(value); }

void TField::SetText(const std::string &text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetTextValue(text);
}

std::string TField::TextOf(const TZvoVariant &value, bool display) const
{
    std::string text = value.IsEmptyOrNull() ? std::string() : FormatValue(value, display);
    // OnGetText also runs for null values, receiving empty text.
    if (OnGetText)
        OnGetText(*this, text, display);
    return text;
}

std::string TField::FormatValue(const TZvoVariant &value, bool) const { return value.AsString(); }

void TField::SetTextValue(const std::string &text)
{
    SetValue(text.empty() ? TZvoVariant::Null() : TZvoVariant(text));
}

TZvoVariant TField::Coerce(const TZvoVariant &value) const { return value; }
