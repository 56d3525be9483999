#include "framework/core/dmprincipal.h"

#include "framework/forms/formbase.h"

#include <QAction>
#include <QApplication>

TDMPrincipal::TDMPrincipal()
{
    appProps_.OnIdle = [this] { AppPropsIdle(); };
}

TDMPrincipal::~TDMPrincipal() { appProps_.OnIdle = nullptr; }

QAction *TDMPrincipal::AgregarAccion(const std::string &name, const QKeySequence &shortcut)
{
    // Not added to any widget: Qt never fires their shortcuts; the key dispatch does.
    auto *a = new QAction(QString::fromStdString(name), this);
    a->setObjectName(QString::fromStdString(name));
    a->setShortcut(shortcut);
    actions_.push_back(a);
    return a;
}

QAction *TDMPrincipal::Accion(const std::string &name) const
{
    for (QAction *a : actions_)
        if (a->objectName().toStdString() == name)
            return a;
    return nullptr;
}

bool TDMPrincipal::EjecutarAccion(QAction *accion)
{
    TeclaUsada = false;
    if (accion)
        accion->trigger();
    return TeclaUsada;
}

std::vector<QWidget *> TDMPrincipal::FormsAbiertos()
{
    std::vector<QWidget *> r;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TFormBase *>(w))
            r.push_back(w);
    return r;
}

void TDMPrincipal::NotificarForms(uint8_t codigo, void *datos)
{
    for (QWidget *w : FormsAbiertos())
        static_cast<TFormBase *>(w)->NotificacionDM(codigo, datos);
}

void TDMPrincipal::PostTablasRefresco(const std::string &texto1, const std::string &texto2)
{
    for (QWidget *w : FormsAbiertos())
        PostZvoText(w, UWM_REFRESCARTABLAS, texto1 + "\r\n" + texto2);
}

QObject *TDMPrincipal::DM(int index) const
{
    return index >= 0 && index < int(modulos_.size()) ? modulos_[size_t(index)].data() : nullptr;
}

int TDMPrincipal::AgregarDM(const std::string &conexion, QObject *modulo, const std::string &nombreCorto)
{
    // Written by index: setting an empty value by name would delete the entry and shift
    // the modules after it.
    const int i = dms_.Add(conexion + "=");
    dms_.Put(i, conexion + "=" + nombreCorto);
    modulos_.emplace_back(modulo);
    return i;
}

void TDMPrincipal::SetIdxDMActual(int index)
{
    if (index == idxDMActual_)
        return;
    idxDMActual_ = index;
    if (auto *main = qobject_cast<TZvoFormBase *>(TZvoFormBase::MainForm()))
        main->SetDataModule(GetDMActual());
}

void TDMPrincipal::AppPropsIdle()
{
    auto *activa = qobject_cast<TZvoFormBase *>(QApplication::activeWindow());
    if (!activa)
        return;
    activa->PonerTitulo();
    auto *main = qobject_cast<TZvoFormBase *>(TZvoFormBase::MainForm());
    if (main && main != activa)
        main->PonerTitulo();
}
