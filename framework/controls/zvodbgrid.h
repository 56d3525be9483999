#pragma once
#include "framework/controls/zvogridcolumn.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class TDataSetModel;
class TZvoCellDelegate;
class TZvoGridHeader;

enum TZvoSyncAction { ssaBoth, ssaVertical, ssaHorizontal };

// The framework's data grid: a dataset shown through a data source, one column per visible
// field. The grid keeps the dataset's current record and its own current row in step, edits
// a cell into the field (the dataset in edit state) and posts the field's record when the
// cell is left, unless the field or dataset publishes DelayPost. Lookup columns ask the main
// form (0x1403) and show a "..." button; a filter row under the titles filters the dataset
// through its data source; rows copy to the clipboard as tab-separated text.
class TZvoDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TField *SelectedField READ SelectedField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TField *CampoRel READ CampoRel WRITE SetCampoRel)
    Q_PROPERTY(std::string NombreCampoRojo MEMBER NombreCampoRojo)
    Q_PROPERTY(std::string NombreCampoAzul MEMBER NombreCampoAzul)
    Q_PROPERTY(bool UsarCheckBox MEMBER UsarCheckBox)
    Q_PROPERTY(bool AlwaysShowEditor MEMBER AlwaysShowEditor)

public:
    using TCellClickEvent = std::function<void(TZvoDBGrid &, int column)>;

    explicit TZvoDBGrid(QWidget *parent = nullptr);
    ~TZvoDBGrid() override;

    TDataSource *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    TDataSetModel *Model() const { return model_.get(); }
    // The field of the current column (null when none).
    TField *SelectedField() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    // The field shown in a column (null when none).
    TField *ColumnField(int column) const;
    int ColumnCount() const;
    TZvoGridColumn &Column(int column);
    // Shows a column with a width in pixels; 0 hides it.
    void SetColumnWidth(int column, int width);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    TField *CampoRel() const { return campoRel_; }
    void SetCampoRel(TField *field) { campoRel_ = field; }

    std::string NombreCampoRojo;
    std::string NombreCampoAzul;
    bool UsarCheckBox = false;
    bool AlwaysShowEditor = true;
    TZvoDBGrid *SyncGrid() const { return syncGrid_; }
    void SetSyncGrid(TZvoDBGrid *grid) { syncGrid_ = grid; }
    TZvoSyncAction SyncAction = ssaBoth;
    // Whether the quick filter may be opened.
    bool FiltroRapidoPermitido = true;

    void SetOnRBtnCellClick(TCellClickEvent handler) { onRBtnCellClick_ = std::move(handler); }
    void SetOnMBtnCellClick(TCellClickEvent handler) { onMBtnCellClick_ = std::move(handler); }
    // A click on the "..." button of a column that is not a lookup column.
    std::function<void(TZvoDBGrid &, int column)> OnEditButtonClick;

    virtual void ConfigurarColumnas();
    // The field whose value a selection copies into CampoRel.
    virtual TField *GetCampoSeleccion();
    // Puts the dataset in edit state for the current cell; false when it cannot be edited.
    virtual bool PuedeEditar();
    virtual bool AceptaCaracter(QChar c);
    // Posts the field's record (see the data controls' rule on DelayPost).
    virtual void PostCampo(TField *field);
    virtual int GetNumCampos();
    virtual void SincronizarFiltro();
    // Asks the main form for the lookup of the current cell (0x1402); as a filter or plain.
    virtual void PedirOjear(bool comoFiltro);

    // Field indexes of the columns to copy: count -1 every field, 0 every visible column.
    std::vector<int> ColumnasACopiar(int count);
    // Copies the rows to the clipboard as text; an empty list copies every visible field.
    void CopiarRejilla(const std::vector<int> &fieldIndexes);
    // The text CopiarRejilla puts on the clipboard.
    std::string TextoRejilla(const std::vector<int> &fieldIndexes);
    void CopiarAnterior();
    void SeleccionarRegistro();
    void FiltrarRapido();
    void MostrarTodo();
    void EditarTextoCampo();

    // The filter row under the titles.
    bool FiltroVisible() const;
    // A column's filter text as typed in the filter row.
    std::string TextoFiltro(int column) const;
    // Filters the column's field on Text, as typing it in the filter row does.
    void SetTextoFiltro(int column, const std::string &text);

    // Writes the text of an editor into the cell's field (the dataset in edit state).
    bool EscribirCelda(const QModelIndex &index, const std::string &text);
    // The text an editor starts with: the field's text of the cell's row.
    std::string TextoCelda(const QModelIndex &index) const;
    // The cache row shown at a view row (-1 for a record being inserted, -2 for none).
    int CacheRow(int viewRow) const;
    // The background of a row by its marker fields (invalid: the default).
    QColor ColorFila(int viewRow) const;
    // A key a cell editor passes to the grid: the editor is written (or reverted) and closed,
    // then the grid handles the key.
    void TeclaDesdeEditor(QWidget *editor, QKeyEvent *event, bool revertir);
    // A cell editor was opened; CerrarEditor writes its text into the field and closes it.
    void AbrioEditor(QWidget *editor) { editor_ = editor; }
    QWidget *EditorAbierto() const { return editor_; }
    void CerrarEditor();
    // The "..." button of a column was clicked.
    void ClickBotonColumna(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class TLink;
    friend class TLink;
    void EnlaceActivo();
    void RecrearModelo();
    void DespuesDeReset();
    // Makes the view's current row the dataset's current record.
    void SincronizarFila();
    // The view row showing a cache row (-1 for the record being inserted); -1 when none.
    int FilaDeCache(int cacheRow);
    void MoverDataSet(int viewRow);
    void AplicarAnchos();
    void AplicarDelegados();
    bool EstaEditando() const;
    void MenuColumna(const QPoint &pos);
    void AplicarFiltro(int column, const std::string &text);
    int PrimeraColumnaVisible() const;
    int UltimaColumnaVisible() const;
    bool ManejarTecla(QKeyEvent *event);
    // With AlwaysShowEditor the current cell's editor is shown while the grid has the focus.
    void MostrarEditorSiempre();
    bool FocoDentro() const;
    void SyncScroll(Qt::Orientation orientation, int value);

    TDataSource *dataSource_ = nullptr;
    std::unique_ptr<TLink> link_;
    std::unique_ptr<TDataSetModel> model_;
    std::vector<TZvoGridColumn> columns_;
    TZvoGridHeader *header_ = nullptr;
    std::vector<std::unique_ptr<TZvoCellDelegate>> delegates_;
    TZvoCellDelegate *stringDelegate_ = nullptr;
    TZvoCellDelegate *buttonTextDelegate_ = nullptr;
    TZvoCellDelegate *pickListDelegate_ = nullptr;
    TZvoCellDelegate *dateDelegate_ = nullptr;
    TZvoCellDelegate *checkBoxDelegate_ = nullptr;
    TZvoCellDelegate *buttonDelegate_ = nullptr;
    bool respuesta2_ = false;         // some column's field answered 2 or more to 0x1403
    bool readOnly_ = false;
    bool soloLecturaPrincipal_ = false;  // the main form keeps data controls read-only
    bool columnasListas_ = true;      // false while the columns are set up
    bool cambiandoFiltro_ = false;    // a filter toggle is running
    TField *campoRel_ = nullptr;
    bool editorSiempreAnadido_ = false;
    bool sincronizando_ = false;      // the view follows the dataset: no move back
    bool desplazando_ = false;        // passing a scroll to SyncGrid
    bool filtroAplicado_ = false;     // the filter row filtered the dataset
    bool destruyendo_ = false;
    bool reseteando_ = false;         // the model is showing its rows again
    bool cerrando_ = false;           // the open editor is being written and closed
    QPointer<TZvoDBGrid> syncGrid_;
    QPointer<QWidget> editor_;
    TCellClickEvent onRBtnCellClick_, onMBtnCellClick_;
};
