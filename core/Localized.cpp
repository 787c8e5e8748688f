#include "core/Localized.h"

#include <QCoreApplication>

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

} // namespace Presenter
