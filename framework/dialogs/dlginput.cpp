/*
 * Builds the generic input dialog and the InputBox that asks with it. The constructor makes a
 * one-record memory table MTCab, bound through DSCab, which the dialog opens with its datasets
 * only when it has field definitions. InputBox turns each (label, value, size) triple into a field
 * definition, opens the table, appends and posts one record with the initial values, then lays out
 * edits for the fields; on accept it reads the record back. The message label sets the top panel's
 * height, and an event filter keeps MemoMsg at the bottom of the centre panel.
 */
#include "framework/dialogs/dlginput.h"

#include "base/core/zvoexception.h"
#include "framework/controls/camposgenerados.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "platform/dataset/field.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The field type an initial value asks for.
TFieldType TipoDeValor(const TZvoVariant &v, int size)
{
    // Example: an integer 5 gives ftInteger; a text with size 80 gives ftMemo, and with size 0
    // ftString. Any type not listed, text included, falls to the size test.
    switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
        return ftInteger;
    case varSingle:
    case varDouble:
    case varCurrency:
        return ftFloat;
    case varDate:
        return ftDateTime;
    case varInt64:
    case varQWord:
        return ftLargeint;
    default:
        return size > 60 ? ftMemo : ftString;
    }
}

// Zero numbers and dates and the empty text start as an empty field.
bool EmpiezaVacio(const TZvoVariant &v, TFieldType tipo)
{
    // Null and unassigned values start empty whatever the type.
    if (v.IsEmptyOrNull())
        return true;
    switch (tipo) {
    case ftInteger:
    case ftLargeint:
        return v.AsInt64() == 0;
    case ftFloat:
    case ftDateTime:
        return v.AsDouble() == 0.0;
    default:
        // Memos and text start empty only when their text is empty.
        return v.AsString().empty();
    }
}

}  // namespace

TDlgInput::TDlgInput(QWidget *owner) : TDlgBase(owner)
{
    setObjectName(QStringLiteral("DlgInput"));
    setWindowTitle(QStringLiteral("Introducir datos"));
    resize(459, height());
    PanelTop->setFixedHeight(47);
    PanelTop->hide();
    auto *arriba = new QVBoxLayout(PanelTop);
    arriba->setContentsMargins(5, 5, 5, 5);
    LblMsg = new QLabel(PanelTop);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setTextFormat(Qt::PlainText);
    LblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblMsg->setWordWrap(true);
    arriba->addWidget(LblMsg);
    arriba->addStretch(1);
    PanelLeft->hide();
    PanelRight->hide();
    MemoMsg = new QPlainTextEdit(PanelCenter);
    MemoMsg->setObjectName(QStringLiteral("MemoMsg"));
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setReadOnly(true);
    // MemoMsg is in no layout, so its place is set by hand on each resize of the centre panel.
    PanelCenter->installEventFilter(this);

    MTCab = new TZvoMemoryTable;
    MTCab->setObjectName(QStringLiteral("MTCab"));
    MTCab->setParent(this);
    // The table shares the dialog's transaction.
    MTCab->SetIBTransaction(IBT());
    DSCab = new TZvoDataSource;
    DSCab->setObjectName(QStringLiteral("DSCab"));
    DSCab->setParent(this);
    DSCab->SetDataSet(MTCab);
    OnAbrirDatasets = [this](TZvoFormBase &, bool &) {
        // A dialog that never defines fields leaves the table closed.
        if (!MTCab->FieldDefs().empty())
            MTCab->Open();
    };
}

TDlgInput::~TDlgInput()
{
    // The controls go before the data source and table they are bound to.
    delete PanelBase;
    PanelBase = nullptr;
}

void TDlgInput::SetMensaje(const std::string &texto)
{
    LblMsg->setText(QString::fromStdString(texto));
    LblMsgResize();
}

void TDlgInput::LblMsgResize()
{
    if (LblMsg->text().isEmpty()) {
        PanelTop->hide();
        PanelTop->setFixedHeight(0);
        return;
    }
    // Example: a 459-wide dialog wraps the message at 449 pixels; the floor of 1 keeps the width
    // positive in a very narrow dialog.
    const int ancho = std::max(1, width() - 10);
    PanelTop->setFixedHeight(LblMsg->heightForWidth(ancho) + 12);
    PanelTop->show();
}

void TDlgInput::resizeEvent(QResizeEvent *e)
{
    TDlgBase::resizeEvent(e);
    // A change of width rewraps the message, which can change the panel's height.
    if (!LblMsg->text().isEmpty())
        LblMsgResize();
}

void TDlgInput::ColocarMemoMsg()
{
    // Hidden, it keeps no room: the fields would go round it into far columns.
    const QRect r = PanelCenter->contentsRect();
    const int alto = MemoMsg->isHidden() ? 0 : 137;
    // Example: a contents rect from y 0 to 299 puts a shown memo at y 163, 137 high; a hidden one
    // gets height 0 at the bottom.
    MemoMsg->setGeometry(r.left(), r.bottom() + 1 - alto, r.width(), alto);
}

bool TDlgInput::eventFilter(QObject *watched, QEvent *e)
{
    // The text below the fields keeps to the bottom of the centre.
    if (watched == PanelCenter && e->type() == QEvent::Resize)
        ColocarMemoMsg();
    return TDlgBase::eventFilter(watched, e);
}

TFieldType TDlgInput::TipoCampo(const TZvoVariant &valorInicial, int size) { return TipoDeValor(valorInicial, size); }

bool TDlgInput::InputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                         const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado)
{
    // Each field needs a label, an initial value and a size, so the count must divide by 3.
    if (campos.size() % 3 != 0)
        throw EZvoError("ZvoInputBox: El parámetro aCampos tiene que tener un múltiple de 3 de campos.");
    // Cleared first, so a cancelled dialog leaves it empty.
    resultado.clear();
    auto *d = TZvoFormBase::Crear<TDlgInput>(owner);
    bool aceptado = false;
    EjecutarDialogo(d, [&](TDlgBase &, int r) {
        // Acceptance needs OK plus an open table holding the record; any other close leaves
        // resultado empty and the call returns false.
        aceptado = r == mrOK && d->MTCab->Active() && !d->MTCab->IsEmpty();
        if (!aceptado)
            return;
        for (int i = 0; i < d->MTCab->FieldCount(); ++i) {
            const TField *f = d->MTCab->Fields(i);
            resultado.push_back(f->IsNull() ? TZvoVariant::Null() : f->Value());
        }
    }, [&] {
        d->setWindowTitle(QString::fromStdString(titulo));
        d->MemoMsg->hide();
        if (!mensaje.empty())
            d->SetMensaje(mensaje);
        std::vector<TFieldType> tipos;
        for (size_t i = 0; i < campos.size(); i += 3) {
            const TZvoVariant &valor = campos[i + 1];
            // A null or empty size counts as 0.
            int size = campos[i + 2].IsEmptyOrNull() ? 0 : campos[i + 2].AsInteger();
            const TFieldType tipo = TipoDeValor(valor, size);
            if (tipo == ftString) {
                // A string field holds at least its initial text, which is never cut.
                if (size <= 0)
                    size = 20;
                // Example: "Madrid" with size 3 gets a 6-wide field, and with no size a 20-wide
                // one; the text is measured in bytes.
                size = std::max<int>(size, int(valor.AsString().size()));
            }
            // Fields are named Campo_1, Campo_2, … in triple order; only string fields carry a
            // size.
            d->MTCab->FieldDefs().emplace_back("Campo_" + std::to_string(i / 3 + 1), tipo,
                                               tipo == ftString ? size : 0);
            tipos.push_back(tipo);
        }
        d->MTCab->Open();
        for (size_t n = 0; n < tipos.size(); ++n)
            d->MTCab->Fields(int(n))->SetDisplayLabel(campos[n * 3].AsString());
        // One record holds all the answers; values that count as empty are not set, so those
        // fields stay null.
        d->MTCab->Append();
        for (size_t n = 0; n < tipos.size(); ++n) {
            const TZvoVariant &valor = campos[n * 3 + 1];
            if (!EmpiezaVacio(valor, tipos[n]))
                d->MTCab->Fields(int(n))->SetValue(valor);
        }
        d->MTCab->Post();
        // The centre has its size from the dialog's before the fields look for room in it.
        d->AplicarDisposicion();
        d->ColocarMemoMsg();
        int extraAncho = 0, extraAlto = 0;
        CrearCamposFromDataset(d->DSCab, d->PanelCenter, false, 1000, 240, extraAncho, extraAlto, true);
        // extraAncho and extraAlto receive the extra room the fields need; negative amounts are
        // ignored, so the dialog does not shrink here.
        d->resize(d->width() + std::max(0, extraAncho), d->height() + std::max(0, extraAlto));
    });
    return aceptado;
}
