#pragma once

#include "diagnostics/CollectProtocol.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace Presenter {

struct LogCollectOptions
{
    bool installHandlers = true;
    QStringList machineIdPaths = CollectProtocol::machineIdPaths();
};

// Sends crash reports and the periodic line list to the collection service.
// The shared instance installs the crash handlers when it is created and,
// once started with an address, keeps a helper process ready that takes a
// crashed process's report and posts it, so the crashed process never waits
// for the network.
class LogCollect : public QObject
{
    Q_OBJECT
public:
    // Sends one request; `finished`, when given, runs once it has ended,
    // whatever the outcome (the answer is ignored).
    using Sender = std::function<void(const HttpRequest &request, std::function<void()> finished)>;

    static constexpr int LogQueueMaximum = 10000;
    static constexpr int PostIntervalMs = 5000;

    using Options = LogCollectOptions;

    // The process-wide collector; creating it installs the crash handlers.
    static LogCollect &sharedManager();

    explicit LogCollect(const Options &options = Options(), QObject *parent = nullptr);
    ~LogCollect() override;

    // The service's base address (its path ends in "/public/collect/") and
    // key; an empty address turns sending off.
    void setEndpoint(const QUrl &collectUrl, const QByteArray &key);
    // The system named in the report's third line.
    void setSystem(const QString &name, const QString &version);
    void setSender(Sender sender);
    void setDeviceId(qint64 deviceId) { m_deviceId = deviceId; }
    // Bounds each request, and the helper's whole run; the service's 100 s
    // unless a test needs it shorter.
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }
    int requestTimeoutMs() const { return m_timeoutMs; }
    // The program started as the helper, with the hidden helper option;
    // this executable unless told otherwise.
    void setHelperProgram(const QString &path) { m_helperProgram = path; }

    bool logEnabled() const { return m_logEnabled; }
    const QUrl &collectUrl() const { return m_collectUrl; }
    const QStringList &logQueue() const { return m_logQueue; }
    bool isTimerRunning() const { return m_postTimer.isActive(); }
    qint64 deviceId() const { return m_deviceId; }
    pid_t helperPid() const { return m_helperPid; }

    // Queues a stamped line for the periodic send; the oldest goes beyond
    // LogQueueMaximum.
    void logWrite(const QString &text);
    // A fresh token for each request.
    QByteArray getAuthorization() const;
    // Sends the body to the "exception" or the "log" address.
    void post(const QByteArray &body, bool exception, std::function<void()> finished = {});
    static std::optional<QByteArray> deflate(const QByteArray &bytes);
    // Nothing for no lines; JSON, gzip above 511 bytes, through post().
    void postArray(const QStringList &lines, bool exception, std::function<void()> finished = {});
    void exceptionWriteArray(const QStringList &lines, std::function<void()> finished = {});
    void exceptionWrite(const QString &text);
    // Sends the queued lines and empties the queue, when sending is on.
    void logPost();
    void start();
    void stop();

private:
    void installUncaughtExceptionHandler();
    void updateReportHeader();
    bool startHelper();
    void checkHelper();
    QByteArray stamp() const;

    const bool m_handlers;
    bool m_logEnabled = false;
    QUrl m_collectUrl;
    QByteArray m_key;
    QStringList m_logQueue;
    QTimer m_postTimer;
    qint64 m_deviceId = 0;
    int m_timeoutMs = CollectProtocol::RequestTimeoutMs;
    QString m_systemName;
    QString m_systemVersion;
    Sender m_sender;
    QString m_helperProgram;
    int m_helperFd = -1;
    pid_t m_helperPid = -1;
    int m_helperRestarts = 0;
    static constexpr int MaxHelperRestarts = 3;
};

} // namespace Presenter
