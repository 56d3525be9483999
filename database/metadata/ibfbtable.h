#pragma once
#include "base/core/zvostringlist.h"
#include "database/metadata/ibfbcheck.h"
#include "database/metadata/ibfbfield.h"
#include "database/metadata/ibfbfk.h"

#include <memory>
#include <string>
#include <vector>

class TIBDatabase;

// Everything the program needs to know of one table, view or stored procedure, read once
// from the system tables (and Z_FKS_VIRTUALES) when it is made: columns or parameters,
// primary key, checks, foreign keys leaving and reaching it, declared and virtual. Kind 0:
// no such object; 1: table or view; 2: procedure. The statement builders write SQL from it.
class TIBFBTable {
public:
    // Reads the metadata of Name (unquoted as UnquoteIdentifier does) at once; connects the
    // database when it is not. Raises "TIBFBTable.ReadInfo: error en los parámetros" without one.
    TIBFBTable(const std::shared_ptr<TIBDatabase> &database, const std::string &name);
    virtual ~TIBFBTable();
    TIBFBTable(const TIBFBTable &) = delete;
    TIBFBTable &operator=(const TIBFBTable &) = delete;

    std::string Name;
    std::shared_ptr<TIBDatabase> Database;
    int32_t Kind = 0;
    std::string ProcedureSource;
    bool Selectable = false;

    virtual int FieldCount() const { return static_cast<int>(fields_.size()); }
    virtual TIBFBField *GetField(int index) const;
    virtual TIBFBField *FieldByName(const std::string &name) const;
    virtual int ParamCount() const { return static_cast<int>(params_.size()); }
    virtual TIBFBField *GetParam(int index) const;
    virtual TIBFBField *ParamByName(const std::string &name) const;
    virtual int FKCount() const { return static_cast<int>(fks_.size()); }
    virtual TIBFBFK *GetFK(int index) const;
    virtual int VirtualFKCount() const { return static_cast<int>(virtualFks_.size()); }
    virtual TIBFBFK *GetVirtualFK(int index) const;
    virtual int AllFKCount() const { return FKCount() + VirtualFKCount(); }
    virtual TIBFBFK *GetAllFK(int index) const;
    virtual int DepFKCount() const { return static_cast<int>(depFks_.size()); }
    virtual TIBFBFK *GetDepFK(int index) const;
    virtual int VirtualDepFKCount() const { return static_cast<int>(virtualDepFks_.size()); }
    virtual TIBFBFK *GetVirtualDepFK(int index) const;
    virtual int AllDepFKCount() const { return DepFKCount() + VirtualDepFKCount(); }
    virtual TIBFBFK *GetAllDepFK(int index) const;
    virtual int PKFieldCount() const { return PKFields.Count(); }
    virtual std::string GetPKField(int index) const;
    virtual int CheckCount() const { return static_cast<int>(checks_.size()); }
    virtual TIBFBCheck *GetCheck(int index) const;

    // Statements written from the metadata; names go through QuoteIdentifier.
    virtual std::string SelectStatement() const;
    virtual std::string InsertStatement(bool updateOrInsert) const;
    virtual std::string PlainInsertStatement() const { return InsertStatement(false); }
    virtual std::string UpdateOrInsertStatement() const { return InsertStatement(true); }
    virtual std::string ExecuteStatement() const { return ProcedureStatement(true); }
    virtual std::string ProcedureStatement(bool forceExecute) const;
    virtual std::string DefaultProcedureStatement() const { return ProcedureStatement(false); }
    virtual std::string CreateTableStatement() const;
    virtual std::string ReservedStatement(int unused) const
    {
        (void)unused;
        return {};
    }

    // Statements of an editable dataset, names as the metadata holds them, laid out over
    // lines with CR LF. Columns, when given, limits the columns (without regard to case).
    std::string DataSetInsertSQL() const;
    std::string DataSetModifySQL(const TStringList *columns) const;
    std::string DataSetDeleteSQL() const;
    std::string DataSetRefreshSQL(const TStringList *columns) const;

    TStringList PKFields;

    // Whether a procedure's source runs SUSPEND as a statement (block comments left out);
    // what tells a selectable procedure when the catalogue does not.
    static bool SourceSuspends(const std::string &source);

protected:
    void ReadInfo();

private:
    std::vector<std::unique_ptr<TIBFBField>> fields_;
    std::vector<std::unique_ptr<TIBFBField>> params_;
    std::vector<std::unique_ptr<TIBFBFK>> fks_;
    std::vector<std::unique_ptr<TIBFBFK>> virtualFks_;
    std::vector<std::unique_ptr<TIBFBFK>> depFks_;
    std::vector<std::unique_ptr<TIBFBFK>> virtualDepFks_;
    std::vector<std::unique_ptr<TIBFBCheck>> checks_;
};
