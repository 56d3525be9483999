#pragma once
#include "framework/forms/zvoformmessages.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMdiArea;
class TDataSet;
class TDataSource;
class TIBTransaction;
class TStringList;

// What a close does with the form (the close event may change it).
enum TCloseAction { caNone, caHide, caFree };

// Modal results the forms use.
enum : int { mrNone = 0, mrOK = 1, mrCancel = 2 };

// The base of every window of the framework: its identity for the command system (Id, Code
// and its parameters), its own transaction and the life of its datasets, the title rule, the
// MDI and opener rules, and the private messages. Forms are made with Crear<T>, which runs the
// steps that need the whole object (Loaded, AfterConstruction) once the constructor is done.
class TZvoFormBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Id READ Id WRITE SetId)
    Q_PROPERTY(std::string Code READ Code WRITE SetCode)
    Q_PROPERTY(bool AbrirDatasets MEMBER AbrirDatasets)
    Q_PROPERTY(bool RefrescarDatasets MEMBER RefrescarDatasets)
    Q_PROPERTY(bool EsMDIChild MEMBER EsMDIChild)
    Q_PROPERTY(bool AutoCommit MEMBER AutoCommit)
    Q_PROPERTY(std::string Titulo MEMBER Titulo)

public:
    // The dynamic property that numbers framework forms in the order they were made.
    static constexpr const char *kPropiedadOrden = "zvoOrden";
    explicit TZvoFormBase(QWidget *owner = nullptr);
    ~TZvoFormBase() override;

    // Makes a form and runs its after-construction steps. When opening its datasets fails the
    // form has posted itself 0x1401 (it closes and frees itself once events run) and the error
    // passes on.
    template <class T, class... A>
    static T *Crear(QWidget *owner, A &&...args)
    {
        T *form = new T(owner, std::forward<A>(args)...);
        form->Construir();
        return form;
    }

    // The application's main form (the first one made through AbrirFormulario, or set here).
    static QWidget *MainForm();
    static void SetMainForm(QWidget *form);
    // Where an error that no caller can take ends (a close refused by a failed post, a key
    // handler that raised): by default traced and shown with MostrarMensaje.
    static void ManejarExcepcion(const std::exception &e);
    static std::function<void(const std::exception &)> OnExcepcion;

    int Id() const { return id_; }
    virtual void SetId(int value);
    const std::string &Code() const { return code_; }
    virtual void SetCode(const std::string &value);
    TStringList &Parametros() { return *parametros_; }

    bool AbrirDatasets = true;
    bool RefrescarDatasets = false;
    bool EsMDIChild = false;
    bool AutoCommit = true;
    std::string Titulo;
    double Zoom() const { return zoom_; }
    bool Creado() const { return creado_; }

    const TStringList *Variables = nullptr;  // the company module's, not owned
    QPointer<QWidget> FormPadre;
    QObject *DataModule() const { return dataModule_; }
    virtual void SetDataModule(QObject *dm);

    const std::shared_ptr<TIBTransaction> &IBTransaction() const { return transaction_; }
    virtual void SetIBTransaction(const std::shared_ptr<TIBTransaction> &transaction);

    std::function<void(TZvoFormBase &)> OnBeforeClose;
    std::function<void(TZvoFormBase &)> OnPonerTitulo;
    std::function<void(TZvoFormBase &, bool &continuarAbrir)> OnAbrirDatasets;
    std::function<void(TDataSet &, bool &continuarAbrir)> OnAbrirDataset;
    // May change the close action (the class library's OnClose).
    std::function<void(TZvoFormBase &, TCloseAction &)> OnClose;

    // Modal showing as the class library does it: runs until ModalResult is set or the form
    // closes, then hides the form; returns the modal result.
    int ShowModal();
    bool EsModal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value);

    virtual bool PostDataSets();
    virtual bool CancelDataSets();
    virtual TDataSource *GetActiveDataSource() const;
    virtual TDataSet *GetActiveDataSet() const;
    virtual TDataSet *GetDataSetCab() const;
    virtual void SetZoom(double factor);
    virtual void FormHijoCerrado(QWidget *child);
    virtual void EnfocarControl(QWidget *control);
    virtual std::string GetTitulo() const;
    virtual void PonerTitulo();
    // Posts and commits; only then the modal result is OK (a failed post leaves the form open
    // with its error).
    virtual void AceptarForm();
    // The first call only discards an edit in progress; the next one cancels the form.
    virtual void CancelarForm();
    void EnfocarControlDiferido(QWidget *control);
    virtual void DeshabilitarVentanas(bool todas);
    virtual void HabilitarVentanas();

    // The area that holds the MDI children, when this form is a main window with one.
    virtual QMdiArea *MdiArea() const { return nullptr; }

protected:
    // The class library's construction steps after the constructor.
    virtual void Loaded();
    virtual void DoCreate() {}
    virtual void AfterConstruction();
    virtual void AsignarCode(const std::string &text);
    virtual void ComandoDiferido(TZvoMessageEvent &msg) { (void)msg; }
    virtual void DespuesDeCrear() {}
    virtual void DBControlOnExit(QObject *sender) { (void)sender; }
    virtual void DoAbrirDatasets() {}
    virtual void AbrirDataset(TDataSet &dataSet) { (void)dataSet; }
    // What closing does before the window goes (the class library's DoClose).
    virtual void DoClose(TCloseAction &action);

    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

    void Construir();

private:
    int id_ = 0;
    std::string code_;
    std::unique_ptr<TStringList> parametros_;
    QPointer<QObject> dataModule_;
    std::shared_ptr<TIBTransaction> transaction_;
    double zoom_ = 1.0;
    bool creado_ = false;
    bool modal_ = false;
    int modalResult_ = mrNone;
    bool construyendo_ = true;
    std::vector<QPointer<QWidget>> ventanasDeshabilitadas_;
    class QEventLoop *modalLoop_ = nullptr;
};
