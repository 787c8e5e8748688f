#pragma once

#include "diagnostics/Logger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

// Reads what the process wrote to today's daily log since the last call, as
// message texts without their time stamps.
class UiTestLog
{
public:
    UiTestLog() { take(); }

    QStringList take()
    {
        const QString name
            = QStringLiteral("Presenter-%1.log").arg(QDate::currentDate().toString("yyyyMMdd"));
        QFile file(QDir(Presenter::Logger::defaultDirectory()).filePath(name));
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        file.seek(m_offset);
        const QByteArray fresh = file.readAll();
        m_offset += fresh.size();
        for (const QByteArray &line : fresh.split('\n')) {
            // "yyyy-MM-dd hh:mm:ss " is 20 characters.
            if (line.size() > 20)
                lines << QString::fromUtf8(line.mid(20));
        }
        return lines;
    }

private:
    qint64 m_offset = 0;
};
