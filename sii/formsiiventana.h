#pragma once
#include "database/dataset/zvoibdataset.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"
#include "sii/formsii.h"
#include "sii/formsiienvioresultado.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

// The register-sheet window as the submission road sees it. The road disables every window
// while it works, yet asks questions and shows boxes: a box owned by a disabled window is
// disabled too and nobody could answer it. So the windows are enabled again for the box's
// life; the box is modal to the application, which keeps the user on it meanwhile.
class TFormSii::TVentana : public ISiiVentanaEnvio {
public:
    explicit TVentana(TFormSii &form) : form_(form) {}

    bool Preguntar(const std::string &texto) override
    {
        bool si = false;
        ConVentanasHabilitadas([&] { si = ::Preguntar(texto); });
        return si;
    }
    void MostrarTexto(const std::string &texto) override
    {
        ConVentanasHabilitadas([&] { ::MostrarTexto(texto); });
    }
    void MostrarMensaje(const std::string &texto)
    {
        ConVentanasHabilitadas([&] { ::MostrarMensaje(texto); });
    }
    void SetTextoEstado(const std::string &texto) override { form_.SetTextoEstado(texto); }
    void MostrarEstadoEnvio(const std::string &texto) override { form_.MostrarEstadoEnvio(texto); }
    void DeshabilitarVentanas() override
    {
        dueno_ = Principal();
        dueno_->DeshabilitarVentanas(true);
        deshabilitadas_ = true;
    }
    void HabilitarVentanas() override
    {
        deshabilitadas_ = false;
        if (dueno_)
            dueno_->HabilitarVentanas();
        dueno_ = nullptr;
    }
    void RecordarCursor() override { recordado_ = reloj_; }
    void SetCursor(TCursor cursor) override
    {
        const bool reloj = cursor == crReloj || (cursor == crRecordado && recordado_);
        if (reloj && !reloj_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!reloj && reloj_)
            QApplication::restoreOverrideCursor();
        reloj_ = reloj;
    }
    void ProcesarMensajes() override { QCoreApplication::processEvents(); }
    void AbrirResultados(const std::string &comando) override
    {
        AbrirFormularioHijo(&form_, form_.ClaseResultados, 0, comando);
    }
    void AbrirFichero(const std::string &fichero) override
    {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fichero)));
    }
    std::string SeleccionarCarpeta() override
    {
        std::string carpeta;
        ConVentanasHabilitadas([&] {
            if (form_.SelExportFolder->exec() == QDialog::Accepted && !form_.SelExportFolder->selectedFiles().isEmpty())
                carpeta = QDir::toNativeSeparators(form_.SelExportFolder->selectedFiles().first()).toStdString();
        });
        return carpeta;
    }
    void RefrescarHoja() override
    {
        if (form_.CabConDatos()) {
            form_.Cab()->Refresh();
            form_.IniciarSincronizacion(form_.Cab());
        }
    }

    bool Deshabilitadas() const { return deshabilitadas_; }
    // A box of the road is open: its keys are the box's, not an interruption.
    bool EnDialogo() const { return dialogos_ > 0; }

private:
    // The main window disables the application's windows; without one, this form does.
    TZvoFormBase *Principal()
    {
        if (auto *f = qobject_cast<TZvoFormBase *>(TZvoFormBase::MainForm()))
            return f;
        return &form_;
    }
    template <class F>
    void ConVentanasHabilitadas(F &&f)
    {
        struct TDialogo {
            int &n;
            explicit TDialogo(int &c) : n(++c) {}
            ~TDialogo() { --n; }
        } dialogo(dialogos_);
        if (!deshabilitadas_) {
            f();
            return;
        }
        TZvoFormBase *dueno = dueno_;
        dueno->HabilitarVentanas();
        try {
            f();
        } catch (...) {
            dueno->DeshabilitarVentanas(true);
            throw;
        }
        dueno->DeshabilitarVentanas(true);
    }

    TFormSii &form_;
    QPointer<TZvoFormBase> dueno_;
    bool deshabilitadas_ = false;
    bool reloj_ = false;
    bool recordado_ = false;
    int dialogos_ = 0;
};

