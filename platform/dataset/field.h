#pragma once
#include "base/core/zvovariant.h"
#include "platform/dataset/fielddef.h"

#include <QObject>

#include <functional>
#include <string>

class TDataSet;

enum TFieldKind { fkData, fkCalculated };

// One column of a dataset as seen through its current record. A field reads and writes the
// dataset's record; its settings (label, width, format, flags) are published as Qt
// properties, so they can be reached by name. Kinds of field derive from it and decide how
// values convert to and from text.
class TField : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(std::string DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE SetDisplayWidth)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(bool ReadOnly MEMBER ReadOnly)
    Q_PROPERTY(bool Required MEMBER Required)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(std::string DisplayFormat MEMBER DisplayFormat)
    Q_PROPERTY(std::string EditFormat MEMBER EditFormat)
    Q_PROPERTY(std::string EditMask MEMBER EditMask)
    Q_PROPERTY(std::string Origin MEMBER Origin)
    Q_PROPERTY(int Alignment MEMBER Alignment)

public:
    explicit TField(TFieldType type);
    ~TField() override;

    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind = fkData;
    TDataSet *DataSet() const { return dataSet_; }
    // Position among the dataset's fields, from 1; 0 when not in a dataset.
    int FieldNo() const;
    int Index() const { return FieldNo() - 1; }

    const std::string &FieldName() const { return fieldName_; }
    void SetFieldName(const std::string &name);
    // The label, or the field's name when none was given.
    std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const std::string &label) { displayLabel_ = label; }
    // In characters; by default the size of a string, or a width that suits the type.
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }

    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    int Size = 0;
    std::string DisplayFormat;
    std::string EditFormat;
    std::string EditMask;
    std::string Origin;
    int Alignment = 0;  // Qt::Alignment; 0 lets the kind decide

    // The value in the current record (null when there is none).
    TZvoVariant Value() const;
    void SetValue(const TZvoVariant &value);
    // The value before the record was edited.
    TZvoVariant OldValue() const;
    bool IsNull() const { return Value().IsNull(); }
    void Clear() { SetValue(TZvoVariant::Null()); }

    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    TZvoVariant AsVariant() const { return Value(); }
    void SetAsString(const std::string &value);
    void SetAsInteger(int32_t value) { SetValue(TZvoVariant(value)); }
    void SetAsLargeInt(int64_t value) { SetValue(TZvoVariant(value)); }
    void SetAsFloat(double value) { SetValue(TZvoVariant(value)); }
    void SetAsDateTime(TDateTime value) { SetValue(TZvoVariant::FromDate(value)); }
    void SetAsBoolean(bool value) { SetValue(TZvoVariant(value)); }

    // The text shown (display) or edited; OnGetText may replace it.
    std::string DisplayText() const { return TextOf(Value(), true); }
    std::string Text() const { return TextOf(Value(), false); }
    // Stores typed text: OnSetText when set, else the kind's conversion.
    void SetText(const std::string &text);
    // The text of any value of this field, as DisplayText gives it for the current one.
    std::string TextOf(const TZvoVariant &value, bool display) const;

    std::function<void(TField &)> OnChange;
    std::function<void(TField &)> OnValidate;
    std::function<void(const TField &, std::string &text, bool display)> OnGetText;
    std::function<void(TField &, const std::string &text)> OnSetText;

protected:
    // The kind's text of a value that is not null.
    virtual std::string FormatValue(const TZvoVariant &value, bool display) const;
    // The kind's reading of typed text; an empty text is null.
    virtual void SetTextValue(const std::string &text);
    // The value converted to the kind's type; EConvertError when it does not convert.
    virtual TZvoVariant Coerce(const TZvoVariant &value) const;
    virtual int DefaultWidth() const { return 10; }

private:
    friend class TDataSet;
    TFieldType dataType_;
    TDataSet *dataSet_ = nullptr;
    std::string fieldName_;
    std::string displayLabel_;
    int displayWidth_ = 0;
    int column_ = -1;  // the record column of a data field, or the slot of a calculated one
};
