#include "framework/dialogs/dlgselempresa.h"

#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TDlgSelEmpresa::TDlgSelEmpresa(QWidget *owner, const std::string &prefijo) : TFormBase(owner), PrefijoIcono(prefijo)
{
    setObjectName(QStringLiteral("DlgSelEmpresa"));
    setWindowTitle(QStringLiteral("Seleccionar empresa"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *base = new QVBoxLayout(this);
    base->setContentsMargins(0, 0, 0, 0);
    base->setSpacing(0);
    auto *center = new QWidget(this);
    center->setObjectName(QStringLiteral("PanelCenter"));
    auto *fila = new QHBoxLayout(center);
    fila->setContentsMargins(10, 10, 10, 10);
    lista_ = new QListWidget(center);
    lista_->setObjectName(QStringLiteral("LBEmpresas"));
    QFont f = lista_->font();
    f.setBold(true);
    f.setPixelSize(21);
    lista_->setFont(f);
    lista_->setMinimumSize(340, 200);
    fila->addWidget(lista_, 1);
    auto *imagen = new QLabel(center);
    imagen->setObjectName(QStringLiteral("Image2"));
    imagen->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96));
    imagen->setAlignment(Qt::AlignCenter);
    imagen->setFixedWidth(135);
    fila->addWidget(imagen);
    base->addWidget(center, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *botones = new QHBoxLayout(bottom);
    botones->setContentsMargins(16, 8, 10, 8);
    btnCrearIcono_ = new QPushButton(QStringLiteral("Crear ícono"), bottom);
    btnCrearIcono_->setObjectName(QStringLiteral("BtnCrearIcono"));
    btnCrearIcono_->setToolTip(QStringLiteral("Crear un ícono en para la empresa seleccionada en su escritorio personal"));
    btnCrearIcono_->setMinimumWidth(115);
    botones->addWidget(btnCrearIcono_);
    botones->addStretch(1);
    btnAceptar_ = new QPushButton(QStringLiteral("Acep&tar"), bottom);
    btnAceptar_->setObjectName(QStringLiteral("BtnAceptar"));
    btnCancelar_ = new QPushButton(QStringLiteral("Cance&lar"), bottom);
    btnCancelar_->setObjectName(QStringLiteral("BtnCancelar"));
    for (QPushButton *b : {btnAceptar_, btnCancelar_}) {
        QFont bf = b->font();
        bf.setBold(true);
        b->setFont(bf);
        b->setMinimumWidth(89);
        b->setFocusPolicy(Qt::NoFocus);
        botones->addWidget(b);
    }
    base->addWidget(bottom);
    connect(btnAceptar_, &QPushButton::clicked, this, [this] { SetModalResult(mrOK); });
    connect(btnCancelar_, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(btnCrearIcono_, &QPushButton::clicked, this, [this] {
        try {
            BtnCrearIconoClick();
        } catch (const std::exception &e) {
            ManejarExcepcion(e);
        }
    });
    connect(lista_, &QListWidget::itemActivated, this, [this] { SetModalResult(mrOK); });
}

void TDlgSelEmpresa::Rellenar(const TZvoInstalaciones &instalaciones)
{
    lista_->clear();
    entradas_.clear();
    for (int i = 0; i < instalaciones.Count(); ++i) {
        const TZvoInstalacion *e = instalaciones.GetItem(i);
        std::string linea = e->Clave();
        if (!e->Nombre().empty() && e->Nombre() != e->Clave())
            linea += ": " + e->Nombre();
        auto *item = new QListWidgetItem(QString::fromStdString(linea), lista_);
        item->setSizeHint(QSize(0, 30));
        entradas_.emplace_back(e->Clave(), e->Nombre());
    }
    if (lista_->count() > 0)
        lista_->setCurrentRow(0);
}

std::string TDlgSelEmpresa::ClaveSeleccionada() const
{
    const int i = lista_->currentRow();
    return i >= 0 && i < int(entradas_.size()) && lista_->currentItem() && lista_->currentItem()->isSelected()
               ? entradas_[size_t(i)].first
               : std::string();
}

std::vector<std::string> TDlgSelEmpresa::ArgumentosIcono(const std::string &clave,
                                                         const std::vector<std::string> &argumentosPrograma)
{
    std::vector<std::string> r{"-c", clave};
    for (size_t i = 0; i < argumentosPrograma.size(); ++i) {
        if (argumentosPrograma[i] == "-c") {
            ++i;  // the key that goes with it
            continue;
        }
        r.push_back(argumentosPrograma[i]);
    }
    return r;
}

void TDlgSelEmpresa::BtnCrearIconoClick()
{
    const int i = lista_->currentRow();
    if (i < 0 || i >= int(entradas_.size()) || !lista_->currentItem() || !lista_->currentItem()->isSelected())
        throw EZvoError("Tiene que seleccionar una empresa.");
    const std::string &nombre = entradas_[size_t(i)].second;
    const std::string icono = PrefijoIcono.empty() ? nombre : PrefijoIcono + " " + nombre;
    if (icono.empty())
        throw EZvoError("No se puede averiguar el nombre del ícono.");
    std::vector<std::string> argumentos;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype k = 1; k < args.size(); ++k)
        argumentos.push_back(args[k].toStdString());
    CrearAccesoDirecto(icono, QCoreApplication::applicationFilePath().toStdString(),
                       ArgumentosIcono(entradas_[size_t(i)].first, argumentos));
    MostrarMensaje("Se ha creado el ícono \"" + icono + "\" en su escritorio.");
}

void TDlgSelEmpresa::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                                  bool &procesarMenus, bool &consumir)
{
    const Qt::KeyboardModifiers s = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (s == Qt::NoModifier && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        SetModalResult(key == Qt::Key_Escape ? mrCancel : mrOK);
        consumir = true;
        procesar = procesarMenus = false;
        return;
    }
    TFormBase::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

void SeleccionarEmpresa(const TZvoInstalaciones &instalaciones, const std::string &prefijo, std::string &clave)
{
    clave.clear();
    if (instalaciones.Count() == 1) {
        clave = instalaciones.GetItem(0)->Clave();
        return;
    }
    if (instalaciones.Count() < 2)
        return;
    QPointer<TDlgSelEmpresa> dlg = TZvoFormBase::Crear<TDlgSelEmpresa>(nullptr, prefijo);
    dlg->Rellenar(instalaciones);
    if (dlg->ShowModal() == mrOK && dlg)
        clave = dlg->ClaveSeleccionada();
    delete dlg.data();
}
