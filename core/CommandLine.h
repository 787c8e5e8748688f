#pragma once

#include <QString>
#include <QStringList>

namespace Presenter {

// What the command line asked for. Parsing is separate from acting so that
// every option and its errors can be tested without starting the application.
struct CommandLine
{
    enum class Outcome { Run, ShowHelp, ShowVersion, Error };

    Outcome outcome = Outcome::Run;
    QString error; // one line naming the offending option or value
    bool suggestHelp = false; // the error is a misuse that --help explains
    QString helpText;

    // --receiver sim:IN[,OUT]: the simulated receiver instead of hidraw.
    bool simulatedReceiver = false;
    QString simulatedInput;
    QString simulatedOutput;

    // --demo: a virtual clicker on an in-process receiver, with a control
    // window to drive it.
    bool demo = false;

    // --services FILE: the services configuration instead of the default one.
    QString servicesFile;

    // Qt's -platform NAME, a choice of the display platform like QT_QPA_PLATFORM.
    QString platform;

    // -runMode VALUE, written into the autostart entry; accepted, never read.
    QString runMode;

    // --check-update: the running instance (or this one, when none runs)
    // checks for an update now.
    bool checkUpdate = false;

    // --command VERB: hand VERB to the running instance and end; nothing
    // else starts. One of instanceVerbs().
    QString command;

    // --await-instance: wait a while for a running instance to end instead
    // of warning about it; the restart after an update starts us so.
    bool awaitInstance = false;

    static CommandLine parse(const QStringList &arguments);
};

} // namespace Presenter
