#pragma once

namespace Presenter {

struct CommandLine;

// Chooses the display platform before the QApplication exists: X11 (also
// through XWayland), and without any display the headless platform, so that
// the device link still runs.
void chooseDisplayPlatform();

// Builds the application's objects, wires them and runs the event loop.
// Needs the QApplication to exist; answers the exit status.
int runApplication(const CommandLine &commandLine);

} // namespace Presenter
