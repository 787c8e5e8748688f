#include "base/Localized.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace Presenter {

namespace {

std::unique_ptr<QTranslator> &installedTable()
{
    static std::unique_ptr<QTranslator> table;
    return table;
}

} // namespace

bool installLocalizableTable(const QString &path)
{
    auto table = std::make_unique<QTranslator>();
    if (!table->load(path))
        return false;
    std::unique_ptr<QTranslator> &current = installedTable();
    if (current)
        QCoreApplication::removeTranslator(current.get());
    QCoreApplication::installTranslator(table.get());
    current = std::move(table);
    return true;
}

QString localized(const char *key, const QString &defaultText)
{
    if (const std::unique_ptr<QTranslator> &table = installedTable()) {
        const QString text = table->translate("Localizable", key);
        if (!text.isEmpty())
            return text;
    }
    // translate() echoes the source text when nothing is installed for it,
    // so a key that comes back unchanged has no translation.
    const QString translated = QCoreApplication::translate("Localizable", key);
    if (translated.isEmpty() || translated == QLatin1String(key))
        return defaultText;
    return translated;
}

QString localizableTable(const QStringList &uiLanguages)
{
    const QString english = QStringLiteral(":/i18n/presenter_en.qm");
    for (const QString &name : uiLanguages) {
        switch (QLocale(name).language()) {
        case QLocale::Chinese:
            // One simplified table serves every Chinese reader: it only
            // completes the Chinese defaults.
            return QStringLiteral(":/i18n/presenter_zh_CN.qm");
        case QLocale::English:
            return english;
        default:
            break;
        }
    }
    return english;
}

} // namespace Presenter
