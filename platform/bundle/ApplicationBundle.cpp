/*
 * Recognizes bundle folders by their contents and derives the paths an install uses from them.
 * isBundle() is the test on which both runningBundle() and bundlesIn() rest.
 */
#include "platform/bundle/ApplicationBundle.h"

#include <QDir>
#include <QFileInfo>

namespace Presenter::ApplicationBundle {

bool isBundle(const QString &folder)
{
    // An empty name would otherwise look for the marker in the root folder.
    if (folder.isEmpty())
        return false;
    const QFileInfo marker(folder + u'/' + QLatin1String(markerName));
    const QFileInfo executable(executableOf(folder));
    return marker.isFile() && executable.isFile() && executable.isExecutable();
}

QString executableOf(const QString &bundle)
{
    return bundle + u'/' + QLatin1String(executableName);
}

QString runningBundle(const QString &executable)
{
    // Resolves symbolic links, so a program started through a link elsewhere still leads to its
    // real folder. A path that does not exist gives an empty result.
    const QString folder = QFileInfo(executable).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    QDir dir = QFileInfo(folder).dir();
    // From /x/Presenter/bin/presenter this goes up to /x/Presenter.
    if (dir.dirName() != u"bin" || !dir.cdUp())
        return {};
    const QString bundle = dir.absolutePath();
    return isBundle(bundle) ? bundle : QString();
}

QString applicationsFolder()
{
    return QDir::homePath() + QStringLiteral("/Applications");
}

QString installPath(const QString &runningBundle)
{
    const QString name = runningBundle.isEmpty() ? QString::fromLatin1(defaultFolderName)
                                                 : QFileInfo(runningBundle).fileName();
    return applicationsFolder() + u'/' + name;
}

QStringList bundlesIn(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QFileInfo &entry :
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // A link could lead out of the folder being searched.
        if (!entry.isSymLink() && isBundle(entry.absoluteFilePath()))
            found << entry.absoluteFilePath();
    }
    return found;
}

} // namespace Presenter::ApplicationBundle
