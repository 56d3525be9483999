/*
 * Drives the database login dialog through its modal loop. A local AlMostrarse polls the top-level
 * windows every 20 ms and runs a callback on each new showing of the dialog. It marks each dialog
 * with a "visto" property so one showing is handled only once. The tests cover correcting a bad
 * connection by typing, cancelling, which fields are read-only and which gets the first focus, and
 * Enter and Escape. TDialogoInstalado installs the login dialog for the scope of a test and sets
 * it back to nullptr afterwards.
 */
#include "framework/dialogs/dlgabrirbd.h"

#include "support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvobitbtn.h"
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs Accion on the login dialog once it shows (each time it shows, up to Veces).
void AlMostrarse(std::function<void(TDlgAbrirBD &)> accion, int veces = 1)
{
    auto *t = new QTimer;
    t->setInterval(20);
    // The remaining count is shared, so every copy of the lambda sees the same total.
    auto restantes = std::make_shared<int>(veces);
    QObject::connect(t, &QTimer::timeout, [t, accion, restantes] {
        // A dialog qualifies only while it is visible, still has no result (mrNone) and is
        // unmarked. A dialog that is already closing, or one handled on an earlier tick, is
        // skipped.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TDlgAbrirBD *>(w); d && d->isVisible() && d->ModalResult() == mrNone &&
                                                           !d->property("visto").toBool()) {
                // The mark is set before accion runs, because accion may click a button while the
                // dialog can still be visible on the next tick.
                d->setProperty("visto", true);
                accion(*d);
                if (--*restantes == 0)
                    t->deleteLater();
                // At most one dialog is handled per tick.
                return;
            }
    });
    t->start();
}

// A scope guard: the destructor clears the login dialog even when an ASSERT ends the test early.
struct TDialogoInstalado {
    TDialogoInstalado() { InstalarDialogoLogin(); }
    ~TDialogoInstalado() { SetDialogoLogin(nullptr); }
};

}  // namespace

TEST(DlgAbrirBDTest, AWrongConnectionIsShownAndTheCorrectedOneLogsIn)
{
    auto db = TTestDB::FromSQL({"CREATE TABLE T (A INTEGER);\n"});
    TDialogoInstalado instalado;
    std::vector<std::string> memos;
    std::vector<bool> gruposSoloLectura;
    // Runs inside AbrirBD's modal loop after the first connection fails. It records the message
    // memo, checks the shown path and the masked password, then types the test database path and
    // accepts.
    AlMostrarse(
        [&](TDlgAbrirBD &d) {
            memos.push_back(d.MemoMsg->toPlainText().toStdString());
            EXPECT_EQ(d.Edit(0)->text(), "/no/existe.fdb");
            EXPECT_EQ(d.Edit(3)->echoMode(), QLineEdit::Password);
            // Typed as a user does: the old text rubbed out, the new one keyed in.
            d.Edit(0)->setFocus();
            d.Edit(0)->end(false);
            // One Backspace per character clears the old path, the way a user would.
            for (qsizetype n = d.Edit(0)->text().size(); n > 0; --n)
                QTest::keyClick(d.Edit(0), Qt::Key_Backspace);
            QTest::keyClicks(d.Edit(0), QString::fromStdString(db->Path()));
            QTest::mouseClick(d.BtnAceptar, Qt::LeftButton);
        },
        1);
    std::string conexion = "/no/existe.fdb", usuario = "SYSDBA", grupo, clave = "x";
    // AbrirBD returns true after the corrected login and writes the typed path back into conexion.
    EXPECT_TRUE(AbrirBD(conexion, usuario, grupo, clave, false, 0));
    EXPECT_EQ(conexion, db->Path());
    ASSERT_EQ(memos.size(), 1u);
    // rfind with position 0 equal to 0 means the memo starts with the fixed heading. The next
    // check requires more text after it.
    EXPECT_EQ(memos[0].rfind("Error al abrir la base de datos.\n", 0), 0u) << memos[0];
    EXPECT_GT(memos[0].size(), std::string("Error al abrir la base de datos.\n").size());  // the engine's words

    // Cancel ends the loop with false and leaves the values as they were.
    AlMostrarse([](TDlgAbrirBD &d) {
        d.Edit(1)->setFocus();
        QTest::keyClicks(d.Edit(1), "OTRO");
        // The first Cancel only undoes the typing; the next one cancels the dialog.
        QTest::mouseClick(d.BtnCancelar, Qt::LeftButton);
        // The second click is sent only if the first one left the dialog without a result.
        if (d.ModalResult() == mrNone)
            QTest::mouseClick(d.BtnCancelar, Qt::LeftButton);
    });
    std::string c2, u2 = "SYSDBA", g2, k2;
    // Cancel returns false, and u2 keeps its value even though OTRO was typed into the user field.
    EXPECT_FALSE(AbrirBD(c2, u2, g2, k2, false, 0));
    EXPECT_EQ(u2, "SYSDBA");
}

TEST(DlgAbrirBDTest, ReadOnlyFieldsAndTheFirstFocus)
{
    // Focus: the first empty editable one of connection, user, password; else the first
    // editable of them; the group never.
    struct TCaso {
        // Bit mask of read-only fields. Bit i stands for Edit(i), as the check at the end of the
        // loop requires.
        TCredencialesBD valores;
        int soloLectura;
        int foco;  // index of the edit, -1 none
    };
    // Worked cases: for {"c","u","","k"} only the group is empty, and the group never takes focus,
    // so the first editable field, connection (0), wins. In the last case, user is empty but
    // read-only, so the empty password (3) wins.
    const TCaso casos[] = {
        {{"", "", "", ""}, 0, 0},
        {{"c", "", "", ""}, 0, 1},
        {{"c", "u", "", ""}, 0, 3},
        {{"c", "u", "", "k"}, 0, 0},
        {{"", "u", "", "k"}, abConexion, 1},
        {{"c", "u", "g", "k"}, abConexion | abUsuario | abClave, -1},
        {{"c", "", "", ""}, abConexion | abUsuario, 3},
    };
    for (const TCaso &caso : casos) {
        std::unique_ptr<TDlgAbrirBD> d(TZvoFormBase::Crear<TDlgAbrirBD>(nullptr));
        d->SetSoloLectura(caso.soloLectura);
        d->SetCredenciales(caso.valores);
        TZvoDBEdit *esperado = caso.foco < 0 ? nullptr : d->Edit(caso.foco);
        EXPECT_EQ(d->PrimerCampo(), esperado) << caso.valores.Conexion << "|" << caso.valores.Usuario << " "
                                              << caso.soloLectura;
        // Each edit's read-only state must equal bit i of the mask.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d->Edit(i)->GetReadOnly(), bool(caso.soloLectura & (1 << i)));
    }
}

TEST(DlgAbrirBDTest, EnterInThePasswordAcceptsAndEscapeCancels)
{
    for (const auto &[tecla, esperado] : {std::pair{Qt::Key_Return, int(mrOK)}, std::pair{Qt::Key_Escape, int(mrCancel)}}) {
        // QPointer gives the timer lambdas a pointer to the dialog. Since d is also each timer's
        // context, a timer that has not yet fired is dropped if d is destroyed.
        QPointer<TDlgAbrirBD> d(TZvoFormBase::Crear<TDlgAbrirBD>(nullptr));
        d->SetCredenciales({"c", "u", "", ""});
        const Qt::Key k = tecla;
        // The 50 ms delay lets ShowModal start its loop before the key is sent.
        QTimer::singleShot(50, d, [d, k] {
            d->Edit(3)->setFocus();
            d->activateWindow();
            QTest::keyClick(d->Edit(3), k);
        });
        // 99 matches neither expected result, so a missed key fails the check instead of blocking.
        QTimer::singleShot(3000, d, [d] { d->SetModalResult(99); });  // never hangs
        EXPECT_EQ(d->ShowModal(), esperado);
        delete d.data();
    }
}
