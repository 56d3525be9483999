#include "framework/dialogs/zvomensajes.h"

#include "base/core/zvoexception.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

// The plain boxes: Qt's own, owned by the active window. The message text is shown as plain
// text: it may come from a database or a datagram.
class TMensajesSimples : public IZvoMensajes {
public:
    void MostrarMensaje(const std::string &texto) override
    {
        QMessageBox box(QMessageBox::Information, Q(QApplication::applicationName().toStdString()), Q(texto),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.addButton(QStringLiteral("Acep&tar"), QMessageBox::AcceptRole);
        box.exec();
    }
    void MostrarTexto(const std::string &texto) override
    {
        QDialog dlg(QApplication::activeWindow());
        auto *lay = new QVBoxLayout(&dlg);
        auto *edit = new QPlainTextEdit(Q(texto), &dlg);
        edit->setReadOnly(true);
        lay->addWidget(edit);
        auto *buttons = new QDialogButtonBox(&dlg);
        QObject::connect(buttons->addButton(QStringLiteral("Acep&tar"), QDialogButtonBox::AcceptRole),
                         &QAbstractButton::clicked, &dlg, &QDialog::accept);
        lay->addWidget(buttons);
        // Room for the long lines of an agency's answer without wrapping each one.
        dlg.resize(640, 360);
        dlg.exec();
    }
    bool Preguntar(const std::string &texto) override
    {
        QMessageBox box(QMessageBox::Question, Q(QApplication::applicationName().toStdString()), Q(texto),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        QPushButton *si = box.addButton(QStringLiteral("Si"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        box.setDefaultButton(si);
        box.exec();
        return box.clickedButton() == si;
    }
    bool InputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                  const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado) override
    {
        QDialog dlg(owner ? owner : QApplication::activeWindow());
        dlg.setWindowTitle(Q(titulo));
        auto *lay = new QVBoxLayout(&dlg);
        auto *msg = new QLabel(Q(mensaje), &dlg);
        msg->setTextFormat(Qt::PlainText);
        lay->addWidget(msg);
        auto *form = new QFormLayout;
        std::vector<QLineEdit *> edits;
        for (size_t i = 0; i + 2 < campos.size(); i += 3) {
            auto *edit = new QLineEdit(Q(campos[i + 2].AsString()), &dlg);
            edit->setObjectName(Q(campos[i].AsString()));
            form->addRow(Q(campos[i + 1].AsString()), edit);
            edits.push_back(edit);
        }
        lay->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Acep&tar"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
        dlg.setMinimumWidth(380);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        lay->addWidget(buttons);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        resultado.clear();
        for (QLineEdit *e : edits)
            resultado.emplace_back(e->text().toStdString());
        return true;
    }
};

TMensajesSimples simples;
IZvoMensajes *actual = &simples;

}  // namespace

IZvoMensajes *SetZvoMensajes(IZvoMensajes *servicio)
{
    IZvoMensajes *old = actual;
    actual = servicio ? servicio : &simples;
    return old == &simples ? nullptr : old;
}

IZvoMensajes &ZvoMensajes() { return *actual; }

void MostrarMensaje(const std::string &texto) { actual->MostrarMensaje(texto); }
void MostrarTexto(const std::string &texto) { actual->MostrarTexto(texto); }
bool Preguntar(const std::string &texto) { return actual->Preguntar(texto); }

bool ZvoInputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                 const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado)
{
    if (campos.size() % 3 != 0)
        throw EZvoError("ZvoInputBox: El parámetro aCampos tiene que tener un múltiple de 3 de campos.");
    return actual->InputBox(owner, titulo, mensaje, campos, resultado);
}
