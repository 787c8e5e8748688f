// What the README, the manual page and the user guide say that a command
// or the code can check: options, verbs, paths and messages.
#include "core/AppDelegate.h"
#include "core/InstanceCommand.h"
#include "device/VirtualClicker.h"
#include "diagnostics/Logger.h"
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/MenuEntry.h"

#include "tests/support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Presenter;

namespace {

QString document(const char *relative)
{
    QFile file(QStringLiteral(PRESENTER_SOURCE_DIR "/") + QLatin1String(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", relative);
    return QString::fromUtf8(file.readAll());
}

// The name alone, not part of a longer one ("--help" in "--help-all").
QRegularExpression wholeWord(const QString &name)
{
    return QRegularExpression(
        QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(name) + QStringLiteral("(?![\\w-])"));
}

// The manual page's text as roff writes a dash.
QString roff(QString text)
{
    return text.replace(u'-', QStringLiteral("\\-"));
}

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run presenter(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PRESENTER_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(10000))
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A path function's answer with one XDG folder set to a place of the test's.
QString under(const char *variable, const QString &folder, const std::function<QString()> &path)
{
    const QByteArray saved = qgetenv(variable);
    qputenv(variable, QFile::encodeName(folder));
    const QString answer = path();
    qputenv(variable, saved);
    return answer;
}

} // namespace

Q_DECLARE_METATYPE(std::function<QString()>)

class TestDocs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(false); }

    // Every option --help shows is in the README and the manual page.
    void options_data()
    {
        QTest::addColumn<QString>("option");
        const Run help = presenter({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]+)"));
        QStringList seen;
        for (auto it = option.globalMatch(help.out); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!seen.contains(name))
                seen << name;
        }
        QVERIFY(seen.size() >= 8);
        for (const QString &name : seen)
            QTest::newRow(qPrintable(name)) << name;
    }
    void options()
    {
        QFETCH(QString, option);
        QVERIFY2(document("README.md").contains(wholeWord(option)), qPrintable(option));
        QVERIFY2(document("resources/man/presenter.1").contains(roff(option)), qPrintable(option));
    }

    // Every verb of --command is in the README's table, the manual page and
    // the guide, in both languages of the guide.
    void verbs_data()
    {
        QTest::addColumn<QString>("verb");
        for (const QString &verb : instanceVerbs())
            QTest::newRow(qPrintable(verb)) << verb;
    }
    void verbs()
    {
        QFETCH(QString, verb);
        QVERIFY(document("README.md").contains(QStringLiteral("| `%1` |").arg(verb)));
        QVERIFY(document("resources/man/presenter.1").contains(QStringLiteral(".B ") + roff(verb) + u'\n'));
        // The guide's sentence on --command, its string pieces joined.
        QString guide = document("tools/help-guide/main.cpp");
        guide.replace(QRegularExpression(QStringLiteral("\"\\s*\"")), QString());
        for (const char *sentence :
            {"--command VERB' drives it: ([^.]+)\\.", "--command 命令”控制它：([^。]+)。"}) {
            const QRegularExpressionMatch match
                = QRegularExpression(QString::fromUtf8(sentence)).match(guide);
            QVERIFY2(match.hasMatch(), sentence);
            QVERIFY2(match.captured(1).contains(wholeWord(verb)), qPrintable(match.captured(1)));
        }
    }

    // The paths the README's table (and the manual page, where it names
    // them) give are where the program puts its files.
    void paths_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<std::function<QString()>>("path");
        QTest::addColumn<QString>("manPage"); // how the manual page names it, if it does
        QTest::newRow("start at login")
            << "XDG_CONFIG_HOME"
            << "autostart/presenter.desktop" << std::function<QString()>(&AutostartEntry::defaultPath)
            << "~/.config/autostart/presenter.desktop";
        QTest::newRow("menu entry after an update")
            << "XDG_DATA_HOME"
            << "applications/presenter.desktop" << std::function<QString()>(&MenuEntry::defaultPath) << "";
        QTest::newRow("the demo clicker's key bindings")
            << "XDG_STATE_HOME"
            << "presenter/demo-clicker" << std::function<QString()>(&ClickerMemory::defaultPath) << "";
        QTest::newRow("the guide's mark")
            << "XDG_DATA_HOME"
            << "presenter/guide-opened" << std::function<QString()>(&AppDelegate::defaultGuideMarker)
            << "~/.local/share/presenter/guide\\-opened";
        QTest::newRow("daily log") << "XDG_CACHE_HOME"
                                   << "presenter" << std::function<QString()>(&Logger::defaultDirectory)
                                   << "~/.cache/presenter/";
    }
    void paths()
    {
        QFETCH(QString, variable);
        QFETCH(QString, relative);
        QFETCH(std::function<QString()>, path);
        QFETCH(QString, manPage);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QCOMPARE(under(qPrintable(variable), folder.path(), path), folder.path() + u'/' + relative);
        const QString readme = document("README.md");
        QVERIFY2(readme.contains(QStringLiteral("`$%1/%2").arg(variable, relative)), qPrintable(relative));
        if (!manPage.isEmpty())
            QVERIFY2(document("resources/man/presenter.1").contains(manPage), qPrintable(manPage));
    }

    // What the program says and how it ends, as the README and the manual
    // page tell it.
    void messages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("errorLines");
        QTest::addColumn<QString>("readme"); // the README's words for it
        QTest::newRow("wrong option")
            << QStringList{"--nope"} << 2 << 1
            << "A wrong option or value ends it with one line on standard error and "
               "exit status 2";
        QTest::newRow("wrong value") << QStringList{"--receiver", "usb"} << 2 << 1
                                     << "A wrong option or value ends it with one line on standard error and "
                                        "exit status 2";
        QTest::newRow("command, no instance") << QStringList{"--command",
            "settings"} << 1 << 1 << "with no instance running it prints one line and ends with status 1";
        QTest::newRow("no display")
            << QStringList{} << 1 << 1
            << "Without any X display Presenter says `presenter: no X display; start it "
               "in a desktop session` and ends with status 1";
        QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << 0 << "`--help-all` adds the toolkit's";
    }
    void messages()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(int, errorLines);
        QFETCH(QString, readme);
        QTemporaryDir runtime; // no instance answers here
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const Run run = presenter(arguments);
        QCOMPARE(run.status, status);
        QCOMPARE(run.err.count(u'\n'), errorLines);
        // The README wraps its lines; the claim is read across them.
        QString text = document("README.md");
        text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        QVERIFY2(text.contains(readme), qPrintable(readme));
    }

    // Nothing is said twice: no paragraph of the README repeats.
    void readmeSaysEachThingOnce()
    {
        const QStringList paragraphs = document("README.md").split(QStringLiteral("\n\n"));
        QStringList seen;
        for (const QString &paragraph : paragraphs) {
            const QString text = paragraph.simplified();
            if (text.size() < 80)
                continue;
            QVERIFY2(!seen.contains(text), qPrintable(text.left(80)));
            seen << text;
        }
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestDocs)
#include "tst_docs.moc"
