#pragma once

#include <QObject>

#include <memory>

class QLocalServer;
class QLockFile;

namespace Presenter {

// One running application per user session. The first instance holds a lock
// file and serves a local socket beside it; a later one finds the lock taken
// and asks the first, through the socket, to come forward or to carry out a
// command. Each request is one line: "activate", or "command <verb>" with a
// verb of lower-case letters, digits and dashes; the answer is "ok".
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Both files go into the user's runtime folder under this base name.
    explicit SingleInstance(const QString &baseName = QStringLiteral("presenter"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance and now serves the
    // socket; false when another instance holds the lock. With a wait, an
    // instance on its way out gets that long to release it.
    bool claim(int waitMs = 0);

    // For a later instance: asks the first one to come forward, waiting up to
    // timeoutMs for it to answer (it may still be starting). True when it
    // answered.
    bool activateFirst(int timeoutMs = 3000);
    // For a later instance: hands a command to the first one. True when it
    // took it.
    bool sendCommand(const QString &verb, int timeoutMs = 3000);

    static bool isValidVerb(QStringView verb);

    // Stops serving and gives the lock up, for a successor to take.
    void release();
    // The PID written into the lock file by whoever holds it, 0 for none.
    qint64 holder() const;

    QString socketPath() const { return m_socketPath; }

signals:
    // The first instance was asked to come forward.
    void activationRequested();
    // The first instance was handed a command.
    void commandReceived(const QString &verb);

private:
    void serveConnection();
    bool exchange(const QByteArray &request, int timeoutMs);

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace Presenter
