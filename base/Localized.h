#pragma once

#include <QString>
#include <QStringList>

namespace Presenter {

// Looks a key up in the "Localizable" translation context. The default is
// given at the point of use because one key may carry different defaults in
// different places; it is shown whenever the key has no translation.
QString localized(const char *key, const QString &defaultText);

// The embedded "Localizable" table for the user's preferred languages, most
// wanted first (QLocale::uiLanguages()): the first Chinese or English entry
// decides; with neither it is English, since the built-in defaults are
// Chinese and only suit a Chinese reader.
QString localizableTable(const QStringList &uiLanguages);

// Loads that table and installs it for the whole application (once; a
// second call replaces it). Looked up directly, an English text that reads
// like its key ("Quit") is found as well. False when it cannot be loaded.
bool installLocalizableTable(const QString &path);

} // namespace Presenter
