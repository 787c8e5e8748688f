#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Presenter {

// One remote service: where it lives and, for the signed ones, its key.
// A service without an acceptable address is off.
struct ServiceEndpoint
{
    QUrl url;
    QByteArray key; // never logged

    bool isOn() const { return url.isValid() && !url.isEmpty(); }
};

// The addresses and keys this installation talks to, read from an INI file
// ($XDG_CONFIG_HOME/presenter/services.conf, or the file given with
// --services). Nothing here is compiled in, so a build without the file simply
// runs with every service off.
struct ServicesConfig
{
    ServiceEndpoint share; // [share] url, key
    ServiceEndpoint update; // [update] url
    ServiceEndpoint collect; // [collect] url, key
    QUrl taobao; // [links] the two store pages of the tray menu
    QUrl jd;
    QUrl help; // "HelpUrl"
    QString mail; // the Support tab's mail link

    // One line per service that is off or address that was refused, ready for
    // the log. They name the setting, never a key's value.
    QStringList notes;

    static QString defaultPath();
    // A missing or unreadable file gives every service off, with notes.
    static ServicesConfig load(const QString &path);

    // The one address rule of every remote call (net/HttpClient.h).
    static bool isAcceptableAddress(const QUrl &url);
};

} // namespace Presenter
