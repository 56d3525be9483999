/*
 * Tests the message dialog behind the question, message and text helpers, and the result frame.
 * Polling helpers find the visible dialog and act on it inside its modal loop. Destino picks where
 * a typed key lands, and TLiberaciones counts destructions. The tests check which keys answer a
 * yes/no question and that each way out of a message frees the dialog once and clears the
 * current-message pointer. They also check that, with no active window, a long text is centred on
 * the screen and scrolls, and they save pictures of each dialog.
 */
#include "framework/dialogs/dlgmsg.h"
#include "framework/dialogs/dlgoutput.h"

#include "framework/controls/zvobitbtn.h"
#include "framework/dialogs/zvomensajes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The visible dialog of class T, if any.
template <class T>
T *DialogoVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Runs `accion` on the dialog of class T once it is showing (the modal loop is running).
template <class T>
void AlMostrarse(std::function<void(T *)> accion)
{
    // The timer stops and schedules its own deletion before accion runs, so accion runs once per
    // call.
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

// Where a key typed into a dialog goes: its focused control, else the window.
QWidget *Destino(QWidget *d) { return d->focusWidget() ? d->focusWidget() : d; }

// Counts the dialogs freed (each message dialog's destruction).
struct TLiberaciones {
    int n = 0;
    void Vigilar(QObject *o)
    {
        // The lambda captures this, so the counter must outlive the watched dialog. Each case
        // flushes deletes before its counter leaves scope.
        QObject::connect(o, &QObject::destroyed, [this] { ++n; });
    }
};

}  // namespace

TEST(DlgMsgTest, KeysAnswerTheQuestion)
{
    struct TCaso {
        const char *nombre;
        std::function<void(TDlgMsg *)> teclear;
        bool respuesta;
    };
    // Esc, N and a click on No answer false. Enter, keypad Enter, S and Enter on Si answer true.
    // Enter on a focused No answers false, so the focused button decides over the default.
    const TCaso casos[] = {
        {"Esc", [](TDlgMsg *d) { QTest::keyClick(Destino(d), Qt::Key_Escape); }, false},
        {"Enter", [](TDlgMsg *d) { QTest::keyClick(Destino(d), Qt::Key_Return); }, true},
        {"Enter del teclado numérico", [](TDlgMsg *d) { QTest::keyClick(Destino(d), Qt::Key_Enter, Qt::KeypadModifier); }, true},
        {"Enter sobre No",
         [](TDlgMsg *d) {
             d->BtnCancelar->setFocus();
             QTest::keyClick(d->BtnCancelar, Qt::Key_Return);
         },
         false},
        {"Enter sobre Si",
         [](TDlgMsg *d) {
             d->BtnAceptar->setFocus();
             QTest::keyClick(d->BtnAceptar, Qt::Key_Return);
         },
         true},
        {"S", [](TDlgMsg *d) { QTest::keyClick(Destino(d), Qt::Key_S); }, true},
        {"N", [](TDlgMsg *d) { QTest::keyClick(Destino(d), Qt::Key_N); }, false},
        {"clic en No", [](TDlgMsg *d) { QTest::mouseClick(d->BtnCancelar, Qt::LeftButton); }, false},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QString si, no;
        bool noVisible = false;
        // The button texts and No's visibility are read before the key acts, while the dialog is
        // still alive.
        AlMostrarse<TDlgMsg>([&](TDlgMsg *d) {
            si = d->BtnAceptar->text();
            no = d->BtnCancelar->text();
            noVisible = d->BtnCancelar->isVisible();
            c.teclear(d);
        });
        // Preguntar returns the answer. By then no question dialog may still be visible.
        EXPECT_EQ(Preguntar("¿Borrar la hoja?"), c.respuesta);
        EXPECT_EQ(si, QStringLiteral("Si"));
        EXPECT_EQ(no, QStringLiteral("No"));
        EXPECT_TRUE(noVisible);
        EXPECT_EQ(DialogoVisible<TDlgMsg>(), nullptr);
    }
}

TEST(DlgMsgTest, MessagesShowOnlyAceptarAndEveryWayOutFreesTheDialogOnce)
{
    struct TCaso {
        const char *nombre;
        std::function<void(TDlgMsg *)> salir;
    };
    const TCaso casos[] = {
        {"Aceptar", [](TDlgMsg *d) { QTest::mouseClick(d->BtnAceptar, Qt::LeftButton); }},
        {"Esc", [](TDlgMsg *d) { QTest::keyClick(Destino(d), Qt::Key_Escape); }},
        // Closing the window frees it by its close action; the routine must not free it again.
        {"cerrar la ventana", [](TDlgMsg *d) { d->close(); }},
        {"ocultar", [](TDlgMsg *d) { d->hide(); }},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TLiberaciones lib;
        bool cancelarVisible = true;
        TDlgMsg *actual = nullptr;
        AlMostrarse<TDlgMsg>([&](TDlgMsg *d) {
            lib.Vigilar(d);
            cancelarVisible = d->BtnCancelar->isVisible();
            // During the loop MensajeActual is the showing dialog. Afterwards it must be nullptr.
            actual = TDlgMsg::MensajeActual();
            EXPECT_EQ(actual, d);
            c.salir(d);
        });
        MostrarMensaje("Hoja enviada");
        // Three rounds of event processing and deferred-delete flushing give any chain of posted
        // deletes time to run. The count must then be exactly 1.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(lib.n, 1);
        EXPECT_FALSE(cancelarVisible);
        EXPECT_NE(actual, nullptr);
        EXPECT_EQ(TDlgMsg::MensajeActual(), nullptr);
    }
}

TEST(DlgMsgTest, WithoutActiveFormTheMessageIsCentredOnTheScreenAndALongTextScrolls)
{
    // This case depends on no window being active, for example one left from an earlier test.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QRect geometria;
    bool barra = false;
    int altoEtiqueta = 0, altoVista = 0;
    AlMostrarse<TDlgMsg>([&](TDlgMsg *d) {
        geometria = d->frameGeometry();
        // A scroll bar maximum above 0 means the content is taller than the view.
        barra = d->SBCenter->verticalScrollBar()->maximum() > 0;
        altoEtiqueta = d->LblMsg->height();
        altoVista = d->SBCenter->viewport()->height();
        d->BtnAceptar->click();
    });
    std::string largo;
    for (int i = 0; i < 200; ++i)
        largo += "Línea " + std::to_string(i) + " de la respuesta de la agencia\n";
    MostrarTexto(largo);
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres may differ by up to 2 pixels to allow for rounding.
    EXPECT_LE(std::abs(geometria.center().x() - pantalla.center().x()), 2);
    EXPECT_LE(std::abs(geometria.center().y() - pantalla.center().y()), 2);
    EXPECT_LE(geometria.height(), pantalla.height());
    EXPECT_TRUE(barra);
    // The label is taller than the viewport: the text scrolls inside while the window stays within
    // the screen.
    EXPECT_GT(altoEtiqueta, altoVista);
}

TEST(DlgMsgTest, DialogsAsTheUserSeesThem)
{
    // Pictures for looking at: a question, a message with a long line, a long text.
    QTemporaryDir dir;
    // Registers the callback, then calls mostrar, which blocks in the modal loop until the
    // callback clicks Aceptar. QTemporaryDir removes its folder when the test ends.
    auto foto = [&dir](const char *nombre, std::function<void()> mostrar) {
        AlMostrarse<TDlgMsg>([&dir, nombre](TDlgMsg *d) {
            const QPixmap p = d->grab();
            EXPECT_GT(p.width(), 300);
            p.save(dir.filePath(QString::fromLatin1(nombre) + ".png"));
            if (qEnvironmentVariableIsSet("ZVO_FOTOS"))
                p.save(qEnvironmentVariable("ZVO_FOTOS") + "/" + nombre + ".png");
            // For a question, Aceptar is the Si answer.
            d->BtnAceptar->click();
        });
        mostrar();
    };
    foto("pregunta", [] { Preguntar("¿Desea enviar la hoja 12 del periodo 03 al SII?"); });
    foto("mensaje", [] {
        MostrarMensaje("Clave no válida\r\nProbablemente NIF: B12345678 ya exista en la tabla de empresas "
                       "de la base de datos de la compañía");
    });
    foto("texto", [] {
        std::string t;
        for (int i = 0; i < 30; ++i)
            t += "<RespuestaLinea><EstadoRegistro>Correcto</EstadoRegistro><IDFactura>F-" + std::to_string(i) +
                 "</IDFactura></RespuestaLinea>\n";
        MostrarTexto(t);
    });
}

TEST(DlgMsgTest, ResultFrameShowsItsTextLargeInTheCentre)
{
    // TDlgOutput is shown without a modal loop, so the test reads it directly after one round of
    // events.
    auto *d = TZvoFormBase::Crear<TDlgOutput>(nullptr);
    d->LblMsg->setText(QStringLiteral("1.234 filas exportadas"));
    d->show();
    QApplication::processEvents();
    EXPECT_FALSE(d->PanelTop->isVisible());
    EXPECT_TRUE(d->BtnAceptar->isVisible());
    const QRect r = d->LblMsg->geometry();
    // The label gets at least half its preferred width, and it is tall enough for its wrapped text
    // at that width.
    EXPECT_GE(r.width(), d->LblMsg->sizeHint().width() / 2);
    EXPECT_GE(r.height(), d->LblMsg->heightForWidth(r.width()));
    if (qEnvironmentVariableIsSet("ZVO_FOTOS"))
        d->grab().save(qEnvironmentVariable("ZVO_FOTOS") + "/output.png");
    delete d;
}
