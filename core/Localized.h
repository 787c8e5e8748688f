#pragma once

#include <QString>

namespace Presenter {

// Looks a key up in the "Localizable" translation context. The default is
// given at the point of use because one key may carry different defaults in
// different places; it is shown whenever the key has no translation.
QString localized(const char *key, const QString &defaultText);

} // namespace Presenter
