#include "base/Localized.h"

#include <QCoreApplication>
#include <QLocale>

namespace Presenter {

QString localized(const char *key, const QString &defaultText)
{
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
