#include "base/Localized.h"
#include "base/Version.h"
#include "core/Application.h"
#include "core/CommandLine.h"
#include "diagnostics/CrashHelper.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    // Started by the application itself to post its crash reports; never
    // opens a display.
    if (argc == 2 && std::strcmp(argv[1], Presenter::CrashHelperOption) == 0)
        return Presenter::runCrashHelper(argc, argv);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Parsed before any display is opened, so --help, --version and bad
    // options work on a machine without one.
    const Presenter::CommandLine commandLine = Presenter::CommandLine::parse(arguments);
    switch (commandLine.outcome) {
    case Presenter::CommandLine::Outcome::Error:
        // One line, a pointer to the help on it where that explains.
        std::fprintf(stderr, "presenter: %s%s\n", qPrintable(commandLine.error),
            commandLine.suggestHelp ? " Try 'presenter --help'." : "");
        return 2;
    case Presenter::CommandLine::Outcome::ShowHelp:
        std::fputs(qPrintable(commandLine.helpText), stdout);
        return 0;
    case Presenter::CommandLine::Outcome::ShowVersion:
        std::printf("%s\n", qPrintable(Presenter::runningVersion()));
        return 0;
    case Presenter::CommandLine::Outcome::Run:
        break;
    }

    if (!commandLine.command.isEmpty()) {
        QCoreApplication app(argc, argv);
        return Presenter::sendInstanceCommand(commandLine.command);
    }

    const Presenter::DisplayPlatformChoice platform = Presenter::chooseDisplayPlatform(commandLine.platform);
    if (!platform.ok) {
        std::fputs("presenter: no X display; start it in a desktop session\n", stderr);
        return 1;
    }
    // The toolkit reads -platform from the arguments, before the environment.
    std::vector<char *> kept(argv, argv + argc);
    if (platform.dropPlatformOption)
        kept = Presenter::withoutPlatformOption(kept);
    int keptCount = int(kept.size());
    kept.push_back(nullptr);
    Presenter::routeToolkitMessages();
    QApplication app(keptCount, kept.data());
    QApplication::setApplicationName(Presenter::applicationId());
    QApplication::setApplicationDisplayName(QStringLiteral("Presenter"));
    QApplication::setApplicationVersion(Presenter::runningVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    Presenter::installLocalizableTable(Presenter::localizableTable(QLocale().uiLanguages()));

    return Presenter::runApplication(
        commandLine, platform.note.isEmpty() ? QStringList() : QStringList{platform.note});
}
