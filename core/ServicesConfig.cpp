#include "core/ServicesConfig.h"

#include "base/Version.h"
#include "net/HttpClient.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace Presenter {

namespace {

using Sections = QHash<QString, QHash<QString, QString>>;

// A value is the rest of the line; a blank followed by ';' or '#' starts a
// comment. Double quotes keep a value exactly as written (keys may hold any
// character), so no escapes are interpreted anywhere.
QString parseValue(QStringView raw)
{
    raw = raw.trimmed();
    if (raw.startsWith(u'"')) {
        const qsizetype end = raw.indexOf(u'"', 1);
        if (end > 0)
            return raw.mid(1, end - 1).toString();
    }
    for (qsizetype i = 1; i < raw.size(); ++i) {
        if ((raw[i] == u';' || raw[i] == u'#') && raw[i - 1].isSpace())
            return raw.left(i).trimmed().toString();
    }
    return raw.toString();
}

Sections parseIni(const QByteArray &text)
{
    Sections sections;
    QString section;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        sections[section][key] = parseValue(QStringView(line).mid(eq + 1));
    }
    return sections;
}

QString shown(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// An address from the file, or nothing (with a note) when it is absent,
// malformed or not safe to use.
QUrl address(const Sections &sections, const QString &section, const QString &key, QStringList &notes)
{
    const QString text = sections.value(section).value(key);
    const QString name = QStringLiteral("[%1] %2").arg(section, key);
    if (text.isEmpty()) {
        notes << QStringLiteral("未配置%1，该服务关闭").arg(name);
        return {};
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        notes << QStringLiteral("%1 地址无效，该服务关闭").arg(name);
        return {};
    }
    if (!ServicesConfig::isAcceptableAddress(url)) {
        notes << QStringLiteral("%1 地址必须使用HTTPS，该服务关闭: %2").arg(name, shown(url));
        return {};
    }
    return url;
}

ServiceEndpoint signedService(const Sections &sections, const QString &section, QStringList &notes)
{
    ServiceEndpoint endpoint;
    endpoint.url = address(sections, section, QStringLiteral("url"), notes);
    if (!endpoint.isOn())
        return endpoint;
    endpoint.key = sections.value(section).value(QStringLiteral("key")).toUtf8();
    if (endpoint.key.isEmpty()) {
        // Every request of these services is signed; without a key each one
        // would only be refused.
        notes << QStringLiteral("未配置[%1] key，该服务关闭").arg(section);
        endpoint.url.clear();
    }
    return endpoint;
}

} // namespace

QString ServicesConfig::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + applicationId()
        + QStringLiteral("/services.conf");
}

bool ServicesConfig::isAcceptableAddress(const QUrl &url)
{
    return isAllowedAddress(url);
}

ServicesConfig ServicesConfig::load(const QString &path)
{
    ServicesConfig config;
    Sections sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        config.notes << QStringLiteral("无法读取服务配置文件，所有网络服务关闭: %1").arg(path);
        return config;
    }
    // A configuration file is a few hundred bytes; anything far larger is
    // not one.
    sections = parseIni(file.read(1 << 20));

    config.share = signedService(sections, QStringLiteral("share"), config.notes);
    config.update.url = address(sections, QStringLiteral("update"), QStringLiteral("url"), config.notes);
    config.collect = signedService(sections, QStringLiteral("collect"), config.notes);
    config.taobao = address(sections, QStringLiteral("links"), QStringLiteral("taobao"), config.notes);
    config.jd = address(sections, QStringLiteral("links"), QStringLiteral("jd"), config.notes);
    config.help = address(sections, QStringLiteral("links"), QStringLiteral("help"), config.notes);
    config.mail = sections.value(QStringLiteral("links")).value(QStringLiteral("mail"));
    return config;
}

} // namespace Presenter
