#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <vector>

namespace Presenter {

struct CommandLine;

// Whether a display platform as the toolkit takes it (QT_QPA_PLATFORM or
// -platform: plugins tried in order, separated by ';', options after ':')
// is one the application runs on: X11 or headless. Every scene needs X11.
bool isUsableDisplayPlatform(QStringView platform);

struct DisplayPlatformChoice
{
    // False when no X display can be reached and nothing usable was chosen.
    bool ok = false;
    // The platform the user chose was replaced by xcb: the line for the log.
    QString note;
    // The -platform option names another and must not reach the toolkit.
    bool dropPlatformOption = false;
};

// Chooses the display platform before the QApplication exists: X11 (also
// through XWayland), or offscreen when chosen (it runs the device link
// alone). Any other platform chosen in the environment or on the command
// line (-platform) is replaced by xcb.
DisplayPlatformChoice chooseDisplayPlatform(const QString &platformOption);

// The arguments without the toolkit's -platform option and its value.
std::vector<char *> withoutPlatformOption(const std::vector<char *> &arguments);

// Sends the toolkit's notes about a missing sound device to the daily log
// instead of the terminal; everything else goes where it went.
void routeToolkitMessages();

// The installed user guide in the language of the application's texts
// (English when that one is missing); empty when none is installed.
QUrl installedHelpDocument();

// For --command: hands the verb to the running instance. Needs only a
// QCoreApplication, no display. Answers the exit status: 0 when the instance
// took it, 1 (with a line on stderr) when none runs or it did not answer.
int sendInstanceCommand(const QString &verb);

// Builds the application's objects, wires them and runs the event loop.
// Needs the QApplication to exist; answers the exit status.
// earlyNotes go to the log with the start-up lines.
int runApplication(const CommandLine &commandLine, const QStringList &earlyNotes = {});

} // namespace Presenter
