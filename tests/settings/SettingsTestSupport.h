#pragma once

#include "base/Clock.h"
#include "settings/LocalConfig.h"
#include "tests/support/LogFile.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace Presenter::Test {

using Testing::logLines;
using Testing::messagesLoggedBy;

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
