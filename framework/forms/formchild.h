#pragma once
#include "framework/forms/formbase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class TZvoBitBtn;
class QStatusBar;
class QTimer;
class QToolBar;
class TDataSet;
class TField;
class TDSetsRefresco;
class TMenuAdicional;

// The base of every data window: the standard menu and tool bar that run the main data
// module's generic actions, a status bar, an Aceptar/Cancelar bar, menu entries that the data
// dictionary adds (each runs a statement on the current record), and the refresh set that
// refreshes datasets whose table changed elsewhere. Normally an MDI child of the main window.
class TFormChild : public TFormBase {
    Q_OBJECT
public:
    explicit TFormChild(QWidget *owner = nullptr);
    ~TFormChild() override;

    // Components derived forms refer to by these names.
    QFrame *PanelBase, *PanelTop, *PanelLeft, *PanelCenter, *PanelRight, *PanelBottom;
    QFrame *PanelBottomLeft, *PanelBottomCenter, *PanelBottomRight;
    TZvoBitBtn *BtnAceptar, *BtnCancelar;
    QStatusBar *StatusBar;
    QToolBar *ToolBarChild;
    QMenuBar *ChildMenu;
    QTimer *TimRefresco;
    // The menus and their items, by the names of the menu table.
    QMenu *Archivo1, *Opciones1, *Editar1, *Registro1;
    QAction *Nuevo1, *Nuevohijo1, *Lista1, *Borrar2, *Abrir1, *Guardar1, *Guardarcomo1, *Exportar1, *Importar1,
        *Archivo1N2, *Arboldecategorias1, *Preliminar1, *Imprimir1, *Cerrar1, *Copiar1, *Cortar1, *Pegar1,
        *RelacionCampo, *Ficha1, *Buscar1, *Filtrar1, *Filtrorapido1, *Mostrartodo1, *Ordenarasc1, *Ordenardesc1,
        *Restablecerorden1, *Columnas1, *Copiaranterior1, *Zoom1, *Totales1, *Calcular1, *Confirmar1;

    // The text of a status bar panel (0 field, 1 test mode, 2 progress).
    QString TextoPanel(int panel) const;
    const std::vector<std::unique_ptr<TMenuAdicional>> &ListaMenusAdicionales() const { return menusAdicionales_; }
    TDSetsRefresco &Refrescos() const { return *refrescos_; }
    bool FiltroEnCurso = false;

    // The category tree of a grid (none: the data-aware tree view is not part of the program
    // yet, so a grid keeps the whole of its place).
    virtual QWidget *CrearArbolCategorias(QWidget *grid);
    virtual void CrearPanelFiltro(QWidget *grid);
    virtual void DoMenusAdicionales(TDataSet &dataSet, const std::string &sql, std::string &resultado);
    virtual void BorrarRefrescos();
    virtual void SetTextoEstado(const std::string &texto);
    virtual void AddDSetRefresco(TDataSet *dataSet, const std::string &tabla);
    // "table" or "table;keys": queues the keys in the datasets of that table and starts the
    // refresh timer when that is new.
    virtual void RefrescarDataSet(const std::string &especificacion);

    void PonerTitulo() override;
    // Runs the additional menu entry of an item (after asking); the item's click.
    void MenuAdicionalClick(QAction *item);
    void TimRefrescoTimer();

protected:
    void DoCreate() override;
    void AfterConstruction() override;
    void AbrirDataset(TDataSet &dataSet) override;
    void RestaurarPropiedades(const TZvoFormPlacement &p) override;
    void GuardarPropiedades(TZvoFormPlacement &p) override;
    // Runs the main data module's action of that name.
    void EjecutarAccionDM(const char *nombre);
    // Whether a menu item has a click handler (derived forms connect theirs to triggered in
    // their constructors: the items of "Registro" without one are hidden at creation).
    static bool TieneManejador(QAction *item);

private:
    QAction *Item(QMenu *menu, const char *nombre, const QString &texto, const QKeySequence &atajo = {},
                  const char *accion = nullptr);
    void CrearMenusAdicionales();
    // The master-filter panel's table moved: its timer applies the filter a moment later.
    void CambioFiltro(TDataSet &tabla);
    void TimerFiltro(class QTimer *timer);
    void AplicarFiltro(class TZvoDataSource &fuente, TField &campo, TDataSet &tabla);
    std::string ClaveFormulario() const;

    std::vector<std::unique_ptr<TMenuAdicional>> menusAdicionales_;
    std::unique_ptr<TDSetsRefresco> refrescos_;
    QLabel *paneles_[3] = {};
    bool destruyendo_ = false;
    std::map<std::string, std::string> posicion_;  // the placement's values as last read
};
