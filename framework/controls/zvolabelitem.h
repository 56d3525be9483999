#pragma once
#include <QPointer>

class TZvoLabel;

// One label bound to a control.
class TZvoLabelItem {
public:
    virtual ~TZvoLabelItem();
    TZvoLabel *ZvoLabel() const;
    virtual void SetZvoLabel(TZvoLabel *label);

private:
    QPointer<QObject> label_;  // a label that is gone reads as none
};
