#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace Presenter {

class Clock;

// One answer of the share service. Parsing always gives a record; a missing
// value, or one of an unexpected JSON type, stays empty (0 for numbers).
struct UploadResponse
{
    QString downloadUrl; // "DownloadUrl"; empty means no share
    QString logoUrl; // "Logo"
    QString securityCode; // "SecurityCode"
    QString fileName; // "FileName"
    quint32 fileSize = 0; // "FileSize"
    quint64 expired = 0; // "Expired", Unix seconds

    // `expired` starts at now, so an answer that is not a JSON object keeps
    // it; one without "Expired" has 0 (never expires).
    static UploadResponse initWithString(const QString &text, const Clock &clock);

    // The logo address when it may be fetched: a remote service may not
    // name this machine, the same rule as for a redirect. Empty otherwise,
    // with the reason.
    static QString allowedLogoUrl(const QString &logoUrl, const QUrl &service, QString *reason = nullptr);
};

} // namespace Presenter

Q_DECLARE_METATYPE(Presenter::UploadResponse)
