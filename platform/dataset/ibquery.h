#pragma once
#include "platform/dataset/ibcustomdataset.h"

// The read-only query: one select text and its parameters.
class TIBQuery : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(std::string SQL READ SQL WRITE SetSQL)

public:
    const std::string &SQL() { return QSelect().SQL(); }
    void SetSQL(const std::string &text) { QSelect().SetSQL(text); }
    bool CanModify() const override { return false; }
};
