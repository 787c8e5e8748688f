#pragma once

namespace Presenter {

struct CommandLine;

// Builds the application's objects, wires them and runs the event loop.
// Needs the QApplication to exist; answers the exit status.
int runApplication(const CommandLine &commandLine);

} // namespace Presenter
