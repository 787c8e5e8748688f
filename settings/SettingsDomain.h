#pragma once

#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Presenter {

// One INI file with a layer of registered defaults that are never written.
// Reads are forgiving: a value of the wrong type, as a hand-edited or damaged
// file may hold, reads as the registered default; the rest of the file is
// still used. Each write is synchronised at once (QSettings replaces the file
// atomically), so a crash or an unclean end loses nothing already set.
//
// A file larger than largestFile is no settings file this application wrote:
// it is moved aside as "<name>.damaged" (logged) and the defaults answer, as
// reading and rewriting it whole on every change would stall the application.
class SettingsDomain
{
public:
    static constexpr qint64 largestFile = 1024 * 1024;

    explicit SettingsDomain(const QString &filePath);

    QSettings &settings() { return m_settings; }
    QString filePath() const { return m_settings.fileName(); }

    // Replaces the registered defaults.
    void registerDefaults(const QVariantMap &defaults) { m_defaults = defaults; }

    // unusable, when given, tells whether the file held a value for key that
    // could not be read as the type asked for (the default answered instead).
    bool readBool(const QString &key, bool *unusable = nullptr) const;
    qint64 readInt(const QString &key, bool *unusable = nullptr) const;
    // A null string when nothing is stored or registered.
    QString readString(const QString &key, bool *unusable = nullptr) const;
    // The stored value of key as text, for a log line; empty when none.
    QString storedText(const QString &key) const;

    void write(const QString &key, const QVariant &value);

    static std::optional<bool> toBool(const QVariant &value);
    static std::optional<qint64> toInt(const QVariant &value);
    static std::optional<QString> toString(const QVariant &value);

private:
    template <typename T>
    T read(
        const QString &key, std::optional<T> (*convert)(const QVariant &), T fallback, bool *unusable) const;

    QSettings m_settings;
    QVariantMap m_defaults;
};

} // namespace Presenter
