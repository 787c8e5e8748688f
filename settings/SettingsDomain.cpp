/*
 * Reads and writes typed settings in one INI file, backed by defaults held in memory. A read tries
 * the stored value, then the registered default, then a fixed fallback, and passes both values
 * through the same strict converter. The converters answer nullopt for what they cannot use, which
 * is what moves a read on to the next layer. Writes skip unchanged values and otherwise reach the
 * disk before returning.
 */
#include "settings/SettingsDomain.h"

#include "diagnostics/Log.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <limits>

namespace Presenter {

namespace {

// Answers the original path in every case: after a successful rename QSettings finds no file there
// and starts empty, after a failed one it opens the large file. A file of exactly largestFile
// bytes stays. The result refers to the argument, so it must not outlive it.
const QString &setAsideIfOversized(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.isFile() || info.size() <= SettingsDomain::largestFile)
        return filePath;
    const QString aside = filePath + QStringLiteral(".damaged");
    // rename() replaces an older copy set aside the same way.
    if (::rename(QFile::encodeName(filePath).constData(), QFile::encodeName(aside).constData()) == 0)
        logWrite("配置文件过大（%lld字节），已移到%@，改用默认值", qint64(info.size()), aside);
    else
        logWrite("配置文件过大（%lld字节），无法移开：%@", qint64(info.size()), filePath);
    return filePath;
}

} // namespace

// The size check runs while the argument is evaluated, before QSettings can load the file.
SettingsDomain::SettingsDomain(const QString &filePath)
    : m_settings(setAsideIfOversized(filePath), QSettings::IniFormat)
{ }

template <typename T>
T SettingsDomain::read(
    const QString &key, std::optional<T> (*convert)(const QVariant &), T fallback, bool *unusable) const
{
    const QVariant value = m_settings.value(key);
    if (auto stored = convert(value))
        return *stored;
    // Set only when the stored value did not convert, so the caller must initialise the flag to
    // false. A missing key gives an invalid variant and reports false.
    if (unusable)
        *unusable = value.isValid();
    if (auto registered = convert(m_defaults.value(key)))
        return *registered;
    return fallback;
}

bool SettingsDomain::readBool(const QString &key, bool *unusable) const
{
    return read<bool>(key, &toBool, false, unusable);
}

qint64 SettingsDomain::readInt(const QString &key, bool *unusable) const
{
    return read<qint64>(key, &toInt, 0, unusable);
}

QString SettingsDomain::readString(const QString &key, bool *unusable) const
{
    return read<QString>(key, &toString, QString(), unusable);
}

// QSettings splits an unquoted INI value at its commas into a string list; joining it gives the
// log line a readable form. A type without a text form shows as "@" and its type name.
QString SettingsDomain::storedText(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    if (value.canConvert<QString>())
        return value.toString();
    return QStringLiteral("@") + QString::fromLatin1(value.typeName());
}

void SettingsDomain::write(const QString &key, const QVariant &value)
{
    // Clearing an expired share runs on every redraw of the black screen;
    // rewriting the file each time would gain nothing.
    if (m_settings.contains(key) && m_settings.value(key) == value)
        return;
    m_settings.setValue(key, value);
    m_settings.sync();
    if (m_settings.status() == QSettings::AccessError)
        logWrite("无法写入配置文件：%@", m_settings.fileName());
}

// Words are matched without regard to case or outer spaces; other text counts as a number. " Yes "
// and "2" read true, "0" reads false, and "0.5" also reads false because toInt() truncates it to
// 0.
std::optional<bool> SettingsDomain::toBool(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"yes")
            return true;
        if (text == u"false" || text == u"no")
            return false;
        if (auto number = toInt(text))
            return *number != 0;
        return std::nullopt;
    }
    default:
        if (auto number = toInt(value))
            return *number != 0;
        return std::nullopt;
    }
}

// Whole numbers are taken exactly; real numbers, stored or as text, drop their fraction toward
// zero, so 2.0 gives 2 and "-2.9" gives -2.
std::optional<qint64> SettingsDomain::toInt(const QVariant &value)
{
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Double:
        break;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        // Text that is no whole number may still be a real one, so it goes on to the conversion
        // below.
        break;
    }
    default:
        return std::nullopt;
    }
    // A real number, as older stores registered for whole values: truncate.
    const double real = value.toDouble(&ok);
    // The largest qint64 rounds up to 2^63 as a double, which no longer fits, hence >= rather than
    // >. Casting an out-of-range or non-finite double would be undefined behaviour.
    if (!ok || !std::isfinite(real) || real <= double(std::numeric_limits<qint64>::min())
        || real >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(real);
}

// Accepts only a true string; a comma-split list, for instance, falls back to the default.
std::optional<QString> SettingsDomain::toString(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace Presenter
