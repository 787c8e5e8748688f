/*
 * Queues stamped log lines in memory and posts them as one batch per timer tick, while exception
 * lines skip the queue and go out at once. Both paths meet in postArray(), which builds the body,
 * and post(), which signs it and hands it to the sender. Beside that it installs the crash
 * handlers and starts a helper process, which receives their reports over a socket and posts them
 * after the application has ended. The timer tick also watches that helper and restarts it a
 * limited number of times. The endpoint has to be set before start(), because the helper is only
 * started when there is an address.
 */
#include "diagnostics/LogCollect.h"

#include "base/Localized.h"
#include "base/Version.h"
#include "diagnostics/CrashHelper.h"
#include "diagnostics/CrashReport.h"
#include "diagnostics/Log.h"
#include "net/HttpClient.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Presenter {

namespace {

// Repeats send() until every byte is taken, since a stream socket may accept only part.
// MSG_NOSIGNAL turns a closed peer into a false result; otherwise the write would raise SIGPIPE,
// which the crash handlers report and end the process for.
bool sendAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Through the one HTTP layer; the answer, whatever it is, is dropped.
void sendThroughHttpClient(const HttpRequest &request, std::function<void()> finished)
{
    HttpReply *reply = HttpClient::instance().send(request);
    // The reply is also the context object, so the connection, and the callback it holds, goes
    // away with the reply.
    QObject::connect(
        reply, &HttpReply::finished, reply, [finished = std::move(finished)](const HttpResult &) {
            if (finished)
                finished();
        });
}

} // namespace

LogCollect &LogCollect::sharedManager()
{
    // Created on first use and never deleted, so the destructor does not run for this instance at
    // exit.
    static LogCollect *const shared = new LogCollect();
    return *shared;
}

LogCollect::LogCollect(const Options &options, QObject *parent)
    : QObject(parent)
    , m_handlers(options.installHandlers)
    , m_sender(sendThroughHttpClient)
    , m_helperProgram(QStringLiteral("/proc/self/exe"))
{
    if (m_handlers)
        installUncaughtExceptionHandler();
    m_postTimer.setInterval(PostIntervalMs);
    connect(&m_postTimer, &QTimer::timeout, this, &LogCollect::logPost);
    m_deviceId = CollectProtocol::deviceIdOf(CollectProtocol::readMachineId(options.machineIdPaths));
}

LogCollect::~LogCollect()
{
    if (m_helperFd >= 0) {
        // Taken from the handlers before the close; a crash in between would otherwise send its
        // report to a closed or reused descriptor number.
        CrashReport::setHelperSocket(-1);
        ::close(m_helperFd);
    }
    // The helper ends on its own once its stream closes.
    if (m_helperPid > 0)
        ::waitpid(m_helperPid, nullptr, WNOHANG);
}

void LogCollect::installUncaughtExceptionHandler()
{
    // The first install has empty header lines, so the handlers are already active while the real
    // header is being put together. The second call only replaces the setup.
    CrashReport::install(
        {Logger::sharedManager().directory(), {}, {}, Logger::sharedManager().limits().dayFileBytes});
    updateReportHeader();
}

void LogCollect::updateReportHeader()
{
    // Needed because the first install() call also sets the signal handlers, which an instance
    // created without them must not do.
    if (!m_handlers)
        return;
    CrashReport::install({Logger::sharedManager().directory(),
        formatMessage(
            "应用程序: %@ 版本: %@", localized("AppName", QStringLiteral("Presenter")), runningVersion()),
        formatMessage("操作系统: %@ 版本: %@", m_systemName, m_systemVersion),
        Logger::sharedManager().limits().dayFileBytes});
}

// A running helper keeps the address and key it was sent at its start; a change here reaches only
// later posts and the next helper.
void LogCollect::setEndpoint(const QUrl &collectUrl, const QByteArray &key)
{
    m_collectUrl = collectUrl;
    m_key = key;
}

void LogCollect::setSystem(const QString &name, const QString &version)
{
    m_systemName = name;
    m_systemVersion = version;
    updateReportHeader();
}

void LogCollect::setSender(Sender sender)
{
    m_sender = std::move(sender);
}

QByteArray LogCollect::stamp() const
{
    const QDateTime now = QDateTime::currentDateTime();
    return CrashReport::stampOf(now.toSecsSinceEpoch(), now.offsetFromUtc());
}

// Lines are queued even while posting is stopped. The queue is bounded by dropping the oldest
// lines first.
void LogCollect::logWrite(const QString &text)
{
    m_logQueue.append(QString::fromUtf8(stamp()) + text);
    while (m_logQueue.size() > LogQueueMaximum)
        m_logQueue.removeFirst();
}

// Computed anew for each request, as the signed text contains the current time and a random
// number.
QByteArray LogCollect::getAuthorization() const
{
    const QByteArray text = CollectProtocol::tokenText(
        quint64(QDateTime::currentSecsSinceEpoch()), QRandomGenerator::global()->generate(), m_deviceId);
    return CollectProtocol::authorization(m_key, text);
}

void LogCollect::post(const QByteArray &body, bool exception, std::function<void()> finished)
{
    if (m_collectUrl.isEmpty() || !m_sender) {
        // The callback runs even when nothing is sent, so a caller waiting for it can go on.
        if (finished)
            finished();
        return;
    }
    const QUrl address = CollectProtocol::address(m_collectUrl, exception);
    m_sender(CollectProtocol::request(address, body, getAuthorization(), m_timeoutMs), std::move(finished));
}

std::optional<QByteArray> LogCollect::deflate(const QByteArray &bytes)
{
    return CollectProtocol::deflate(bytes);
}

void LogCollect::postArray(const QStringList &lines, bool exception, std::function<void()> finished)
{
    const std::optional<QByteArray> body = CollectProtocol::body(lines);
    if (!body) {
        if (finished)
            finished();
        return;
    }
    post(*body, exception, std::move(finished));
}

void LogCollect::exceptionWriteArray(const QStringList &lines, std::function<void()> finished)
{
    postArray(lines, true, std::move(finished));
}

void LogCollect::exceptionWrite(const QString &text)
{
    exceptionWriteArray({QString::fromUtf8(stamp()) + text});
}

void LogCollect::logPost()
{
    // Done before the queue is looked at, so the handlers' clock offset and the helper are looked
    // after even when there are no lines to post.
    if (m_handlers) {
        CrashReport::refreshClock();
        checkHelper();
    }
    if (!m_logEnabled || m_logQueue.isEmpty())
        return;
    // The queue is emptied before the request goes out; lines of a failed post are not put back.
    const QStringList lines = std::exchange(m_logQueue, {});
    postArray(lines, false);
}

void LogCollect::start()
{
    m_logEnabled = true;
    m_postTimer.start();
    // Without an address nothing is sent; the services file's own note
    // (one line) already says the service is off.
    if (m_handlers && !m_collectUrl.isEmpty() && m_helperPid <= 0)
        startHelper();
}

void LogCollect::stop()
{
    m_logEnabled = false;
    m_postTimer.stop();
}

bool LogCollect::startHelper()
{
    int pair[2] = {-1, -1};
    // Close-on-exec keeps the application's end out of the helper. If the helper held a copy, its
    // input would never reach the end when the application dies.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // Room for several whole reports, so a handler's send never waits.
    const int buffer = 256 * 1024;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard input does not inherit close-on-exec, so this one descriptor
    // survives into the helper.
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: a Ctrl+C in the terminal that ends the
    // application must not end the helper that reports a crash.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The signal mask is inherited across a spawn, so it is emptied explicitly.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray program = QFile::encodeName(m_helperProgram);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(CrashHelperOption), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why the message below uses the result
    // and not errno.
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        // Qualified because the plain name would find the member function, which queues the line
        // for posting and does not write it to the daily log.
        Presenter::logWrite("无法启动崩溃报告进程: %@", QString::fromLocal8Bit(strerror(failed)));
        return false;
    }

    if (m_helperFd >= 0) {
        // Same descriptor number: a handler that has read it keeps a valid one.
        ::dup3(pair[0], m_helperFd, O_CLOEXEC);
        ::close(pair[0]);
    } else {
        m_helperFd = pair[0];
    }
    m_helperPid = pid;
    // Sent before the socket is handed to the handlers, so on a first start no report can come
    // ahead of the configuration.
    sendAll(m_helperFd,
        CrashReport::encodeRecord(CrashReport::RecordType::Config,
            {m_collectUrl.toEncoded(), m_key, QByteArray::number(m_deviceId),
                QByteArray::number(m_timeoutMs)}));
    CrashReport::setHelperSocket(m_helperFd);
    return true;
}

void LogCollect::checkHelper()
{
    if (m_helperPid <= 0)
        return;
    // With WNOHANG the call gives 0 while the helper runs and its pid once it has ended, which
    // also clears the zombie.
    if (::waitpid(m_helperPid, nullptr, WNOHANG) == m_helperPid) {
        // Stays -1 when the limit is passed or the new start fails, so later ticks return at the
        // top. With a limit of 3, the third exit still brings a restart and the fourth does not.
        m_helperPid = -1;
        // A helper that cannot stay up is not restarted for ever.
        if (++m_helperRestarts > MaxHelperRestarts)
            return;
        Presenter::logWrite("崩溃报告进程意外结束，重新启动");
        startHelper();
    }
}

} // namespace Presenter
