/*
 * Checks how a session is recognised as running under XWayland, which program code a window's
 * names give, what is read from an os-release text, and how the autostart entry is quoted and
 * written. Qt Test runs each slot once for every row of the slot with the same name plus "_data",
 * so a new case is usually just a new row. The detection, parsing and quoting checks hand their
 * input over as arguments. The autostart checks work on real files in temporary folders, and one
 * of them changes XDG_CONFIG_HOME for a moment.
 */
#include "platform/desktop/AutostartEntry.h"
#include "platform/desktop/OsRelease.h"
#include "platform/desktop/PresentationPrograms.h"
#include "platform/desktop/WaylandSession.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

// The small desktop pieces that are plain data: the program table, the
// system name and the autostart entry.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

private slots:
    // The answer is true when the platform is "xcb" and either the session type says Wayland or
    // the display name is not blank. No row pairs the type "x11" with a real socket name, so which
    // of the two wins is not settled here.
    void waylandSession_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("wayland");
        // Plain literals can fill a QString column because QTest converts them; the QByteArray
        // columns need the type spelled out.
        QTest::newRow("x11 session") << QByteArray("x11") << QByteArray() << "xcb" << false;
        QTest::newRow("nothing said") << QByteArray() << QByteArray() << "xcb" << false;
        QTest::newRow("wayland session") << QByteArray("wayland") << QByteArray() << "xcb" << true;
        // The session type is compared without regard to case.
        QTest::newRow("type in capitals") << QByteArray("Wayland") << QByteArray() << "xcb" << true;
        // Started from a terminal that lost the session type, the socket
        // still tells.
        QTest::newRow("socket only") << QByteArray() << QByteArray("wayland-0") << "xcb" << true;
        // A display name of one space counts as none.
        QTest::newRow("socket blank") << QByteArray("x11") << QByteArray(" ") << "xcb" << false;
        // Only XWayland withholds: headless runs and native Wayland are
        // something else.
        QTest::newRow("headless") << QByteArray("wayland") << QByteArray("wayland-0") << "offscreen" << false;
        // Has the same session type and socket as the row before; with "xcb" in place of the
        // platform both would be true.
        QTest::newRow("native") << QByteArray("wayland") << QByteArray("wayland-0") << "wayland" << false;
    }
    void waylandSession()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QString, platform);
        QFETCH(bool, wayland);
        QCOMPARE(WaylandSession::detect(sessionType, waylandDisplay, platform), wayland);
    }

    // Matching ignores case, and the class alone is enough: an empty instance with "WPP" still
    // gives FrontAppWps.
    void programCodes_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<quint32>("code");
        // The cast is needed because a row's value must have exactly the type of its column, and
        // QFETCH must name that type again.
        QTest::newRow("wps presentation") << "wpp"
                                          << "Wpp" << quint32(FrontAppWps);
        // The suite's shared window name counts as the presentation program, while the bare "wps"
        // further down does not.
        QTest::newRow("wps tabbed") << "wpsoffice"
                                    << "wpsoffice" << quint32(FrontAppWps);
        QTest::newRow("wps upper case") << ""
                                        << "WPP" << quint32(FrontAppWps);
        QTest::newRow("impress") << "libreoffice-impress"
                                 << "libreoffice-impress" << quint32(FrontAppImpress);
        QTest::newRow("impress by class") << "soffice"
                                          << "LibreOffice-Impress" << quint32(FrontAppImpress);
        QTest::newRow("writer") << "libreoffice-writer"
                                << "libreoffice-writer" << quint32(FrontAppOther);
        QTest::newRow("wps writer") << "wps"
                                    << "Wps" << quint32(FrontAppOther);
        // Names are matched whole: "wpp" at the start of one or the end of the other is not
        // enough.
        QTest::newRow("prefix only") << "wppx"
                                     << "xwpp" << quint32(FrontAppOther);
        QTest::newRow("nothing") << ""
                                 << "" << quint32(FrontAppOther);
    }
    void programCodes()
    {
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(quint32, code);
        QCOMPARE(frontAppCode(instance, windowClass), code);
    }

    // The name comes from NAME and the version from VERSION_ID; a missing key gives an empty
    // string.
    void osRelease_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        // PRETTY_NAME stands first and ends in "NAME", so a search for "NAME=" anywhere in the
        // text would wrongly return the long name.
        QTest::newRow("debian") << QByteArray(
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
            "VERSION_ID=\"12\"\nID=debian\n")
                                << "Debian GNU/Linux"
                                << "12";
        QTest::newRow("bare and single quotes") << QByteArray("NAME=Fedora\nVERSION_ID='39'\n") << "Fedora"
                                                << "39";
        // The text holds NAME="My \"Own\" OS"; the outer quotes go and each \" becomes a plain
        // quote.
        QTest::newRow("escapes") << QByteArray("NAME=\"My \\\"Own\\\" OS\"\n") << "My \"Own\" OS"
                                 << "";
        // The commented-out name comes first and must not win, and a line without an equals sign
        // must not stop the parsing.
        QTest::newRow("comment and junk")
            << QByteArray("# NAME=No\ngarbage\nNAME=Arch Linux\n") << "Arch Linux"
            << "";
        QTest::newRow("empty") << QByteArray() << ""
                               << "";
    }
    void osRelease()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, version);
        const OsRelease release = OsRelease::parse(text);
        QCOMPARE(release.name, name);
        QCOMPARE(release.version, version);
    }

    // The two keys always carry opposite values. Switching off keeps the file and marks it hidden.
    void autostartEntry_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("on") << true << "true"
                            << "false";
        QTest::newRow("off") << false << "false"
                             << "true";
    }
    void autostartEntry()
    {
        QFETCH(bool, on);
        QFETCH(QString, enabled);
        QFETCH(QString, hidden);
        // A fresh account: its configuration folder has no autostart folder yet.
        QTemporaryDir configHome;
        QVERIFY(configHome.isValid());
        // The variable is put back before the first comparison, since a failing QCOMPARE returns
        // at once and would leave it changed for later tests. If it was unset it ends up empty,
        // which the XDG rules treat the same.
        const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        const QString path = AutostartEntry::defaultPath();
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
        QCOMPARE(path, configHome.path() + QStringLiteral("/autostart/presenter.desktop"));
        // Asking for the path must create nothing; making the folder is left to write().
        QVERIFY(!QFileInfo::exists(configHome.filePath(QStringLiteral("autostart"))));

        const AutostartEntry entry(path, QStringLiteral("/opt/presenter/bin/presenter"));
        // Writes the opposite state first, so the values read below can only come from the second
        // write replacing the first.
        QVERIFY(entry.write(!on));
        QVERIFY(entry.write(on)); // replaces, never deletes
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(file.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(file.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString(), enabled);
        QCOMPARE(file.value(QStringLiteral("Hidden")).toString(), hidden);
        // Read as raw bytes too, because QSettings would resolve the quotes and escapes this check
        // is about. The line breaks around the expected text pin it to a whole line, so "Exec="
        // cannot match inside "TryExec=".
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QVERIFY(text.contains("\nExec=\"/opt/presenter/bin/presenter\" -runMode autoLaunched\n"));
        // A removed program leaves an entry the desktop skips.
        QVERIFY(text.contains("\nTryExec=/opt/presenter/bin/presenter\n"));
        // Only the entry itself is left: no temporary file beside it.
        QCOMPARE(
            QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"presenter.desktop"});
    }

    // The result is escaped twice, once for the quoted argument and once for the string value in
    // the file; the C++ literals add a third layer. Quotes are put around every argument, even a
    // plain one.
    void execQuoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/presenter"
                               << "\"/usr/bin/presenter\"";
        QTest::newRow("blank") << "/home/a b/presenter"
                               << "\"/home/a b/presenter\"";
        // $ becomes \$ as an argument, then the backslash is doubled for the file: "/x\\$HOME".
        QTest::newRow("dollar") << "/x$HOME"
                                << "\"/x\\\\$HOME\"";
        QTest::newRow("quote") << "/x\"y"
                               << "\"/x\\\\\"y\"";
        // One backslash becomes two in the argument and four in the file.
        QTest::newRow("backslash") << "/x\\y"
                                   << "\"/x\\\\\\\\y\"";
        // A single percent sign would start a field code such as %f, so it is doubled; no
        // backslash is involved.
        QTest::newRow("percent") << "/100%/p"
                                 << "\"/100%%/p\"";
    }
    void execQuoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(AutostartEntry::quoteExecArgument(argument), quoted);
    }

    // A plain file in the folder's place makes the write fail even for root, whom missing write
    // permission would not stop. write() has to report this by returning false.
    void unwritableFolder()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The folder would have to be below a plain file.
        const AutostartEntry entry(
            blocker + QStringLiteral("/autostart/presenter.desktop"), QStringLiteral("/p"));
        QVERIFY(!entry.write(true));
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
