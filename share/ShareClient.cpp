/*
 * Asks a share service for the device's current share and sends it local files, answering by
 * signals. A share runs as a chain: the file is read and checked, one token is made for it, the
 * service is asked whether it already has a link for that token, and the content is posted only if
 * it gives none. The status query runs beside this with its own reply pointer, so neither cancels
 * the other. The sharing flag spans the whole chain, and finishShare() is the one place that
 * lowers it.
 */
#include "share/ShareClient.h"

#include "base/Clock.h"
#include "diagnostics/Log.h"
#include "net/HttpClient.h"
#include "share/ShareFile.h"
#include "share/ShareProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace Presenter {

namespace {

// Stops a running request without its handlers being called. The connections are cut before
// abort(), so a finished signal raised by the abort cannot reach a lambda that would report a
// failure or start an upload. A null pointer is left alone.
void drop(QPointer<HttpReply> &reply)
{
    if (HttpReply *running = reply.data()) {
        reply.clear();
        QObject::disconnect(running, nullptr, nullptr, nullptr);
        running->abort();
    }
}

} // namespace

ShareClient::ShareClient(const Environment &environment, const ShareServiceAddress &service, QObject *parent)
    : QObject(parent)
    , m_env(environment)
    , m_service(service)
{ }

// A share under way ends here with neither shared nor shareFailed emitted.
ShareClient::~ShareClient()
{
    drop(m_status);
    drop(m_share);
}

QString ShareClient::getLanguage() const
{
    return ShareProtocol::getLanguage(m_env.preferredLanguages ? m_env.preferredLanguages() : QStringList());
}

QByteArray ShareClient::token(
    const QString &name, quint32 size, quint64 hash, quint32 expires, bool password) const
{
    ShareProtocol::Authorization fields;
    fields.deviceId = m_env.deviceId();
    fields.securityCode = password;
    fields.fileName = name;
    fields.hash = hash;
    fields.index = 0;
    // A clock before 1970 counts as 0; cast directly, -1 would become 18446744073709551615.
    fields.time = quint64(std::max<qint64>(m_env.clock.unixSeconds(), 0));
    // The bound is exclusive: 0 to 2147483647, so the top bit is never set.
    fields.random = quint32(QRandomGenerator::global()->bounded(0x80000000u));
    fields.expires = expires;
    fields.language = getLanguage();
    fields.size = size;
    return ShareProtocol::authorizationToken(fields, m_service.key);
}

QByteArray ShareClient::getAuthorization(
    const QString &path, quint64 hash, quint32 index, quint32 expires, bool password) const
{
    Q_UNUSED(index); // the service knows index 0 only
    // The status query names no file, so its token carries an empty name and size 0.
    if (path.isEmpty())
        return token({}, 0, hash, expires, password);
    const QFileInfo file(path);
    // The size comes from the file system without reading the content, and only its low 32 bits
    // are kept: 4294967301 bytes give 5.
    return token(file.fileName(), quint32(quint64(file.size()) & 0xFFFFFFFFu), hash, expires, password);
}

HttpReply *ShareClient::get(const QByteArray &token, bool logFailures)
{
    HttpRequest request;
    request.service = QStringLiteral("share");
    request.url = m_service.url;
    request.headers = {{"Authorization", token}};
    request.timeoutMs = requestTimeoutMs;
    request.maxResponseBytes = maxAnswerBytes;
    request.logFailures = logFailures;
    return m_env.http.send(request);
}

void ShareClient::qrSync()
{
    if (!isOn())
        return;
    // A newer query replaces one still waiting, so a late older answer cannot overwrite the newer
    // one.
    drop(m_status);
    HttpReply *reply = get(getAuthorization({}, 0, 0, ShareProtocol::statusExpires, false), true);
    m_status = reply;
    connect(reply, &HttpReply::finished, this, [this](const HttpResult &result) {
        m_status.clear();
        // A failed query emits nothing, so listeners keep what they knew; statusWithoutShare is
        // only for a 200 answer that yields no link.
        if (result.status != 200 || !result.ok())
            return;
        const UploadResponse response
            = UploadResponse::initWithString(QString::fromUtf8(result.body), m_env.clock);
        if (response.downloadUrl.isEmpty()) {
            emit statusWithoutShare();
            return;
        }
        logWrite("从服务器成功获取本地资料分享链接: %@", response.downloadUrl);
        emit statusShared(response);
    });
}

// One share at a time: a call made while another runs is ignored without a signal. The failures
// below are emitted directly rather than through finishShare(), as the flag is not yet raised.
void ShareClient::shareLocal(const QString &path, bool securityCode)
{
    if (m_sharing)
        return;
    // Read once: the size signed in the token and the bytes sent are the
    // same even when the file changes meanwhile.
    ShareFile file = ShareFile::inspect(path, maxFileBytes, true);
    switch (file.status) {
    case ShareFile::Status::Ok:
        break;
    case ShareFile::Status::Missing:
        emit shareFailed(Failure::FileNotExist);
        return;
    case ShareFile::Status::Unreadable:
        logWrite("文件无法读取: %@", path);
        emit shareFailed(Failure::FileUnreadable);
        return;
    case ShareFile::Status::NotRegular:
        logWrite("不是普通文件: %@", path);
        emit shareFailed(Failure::FileNotRegular);
        return;
    case ShareFile::Status::Empty:
        logWrite("文件内容为空: %@", path);
        emit shareFailed(Failure::FileEmpty);
        return;
    case ShareFile::Status::TooLarge:
        logWrite("文件超过允许大小: %@", path);
        emit shareFailed(Failure::FileTooLarge);
        return;
    }
    Upload upload;
    upload.path = path;
    upload.name = QFileInfo(path).fileName();
    upload.content = std::move(file.content);
    const quint64 hash = ShareProtocol::hashOf(upload.content, m_env.deviceId());
    upload.token
        = token(upload.name, quint32(upload.content.size()), hash, ShareProtocol::shareExpires, securityCode);
    m_sharing = true;
    cacheHit(upload);
}

void ShareClient::cacheHit(const Upload &upload)
{
    // When off, uploadFile() is still called because it ends the share with a failure; returning
    // here would leave m_sharing set and block later shares.
    if (!isOn()) {
        uploadFile(upload);
        return;
    }
    // A miss is no failure: the upload follows, and reports its own.
    HttpReply *reply = get(upload.token, false);
    m_share = reply;
    // The upload is captured by value, since the caller's local is gone when the answer comes. Any
    // result without a link, network errors included, leads to the full upload with the same
    // token.
    connect(reply, &HttpReply::finished, this, [this, upload](const HttpResult &result) {
        m_share.clear();
        if (result.ok() && result.status == 200) {
            const UploadResponse response
                = UploadResponse::initWithString(QString::fromUtf8(result.body), m_env.clock);
            if (!response.downloadUrl.isEmpty()) {
                logWrite("文件极速上传完成: %@", response.downloadUrl);
                finishShare(&response, true, {});
                return;
            }
        }
        uploadFile(upload);
    });
}

void ShareClient::uploadFile(const Upload &upload)
{
    const std::optional<QString> mime = ShareProtocol::getMimeType(upload.path);
    if (!mime) {
        finishShare(nullptr, false, Failure::MimeUnknown);
        return;
    }
    const ShareProtocol::Multipart part = ShareProtocol::uploadBody(
        quint64(std::max<qint64>(m_env.clock.unixSeconds(), 0)), upload.name, *mime, upload.content);

    HttpRequest request;
    request.service = QStringLiteral("share");
    request.method = "POST";
    request.url = m_service.url;
    request.headers = {{"Content-Type", part.contentType}, {"Authorization", upload.token}};
    request.body = part.body;
    request.timeoutMs = uploadTimeoutMs;
    request.idleTimeoutMs = requestTimeoutMs;
    request.maxResponseBytes = maxAnswerBytes;
    // The 64 KiB on top of the file limit leave room for the multipart framing, so a file of the
    // largest allowed size still passes the check below.
    request.maxRequestBytes = maxFileBytes + 64 * 1024;
    // isOn() is asked again because cacheHit() comes here when it is false, and it may have
    // changed while the query was out. Nothing has been sent yet, hence RequestFailed and not
    // UploadFailed.
    if (!isOn() || !isAllowedAddress(request.url) || request.body.size() > request.maxRequestBytes) {
        logWrite("HTTP请求失败");
        finishShare(nullptr, false, Failure::RequestFailed);
        return;
    }

    m_uploadPercent = 0;
    HttpReply *reply = m_env.http.send(request);
    m_share = reply;
    connect(reply, &HttpReply::uploadProgress, this, [this](qint64 written, qint64 expected) {
        // Rounds down: 1999 of 2000 bytes give 99, so 100 appears only when everything is written.
        // Starting from 0, the signal is emitted only when the whole percentage changes.
        const int percent = int(written * 100 / expected);
        if (percent == m_uploadPercent)
            return;
        m_uploadPercent = percent;
        emit uploadPercent(percent);
    });
    connect(reply, &HttpReply::finished, this, [this](const HttpResult &result) {
        m_share.clear();
        if (result.ok() && result.status == 200) {
            const UploadResponse response
                = UploadResponse::initWithString(QString::fromUtf8(result.body), m_env.clock);
            if (!response.downloadUrl.isEmpty()) {
                logWrite("文件上传完成: %@", response.downloadUrl);
                finishShare(&response, false, {});
                return;
            }
        }
        finishShare(nullptr, false, Failure::UploadFailed);
    });
}

// A null response means failure; otherwise the failure argument is ignored, which is why
// successful callers pass {}.
void ShareClient::finishShare(const UploadResponse *response, bool fromCache, Failure failure)
{
    // Lowered before the signals, so a directly connected slot can start the next share at once.
    m_sharing = false;
    if (response)
        emit shared(*response, fromCache);
    else
        emit shareFailed(failure);
}

} // namespace Presenter
