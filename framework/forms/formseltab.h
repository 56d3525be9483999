#pragma once
#include "framework/forms/formsel.h"

#include <QPointer>

#include <functional>
#include <string>

class TDataSource;
class TZvoDataSource;
class TZvoDBGrid;
class TZvoIBTable;

// The list window of the lookups and of the "Lista" command (F5): a grid over a data source
// the window does not own (the lookup's, or the one a form is editing), or over its own table.
// Closing it with acceptance writes the chosen record into the field being looked up.
class TFormSelTab : public TFormSel {
    Q_OBJECT
public:
    // The window over its own table IBTab.
    explicit TFormSelTab(QWidget *owner = nullptr);
    // The list of a data source (CreateLista): not owned, forgotten when it goes.
    TFormSelTab(QWidget *owner, TDataSource *dataSource);
    ~TFormSelTab() override;

    // Makes the list window of a data source. When the owner is a form it becomes the opener;
    // unless the opener is modal or borderless the list shows at once and the opener is
    // disabled until it closes.
    static TFormSelTab *CrearLista(QWidget *owner, TDataSource *dataSource);

    TZvoDBGrid *GridSel;
    TZvoDataSource *DS;
    TZvoIBTable *IBTab;
    TDataSource *DataSourceInit() const { return dataSourceInit_; }
    bool ColumnaPendiente = false;

    // Puts the grid on the description column and opens the filter for it (when Filtrar and
    // the window is visible; otherwise once it is shown).
    virtual void PosicionarColumna(bool filtrar);

    TDataSource *GetActiveDataSource() const override;
    std::string GetTitulo() const override;
    bool CancelDataSets() override;

protected:
    void DoCreate() override;
    void DoAbrirDatasets() override;
    void showEvent(QShowEvent *e) override;

private:
    void CrearComponentes(TDataSource *dataSource);
    void IBTabAfterOpen(TDataSet &dataSet);
    void DSStateChange(TDataSource &source);

    QPointer<TDataSource> dataSourceInit_;
    QPointer<TDataSet> dataSetVisto_;
    std::function<void(TDataSet &)> afterOpenGuardado_;
    std::function<void(TDataSource &)> stateChangeGuardado_;
    bool enganchado_ = false;
};

// The list of the data source the form is editing (F5): modal, and freed when it closes, when
// the form is modal or borderless. Null when the form edits no data source.
TFormSelTab *AbrirListaSel(TFormBase *form);
