#pragma once
#include "base/core/zvoclassesbase.h"
#include "base/core/zvostringlist.h"
#include "platform/dataset/dataset.h"
#include "platform/firebird/ibsql.h"

#include <memory>
#include <string>

class TDicInterno;  // the database layer's data dictionary; held here, never used here
class TIBDatabase;
class TIBTransaction;

// When a generator gives a field its value.
enum TIBGeneratorApplyEvent { gamOnNewRecord, gamOnPost, gamOnServer };

// A field filled from a generator: Generator's next value (step IncrementBy) goes into
// Field when a record is new (or when it is posted), unless the field already has a value.
struct TIBGeneratorField {
    std::string Field;
    std::string Generator;
    int IncrementBy = 1;
    TIBGeneratorApplyEvent ApplyEvent = gamOnNewRecord;
};

// The component set's dataset on a database and a transaction: a select statement whose
// rows are fetched into the record cache as they are needed, and the insert, modify,
// delete and refresh statements that write a posted record back. Their parameters take
// the record's values by field name; a parameter named OLD_<field> takes the value the
// field had before the edit. A fifth statement, the print statement, follows the same
// database and transaction.
//
// The application's additions: the owned data dictionary (DicInterno), the key-field list
// (KeyFields, which the application calls CamposClave), Level, Zone and GridFiltered,
// saved select parameters, named filter and ordering items (SetSQLItem), the record number
// at insert and the kind of the last post, the queue of refresh keys and the value of a
// field in the previous record.
class TIBCustomDataSet : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(int Level MEMBER Level)
    Q_PROPERTY(int Zone MEMBER Zone)
    Q_PROPERTY(bool GridFiltered MEMBER GridFiltered)

public:
    TIBCustomDataSet();
    ~TIBCustomDataSet() override;

    const std::shared_ptr<TIBDatabase> &Database() const { return database_; }
    void SetDatabase(const std::shared_ptr<TIBDatabase> &database);
    const std::shared_ptr<TIBTransaction> &Transaction() const { return transaction_; }
    // Also takes the transaction's default database when the dataset has none.
    void SetTransaction(const std::shared_ptr<TIBTransaction> &transaction);

    TIBSQL &QSelect() { return *select_; }
    TIBSQL &QInsert() { return *insert_; }
    TIBSQL &QModify() { return *modify_; }
    TIBSQL &QDelete() { return *delete_; }
    TIBSQL &QRefresh() { return *refresh_; }
    TIBSQL &QPrint() { return *print_; }

    void Prepare();
    void Unprepare();
    bool Prepared() const { return select_->Prepared(); }
    // The select's parameters (prepared when needed).
    TIBXSQLDA &Params();
    TIBXSQLVAR &ParamByName(const std::string &name) { return select_->ParamByName(name); }

    TIBGeneratorField GeneratorField;
    // Re-read a posted record with the refresh statement.
    bool ForcedRefresh = false;
    bool CanModify() const override;

    // Re-reads one cached row with the refresh statement; false when it gave no row.
    bool RefreshRecord(int row);

    // --- the application's additions ---
    TDicInterno *DicInterno() const { return dicInterno_.get(); }
    // Replaces the owned dictionary; the old one goes unless it is the same.
    virtual void SetDicInterno(std::shared_ptr<TDicInterno> dictionary);
    TStringList KeyFields;
    TStringList &CamposClave() { return KeyFields; }
    int Level = -1;
    int Zone = -1;
    bool GridFiltered = false;
    TZvoVarSL SavedParams;
    int InsertRecNo = -1;
    bool WasInserting = false;
    // Sorted, duplicates ignored; each entry owns its list of name=value pairs.
    TStringList RefreshKeys{true};

    virtual void SaveParams();
    virtual void RestoreParams();
    // Sets the named WHERE (kind 0) or ORDER BY (kind 1) item of the select's parsed text and
    // prepares again keeping the parameters; false (old item back) when the server rejects it.
    virtual bool SetSQLItem(int kind, const std::string &name, const std::string &value, bool replace);
    // The field's value in the nearest visible record before the current one (before the
    // insert position while inserting); unassigned when there is none.
    virtual TZvoVariant GetPriorFieldValue(const TField &field);
    virtual bool AddRefreshKey(const std::string &key);
    bool RefreshRecordsByKeys();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFetch(int count) override;
    void InternalPost(TRecordCache::TRowWriter &record, int row, bool inserting) override;
    void InternalDelete(int row) override;
    void InternalRefresh() override;
    void DoBeforeInsert() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoOnNewRecord() override;
    void DoAfterClose() override;
    // Statements of the editable dataset: whether the dataset has each.
    bool HasText(TIBSQL &statement) const;
    // The select changes: close and unprepare.
    void SelectChanging();

private:
    void MakeFieldDefs();
    void ReadRow(TIBSQL &statement, const std::vector<int> &columns, TRecordCache::TRowWriter &row);
    void SetParams(TIBSQL &statement, int row, const std::vector<TZvoVariant> *values);
    void ApplyGenerator();
    bool PrepareRefreshKeys();
    bool RowMatchesKeys(int row);
    void ClearRefreshKeys();

    std::shared_ptr<TIBDatabase> database_;
    std::shared_ptr<TIBTransaction> transaction_;
    std::unique_ptr<TIBSQL> select_, insert_, modify_, delete_, refresh_, print_;
    std::vector<int> selectColumns_;  // field definition of each select column
    std::shared_ptr<TDicInterno> dicInterno_;
};
