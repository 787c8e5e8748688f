#pragma once

#include <QObject>

#include <memory>

class QLocalServer;
class QLockFile;

namespace Presenter {

// One running application per user session. The first instance holds a lock
// file and serves a local socket beside it; a later one finds the lock taken
// and asks the first, through the socket, to come forward.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Both files go into the user's runtime folder under this base name.
    explicit SingleInstance(const QString &baseName = QStringLiteral("presenter"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance and now serves the
    // socket; false when another instance holds the lock.
    bool claim();

    // For a later instance: asks the first one to come forward, waiting up to
    // timeoutMs for it to answer (it may still be starting). True when it
    // answered.
    bool activateFirst(int timeoutMs = 3000);

    QString socketPath() const { return m_socketPath; }

signals:
    // The first instance was asked to come forward.
    void activationRequested();

private:
    void serveConnection();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace Presenter
