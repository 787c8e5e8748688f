#include "platform/desktop/SingleInstance.h"

#include "base/RuntimeFolder.h"
#include "diagnostics/Log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Presenter {

namespace {

const QByteArray activateRequest("activate\n");
const QByteArray commandPrefix("command ");
const QByteArray okAnswer("ok\n");
const QByteArray errorPrefix("error ");
// The longest line taken, and answered.
constexpr qsizetype lineLimit = 64;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Failures of one connection, not of the listening socket.
bool transient(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM;
}

} // namespace

struct SingleInstance::Client
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QByteArray pending;
    QDateTime connected;
};

SingleInstance::SingleInstance(const QString &baseName, QObject *parent)
    : SingleInstance(baseName, Options(), parent)
{ }

SingleInstance::SingleInstance(const QString &baseName, const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_clock(options.clock ? *options.clock : Clock::system())
    , m_expiry(m_clock, [this] { dropExpired(); })
    , m_retry(m_clock, [this] {
        if (m_listenFd < 0)
            listen();
        else if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
        acceptPending();
    })
{
    const QString folder = options.folder.isEmpty() ? RuntimeFolder::path() : options.folder;
    if (!folder.isEmpty()) {
        m_socketPath = folder + u'/' + baseName + QStringLiteral(".socket");
        m_lockPath = folder + u'/' + baseName + QStringLiteral(".lock");
    }
}

SingleInstance::~SingleInstance()
{
    // The lock file stays: removing it could let a process waiting on the
    // old file and one creating a new file both hold "the" lock.
    release();
}

// The limit of 32 characters keeps the longest request at 41 bytes: 8 for the prefix, 32 for the
// verb and 1 for the newline, well inside the 64 that serveConnection() reads.
bool SingleInstance::isValidVerb(QStringView verb)
{
    if (verb.isEmpty() || verb.size() > 32)
        return false;
    for (const QChar c : verb) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'))
            return false;
    }
    return true;
}

bool SingleInstance::claim(int waitMs)
{
    if (m_lockPath.isEmpty()) {
        logWrite("没有私有的运行目录，不检查是否已有实例在运行");
        return true;
    }
    if (m_lockFd >= 0)
        return true;
    // The kernel's lock on the open file decides, not the process number
    // written into it: whatever the file says (a process of another user,
    // one that died), only a live holder of the lock keeps us out, and the
    // lock goes with its holder.
    const int fd
        = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        logWrite("无法打开实例锁文件 %@: %@", m_lockPath, errorText(errno));
        return false;
    }
    const QDeadlineTimer deadline(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return false;
        }
        QThread::msleep(50);
    }
    m_lockFd = fd;
    // For people looking: the holder, in the form Qt's lock files use.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + "\npresenter\n"
        + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = ::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
    listen();
    return true;
}

void SingleInstance::release()
{
    while (!m_clients.empty())
        drop(m_clients.front().get());
    m_retry.stop();
    if (m_listenFd >= 0) {
        closeListener();
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    if (m_lockFd >= 0) {
        ::flock(m_lockFd, LOCK_UN);
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

qint64 SingleInstance::holder() const
{
    if (m_lockPath.isEmpty())
        return 0;
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    qint64 pid = 0;
    // Free to take: nobody holds it, whatever the file still says.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else {
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        if (got > 0)
            pid = QByteArray(text, got).split('\n').value(0).toLongLong();
    }
    ::close(fd);
    return pid;
}

bool SingleInstance::listen()
{
    closeListener();
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        logWrite("实例通道的路径太长: %@", m_socketPath);
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        retryLater();
        return false;
    }
    // Holding the lock, any socket file left is from an instance that died.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        logWrite("实例通道无法监听 %@: %@", m_socketPath, errorText(errno));
        ::close(fd);
        retryLater();
        return false;
    }
    m_listenFd = fd;
    m_acceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::closeListener()
{
    if (m_acceptNotifier) {
        m_acceptNotifier->setEnabled(false);
        m_acceptNotifier->deleteLater();
        m_acceptNotifier = nullptr;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

void SingleInstance::retryLater()
{
    if (!m_retry.isActive())
        m_retry.start(m_options.retryMs);
}

void SingleInstance::acceptPending()
{
    while (m_listenFd >= 0) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (transient(error))
                continue;
            if (!m_acceptTroubleLogged) {
                m_acceptTroubleLogged = true;
                logWrite("实例通道接受连接失败: %@，继续监听", errorText(error));
            }
            if (outOfResources(error)) {
                // The oldest waiting client makes room; with none held,
                // the descriptors are someone else's: wait, without
                // spinning on a socket that stays readable.
                if (!m_clients.empty()) {
                    drop(m_clients.front().get());
                    continue;
                }
                m_acceptNotifier->setEnabled(false);
                retryLater();
                return;
            }
            // The listening socket itself is broken: listen anew.
            if (!m_relistenLogged) {
                m_relistenLogged = true;
                logWrite("实例通道重新监听: %@", m_socketPath);
            }
            listen();
            return;
        }
        ucred peer = {};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        if (int(m_clients.size()) >= std::max(1, m_options.maxClients))
            drop(m_clients.front().get());
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->connected = m_clock.now();
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        Client *raw = client.get();
        connect(client->notifier, &QSocketNotifier::activated, this, [this, raw] { readClient(raw); });
        m_clients.push_back(std::move(client));
        if (m_clients.size() == 1)
            armExpiry();
        // What the client sent before we accepted it is read at once, so a
        // flood behind it cannot push it out first.
        readClient(raw);
    }
}

void SingleInstance::readClient(Client *client)
{
    char buffer[lineLimit];
    for (;;) {
        const qsizetype room = lineLimit - client->pending.size();
        const ssize_t n = ::recv(client->fd, buffer, size_t(std::max<qsizetype>(room, 1)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            drop(client);
            return;
        }
        client->pending.append(buffer, n);
        const qsizetype end = client->pending.indexOf('\n');
        if (end >= 0) {
            answer(client, client->pending.left(end + 1));
            return;
        }
        if (client->pending.size() >= lineLimit) {
            drop(client);
            return;
        }
    }
}

void SingleInstance::answer(Client *client, const QByteArray &line)
{
    const int fd = client->fd;
    enum { None, Activate, Command } request = None;
    QString verb;
    QByteArray reply = errorPrefix + "malformed request\n";
    if (line == activateRequest) {
        request = Activate;
        reply = okAnswer;
    } else if (line.startsWith(commandPrefix)) {
        verb = QString::fromLatin1(line.mid(commandPrefix.size()).chopped(1));
        if (isValidVerb(verb) && (m_knownVerbs.isEmpty() || m_knownVerbs.contains(verb))) {
            request = Command;
            reply = okAnswer;
        } else if (isValidVerb(verb)) {
            reply = errorPrefix + "unknown command\n";
            logWrite("未知的实例命令: %@", verb);
        }
    }
    // The client goes before the signal: what the signal starts (a modal
    // window, the end of the application) must not find it still held.
    client->fd = -1;
    drop(client);
    [[maybe_unused]] const ssize_t sent
        = ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    if (request == Activate)
        emit activationRequested();
    else if (request == Command)
        emit commandReceived(verb);
}

void SingleInstance::drop(Client *client)
{
    const auto at = std::find_if(
        m_clients.begin(), m_clients.end(), [client](const auto &each) { return each.get() == client; });
    if (at == m_clients.end())
        return;
    // Deleted later: this may run inside the notifier's own signal.
    client->notifier->setEnabled(false);
    client->notifier->deleteLater();
    if (client->fd >= 0)
        ::close(client->fd);
    const bool wasOldest = at == m_clients.begin();
    m_clients.erase(at);
    if (wasOldest)
        armExpiry();
}

void SingleInstance::armExpiry()
{
    if (m_clients.empty()) {
        m_expiry.stop();
        return;
    }
    const qint64 left = m_clock.now().msecsTo(m_clients.front()->connected.addMSecs(m_options.lineMs));
    m_expiry.start(int(std::max<qint64>(0, left)));
}

void SingleInstance::dropExpired()
{
    const QDateTime now = m_clock.now();
    while (!m_clients.empty() && m_clients.front()->connected.addMSecs(m_options.lineMs) <= now)
        drop(m_clients.front().get());
    armExpiry();
}

bool SingleInstance::activateFirst(int timeoutMs)
{
    return exchange(activateRequest, timeoutMs, nullptr) == Reply::Taken;
}

SingleInstance::Reply SingleInstance::sendCommand(const QString &verb, int timeoutMs, QString *reason)
{
    if (!isValidVerb(verb))
        return Reply::NoAnswer;
    return exchange(commandPrefix + verb.toLatin1() + '\n', timeoutMs, reason);
}

SingleInstance::Reply SingleInstance::exchange(const QByteArray &request, int timeoutMs, QString *reason)
{
    if (m_socketPath.isEmpty())
        return Reply::NoAnswer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(request);
            socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
            while (!socket.canReadLine()
                && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                ;
            const QByteArray line = socket.readLine(lineLimit);
            if (line == okAnswer)
                return Reply::Taken;
            if (line.startsWith(errorPrefix) && line.endsWith('\n')) {
                if (reason)
                    *reason = QString::fromUtf8(line.mid(errorPrefix.size()).chopped(1));
                return Reply::Refused;
            }
            return Reply::NoAnswer;
        }
        QThread::msleep(50);
    }
    return Reply::NoAnswer;
}

} // namespace Presenter
