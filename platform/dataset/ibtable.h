#pragma once
#include "platform/dataset/ibcustomdataset.h"

// A whole table: its statements are made from the table's name and primary key when it
// opens. Filter (an SQL condition) applies while Filtered is on; IndexFieldNames (names
// separated by ";") orders the rows. Without a primary key the table is read-only.
class TIBTable : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(std::string TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(std::string Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(std::string IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(bool ReadOnly MEMBER ReadOnly)

public:
    const std::string &TableName() const { return tableName_; }
    void SetTableName(const std::string &name);
    const std::string &Filter() const { return filter_; }
    void SetFilter(const std::string &condition);
    const std::string &IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string &names);
    bool ReadOnly = false;
    void SetFiltered(bool value) override;
    bool CanModify() const override { return !ReadOnly && TIBCustomDataSet::CanModify(); }
    // The primary key's columns, in key order, read when the statements are made.
    const std::vector<std::string> &PrimaryKey() const { return primaryKey_; }

protected:
    void InternalOpen() override;

private:
    void Reset();
    void BuildStatements();
    std::string tableName_, filter_, indexFieldNames_;
    std::vector<std::string> primaryKey_;
};
