#include "framework/dialogs/dlgexportresultado.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "framework/core/dmprincipal.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zvoformmessages.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QPushButton *Boton(const char *texto, QWidget *padre)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), padre);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setMinimumHeight(31);
    b->setMinimumWidth(110);
    return b;
}

std::string Carpeta(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Nombre(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Entrecomillado(const std::string &s) { return s.find(' ') != std::string::npos ? "\"" + s + "\"" : s; }

bool MismoFichero(const std::string &a, const std::string &b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Another file system: the copy goes under a temporary name beside the target and replaces
// it only once whole; the source goes last. False (and nothing changed) on any failure.
bool MoverCopiando(const std::string &origen, const std::string &destino)
{
    std::string plantilla = Carpeta(destino) + "/." + Nombre(destino) + ".XXXXXX";
    std::vector<char> nombre(plantilla.begin(), plantilla.end());
    nombre.push_back('\0');
    const int fd = ::mkstemp(nombre.data());
    if (fd < 0)
        return false;
    ::close(fd);
    const std::string temporal = nombre.data();
    {
        std::ifstream in(origen, std::ios::binary);
        std::ofstream out(temporal, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.close();
        if (!in || out.fail()) {
            ::unlink(temporal.c_str());
            return false;
        }
    }
    struct stat st {};
    if (::stat(origen.c_str(), &st) == 0)
        ::chmod(temporal.c_str(), st.st_mode & 07777);
    if (::rename(temporal.c_str(), destino.c_str()) != 0) {
        ::unlink(temporal.c_str());
        return false;
    }
    if (::unlink(origen.c_str()) != 0)
        Trace(tlWarning, "El fichero " + origen + " se ha copiado a " + destino + " pero no se puede borrar");
    return true;
}

// Runs a button's handler; an error goes to the program's display, not out of the event.
template <class F>
void Seguro(F f)
{
    try {
        f();
    } catch (const std::exception &e) {
        TZvoFormBase::ManejarExcepcion(e);
    }
}

}  // namespace

std::function<std::string(QWidget *, const std::string &)> TDlgExportResultado::PedirCarpeta =
    [](QWidget *parent, const std::string &inicial) {
        return QFileDialog::getExistingDirectory(parent, "Seleccionar carpeta", QString::fromStdString(inicial))
            .toStdString();
    };

TDlgExportResultado::TDlgExportResultado(QWidget *owner) : TFormBase(owner)
{
    setObjectName("DlgExportResultado");
    setWindowTitle("Exportar");
    AbrirDatasets = false;
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 16, 16, 12);
    LblMsg = new QLabel(this);
    LblMsg->setObjectName("LblMsg");
    LblMsg->setWordWrap(true);
    LblMsg->setAlignment(Qt::AlignCenter);
    LblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont grande = LblMsg->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    LblMsg->setFont(grande);
    raiz->addWidget(LblMsg, 1);
    auto *botones = new QHBoxLayout;
    BtnEnviar = Boton("&Enviar", this);
    BtnEnviar->setObjectName("BtnEnviar");
    BtnAbrir = Boton("A&brir", this);
    BtnAbrir->setObjectName("BtnAbrir");
    BtnCambiar = Boton("&Cambiar carpeta", this);
    BtnCambiar->setObjectName("BtnCambiar");
    BtnAceptar = Boton("&Aceptar", this);
    BtnAceptar->setObjectName("BtnAceptar");
    BtnAceptar->setDefault(true);
    botones->addWidget(BtnEnviar);
    botones->addWidget(BtnAbrir);
    botones->addWidget(BtnCambiar);
    botones->addStretch(1);
    botones->addWidget(BtnAceptar);
    raiz->addLayout(botones);
    connect(BtnEnviar, &QPushButton::clicked, this, &TDlgExportResultado::BtnEnviarClick);
    connect(BtnAbrir, &QPushButton::clicked, this, [this] { Seguro([this] { BtnAbrirClick(); }); });
    connect(BtnCambiar, &QPushButton::clicked, this, [this] { Seguro([this] { BtnCambiarClick(); }); });
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { Seguro([this] { AceptarForm(); }); });
    resize(606, 390);
}

void TDlgExportResultado::SetMensaje(const std::string &texto) { LblMsg->setText(QString::fromStdString(texto)); }

std::string TDlgExportResultado::Mensaje() const { return LblMsg->text().toStdString(); }

void TDlgExportResultado::CerrarDiferido() { PostZvoMessage(this, UWM_CERRAR); }

TZvoAppOpt *TDlgExportResultado::Opts() const
{
    if (Opciones)
        return Opciones;
    return DMPrincipal() ? DMPrincipal()->Opciones : nullptr;
}

void TDlgExportResultado::BtnAbrirClick()
{
    TZvoAppOpt *o = Opts();
    std::string programa = o ? o->CARPETA()->AccesoExcel() : std::string();
    // Without a spreadsheet program of its own the desktop opens the file with the
    // program it has for its type.
    if (programa.empty())
        programa = "xdg-open";
    Trace(tlTrace, "Ejecutar Excel:     " + Entrecomillado(programa));
    Trace(tlTrace, "  con el parametro: " + Entrecomillado(FicheroExportado));
    Trace(tlTrace, "  y en la carpeta:  " + Entrecomillado(Carpeta(FicheroExportado)));
    if (!QProcess::startDetached(QString::fromStdString(programa), {QString::fromStdString(FicheroExportado)},
                                 QString::fromStdString(Carpeta(FicheroExportado))))
        throw EZvoError("No se puede ejecutar " + programa + " para abrir el fichero " + FicheroExportado);
    AceptarForm();
}

void TDlgExportResultado::BtnCambiarClick()
{
    const std::string nombre = Nombre(FicheroExportado);
    const std::string carpeta = PedirCarpeta ? PedirCarpeta(this, Carpeta(FicheroExportado)) : std::string();
    if (carpeta.empty())
        return;
    std::string destino = carpeta;
    if (destino.back() != '/')
        destino += '/';
    destino += nombre;
    TZvoAppOpt *o = Opts();
    if (destino == FicheroExportado || MismoFichero(destino, FicheroExportado)) {
        // Already there: nothing to move, and the file is never deleted.
        if (o)
            o->CARPETA()->SetExport(carpeta);
        return;
    }
    if (::access(destino.c_str(), F_OK) == 0 &&
        !Preguntar("Ya existe el fichero " + destino + ".\r\n¿Desea reemplazarlo por el exportado?"))
        return;
    // rename replaces the other file only when the move succeeds; across file systems the
    // copy is made whole first.
    const bool movido = ::rename(FicheroExportado.c_str(), destino.c_str()) == 0 ||
                        (errno == EXDEV && MoverCopiando(FicheroExportado, destino));
    if (!movido)
        throw EZvoError("No se puede mover el fichero " + nombre + " a la carpeta " + carpeta);
    QString texto = LblMsg->text();
    const int i = texto.indexOf(QString::fromStdString(FicheroExportado));
    if (i >= 0)
        texto.replace(i, int(QString::fromStdString(FicheroExportado).size()), QString::fromStdString(destino));
    LblMsg->setText(texto);
    FicheroExportado = destino;
    if (o)
        o->CARPETA()->SetExport(carpeta);
}
