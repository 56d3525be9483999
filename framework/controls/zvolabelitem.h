#pragma once
#include <QPointer>

class TZvoLabel;

// One label bound to a control.
class TZvoLabelItem {
public:
    TZvoLabel *ZvoLabel() const { return label_.data(); }
    virtual void SetZvoLabel(TZvoLabel *label) { label_ = label; }
    virtual ~TZvoLabelItem() = default;

private:
    QPointer<TZvoLabel> label_;
};
