#pragma once
#include "platform/dataset/field.h"

// A 32-bit integer column; MinValue and MaxValue bound it when either is not 0.
class TIntegerField : public TField {
    Q_OBJECT
    Q_PROPERTY(qint64 MinValue MEMBER MinValue)
    Q_PROPERTY(qint64 MaxValue MEMBER MaxValue)
public:
    explicit TIntegerField(TFieldType type = ftInteger);
    qint64 MinValue = 0;
    qint64 MaxValue = 0;

protected:
    std::string FormatValue(const TZvoVariant &value, bool display) const override;
    void SetTextValue(const std::string &text) override;
    TZvoVariant Coerce(const TZvoVariant &value) const override;
    int DefaultWidth() const override { return 11; }
    // The kind's own range, when MinValue and MaxValue are both 0.
    virtual void Range(int64_t &low, int64_t &high) const;
};
