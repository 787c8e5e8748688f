#pragma once

#include "net/HttpClient.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Presenter {

// The wire form of a crash report or a batch of log lines for the
// collection service, as plain functions so the helper process and the
// tests use the very same code.
namespace CollectProtocol {

// A JSON text longer than this is sent gzip-compressed.
inline constexpr qsizetype CompressAbove = 511;
inline constexpr int RequestTimeoutMs = 100000;

// "t=<unix seconds>&s=51&e=180&r=<random>&u=<deviceId>&d=0".
QByteArray tokenText(quint64 unixSeconds, quint32 random, qint64 deviceId);
// Base64 (padded) of HMAC-SHA1(key, text) followed by the text itself.
QByteArray authorization(const QByteArray &key, const QByteArray &text);

// The lines as a compact JSON array of strings.
QByteArray jsonArray(const QStringList &lines);
// gzip (level 1, 32 KiB window); an empty input comes back unchanged;
// nothing when the compressor cannot start.
std::optional<QByteArray> deflate(const QByteArray &bytes);
// What goes on the wire for these lines: nothing for no lines or when
// compression fails, the JSON itself up to CompressAbove bytes, gzip above.
std::optional<QByteArray> body(const QStringList &lines);

// collectUrl + "exception" for a crash report, + "log" for the periodic send.
QUrl address(const QUrl &collectUrl, bool exception);
// The POST with every header the service expects.
HttpRequest request(const QUrl &address, const QByteArray &body, const QByteArray &authorization,
    int timeoutMs = RequestTimeoutMs);

// The low 32 bits of a stable hash of the machine id text; the same text
// gives the same value on every run and every build.
qint64 deviceIdOf(const QByteArray &machineId);
// The first readable, non-empty machine id of the files, trimmed; empty
// when there is none.
QByteArray readMachineId(const QStringList &paths);
QStringList machineIdPaths();

} // namespace CollectProtocol

} // namespace Presenter
