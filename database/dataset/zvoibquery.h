#pragma once
#include "database/dataset/zvoappdataset.h"
#include "platform/dataset/ibquery.h"

#include <string>

// The application's read-mostly query: reads the dictionary of its table when it opens (again
// only after its select text changed, or when the dictionary says always), sets its fields
// up and orders them from it, and commits its transaction with retaining after opening
// unless CommitAlAbrir is off.
class TZvoIBQuery : public TIBQuery, public IZvoAppDataSet {
    Q_OBJECT
    Q_PROPERTY(std::string CondicionCampo READ CondicionCampo WRITE SetCondicionCampo)
    Q_PROPERTY(std::string TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(std::string Titulo MEMBER Titulo)
    Q_PROPERTY(bool CommitAlAbrir MEMBER CommitAlAbrir)
    Q_PROPERTY(bool ComprobarEtiqueta MEMBER ComprobarEtiqueta)

public:
    TZvoIBQuery();
    ~TZvoIBQuery() override;

    const std::string &CondicionCampo() const { return condicionCampo_; }
    // Runs the after-open step again.
    void SetCondicionCampo(const std::string &text);
    const std::string &TableName() const { return tableName_; }
    // A name set here stays across changes of the select text.
    void SetTableName(const std::string &name);
    std::string Titulo;
    bool CommitAlAbrir = true;
    bool ComprobarEtiqueta = false;

    void Assign(const TIBQuery &source);
    std::string GetFiltroPorDefecto(const std::string &field);
    TZvoAppDataSetState &AppState() override { return state_; }

protected:
    void InternalOpen() override;
    void DoAfterOpen() override;
    void SelectChanging() override;
    std::unique_ptr<TField> CreateField(const TFieldDef &def) override;

private:
    void AfterOpenStep();
    TZvoAppDataSetState state_;
    std::string condicionCampo_;
    std::string tableName_;
    bool tableNameExplicit_ = false;
};
