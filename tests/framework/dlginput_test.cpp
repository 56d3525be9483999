/*
 * Tests the generic input box. It builds a dialog with one data-bound control per (label, initial
 * value, size) triple, shows it modally and returns the entered values. Local helpers find the
 * visible dialog of a class, run a callback on it from a 5 ms polling timer once the modal loop
 * runs, find an edit by its bound field, and save a screenshot when ZVO_FOTOS names a folder. The
 * tests cover type choice, layout, labels, nulls for empty fields, cancel, bad argument counts and
 * memos.
 */
#include "framework/dialogs/dlginput.h"

#include "base/core/zvoexception.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbmemo.h"
#include "framework/controls/zvolabel.h"
#include "framework/dialogs/zvomensajes.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the first visible top-level widget of class T, or nullptr. qobject_cast needs T to carry
// Qt meta-object data.
template <class T>
T *DialogoVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

template <class T>
void AlMostrarse(std::function<void(T *)> accion)
{
    // The timer has no parent. It stops and schedules its own deletion before accion runs, so
    // accion runs once even if it processes events itself.
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, accion] {
        if (T *d = DialogoVisible<T>()) {
            t->stop();
            t->deleteLater();
            accion(d);
        }
    });
    t->start();
}

// A linear search of the dialog's edits by bound field name. Returns nullptr if none matches.
TZvoDBEdit *EditDe(TDlgInput *d, const char *campo)
{
    for (TZvoDBEdit *e : d->findChildren<TZvoDBEdit *>())
        if (e->GetDataField() == campo)
            return e;
    return nullptr;
}

// Does nothing unless ZVO_FOTOS is set. If it is, the picture is saved there under the given name.
void Foto(QWidget *w, const char *nombre)
{
    if (qEnvironmentVariableIsSet("ZVO_FOTOS"))
        w->grab().save(qEnvironmentVariable("ZVO_FOTOS") + "/" + nombre + ".png");
}

}  // namespace

TEST(DlgInputTest, InitialValueTypeGivesTheFieldType)
{
    struct TCaso {
        TZvoVariant valor;
        int size;
        TFieldType tipo;
    };
    // Integer kinds of up to 32 bits give ftInteger, 64-bit ones give ftLargeint, floating and
    // currency values give ftFloat, and dates give ftDateTime. Text of size 60 stays ftString
    // while 61 becomes ftMemo. A boolean of size 10 gives ftString, and a null of size 100 gives
    // ftMemo.
    const TCaso casos[] = {
        {TZvoVariant(5), 0, ftInteger},
        {TZvoVariant::FromInteger(7, varSmallint), 0, ftInteger},
        {TZvoVariant::FromInteger(7, varByte), 0, ftInteger},
        {TZvoVariant::FromInteger(7, varLongWord), 0, ftInteger},
        {TZvoVariant(int64_t(1) << 40), 0, ftLargeint},
        {TZvoVariant::FromInteger(9, varQWord), 0, ftLargeint},
        {TZvoVariant(2.5), 0, ftFloat},
        {TZvoVariant::FromSingle(2.5f), 0, ftFloat},
        {TZvoVariant::FromCurrency(2.5), 0, ftFloat},
        {TZvoVariant::FromDate(45000.0), 0, ftDateTime},
        {TZvoVariant("abc"), 60, ftString},
        {TZvoVariant("abc"), 61, ftMemo},
        {TZvoVariant(true), 10, ftString},
        {TZvoVariant::Null(), 100, ftMemo},
    };
    for (const TCaso &c : casos) {
        // Labels a failure with the variant type of the case.
        SCOPED_TRACE(int(c.valor.VarType()));
        EXPECT_EQ(TDlgInput::TipoCampo(c.valor, c.size), c.tipo);
    }
}

TEST(DlgInputTest, FieldsAreBuiltLabelledAndTheAnswerComesBackWithNullsForEmptyFields)
{
    // Four triples. Sizes are 0 except for the name, which is 30. Ejercicio starts at 0 and is
    // expected to show as an empty, null field.
    const std::vector<TZvoVariant> campos{"Ejercicio", 0,      0,  "Nombre", "ACME", 30,
                                          "Importe",   1234.5, 0,  "Fecha",  TZvoVariant::FromDate(45000.0), 0};
    std::vector<std::string> etiquetas;
    std::vector<TFieldType> tipos;
    bool ejercicioVacio = false, mensajeVisible = false;
    int edits = 0, labels = 0;
    // Runs inside the modal loop: it reads the built fields from MTCab, then types into the name
    // and accepts.
    AlMostrarse<TDlgInput>([&](TDlgInput *d) {
        for (int i = 0; i < d->MTCab->FieldCount(); ++i) {
            etiquetas.push_back(d->MTCab->Fields(i)->DisplayLabel());
            tipos.push_back(d->MTCab->Fields(i)->DataType());
        }
        // Fields are named Campo_1, Campo_2 and so on, one-based and in triple order.
        ejercicioVacio = d->MTCab->FieldByName("Campo_1").IsNull() && EditDe(d, "Campo_1")->text().isEmpty();
        mensajeVisible = d->LblMsg->isVisible() && d->LblMsg->text() == QStringLiteral("Datos del periodo");
        edits = int(d->findChildren<TZvoDBEdit *>().size());
        labels = int(d->findChildren<TZvoLabel *>().size());
        Foto(d, "inputbox");
        // The first field at the top of the centre, each next one 24 lower (20 + 4).
        EXPECT_EQ(EditDe(d, "Campo_1")->geometry(), QRect(129, 4, 120, 20));
        EXPECT_EQ(EditDe(d, "Campo_4")->geometry(), QRect(129, 76, 120, 20));
        // Typing into the name and accepting with Enter (the first field stays empty).
        TZvoDBEdit *nombre = EditDe(d, "Campo_2");
        nombre->setFocus();
        QTest::keyClick(nombre, Qt::Key_End);
        // Four Backspaces after End remove the four letters of the initial name.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(nombre, Qt::Key_Backspace);
        QTest::keyClicks(nombre, "Otra");
        // Enter in a single-line edit accepts the dialog.
        QTest::keyClick(nombre, Qt::Key_Return);
    });
    std::vector<TZvoVariant> r;
    // Returns true on accept and fills r with one value per triple, in order.
    ASSERT_TRUE(ZvoInputBox(nullptr, "Periodo", "Datos del periodo", campos, r));
    EXPECT_EQ(etiquetas, (std::vector<std::string>{"Ejercicio", "Nombre", "Importe", "Fecha"}));
    EXPECT_EQ(tipos, (std::vector<TFieldType>{ftInteger, ftString, ftFloat, ftDateTime}));
    EXPECT_TRUE(ejercicioVacio);
    EXPECT_TRUE(mensajeVisible);
    EXPECT_EQ(edits, 4);
    EXPECT_EQ(labels, 4);
    ASSERT_EQ(r.size(), 4u);
    // The untouched first field comes back null. The date comes back as its number, 45000.0.
    EXPECT_TRUE(r[0].IsNull());
    EXPECT_EQ(r[1].AsString(), "Otra");
    EXPECT_DOUBLE_EQ(r[2].AsDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(r[3].AsDouble(), 45000.0);
}

TEST(DlgInputTest, CancelAnswersNothingAndBadTriplesRaiseBeforeAnyDialog)
{
    int liberados = 0;
    AlMostrarse<TDlgInput>([&](TDlgInput *d) {
        // Connected on the live dialog inside its loop, so each time the dialog is freed the count
        // goes up.
        QObject::connect(d, &QObject::destroyed, [&] { ++liberados; });
        QTest::keyClick(EditDe(d, "Campo_1"), Qt::Key_Escape);
    });
    // r starts non-empty to show that cancel clears it.
    std::vector<TZvoVariant> r{1};
    EXPECT_FALSE(ZvoInputBox(nullptr, "T", "", {"Uno", "x", 10}, r));
    EXPECT_TRUE(r.empty());
    // Flushing deferred deletes lets any pending deleteLater run before the count is checked.
    // Exactly one free is expected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(liberados, 1);

    try {
        // Two items is not a multiple of three. The call must throw before any dialog shows, which
        // the last check confirms.
        ZvoInputBox(nullptr, "T", "", {"Uno", "x"}, r);
        // Reached only if no exception was thrown.
        FAIL() << "sin error";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "ZvoInputBox: El parámetro aCampos tiene que tener un múltiple de 3 de campos.");
    }
    EXPECT_EQ(DialogoVisible<TDlgInput>(), nullptr);
}

TEST(DlgInputTest, EnterInATextBoxBreaksTheLineInsteadOfAccepting)
{
    bool abierto = false;
    QString texto;
    AlMostrarse<TDlgInput>([&](TDlgInput *d) {
        // MemoMsg is shown and made editable so it can take typing. Enter in it inserts a line
        // break, and the dialog stays open.
        d->MemoMsg->show();
        d->MemoMsg->setReadOnly(false);
        d->MemoMsg->setFocus();
        QTest::keyClicks(d->MemoMsg, "a");
        QTest::keyClick(d->MemoMsg, Qt::Key_Return);
        QTest::keyClicks(d->MemoMsg, "b");
        abierto = d->isVisible();
        texto = d->MemoMsg->toPlainText();
        // Accepting ends the modal loop so ZvoInputBox returns.
        d->BtnAceptar->click();
    });
    std::vector<TZvoVariant> r;
    EXPECT_TRUE(ZvoInputBox(nullptr, "T", "", {"Uno", "x", 10}, r));
    EXPECT_TRUE(abierto);
    EXPECT_EQ(texto, QStringLiteral("a\nb"));
}

TEST(DlgInputTest, ALongTextIsAMemoWithItsLabelBesideTheOtherFields)
{
    QRect memo, edit;
    AlMostrarse<TDlgInput>([&](TDlgInput *d) {
        auto *m = d->findChild<TZvoDBMemo *>();
        ASSERT_NE(m, nullptr);
        memo = m->geometry();
        edit = EditDe(d, "Campo_1")->geometry();
        EXPECT_EQ(d->MTCab->FieldByName("Campo_2").DataType(), ftMemo);
        Foto(d, "inputbox_memo");
        d->BtnAceptar->click();
    });
    std::vector<TZvoVariant> r;
    // Notas has size 200, above the 60 kept as a string, so it becomes a memo holding both lines.
    ASSERT_TRUE(ZvoInputBox(nullptr, "Observaciones", "", {"Código", "A1", 10, "Notas", "línea 1\nlínea 2", 200}, r));
    // The memo lies clear of the first edit and starts at the same left edge, in the field column.
    EXPECT_FALSE(memo.intersects(edit));
    EXPECT_EQ(memo.left(), edit.left());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].AsString(), "línea 1\nlínea 2");
}
