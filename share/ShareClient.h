#pragma once

#include "share/UploadResponse.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace Presenter {

class Clock;
class HttpClient;
class HttpReply;

// Where the share service is and the key its tokens are signed with.
struct ShareServiceAddress
{
    QUrl url; // used unchanged for all three requests
    QByteArray key; // never logged

    bool isOn() const { return url.isValid() && !url.isEmpty() && !key.isEmpty(); }
};

// The client side of the share service: the status query and the local
// share (cache check, then upload). Results arrive as signals on the
// caller's thread; nothing here touches the settings or the screen.
class ShareClient : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        FileNotExist, // there is no file at the path
        FileUnreadable, // it is there but may not be read
        FileNotRegular, // a folder, FIFO or device stands at the path
        FileEmpty, // it was emptied since it was chosen
        FileTooLarge, // it grew past the limit since it was chosen
        MimeUnknown, // it is gone when the upload starts
        RequestFailed, // the upload could not be started
        UploadFailed, // transport, status, or an answer without link
    };
    Q_ENUM(Failure)

    struct Environment
    {
        HttpClient &http;
        const Clock &clock;
        std::function<QString()> deviceId;
        std::function<QStringList()> preferredLanguages;
    };

    static constexpr int requestTimeoutMs = 5000;
    // An upload may take longer than that in all, as long as it moves.
    static constexpr int uploadTimeoutMs = 30 * 60 * 1000;
    static constexpr qint64 maxAnswerBytes = 64 * 1024;
    static constexpr qint64 maxFileBytes = 10485760; // files of this size or more are refused

    ShareClient(
        const Environment &environment, const ShareServiceAddress &service, QObject *parent = nullptr);
    ~ShareClient() override;

    bool isOn() const { return m_service.isOn(); }
    QString getLanguage() const;
    // The token for a file at path (name and size from the file system; an
    // empty path gives an empty name and size 0), time and random drawn now.
    QByteArray getAuthorization(
        const QString &path, quint64 hash, quint32 index, quint32 expires, bool password) const;

    // Asks whether this clicker has a live share.
    void qrSync();
    // Shares the file: reads it once, then the cache check, then the upload
    // when the service does not know the file yet. One at a time.
    void shareLocal(const QString &path, bool securityCode);
    bool isSharing() const { return m_sharing; }

signals:
    // The status query found a share.
    void statusShared(const Presenter::UploadResponse &response);
    // It answered, with no share.
    void statusWithoutShare();
    // A whole-number percentage that differs from the last one reported.
    void uploadPercent(int percent);
    void shared(const Presenter::UploadResponse &response, bool fromCache);
    void shareFailed(Presenter::ShareClient::Failure failure);

private:
    struct Upload
    {
        QString path;
        QString name;
        QByteArray content;
        QByteArray token;
    };

    QByteArray token(const QString &name, quint32 size, quint64 hash, quint32 expires, bool password) const;
    HttpReply *get(const QByteArray &token, bool logFailures);
    void cacheHit(const Upload &upload);
    void uploadFile(const Upload &upload);
    void finishShare(const UploadResponse *response, bool fromCache, Failure failure);

    Environment m_env;
    ShareServiceAddress m_service;
    QPointer<HttpReply> m_status;
    QPointer<HttpReply> m_share;
    bool m_sharing = false;
    int m_uploadPercent = 0;
};

} // namespace Presenter
