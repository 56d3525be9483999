#include "app/zvoinstanciaunica.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

TEST(InstanciaUnicaTest, TheSecondStartSeesTheFirstUntilItEnds)
{
    QTemporaryDir dir;
    const std::string carpeta = dir.path().toStdString();
    auto primera = std::make_unique<TZvoInstanciaUnica>("ZovraSii", carpeta);
    int llamadas = 0;
    primera->OnOtraInstancia = [&] { ++llamadas; };
    EXPECT_FALSE(primera->OtraInstanciaEnMarcha());
    EXPECT_FALSE(primera->OtraInstanciaEnMarcha());  // asking again changes nothing

    TZvoInstanciaUnica segunda("ZovraSii", carpeta);
    EXPECT_TRUE(segunda.OtraInstanciaEnMarcha());
    // The knock reached the first one.
    QTRY_COMPARE_WITH_TIMEOUT(llamadas, 1, 3000);
    // Another program name runs on its own.
    TZvoInstanciaUnica otra("OtroPrograma", carpeta);
    EXPECT_FALSE(otra.OtraInstanciaEnMarcha());

    primera.reset();
    TZvoInstanciaUnica tercera("ZovraSii", carpeta);
    EXPECT_FALSE(tercera.OtraInstanciaEnMarcha());
}

TEST(InstanciaUnicaTest, ALockLeftByAProcessThatDiedIsTakenOver)
{
    QTemporaryDir dir;
    const std::string carpeta = dir.path().toStdString();
    TZvoInstanciaUnica probe("ZovraSii", carpeta);
    // A child takes the lock and its server, then dies without letting go.
    const pid_t hijo = fork();
    if (hijo == 0) {
        TZvoInstanciaUnica muerta("ZovraSii", carpeta);
        _exit(muerta.OtraInstanciaEnMarcha() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(hijo, &status, 0), hijo);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(probe.ArchivoBloqueo())));
    EXPECT_FALSE(probe.OtraInstanciaEnMarcha());
    // And it listens again on the socket the dead one left.
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(probe.NombreServidor()));
    EXPECT_TRUE(s.waitForConnected(2000));
}

TEST(InstanciaUnicaTest, AskingTakesNothing)
{
    QTemporaryDir dir;
    const std::string carpeta = dir.path().toStdString();
    TZvoInstanciaUnica primera("ZovraSii", carpeta), segunda("ZovraSii", carpeta);
    EXPECT_FALSE(segunda.OtraInstanciaTieneBloqueo());
    EXPECT_FALSE(primera.OtraInstanciaEnMarcha());  // the question left the lock free
    EXPECT_TRUE(segunda.OtraInstanciaTieneBloqueo());
    EXPECT_FALSE(primera.OtraInstanciaTieneBloqueo());  // its own lock is no other's
}
