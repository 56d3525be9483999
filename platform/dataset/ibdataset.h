/*
 * Gives the editable dataset its six statement texts as properties, each reading or writing the
 * matching statement of the base class. The base class hooks every statement's text change: a new
 * select text closes the dataset and unprepares, and the others only close it.
 */
#pragma once
#include "platform/dataset/ibcustomdataset.h"

// The editable dataset: the select, insert, modify, delete, refresh and print statements
// given as texts.
class TIBDataSet : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(std::string SelectSQL READ SelectSQL WRITE SetSelectSQL)
    Q_PROPERTY(std::string InsertSQL READ InsertSQL WRITE SetInsertSQL)
    Q_PROPERTY(std::string ModifySQL READ ModifySQL WRITE SetModifySQL)
    Q_PROPERTY(std::string DeleteSQL READ DeleteSQL WRITE SetDeleteSQL)
    Q_PROPERTY(std::string RefreshSQL READ RefreshSQL WRITE SetRefreshSQL)
    Q_PROPERTY(std::string PrintSQL READ PrintSQL WRITE SetPrintSQL)

public:
    const std::string &SelectSQL() { return QSelect().SQL(); }
    // Unpreparing on a select change discards the prepared handles of all six statements, not only
    // the select's.
    void SetSelectSQL(const std::string &text) { QSelect().SetSQL(text); }
    const std::string &InsertSQL() { return QInsert().SQL(); }
    void SetInsertSQL(const std::string &text) { QInsert().SetSQL(text); }
    const std::string &ModifySQL() { return QModify().SQL(); }
    void SetModifySQL(const std::string &text) { QModify().SetSQL(text); }
    const std::string &DeleteSQL() { return QDelete().SQL(); }
    void SetDeleteSQL(const std::string &text) { QDelete().SetSQL(text); }
    const std::string &RefreshSQL() { return QRefresh().SQL(); }
    void SetRefreshSQL(const std::string &text) { QRefresh().SetSQL(text); }
    const std::string &PrintSQL() { return QPrint().SQL(); }
    // A different text closes and unprepares the dataset first.
    void SetPrintSQL(const std::string &text)
    {
        // An unchanged text returns before Close, so assigning the same print text leaves an open
        // dataset open.
        if (text == QPrint().SQL())
            return;
        Close();
        Unprepare();
        QPrint().SetSQL(text);
    }
};
