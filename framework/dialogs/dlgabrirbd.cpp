#include "framework/dialogs/dlgabrirbd.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const char *const kCampos[4][2] = {
    {"Connection", "Conexión"}, {"Usuario", "Usuario"}, {"Grupo", "Grupo"}, {"Clave", "Clave"}};
const int kAnchos[4] = {347, 241, 241, 239};

}  // namespace

TDlgAbrirBD::TDlgAbrirBD(QWidget *owner) : TFormBase(owner)
{
    setObjectName(QStringLiteral("DlgAbrirBD"));
    setWindowTitle(QStringLiteral("Conectar..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *base = new QVBoxLayout(this);
    base->setContentsMargins(0, 0, 0, 0);
    base->setSpacing(0);

    auto *center = new QWidget(this);
    center->setObjectName(QStringLiteral("PanelCenter"));
    auto *fila = new QHBoxLayout(center);
    fila->setContentsMargins(10, 10, 10, 6);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromUtf8(kCampos[i][1]), center);
        label->setObjectName(QStringLiteral("ZvoLabel%1").arg(i + 1));
        auto *edit = new QLineEdit(center);
        edit->setObjectName(QStringLiteral("ZvoDBEdit%1").arg(i + 1));
        edit->setMinimumWidth(kAnchos[i]);
        edit->setMaxLength(i == 0 ? 254 : 60);
        label->setBuddy(edit);
        grid->addWidget(label, i, 0);
        // The connection takes the width there is: a path is long.
        grid->addWidget(edit, i, 1, i == 0 ? Qt::Alignment() : Qt::AlignLeft);
        edits_[i] = edit;
    }
    edits_[3]->setEchoMode(QLineEdit::Password);
    fila->addLayout(grid, 1);
    auto *imagen = new QLabel(center);
    imagen->setObjectName(QStringLiteral("Image1"));
    imagen->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(QSize(64, 64)).scaled(
        64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    imagen->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    imagen->setMinimumWidth(88);
    fila->addWidget(imagen);
    base->addWidget(center);

    memoMsg_ = new QPlainTextEdit(this);
    memoMsg_->setObjectName(QStringLiteral("MemoMsg"));
    memoMsg_->setReadOnly(true);
    memoMsg_->setFocusPolicy(Qt::NoFocus);
    memoMsg_->setMinimumHeight(90);
    auto *memoFila = new QHBoxLayout;
    memoFila->setContentsMargins(10, 0, 10, 0);
    memoFila->addWidget(memoMsg_);
    base->addLayout(memoFila, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *botones = new QHBoxLayout(bottom);
    botones->setContentsMargins(10, 8, 10, 8);
    botones->addStretch(1);
    btnAceptar_ = new QPushButton(QStringLiteral("Acep&tar"), bottom);
    btnAceptar_->setObjectName(QStringLiteral("BtnAceptar"));
    btnCancelar_ = new QPushButton(QStringLiteral("Cance&lar"), bottom);
    btnCancelar_->setObjectName(QStringLiteral("BtnCancelar"));
    for (QPushButton *b : {btnAceptar_, btnCancelar_}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setMinimumWidth(89);
        b->setFocusPolicy(Qt::NoFocus);
        botones->addWidget(b);
    }
    base->addWidget(bottom);
    connect(btnAceptar_, &QPushButton::clicked, this, [this] { SetModalResult(mrOK); });
    connect(btnCancelar_, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    resize(qMax(486, sizeHint().width()), qMax(302, sizeHint().height()));
}

void TDlgAbrirBD::SetCredenciales(const TCredencialesBD &c)
{
    edits_[0]->setText(QString::fromStdString(c.Conexion));
    edits_[1]->setText(QString::fromStdString(c.Usuario));
    edits_[2]->setText(QString::fromStdString(c.Grupo));
    edits_[3]->setText(QString::fromStdString(c.Clave));
}

TCredencialesBD TDlgAbrirBD::Credenciales() const
{
    return {edits_[0]->text().toStdString(), edits_[1]->text().toStdString(), edits_[2]->text().toStdString(),
            edits_[3]->text().toStdString()};
}

void TDlgAbrirBD::SetSoloLectura(int soloLectura)
{
    for (int i = 0; i < 4; ++i) {
        const bool ro = soloLectura & (1 << i);
        edits_[i]->setReadOnly(ro);
        edits_[i]->setFocusPolicy(ro ? Qt::NoFocus : Qt::StrongFocus);
    }
}

void TDlgAbrirBD::AgregarMensaje(const std::string &linea)
{
    QString t = QString::fromStdString(linea);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memoMsg_->appendPlainText(t);
}

QLineEdit *TDlgAbrirBD::PrimerCampo() const
{
    const int orden[] = {0, 1, 3};
    for (int i : orden)
        if (edits_[i]->text().isEmpty() && !edits_[i]->isReadOnly())
            return edits_[i];
    for (int i : orden)
        if (!edits_[i]->isReadOnly())
            return edits_[i];
    return nullptr;
}

void TDlgAbrirBD::showEvent(QShowEvent *e)
{
    TFormBase::showEvent(e);
    if (QLineEdit *c = PrimerCampo())
        EnfocarControlDiferido(c);
}

void TDlgAbrirBD::FiltroTeclas(QWidget *control, int key, Qt::KeyboardModifiers shift, bool &procesar,
                               bool &procesarMenus, bool &consumir)
{
    const Qt::KeyboardModifiers s = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Escape && s == Qt::NoModifier) {
        SetModalResult(mrCancel);
        consumir = true;
        procesar = procesarMenus = false;
        return;
    }
    // Enter in the last field that can be edited accepts; in the others it moves on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && s == Qt::NoModifier) {
        QWidget *ultimo = nullptr;
        for (QLineEdit *e : edits_)
            if (!e->isReadOnly())
                ultimo = e;
        if (control == ultimo || !ultimo) {
            SetModalResult(mrOK);
            consumir = true;
            procesar = procesarMenus = false;
            return;
        }
    }
    TFormBase::FiltroTeclas(control, key, shift, procesar, procesarMenus, consumir);
}

bool TDlgAbrirBD::Ejecutar(TCredencialesBD &credenciales, const std::string &mensaje, int soloLectura)
{
    QPointer<TDlgAbrirBD> dlg = TZvoFormBase::Crear<TDlgAbrirBD>(nullptr);
    dlg->SetSoloLectura(soloLectura);
    dlg->AgregarMensaje(mensaje);
    dlg->SetCredenciales(credenciales);
    const bool ok = dlg->ShowModal() == mrOK && dlg;
    if (ok)
        credenciales = dlg->Credenciales();
    delete dlg.data();
    return ok;
}

void InstalarDialogoLogin() { SetDialogoLogin(&TDlgAbrirBD::Ejecutar); }
