#pragma once
#include "framework/core/zvomenuatajos.h"
#include "framework/forms/zvoformbase.h"

#include <QKeyCombination>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class TDMPrincipal;
class TStringList;


// The direct base of the main window, the data forms and the dialogs: binds a form to the
// main and company data modules, keeps its placement in the user's options file, refreshes
// datasets when a table changed elsewhere, posts datasets on request, and dispatches keys to
// the form's filter, its database menus, the main module's actions and the navigation keys.
class TFormBase : public TZvoFormBase {
    Q_OBJECT
public:
    explicit TFormBase(QWidget *owner = nullptr);
    ~TFormBase() override;

    // The user options file where placements are kept (the start-up object's IniFileName);
    // empty: placements are not kept.
    static void SetArchivoOpciones(const std::string &fichero);
    static const std::string &ArchivoOpciones();

    // The form's own read-write transaction, its IBTransaction from the start.
    const std::shared_ptr<TIBTransaction> &IBT() const { return ibt_; }
    TDMPrincipal *DMPrincipal() const { return dmPrincipal_; }
    virtual void SetDMPrincipal(TDMPrincipal *dm);
    IZvoMenuAtajos *MenusDB = nullptr;
    Qt::WindowStates EstadoVentana = Qt::WindowNoState;
    const TStringList &TablasRefresco() const { return *tablasRefresco_; }

    // The company data modules' status texts (UDP notices). Shown as plain text in the
    // form's "LblEstado" label when it has one.
    virtual void MostrarTextoEstado(const std::string &texto);
    void SetDataModule(QObject *dm) override;
    class TDM *GetDM() const;
    virtual void NotificacionDM(uint8_t codigo, void *datos) { (void)codigo, (void)datos; }
    virtual void RefrescarSiTabla(class TDataSet &dataSet, const std::string &tabla, const TStringList &extra);
    // Runs the key through the dispatch; returns the key to pass on (0: used or consumed).
    int FormKeyDown(int key, Qt::KeyboardModifiers shift, bool *filtroLaGuarda = nullptr);

protected:
    void DoCreate() override;
    void DespuesDeCrear() override;
    void DoClose(TCloseAction &action) override;
    virtual void DMPrincipalListo() {}
    virtual void FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                              bool &procesarMenus, bool &consumir);
    void ProcesarRefrescos();
    // The element of the options file that keeps the placement: the form's Name unless set.
    std::string RaizPosicion;
    // Reads the placement again (after the root changed).
    void RestaurarPosicion();
    // Extra values of a placement (panel sizes, tree widths), read after the bounds and
    // written before the element is saved.
    virtual void RestaurarPropiedades(const class TZvoFormPlacement &p) { (void)p; }
    virtual void GuardarPropiedades(class TZvoFormPlacement &p) { (void)p; }
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void OnUWMPostDataSet(QObject *objeto);
    bool PasoMenus(int key, Qt::KeyboardModifiers shift, bool atajoDeComponente);
    bool EjecutarPorNombre(const char *accion);
    void GuardarPosicion();
    std::string NombrePosicion() const;

    TDMPrincipal *dmPrincipal_ = nullptr;
    std::shared_ptr<TIBTransaction> ibt_;
    std::unique_ptr<TStringList> tablasRefresco_;
};
