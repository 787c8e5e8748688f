/*
 * Turns the argument list into a CommandLine record without acting on it: nothing here prints,
 * exits or starts anything. The options are declared first, the help text is built from them, and
 * only then are the arguments parsed and checked. The first check that matches ends the parse, so
 * help wins over version, and both win over stray arguments and bad values, though not over an
 * unknown option. Fields filled before a failed check keep their values, so a caller must look at
 * the outcome before anything else.
 */
#include "core/CommandLine.h"

#include "base/Version.h"
#include "core/InstanceCommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace Presenter {

namespace {

// Splits what follows "sim:" at the commas: "sim:in.txt,out.txt" gives both paths and "sim:in.txt"
// leaves the output empty, while "sim:", "sim:in.txt," and three or more parts are refused. A path
// can therefore hold no comma. The result is written only after every check has passed.
bool parseReceiver(const QString &value, CommandLine &result)
{
    static const QLatin1String simPrefix("sim:");
    if (!value.startsWith(simPrefix))
        return false;
    const QStringList parts = value.mid(simPrefix.size()).split(QLatin1Char(','));
    if (parts.size() > 2 || parts.value(0).isEmpty() || (parts.size() == 2 && parts[1].isEmpty()))
        return false;
    result.simulatedReceiver = true;
    result.simulatedInput = parts.value(0);
    result.simulatedOutput = parts.value(1);
    return true;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Presenter: spotlight, magnifier, laser dot, black screen and markup "
                       "driven by a wireless presentation clicker."));
    // "-runMode autoLaunched" comes from the autostart entry with one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption receiverOption(QStringLiteral("receiver"),
        QStringLiteral("Use the simulated receiver: read input lines from IN, write output reports to OUT."),
        QStringLiteral("sim:IN[,OUT]"));
    const QCommandLineOption servicesOption(QStringLiteral("services"),
        QStringLiteral("Read the service endpoints and keys from FILE."), QStringLiteral("FILE"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
        QStringLiteral("Try every scene without the hardware: a virtual clicker and a window to drive it."));
    const QCommandLineOption checkUpdateOption(QStringLiteral("check-update"),
        QStringLiteral("Check for a newer release now, in the running instance or in a new one."));
    const QCommandLineOption commandOption(QStringLiteral("command"),
        QStringLiteral("Hand VERB to the running instance and end: %1. "
                       "Ends with status 1 when no instance runs.")
            .arg(instanceVerbs().join(QStringLiteral(", "))),
        QStringLiteral("VERB"));
    QCommandLineOption awaitInstanceOption(QStringLiteral("await-instance"),
        QStringLiteral("Wait for a running instance to end before starting."));
    awaitInstanceOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption runModeOption(QStringLiteral("runMode"),
        QStringLiteral("How the application was started."), QStringLiteral("MODE"));
    runModeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(receiverOption);
    parser.addOption(servicesOption);
    parser.addOption(demoOption);
    parser.addOption(runModeOption);
    parser.addOption(checkUpdateOption);
    parser.addOption(commandOption);
    parser.addOption(awaitInstanceOption);
    // Qt's own options; QApplication reads them from the same arguments.
    for (const char *qtOption : {"platform", "display", "style"}) {
        // Undeclared, these would make parse() fail as unknown options. The value name makes each
        // of them take the next word, so the "xcb" of "-platform xcb" is not left over as a
        // positional argument.
        QCommandLineOption option(QString::fromLatin1(qtOption), QString(), QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // Without a QCoreApplication the parser cannot know the program's name.
    result.helpText = parser.helpText();
    // Without the multiline option, ^ matches only at the very start of the text, so just the
    // program name in the first line is replaced.
    static const QRegularExpression usageLine(QStringLiteral("^Usage: \\S+"));
    result.helpText.replace(usageLine, QStringLiteral("Usage: presenter"));

    // parse() reports a problem by returning false, where process() would print it and end the
    // program itself.
    if (!parser.parse(arguments)) {
        result.outcome = Outcome::Error;
        result.error = parser.errorText();
        result.suggestHelp = true;
        return result;
    }
    if (parser.isSet(helpOption)) {
        result.outcome = Outcome::ShowHelp;
        return result;
    }
    // addHelpOption() registered this option together with --help but returned only the latter, so
    // it has to be looked up by name.
    if (parser.isSet(QStringLiteral("help-all"))) {
        result.outcome = Outcome::ShowHelp;
        result.helpText
            += QStringLiteral("\nToolkit options, as in every Qt application:\n"
                              "  -platform <NAME>           The display platform: xcb, or offscreen for\n"
                              "                             the device link without any window.\n"
                              "  -display <DISPLAY>         The X display to use.\n"
                              "  -style <STYLE>             The widget style.\n");
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.outcome = Outcome::ShowVersion;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.outcome = Outcome::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        result.suggestHelp = true;
        return result;
    }
    // parseReceiver() also fills the simulated fields, and the checks on --demo and on the input
    // file below depend on them, so it has to run first.
    if (parser.isSet(receiverOption) && !parseReceiver(parser.value(receiverOption), result)) {
        result.outcome = Outcome::Error;
        result.error = QStringLiteral("Malformed value '%1' for option '--receiver': expected sim:IN[,OUT].")
                           .arg(parser.value(receiverOption));
        result.suggestHelp = true;
        return result;
    }
    if (parser.isSet(servicesOption)) {
        result.servicesFile = parser.value(servicesOption);
        // An empty value given on purpose would otherwise look the same as the option left out.
        if (result.servicesFile.isEmpty()) {
            result.outcome = Outcome::Error;
            result.error = QStringLiteral("Empty value for option '--services'.");
            return result;
        }
    }
    result.demo = parser.isSet(demoOption);
    if (result.demo && result.simulatedReceiver) {
        result.outcome = Outcome::Error;
        result.error = QStringLiteral("Options '--demo' and '--receiver' cannot be used together.");
        return result;
    }
    // A simulated receiver with nothing to read would run on without any.
    if (result.simulatedReceiver && !QFileInfo::exists(result.simulatedInput)) {
        result.outcome = Outcome::Error;
        result.error
            = QStringLiteral("No such file '%1' for option '--receiver'.").arg(result.simulatedInput);
        return result;
    }
    result.runMode = parser.value(runModeOption);
    // value() is empty when the option is absent, and gives the last value when it is repeated.
    result.platform = parser.value(QStringLiteral("platform"));
    result.checkUpdate = parser.isSet(checkUpdateOption);
    result.awaitInstance = parser.isSet(awaitInstanceOption);
    if (parser.isSet(commandOption)) {
        result.command = parser.value(commandOption);
        if (!instanceCommandOf(result.command)) {
            result.outcome = Outcome::Error;
            // The two-argument arg() fills both places in one pass, so a "%2" typed as part of the
            // verb stays as typed. Two chained calls would put the list of verbs into it.
            result.error = QStringLiteral("Unknown verb '%1' for option '--command': expected one of %2.")
                               .arg(result.command, instanceVerbs().join(QStringLiteral(", ")));
            result.suggestHelp = true;
            return result;
        }
    }
    // The outcome still has its initial value, Run.
    return result;
}

} // namespace Presenter
