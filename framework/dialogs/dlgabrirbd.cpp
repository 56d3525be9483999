/*
 * Builds the login dialog on the input dialog's memory table: four string fields are defined and
 * opened, and one data-aware edit per field is bound through DSCab, so the credentials live in the
 * table's single record. Ejecutar fills the dialog with SetSoloLectura, AgregarMensaje and
 * SetCredenciales before showing it, and reads Credenciales back only on OK. An event filter on
 * the centre panel keeps the edits above the message memo. The focus starts on PrimerCampo, and
 * Enter in the last editable edit accepts.
 */
#include "framework/dialogs/dlgabrirbd.h"

#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvolabel.h"
#include "platform/dataset/field.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStyle>

namespace {

struct TCampoLogin {
    const char *nombre;
    int size;
    const char *etiqueta;
    int ancho;
};
// Index i is field i of the table, edit i and bit 1 << i of the read-only mask, so the order must
// follow abConexion, abUsuario, abGrupo, abClave.
const TCampoLogin kCampos[4] = {
    {"Connection", 254, "Conexión", 347}, {"Usuario", 60, "Usuario", 241}, {"Grupo", 60, "Grupo", 241},
    {"Clave", 60, "Clave", 239}};

}  // namespace

TDlgAbrirBD::TDlgAbrirBD(QWidget *owner) : TDlgInput(owner)
{
    setObjectName(QStringLiteral("DlgAbrirBD"));
    setWindowTitle(QStringLiteral("Conectar..."));
    PanelTop->hide();
    for (const TCampoLogin &c : kCampos)
        MTCab->FieldDefs().emplace_back(c.nombre, ftString, c.size);
    MTCab->Open();
    for (int i = 0; i < 4; ++i)
        MTCab->Fields(i)->SetDisplayLabel(kCampos[i].etiqueta);

    // The edits fill the centre above the message, the picture at their right.
    campos_ = new QWidget(PanelCenter);
    campos_->setObjectName(QStringLiteral("PanelCampos"));
    auto *fila = new QHBoxLayout(campos_);
    fila->setContentsMargins(6, 6, 6, 6);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    for (int i = 0; i < 4; ++i) {
        auto *edit = new TZvoDBEdit(campos_);
        edit->setObjectName(QStringLiteral("ZvoDBEdit%1").arg(i + 1));
        edit->SetDataSource(DSCab);
        edit->SetDataField(kCampos[i].nombre);
        edit->setMinimumWidth(kCampos[i].ancho);
        auto *label = new TZvoLabel(campos_);
        label->setObjectName(QStringLiteral("ZvoLabel%1").arg(i + 1));
        label->setText(QString::fromUtf8(kCampos[i].etiqueta));
        label->setBuddy(edit);
        grid->addWidget(label, i, 0, Qt::AlignVCenter);
        // The connection takes the width there is: a path is long.
        grid->addWidget(edit, i, 1, i == 0 ? Qt::Alignment() : Qt::AlignLeft);
        edits_[i] = edit;
    }
    // The fourth entry is the password.
    edits_[3]->setEchoMode(QLineEdit::Password);
    // An empty fifth row takes the spare height, keeping the four rows together at the top.
    grid->setRowStretch(4, 1);
    fila->addLayout(grid, 1);
    auto *imagen = new QLabel(campos_);
    imagen->setObjectName(QStringLiteral("Image1"));
    imagen->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(QSize(64, 64)).scaled(
        64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    imagen->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    imagen->setFixedWidth(88);
    fila->addWidget(imagen);
    MemoMsg->setFocusPolicy(Qt::NoFocus);
    campos_->show();
    // campos_ is in no layout of PanelCenter; eventFilter places it by hand on each resize.
    PanelCenter->installEventFilter(this);
    // Worked: a content hint of 500 x 150 gives 504 wide and 150 + 137 + 47 + 8 = 342 tall;
    // smaller contents keep the 486 x 302 minimum.
    resize(qMax(486, campos_->sizeHint().width() + 4), qMax(302, campos_->sizeHint().height() + 137 + 47 + 8));
}

bool TDlgAbrirBD::eventFilter(QObject *watched, QEvent *e)
{
    // The base filter runs first and its answer is returned unchanged; the resize only adds the
    // placement.
    const bool r = TDlgInput::eventFilter(watched, e);
    if (watched == PanelCenter && e->type() == QEvent::Resize) {
        const QRect c = PanelCenter->contentsRect();
        // The height runs down to the memo's top, clamped at zero when the memo sits at or above
        // the contents' top.
        campos_->setGeometry(c.left(), c.top(), c.width(), qMax(0, MemoMsg->geometry().top() - c.top()));
    }
    return r;
}

void TDlgAbrirBD::SetCredenciales(const TCredencialesBD &c)
{
    // The table holds one record: the first call appends it, and later calls edit it in place.
    if (MTCab->IsEmpty())
        MTCab->Append();
    else
        MTCab->Edit();
    const std::string *valores[4] = {&c.Conexion, &c.Usuario, &c.Grupo, &c.Clave};
    for (int i = 0; i < 4; ++i)
        MTCab->Fields(i)->SetAsString(*valores[i]);
    MTCab->Post();
}

TCredencialesBD TDlgAbrirBD::Credenciales() const
{
    return {MTCab->Fields(0)->AsString(), MTCab->Fields(1)->AsString(), MTCab->Fields(2)->AsString(),
            MTCab->Fields(3)->AsString()};
}

void TDlgAbrirBD::SetSoloLectura(int soloLectura)
{
    for (int i = 0; i < 4; ++i) {
        // Bit i is field i: 5 (abConexion | abGrupo) locks the connection and group edits.
        const bool ro = soloLectura & (1 << i);
        edits_[i]->SetReadOnly(ro);
        // A read-only edit also takes no focus, by click or by Tab.
        edits_[i]->setFocusPolicy(ro ? Qt::NoFocus : Qt::StrongFocus);
    }
}

void TDlgAbrirBD::AgregarMensaje(const std::string &linea)
{
    QString t = QString::fromStdString(linea);
    // CRLF breaks, as AbrirBD writes its error messages, become single line feeds for the memo.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    MemoMsg->appendPlainText(t);
}

TZvoDBEdit *TDlgAbrirBD::PrimerCampo() const
{
    // Index 2, the group, is left out of both passes.
    const int orden[] = {0, 1, 3};
    for (int i : orden)
        if (MTCab->Fields(i)->AsString().empty() && !edits_[i]->GetReadOnly())
            return edits_[i];
    for (int i : orden)
        if (!edits_[i]->GetReadOnly())
            return edits_[i];
    // With all three read-only, showEvent moves the focus nowhere.
    return nullptr;
}

void TDlgAbrirBD::showEvent(QShowEvent *e)
{
    TDlgInput::showEvent(e);
    if (QWidget *c = PrimerCampo())
        EnfocarControlDiferido(c);
}

void TDlgAbrirBD::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                               bool &procesarMenus, bool &consumir)
{
    // Other modifiers, such as Keypad, are masked out, so Enter on the numeric keypad counts too.
    const Qt::KeyboardModifiers s = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Enter in the last field that can be edited accepts; in the others it moves on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && s == Qt::NoModifier) {
        QWidget *ultimo = nullptr;
        // The last edit that is not read-only; with the password editable, that is the password.
        for (TZvoDBEdit *e : edits_)
            if (!e->GetReadOnly())
                ultimo = e;
        if (control && control == ultimo) {
            consumir = true;
            procesar = procesarMenus = false;
            // Accepting is queued, so the key event finishes before the dialog closes.
            AceptarDespues();
            return;
        }
    }
    // Enter in any other control goes to the input dialog's own handling.
    TDlgInput::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

bool TDlgAbrirBD::Ejecutar(TCredencialesBD &credenciales, const std::string &mensaje, int soloLectura)
{
    // EjecutarDialogo frees the dialog; both lambdas use dlg only while it runs them.
    auto *dlg = TZvoFormBase::Crear<TDlgAbrirBD>(nullptr);
    bool ok = false;
    EjecutarDialogo(
        dlg,
        [&](TDlgBase &, int r) {
            ok = r == mrOK;
            if (ok)
                credenciales = dlg->Credenciales();
        },
        [&] {
            dlg->SetSoloLectura(soloLectura);
            dlg->AgregarMensaje(mensaje);
            // All three calls run before the dialog is shown, so the PrimerCampo choice in
            // showEvent sees the final values and read-only state.
            dlg->SetCredenciales(credenciales);
        });
    return ok;
}

void InstalarDialogoLogin() { SetDialogoLogin(&TDlgAbrirBD::Ejecutar); }
