/*
 * Checks the program's command line at two levels: the parser is called in process on tables of
 * arguments, and the built executable is run as a child to check its exit status and both output
 * streams. Each slot ending in _data fills the table for the slot it is named after, and Qt Test
 * runs that slot once per row. A temporary folder, made the current directory before the first
 * test, holds the input files that relative names in the rows refer to. Parser tests put the
 * program name in front of the row's arguments, while QProcess supplies it for the child.
 */
#include "base/Version.h"
#include "core/CommandLine.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Presenter::CommandLine;
using Outcome = Presenter::CommandLine::Outcome;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void demo_data();
    void demo();
    void upgradeOptions_data();
    void upgradeOptions();
    void command_data();
    void command();
    void binary_data();
    void binary();
    void help_data();
    void help();

private:
    // The simulated receiver's input must exist; the tests run in here.
    QTemporaryDir m_dir;
};

// Qt Test runs this once before the other slots and their tables, so rows may already use the
// folder. A failure here ends the run instead of letting the rows fail on missing files.
void TestCommandLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // Opening for writing is enough to create each file, which stays empty. Both are ordinary
    // files, in.fifo too.
    for (const char *name : {"in", "in.fifo"}) {
        QFile file(QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

// The last three columns are what parse stores on success. Error rows leave them empty, as the
// test returns before it compares them.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("errorNames"); // the error line must name this
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("services");

    // Outcomes are kept as int, so the table and its failure messages need no support for the enum
    // type.
    const int run = int(Outcome::Run), err = int(Outcome::Error);
    QTest::newRow("nothing") << QStringList{} << run << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("help") << QStringList{"--help"} << int(Outcome::ShowHelp) << ""
                          << ""
                          << ""
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << int(Outcome::ShowVersion) << ""
                             << ""
                             << ""
                             << "";
    // An absolute path here, a relative one in the next row: both forms must come back exactly as
    // given.
    const QString in = m_dir.filePath(QStringLiteral("in"));
    QTest::newRow("sim in only") << QStringList{"--receiver", "sim:" + in} << run << "" << in << ""
                                 << "";
    // The comma splits the value into in.fifo and out.txt. Nothing creates out.txt, so an output
    // that does not exist yet must be accepted, unlike an input.
    QTest::newRow("sim in and out") << QStringList{"--receiver=sim:in.fifo,out.txt"} << run << ""
                                    << "in.fifo"
                                    << "out.txt"
                                    << "";
    // The test does not create this file. The path is expected back as given.
    QTest::newRow("services") << QStringList{"--services", "/etc/p.conf"} << run << ""
                              << ""
                              << ""
                              << "/etc/p.conf";
    // Written into the autostart entry with a single dash.
    QTest::newRow("autostart run mode") << QStringList{"-runMode", "autoLaunched"} << run << ""
                                        << ""
                                        << ""
                                        << "";
    // An option of the toolkit, with its value, must pass the parser and not be refused as unknown
    // or as a stray argument.
    QTest::newRow("qt platform option") << QStringList{"-platform", "offscreen"} << run << ""
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << err << "bogus"
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("missing value") << QStringList{"--receiver"} << err << "receiver"
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("not sim") << QStringList{"--receiver", "hid:0"} << err << "receiver"
                             << ""
                             << ""
                             << "";
    // The prefix is right but no input follows it, which is malformed and not a request for a
    // default.
    QTest::newRow("sim without input") << QStringList{"--receiver", "sim:"} << err << "receiver"
                                       << ""
                                       << ""
                                       << "";
    // A comma announces an output, so an empty one is refused and not read as if it had been left
    // out.
    QTest::newRow("sim empty output") << QStringList{"--receiver", "sim:a,"} << err << "receiver"
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("sim three parts") << QStringList{"--receiver", "sim:a,b,c"} << err << "receiver"
                                     << ""
                                     << ""
                                     << "";
    // The value is well formed, but the folder has no such file. The message has to name the file,
    // so the user sees which path failed.
    QTest::newRow("sim input missing") << QStringList{"--receiver", "sim:absent.txt"} << err << "absent.txt"
                                       << ""
                                       << ""
                                       << "";
    // Given but empty, which differs from leaving the option out: that is a normal run with an
    // empty servicesFile.
    QTest::newRow("empty services") << QStringList{"--services="} << err << "services"
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("stray argument") << QStringList{"file.pptx"} << err << "file.pptx"
                                    << ""
                                    << ""
                                    << "";
}

// An error row is checked for its message and ends there; a row of another outcome is checked for
// the stored values.
void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(int, outcome);
    QFETCH(QString, errorNames);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, services);

    // The parser expects a whole argument list, program name first. Without this the row's first
    // option would stand in the name's place.
    args.prepend(QStringLiteral("presenter"));
    const CommandLine line = CommandLine::parse(args);
    QCOMPARE(int(line.outcome), outcome);
    if (outcome == int(Outcome::Error)) {
        // A part of the message is enough here; the exact wording is pinned by the rows of
        // binary_data.
        QVERIFY2(line.error.contains(errorNames), qPrintable(line.error));
        // The message carries no line break of its own. The executable's output ends with one, so
        // a break here would spoil the single line.
        QVERIFY(!line.error.contains(QLatin1Char('\n')));
        return;
    }
    // The table has no column for this flag: an expected input means a simulated receiver, an
    // empty one means none.
    QCOMPARE(line.simulatedReceiver, !input.isEmpty());
    QCOMPARE(line.simulatedInput, input);
    QCOMPARE(line.simulatedOutput, output);
    QCOMPARE(line.servicesFile, services);
}

// Where error is true the demo column is not compared.
void TestCommandLine::demo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("error");
    QTest::newRow("without") << QStringList{} << false << false;
    QTest::newRow("demo") << QStringList{"--demo"} << true << false;
    QTest::newRow("demo with services") << QStringList{"--demo", "--services", "s.conf"} << true << false;
    // The file in exists, so the refusal can only come from the two options being used together,
    // not from a missing input.
    QTest::newRow("demo with receiver") << QStringList{"--demo", "--receiver", "sim:in"} << false << true;
}

void TestCommandLine::demo()
{
    QFETCH(QStringList, args);
    QFETCH(bool, demo);
    QFETCH(bool, error);
    args.prepend(QStringLiteral("presenter"));
    const CommandLine line = CommandLine::parse(args);
    QCOMPARE(line.outcome == Outcome::Error, error);
    if (error)
        QVERIFY2(line.error.contains(QLatin1String("demo")), qPrintable(line.error));
    else
        QCOMPARE(line.demo, demo);
}

void TestCommandLine::upgradeOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("checkUpdate");
    QTest::addColumn<bool>("awaitInstance");
    QTest::newRow("neither") << QStringList{} << false << false;
    QTest::newRow("check for updates") << QStringList{"--check-update"} << true << false;
    // The waiting option stands beside an ordinary one, and must neither stop the run nor be taken
    // as a request for an update check.
    QTest::newRow("restart after an update")
        << QStringList{"--services", "s.conf", "--await-instance"} << false << true;
}

void TestCommandLine::upgradeOptions()
{
    QFETCH(QStringList, args);
    QFETCH(bool, checkUpdate);
    QFETCH(bool, awaitInstance);
    args.prepend(QStringLiteral("presenter"));
    const CommandLine line = CommandLine::parse(args);
    QCOMPARE(int(line.outcome), int(CommandLine::Outcome::Run));
    QCOMPARE(line.checkUpdate, checkUpdate);
    QCOMPARE(line.awaitInstance, awaitInstance);
    // Only the user's option is in the help.
    QVERIFY(line.helpText.contains(QLatin1String("--check-update")));
    QVERIFY(!line.helpText.contains(QLatin1String("--await-instance")));
}

void TestCommandLine::command_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("verb"); // empty: the line is refused
    // Each verb names its row and is also the expected result. The same list, in this order, is
    // spelled out in the unknown verb row of binary_data, so a new verb has to be added in both
    // places.
    for (const char *verb : {"settings", "black-screen", "screen-timer", "markup", "quit", "check-update",
             "timer-restart", "timer-pause", "timer-resume"})
        QTest::newRow(verb) << QStringList{"--command", verb} << QString::fromLatin1(verb);
    QTest::newRow("joined") << QStringList{"--command=markup"} << "markup";
    QTest::newRow("unknown verb") << QStringList{"--command", "reboot"} << "";
    // Verbs are matched by case: quit is accepted above, Quit is not.
    QTest::newRow("upper case") << QStringList{"--command", "Quit"} << "";
    QTest::newRow("empty") << QStringList{"--command="} << "";
    QTest::newRow("no verb") << QStringList{"--command"} << "";
}

void TestCommandLine::command()
{
    QFETCH(QStringList, args);
    QFETCH(QString, verb);
    args.prepend(QStringLiteral("presenter"));
    const CommandLine line = CommandLine::parse(args);
    if (verb.isEmpty()) {
        QCOMPARE(int(line.outcome), int(CommandLine::Outcome::Error));
        // The message must name the option, whether the verb is unknown, empty or absent.
        QVERIFY2(line.error.contains(QLatin1String("command")), qPrintable(line.error));
        return;
    }
    QCOMPARE(int(line.outcome), int(CommandLine::Outcome::Run));
    QCOMPARE(line.command, verb);
    // The help lists every verb.
    QVERIFY(line.helpText.contains(verb));
}

// Expected texts are complete, line ends included. The exit status is 0 for a request that was
// answered, 2 for a line that is refused, and 1 for a good line that cannot be carried out, such
// as one without a display.
void TestCommandLine::binary_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutText");
    QTest::addColumn<QString>("stderrText");

    // Taken from the version function and not written out, so the row holds when the version
    // changes.
    QTest::newRow("version") << QStringList{"--version"} << 0 << Presenter::runningVersion() + "\n"
                             << "";
    // One line, as the README says.
    const QString tryHelp = QStringLiteral(" Try 'presenter --help'.\n");
    QTest::newRow("unknown") << QStringList{"--nope"} << 2 << ""
                             << "presenter: Unknown option 'nope'." + tryHelp;
    QTest::newRow("malformed")
        << QStringList{"--receiver", "usb"} << 2 << ""
        << "presenter: Malformed value 'usb' for option '--receiver': expected sim:IN[,OUT]." + tryHelp;
    // A missing file is no mistake in the syntax, so this message ends without the hint at the
    // help that the malformed value gets.
    QTest::newRow("sim input missing") << QStringList{"--receiver", "sim:absent.txt"} << 2 << ""
                                       << "presenter: No such file 'absent.txt' for option '--receiver'.\n";
    // Checked before the toolkit starts: one line, not an unseen process.
    QTest::newRow("no display") << QStringList{} << 1 << ""
                                << "presenter: no X display; start it in a desktop session\n";
    // A command needs no display, only the running instance.
    QTest::newRow("command, no instance")
        << QStringList{"--command", "black-screen"} << 1 << ""
        << "presenter: no running instance to take the command 'black-screen'.\n";
    // An unknown verb is refused as a bad line, status 2, while the known verb above gets as far
    // as looking for an instance and ends with 1.
    QTest::newRow("command, unknown verb")
        << QStringList{"--command", "nap"} << 2 << ""
        << "presenter: Unknown verb 'nap' for option '--command': expected one of settings, black-screen, "
           "screen-timer, markup, quit, check-update, timer-restart, timer-pause, timer-resume."
            + tryHelp;
    // The input exists in the working directory, so the line parses and the run reaches the
    // display check: status 1, not 2.
    QTest::newRow("no display, simulated receiver")
        << QStringList{"--receiver", "sim:in"} << 1 << ""
        << "presenter: no X display; start it in a desktop session\n";
}

// The real executable: exit status and one-line messages, with no display.
void TestCommandLine::binary()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutText);
    QFETCH(QString, stderrText);

    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tests may themselves run in a desktop session, whose display the child would otherwise
    // inherit and use.
    env.remove(QStringLiteral("DISPLAY"));
    // An inherited platform choice, for example offscreen, could let the child start without an X
    // display and so miss the message under test.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PRESENTER_BINARY), args);
    // This is false both when the program cannot be started and when it still runs after ten
    // seconds, as it would if it stayed up.
    QVERIFY(process.waitForFinished(10000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), stdoutText);
    // Compared whole, so a stray warning on standard error fails the row too.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), stderrText);
}

void TestCommandLine::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("toolkit"); // the toolkit's options are listed too
    QTest::newRow("--help") << "--help" << false;
    QTest::newRow("-h") << "-h" << false;
    QTest::newRow("--help-all") << "--help-all" << true;
}

// The help names the program, though no application object exists yet,
// and nothing starts after it.
void TestCommandLine::help()
{
    QFETCH(QString, option);
    QFETCH(bool, toolkit);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PRESENTER_BINARY), {option});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    // Help that was asked for goes to standard output and leaves the error stream empty.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(text.startsWith(QLatin1String("Usage: presenter [options]\n")), qPrintable(text));
    for (const char *option : {"--demo", "--receiver", "--services", "--version", "--help-all"})
        QVERIFY2(text.contains(QLatin1String(option)), option);
    // These must be present for --help-all and absent for the other two. The search is for plain
    // text, so a new program option such as --style would contain -style and fail the shorter
    // helps.
    for (const char *option : {"-platform", "-display", "-style"})
        QCOMPARE(text.contains(QLatin1String(option)), toolkit);
}

PRESENTER_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
