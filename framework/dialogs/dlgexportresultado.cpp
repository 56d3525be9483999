/*
 * Shows where an export was written and offers actions on the file: sending it, opening it, and
 * moving it to another folder. Abrir starts the configured spreadsheet program, or xdg-open,
 * detached in the file's folder. Cambiar gets a folder from the replaceable PedirCarpeta and moves
 * the file by rename or, across file systems, by a whole copy under a temporary name. It then
 * rewrites the path in the message and in FicheroExportado and stores the folder in the options.
 * Errors from Abrir and Cambiar go through Seguro to the program's error display. Opts prefers the
 * dialog's own Opciones over the main data module's.
 */
#include "framework/dialogs/dlgexportresultado.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/options/zvoappopt.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/core/dmprincipal.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zvoformmessages.h"

#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QBoxLayout>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TZvoBitBtn *Boton(QWidget *padre, const char *nombre, const char *texto)
{
    auto *b = new TZvoBitBtn(QString::fromUtf8(texto), padre);
    b->setObjectName(nombre);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSize(10);
    b->setFont(f);
    b->SetSpacing(8);
    b->setMinimumSize(89, 31);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

std::string Carpeta(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    // Without a slash the folder is the current directory: 'a.xls' gives '.', '/tmp/a.xls' gives
    // '/tmp', and '/a.xls' gives an empty string.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Nombre(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Quotes are added only when there is a space; the result feeds the trace lines only, not the
// command.
std::string Entrecomillado(const std::string &s) { return s.find(' ') != std::string::npos ? "\"" + s + "\"" : s; }

bool MismoFichero(const std::string &a, const std::string &b)
{
    struct stat sa {}, sb {};
    // Equal device and inode mean one file reached by two paths; both paths must exist for a
    // match.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Another file system: the copy goes under a temporary name beside the target and replaces
// it only once whole; the source goes last. False (and nothing changed) on any failure.
bool MoverCopiando(const std::string &origen, const std::string &destino)
{
    // The leading dot and the XXXXXX suffix give a hidden, unique name in the target folder, so
    // the final rename stays within one file system.
    std::string plantilla = Carpeta(destino) + "/." + Nombre(destino) + ".XXXXXX";
    std::vector<char> nombre(plantilla.begin(), plantilla.end());
    // mkstemp rewrites the template in place, so it gets a writable, NUL-terminated buffer.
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
        // A failed read or write removes the partial copy and leaves both the source and any old
        // target as they were.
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
    // The move counts as done at this point, so a source that cannot be deleted only produces a
    // warning.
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

// Assigning another function changes how the folder is chosen; an empty result, or an empty
// function, means no move.
std::function<std::string(QWidget *, const std::string &)> TDlgExportResultado::PedirCarpeta =
    [](QWidget *parent, const std::string &inicial) {
        return QFileDialog::getExistingDirectory(parent, "Seleccionar carpeta", QString::fromStdString(inicial))
            .toStdString();
    };

TDlgExportResultado::TDlgExportResultado(QWidget *owner) : TDlgOutput(owner)
{
    setObjectName("DlgExportResultado");
    setWindowTitle("Exportar");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);  // sizeable
    // A path is long: the message in large type, but not so large that it is cut.
    QFont f = LblMsg->font();
    f.setPixelSize(22);
    LblMsg->setFont(f);
    LblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtnCancelar->hide();
    BtnEnviar = Boton(PanelBottom, "BtnEnviar", "&Enviar");
    BtnAbrir = Boton(PanelBottom, "BtnAbrir", "A&brir");
    BtnCambiar = Boton(PanelBottom, "BtnCambiar", "&Cambiar carpeta");
    // If the inherited bottom layout is not a box layout, the three buttons are created but not
    // placed in it.
    if (auto *barra = qobject_cast<QBoxLayout *>(PanelBottom->layout())) {
        barra->insertWidget(0, BtnEnviar);
        barra->insertWidget(1, BtnAbrir);
        barra->insertWidget(2, BtnCambiar);
    }
    connect(BtnEnviar, &QAbstractButton::clicked, this, &TDlgExportResultado::BtnEnviarClick);
    connect(BtnAbrir, &QAbstractButton::clicked, this, [this] { Seguro([this] { BtnAbrirClick(); }); });
    connect(BtnCambiar, &QAbstractButton::clicked, this, [this] { Seguro([this] { BtnCambiarClick(); }); });
    resize(606, 390);
}

void TDlgExportResultado::SetMensaje(const std::string &texto)
{
    LblMsg->setText(QString::fromStdString(texto));
    // A path does not wrap: the dialog widens to show it whole, as far as the screen allows.
    int palabra = 0;
    // Worked: if the widest word is 700 px, ancho is 760, capped at the screen's width; the dialog
    // only grows, so a 500 px word leaves the 606 px width alone.
    for (const QString &p : LblMsg->text().split(' '))
        palabra = std::max(palabra, LblMsg->fontMetrics().horizontalAdvance(p));
    int ancho = palabra + 60;
    if (QScreen *pantalla = screen())
        ancho = std::min(ancho, pantalla->availableGeometry().width());
    if (ancho > width())
        resize(ancho, height());
}

std::string TDlgExportResultado::Mensaje() const { return LblMsg->text().toStdString(); }

void TDlgExportResultado::CerrarDiferido() { PostZvoMessage(this, UWM_CERRAR); }

TZvoAppOpt *TDlgExportResultado::Opts() const
{
    if (Opciones)
        return Opciones;
    // Without Opciones and without a main data module the result is null, and the callers then
    // skip the options.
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
    // The program starts detached, so the dialog does not wait for it; the file's folder is its
    // working directory.
    if (!QProcess::startDetached(QString::fromStdString(programa), {QString::fromStdString(FicheroExportado)},
                                 QString::fromStdString(Carpeta(FicheroExportado))))
        throw EZvoError("No se puede ejecutar " + programa + " para abrir el fichero " + FicheroExportado);
    // The dialog closes only once the program has started; a failure throws before this line.
    AceptarForm();
}

void TDlgExportResultado::BtnCambiarClick()
{
    const std::string nombre = Nombre(FicheroExportado);
    const std::string carpeta = PedirCarpeta ? PedirCarpeta(this, Carpeta(FicheroExportado)) : std::string();
    // An empty answer, whether the user cancelled or no chooser is set, leaves everything as it
    // was.
    if (carpeta.empty())
        return;
    std::string destino = carpeta;
    // The separator is added only when missing: '/tmp' and '/tmp/' both give '/tmp/a.xls'.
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
    // An existing target needs confirmation; declining leaves both files in place.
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
    // Only the first occurrence of the old path is replaced; a message without it is set back
    // unchanged.
    const int i = texto.indexOf(QString::fromStdString(FicheroExportado));
    if (i >= 0)
        texto.replace(i, int(QString::fromStdString(FicheroExportado).size()), QString::fromStdString(destino));
    LblMsg->setText(texto);
    // FicheroExportado follows the file, so a later Abrir or Cambiar works on its new place.
    FicheroExportado = destino;
    if (o)
        o->CARPETA()->SetExport(carpeta);
}
