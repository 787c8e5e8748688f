#include "platform/desktop/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace Presenter {

namespace {

const QByteArray activateRequest("activate\n");
const QByteArray commandPrefix("command ");
const QByteArray answer("ok\n");

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString &baseName, QObject *parent)
    : QObject(parent)
{
    const QString folder = runtimeFolder();
    m_socketPath = folder + u'/' + baseName + QStringLiteral(".socket");
    m_lock = std::make_unique<QLockFile>(folder + u'/' + baseName + QStringLiteral(".lock"));
    // A lock left by a process that died is taken over at once.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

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
    if (!m_lock->tryLock(waitMs))
        return false;
    // Holding the lock, any socket file left is from an instance that died.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    m_server->listen(m_socketPath);
    return true;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_lock->unlock();
}

qint64 SingleInstance::holder() const
{
    qint64 pid = 0;
    QString host, application;
    return m_lock->getLockInfo(&pid, &host, &application) ? pid : 0;
}

void SingleInstance::serveConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line == activateRequest) {
                socket->write(answer);
                socket->flush();
                emit activationRequested();
            } else if (line.startsWith(commandPrefix) && line.endsWith('\n')) {
                const QString verb = QString::fromLatin1(line.mid(commandPrefix.size()).chopped(1));
                if (isValidVerb(verb)) {
                    socket->write(answer);
                    socket->flush();
                    emit commandReceived(verb);
                }
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::activateFirst(int timeoutMs)
{
    return exchange(activateRequest, timeoutMs);
}

bool SingleInstance::sendCommand(const QString &verb, int timeoutMs)
{
    if (!isValidVerb(verb))
        return false;
    return exchange(commandPrefix + verb.toLatin1() + '\n', timeoutMs);
}

bool SingleInstance::exchange(const QByteArray &request, int timeoutMs)
{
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
            return socket.readLine(64) == answer;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace Presenter
