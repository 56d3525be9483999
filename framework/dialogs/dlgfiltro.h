#pragma once
#include "base/core/zvostringlist.h"
#include "framework/dialogs/dlginput.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class TZvoBitBtn;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
class TZvoDataSource;

// The modal result of "Mostrar todo" in the filter dialog.
enum : int { kMrMostrarTodo = 6 };

// Asks the filter of one field of a data source; its "..." button turns it into a grid of the
// dataset's visible fields, so that several filters change at once. The case choice is kept
// in the program variable FILTROS_IGNORAR_MAYUS_MINUS.
class TDlgFiltro : public TDlgInput {
    Q_OBJECT
public:
    explicit TDlgFiltro(QWidget *owner = nullptr);
    ~TDlgFiltro() override;

    virtual bool GetIgnorar() const;
    virtual void SetIgnorar(bool value);
    virtual void SetIgnorarVisible(bool value);
    virtual void SetTituloVentana(const std::string &value);
    virtual std::string GetTituloVentana() const;
    virtual void SetEtiquetaFiltro(const std::string &value);
    virtual std::string GetEtiquetaFiltro() const;
    // Name=filter entries: the dialog's own field, or in grid mode the rows the user changed
    // (and the dialog's own field). Owned by the dialog.
    virtual const TStringList &GetFiltros();
    virtual void SetNombreCampo(const std::string &value);
    virtual void SetDataSource(TZvoDataSource *value);

    bool IgnorarVisible() const { return ignorarVisible_; }
    bool EnModoRejilla() const;

    // The widgets, for tests and derived dialogs.
    QLabel *LblFiltro = nullptr;
    QLineEdit *EdtFiltro = nullptr;
    QCheckBox *CBIgnorar = nullptr;
    TZvoBitBtn *BtnMostrarTodo = nullptr;  // ZvoBitBtn1
    TZvoBitBtn *BtnRejilla = nullptr;      // ZvoBitBtn2, "..."
    QWidget *PanelCTop = nullptr;
    QWidget *PanelCBottom = nullptr;
    QTableWidget *GridFiltros = nullptr;

public slots:
    void ZvoBitBtn2Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Rellenar();
    void GridFiltrosValidateEntry(QTableWidgetItem *item);

    bool ignorarVisible_ = true;
    bool ignorarInicial_ = false;
    TStringList listaFiltros_;
    TZvoDataSource *dataSource_ = nullptr;
    std::string nombreCampo_;
    bool rellenandoRejilla_ = false;
};

// Asks the filter of field Nombre of DS with TDlgFiltro: 1 accepted, 6 "Mostrar todo",
// 2 cancelled, 0 when no dialog was shown (no DS, dataset, result list or field of that
// name). Resultado gets the dialog's name=value entries; Ignorar the case choice (false when
// the field cannot ignore case).
int PedirFiltro(TZvoDataSource *ds, const std::string &nombre, TStringList *resultado, bool &ignorar);
