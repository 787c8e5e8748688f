#pragma once

#include <QString>
#include <QUrl>

namespace Presenter {

struct CommandLine;

// Chooses the display platform before the QApplication exists: X11 (also
// through XWayland). False when no X display can be reached and the user
// chose no platform (QT_QPA_PLATFORM=offscreen runs the device link alone).
// A platform named on the command line (-platform) counts as the user's.
bool chooseDisplayPlatform(const QString &platformOption);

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
int runApplication(const CommandLine &commandLine);

} // namespace Presenter
