/*
 * Builds the installation chooser on the input dialog. It hides the top panel and the memo, places
 * a bold list and a computer icon in the centre panel by hand from an event filter, and puts the
 * launcher button first among the bottom buttons. Rellenar fills the list and entradas_ in the
 * same order, so a row index picks its key and name. Activating a line or pressing Enter accepts.
 * SeleccionarEmpresa fills the dialog from its callback and reads the key after OK.
 */
#include "framework/dialogs/dlgselempresa.h"

#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QEvent>
#include <QPlainTextEdit>

TDlgSelEmpresa::TDlgSelEmpresa(QWidget *owner, const std::string &prefijo) : TDlgInput(owner), PrefijoIcono(prefijo)
{
    setObjectName(QStringLiteral("DlgSelEmpresa"));
    setWindowTitle(QStringLiteral("Seleccionar empresa"));
    PanelTop->hide();
    PanelTop->setFixedHeight(0);
    MemoMsg->hide();
    lista_ = new QListWidget(PanelCenter);
    lista_->setObjectName(QStringLiteral("LBEmpresas"));
    QFont f = lista_->font();
    f.setBold(true);
    f.setPixelSize(21);
    lista_->setFont(f);
    lista_->show();
    imagen_ = new QLabel(PanelCenter);
    imagen_->setObjectName(QStringLiteral("Image2"));
    imagen_->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(QSize(96, 96)).scaled(
        96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    imagen_->setAlignment(Qt::AlignCenter);
    imagen_->show();
    // The centre panel has no layout, so its resizes reach eventFilter, which places the list and
    // the picture.
    PanelCenter->installEventFilter(this);

    btnCrearIcono_ = new QPushButton(QStringLiteral("Crear ícono"), PanelBottom);
    btnCrearIcono_->setObjectName(QStringLiteral("BtnCrearIcono"));
    btnCrearIcono_->setToolTip(QStringLiteral("Crear un ícono en para la empresa seleccionada en su escritorio personal"));
    btnCrearIcono_->setMinimumSize(qMax(115, btnCrearIcono_->sizeHint().width()), 31);
    // The button is inserted only when the bottom panel's layout is a QHBoxLayout.
    if (auto *botones = qobject_cast<QHBoxLayout *>(PanelBottom->layout()))
        botones->insertWidget(0, btnCrearIcono_);
    // An exception from the click is caught here and shown through ManejarExcepcion, so it does
    // not leave the Qt slot.
    connect(btnCrearIcono_, &QPushButton::clicked, this, [this] {
        try {
            BtnCrearIconoClick();
        } catch (const std::exception &e) {
            ManejarExcepcion(e);
        }
    });
    connect(lista_, &QListWidget::itemActivated, this, [this] { AceptarForm(); });
    resize(520, 330);
}

bool TDlgSelEmpresa::eventFilter(QObject *watched, QEvent *e)
{
    // The base filter runs first and its answer is returned, so the panel still gets its own
    // resize.
    const bool r = TDlgInput::eventFilter(watched, e);
    if (watched == PanelCenter && e->type() == QEvent::Resize) {
        // The list fills the centre; the picture keeps 135 pixels at its right.
        const QRect c = PanelCenter->contentsRect();
        // For example, with contents 500 wide starting at 0, c.right() is 499. The picture starts
        // at 365, and the list gets the first 365 pixels.
        imagen_->setGeometry(c.right() + 1 - 135, c.top(), 135, c.height());
        // Below 135 pixels the list's width stays at 0 and is never negative.
        lista_->setGeometry(c.left(), c.top(), qMax(0, c.width() - 135), c.height());
    }
    return r;
}

void TDlgSelEmpresa::Rellenar(const TZvoInstalaciones &instalaciones)
{
    lista_->clear();
    entradas_.clear();
    for (int i = 0; i < instalaciones.Count(); ++i) {
        const TZvoInstalacion *e = instalaciones.GetItem(i);
        std::string linea = e->Clave();
        // Key "A1" with name "Central" gives "A1: Central". A name that is empty or equal to the
        // key gives just "A1".
        if (!e->Nombre().empty() && e->Nombre() != e->Clave())
            linea += ": " + e->Nombre();
        auto *item = new QListWidgetItem(QString::fromStdString(linea), lista_);
        item->setSizeHint(QSize(0, 30));
        entradas_.emplace_back(e->Clave(), e->Nombre());
    }
    // With at least one line, the first starts as the current row.
    if (lista_->count() > 0)
        lista_->setCurrentRow(0);
}

std::string TDlgSelEmpresa::ClaveSeleccionada() const
{
    const int i = lista_->currentRow();
    // The current row must also be selected, and it must have an entry in entradas_. Otherwise the
    // result is an empty string.
    return i >= 0 && i < int(entradas_.size()) && lista_->currentItem() && lista_->currentItem()->isSelected()
               ? entradas_[size_t(i)].first
               : std::string();
}

std::vector<std::string> TDlgSelEmpresa::ArgumentosIcono(const std::string &clave,
                                                         const std::vector<std::string> &argumentosPrograma)
{
    // For example, key "A" and program arguments "-x", "-c", "B", "-y" give "-c", "A", "-x", "-y".
    // A trailing "-c" steps past the end and ends the loop.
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
    // The prefix and the name are joined by a space. With no prefix, the name alone is used.
    const std::string icono = PrefijoIcono.empty() ? nombre : PrefijoIcono + " " + nombre;
    if (icono.empty())
        throw EZvoError("No se puede averiguar el nombre del ícono.");
    std::vector<std::string> argumentos;
    const QStringList args = QCoreApplication::arguments();
    // Starting at 1 skips the program's path, which the launcher takes from applicationFilePath
    // instead.
    for (qsizetype k = 1; k < args.size(); ++k)
        argumentos.push_back(args[k].toStdString());
    CrearAccesoDirecto(icono, QCoreApplication::applicationFilePath().toStdString(),
                       ArgumentosIcono(entradas_[size_t(i)].first, argumentos));
    MostrarMensaje("Se ha creado el ícono \"" + icono + "\" en su escritorio.");
}

void TDlgSelEmpresa::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                                  bool &procesarMenus, bool &consumir)
{
    // Only Shift, Control and Alt count, so Enter on the keypad is treated as Enter.
    const Qt::KeyboardModifiers s = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Enter on the list chooses the line.
    if (control == lista_ && s == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        consumir = true;
        // The key is consumed before AceptarDespues, so neither the base filter nor the menus see
        // it.
        procesar = procesarMenus = false;
        AceptarDespues();
        return;
    }
    TDlgInput::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

void SeleccionarEmpresa(const TZvoInstalaciones &instalaciones, const std::string &prefijo, std::string &clave)
{
    clave.clear();
    // A single installation gives its key without showing the dialog. None leaves the key empty.
    if (instalaciones.Count() == 1) {
        clave = instalaciones.GetItem(0)->Clave();
        return;
    }
    if (instalaciones.Count() < 2)
        return;
    auto *dlg = TZvoFormBase::Crear<TDlgSelEmpresa>(nullptr, prefijo);
    EjecutarDialogo(
        dlg,
        [&](TDlgBase &, int r) {
            if (r == mrOK)
                clave = dlg->ClaveSeleccionada();
        },
        [&] { dlg->Rellenar(instalaciones); });
}
