#pragma once

#include "base/Clock.h"
#include "base/ClockTimer.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace Presenter {

// One running application per user session. The first instance holds a lock
// file and serves a local socket beside it, both in the user's private
// runtime folder; a later one finds the lock taken and asks the first,
// through the socket, to come forward or to carry out a command. Each
// request is one line: "activate", or "command <verb>" with a verb of
// lower-case letters, digits and dashes; the answer is "ok", or "error "
// and the reason for a verb the first does not know or a malformed line.
//
// The channel stays open whatever its clients do: a client that has not
// sent a whole line within Options::lineMs is dropped, at most
// Options::maxClients are held (the oldest goes first), and when accepting
// fails (out of descriptors, any error) the server tries again or listens
// anew instead of closing.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString folder; // empty: RuntimeFolder::path()
        const Clock *clock = nullptr; // for the line time-out; the real one when null
        int maxClients = 32;
        int lineMs = 2000;
        int retryMs = 250; // after accepting failed with nothing to let go
    };

    enum class Reply { Taken, Refused, NoAnswer };

    // Both files go into the folder under this base name.
    explicit SingleInstance(const QString &baseName = QStringLiteral("presenter"), QObject *parent = nullptr);
    SingleInstance(const QString &baseName, const Options &options, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance and now serves the
    // socket; false when another instance holds the lock. With a wait, an
    // instance on its way out gets that long to release it. Without a
    // private folder there is nothing to share: true, and nothing served.
    bool claim(int waitMs = 0);

    // The verbs the first instance takes; others are answered with an
    // error. Empty (the default): every well-formed verb.
    void setKnownVerbs(const QStringList &verbs) { m_knownVerbs = verbs; }

    // For a later instance: asks the first one to come forward, waiting up to
    // timeoutMs for it to answer (it may still be starting). True when it
    // answered.
    bool activateFirst(int timeoutMs = 3000);
    // For a later instance: hands a command to the first one. A refusal's
    // reason goes into *reason.
    Reply sendCommand(const QString &verb, int timeoutMs = 3000, QString *reason = nullptr);

    static bool isValidVerb(QStringView verb);

    // Stops serving and gives the lock up, for a successor to take.
    void release();
    // The PID written into the lock file by whoever holds it, 0 for none.
    qint64 holder() const;

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }
    // Clients connected that have not sent their line yet.
    int heldClients() const { return int(m_clients.size()); }

signals:
    // The first instance was asked to come forward.
    void activationRequested();
    // The first instance was handed a command.
    void commandReceived(const QString &verb);

private:
    struct Client;

    bool listen();
    void closeListener();
    void acceptPending();
    void readClient(Client *client);
    void answer(Client *client, const QByteArray &line);
    void drop(Client *client);
    void dropExpired();
    void armExpiry();
    void retryLater();
    Reply exchange(const QByteArray &request, int timeoutMs, QString *reason);

    const Options m_options;
    const Clock &m_clock;
    QString m_socketPath;
    QString m_lockPath;
    QStringList m_knownVerbs;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_acceptNotifier = nullptr;
    std::vector<std::unique_ptr<Client>> m_clients; // oldest first
    ClockTimer m_expiry;
    ClockTimer m_retry;
    bool m_acceptTroubleLogged = false;
    bool m_relistenLogged = false;
};

} // namespace Presenter
