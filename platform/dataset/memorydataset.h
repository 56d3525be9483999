#pragma once
#include "platform/dataset/dataset.h"

// A dataset that keeps its rows only in memory: define FieldDefs (or add fields), open,
// then insert and post. Closing drops the rows. It can sort its rows by fields.
class TMemoryDataSet : public TDataSet {
    Q_OBJECT
public:
    TMemoryDataSet() = default;
    ~TMemoryDataSet() override { Close(); }

    // Sorts the rows by fields (names separated by ";"), one ascending flag per field
    // (missing flags ascending); texts compared without regard to case when asked.
    void SortOnFields(const std::string &fieldNames, bool caseInsensitive = true,
                      const std::vector<bool> &ascending = {});
    // Removes every row, the dataset staying open.
    void EmptyTable();

protected:
    void InternalOpen() override;
    void InternalRefresh() override {}
};
