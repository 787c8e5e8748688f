#pragma once

#include "core/Clock.h"
#include "diagnostics/Logger.h"
#include "settings/LocalConfig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace Presenter::Test {

// Every line of the daily log files written so far, oldest first.
inline QStringList logLines()
{
    QStringList lines;
    const QDir dir(Logger::defaultDirectory());
    for (const QString &name : dir.entryList({"Presenter-*.log"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    return lines;
}

// The messages (without the time stamp) logged while action runs.
template <typename Action> QStringList messagesLoggedBy(Action action)
{
    Logger::sharedManager(); // the day's first line belongs to no action
    const qsizetype before = logLines().size();
    action();
    QStringList messages = logLines().mid(before);
    for (QString &line : messages)
        line = line.mid(20); // "yyyy-MM-dd hh:mm:ss "
    return messages;
}

// Fresh configuration and cache folders, and a clock that stands still.
struct ConfigFolders
{
    QTemporaryDir root;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(1'700'000'000)};

    QString configDir() const { return root.filePath("config"); }
    QString cacheDir() const { return root.filePath("cache"); }
    QString domainFile(const QString &domain) const { return configDir() + '/' + domain + ".conf"; }

    // A store over these folders, as the application would open it at start.
    std::unique_ptr<LocalConfig> open() const
    {
        return std::make_unique<LocalConfig>(configDir(), cacheDir(), clock);
    }

    // The text of a domain file; empty when it does not exist.
    QByteArray fileText(const QString &domain) const
    {
        QFile file(domainFile(domain));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A value of a domain file, read by a separate QSettings.
    QVariant onDisk(const QString &domain, const QString &key) const
    {
        return QSettings(domainFile(domain), QSettings::IniFormat).value(key);
    }
};

} // namespace Presenter::Test
