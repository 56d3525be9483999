#pragma once
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

// One running program per user and identifier: a lock file held while the program runs (a
// lock left by a process that died is taken over) and a local socket the first instance
// listens on, so a second start can tell it is there.
class TZvoInstanciaUnica : public QObject {
    Q_OBJECT
public:
    // Folder: where the lock file and the socket go (empty: the user's runtime folder).
    explicit TZvoInstanciaUnica(const std::string &identificador, const std::string &carpeta = {});
    ~TZvoInstanciaUnica() override;

    // True when another instance runs; otherwise this one takes the lock and starts listening.
    bool OtraInstanciaEnMarcha();
    // Only asks: true when another instance holds the lock; takes nothing.
    bool OtraInstanciaTieneBloqueo() const;
    // Called in the first instance when a second start knocked (brings the window forward).
    std::function<void()> OnOtraInstancia;
    const std::string &ArchivoBloqueo() const { return archivoBloqueo_; }
    const std::string &NombreServidor() const { return nombreServidor_; }

private:
    std::string archivoBloqueo_, nombreServidor_;
    std::unique_ptr<QLockFile> bloqueo_;
    QLocalServer *servidor_ = nullptr;
};
