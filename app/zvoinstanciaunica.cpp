#include "app/zvoinstanciaunica.h"

#include "base/core/trace.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

TZvoInstanciaUnica::TZvoInstanciaUnica(const std::string &identificador, const std::string &carpeta)
{
    QString dir = QString::fromStdString(carpeta);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // Per user: another user's program is no reason to stop.
    const QString base = QString::fromStdString(identificador) + "-" + QString::number(getuid());
    archivoBloqueo_ = (dir + "/" + base + ".lock").toStdString();
    nombreServidor_ = (dir + "/" + base + ".socket").toStdString();
}

TZvoInstanciaUnica::~TZvoInstanciaUnica()
{
    if (servidor_)
        servidor_->close();
}

bool TZvoInstanciaUnica::OtraInstanciaTieneBloqueo() const
{
    if (bloqueo_)
        return false;
    QLockFile prueba(QString::fromStdString(archivoBloqueo_));
    prueba.setStaleLockTime(0);
    if (!prueba.tryLock(0))
        return true;
    prueba.unlock();
    return false;
}

bool TZvoInstanciaUnica::OtraInstanciaEnMarcha()
{
    if (bloqueo_)
        return false;  // this one is the instance
    auto bloqueo = std::make_unique<QLockFile>(QString::fromStdString(archivoBloqueo_));
    // Never stale by age: a program runs for days. A dead holder's lock is taken over.
    bloqueo->setStaleLockTime(0);
    if (!bloqueo->tryLock(0)) {
        // Knock, so the running one can come forward; the lock decides either way.
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(nombreServidor_));
        if (s.waitForConnected(1000))
            s.disconnectFromServer();
        return true;
    }
    bloqueo_ = std::move(bloqueo);
    // A socket left by a program that died is ours to replace, as we hold the lock.
    QLocalServer::removeServer(QString::fromStdString(nombreServidor_));
    servidor_ = new QLocalServer(this);
    connect(servidor_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *c = servidor_->nextPendingConnection())
            c->deleteLater();
        if (OnOtraInstancia)
            OnOtraInstancia();
    });
    if (!servidor_->listen(QString::fromStdString(nombreServidor_)))
        Trace(tlWarning, "No se puede escuchar en " + nombreServidor_ + ": " + servidor_->errorString().toStdString());
    return false;
}
