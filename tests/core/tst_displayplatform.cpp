/*
 * Checks two functions that work on plain strings and need no display. One judges a platform name
 * as it may be given to the toolkit, with options or as a list. The other takes an argument vector
 * like main's and returns it without the -platform option, whichever way its value is attached.
 */
#include "core/Application.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Presenter;

// Which display platforms the application runs on as chosen, and the
// toolkit's -platform option taken out of the arguments when it is not.
class TestDisplayPlatform : public QObject
{
    Q_OBJECT

private slots:
    void usable_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("usable");
        QTest::newRow("xcb") << "xcb" << true;
        // What follows the colon is options and does not affect the answer.
        QTest::newRow("offscreen with options") << "offscreen:configfile=/tmp/d.json" << true;
        // The first name in a list decides: this one is usable, while "wayland;xcb" below is not.
        QTest::newRow("xcb first in a list") << "xcb;wayland" << true;
        QTest::newRow("wayland") << "wayland" << false;
        QTest::newRow("wayland first in a list") << "wayland;xcb" << false;
        QTest::newRow("wayland-egl") << "wayland-egl" << false;
        QTest::newRow("minimal") << "minimal" << false;
        // The whole name has to match; beginning with xcb is not enough.
        QTest::newRow("xcb as a prefix only") << "xcbx" << false;
    }

    void usable()
    {
        QFETCH(QString, platform);
        QFETCH(bool, usable);
        QCOMPARE(isUsableDisplayPlatform(platform), usable);
    }

    void platformOptionDropped_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("separate value") << QStringList{"presenter", "-platform", "wayland", "--demo"}
                                        << QStringList{"presenter", "--demo"};
        // The value is part of the same argument, so just one argument goes and "--receiver" after
        // it stays. In the separate form above two go.
        QTest::newRow("double dash, joined") << QStringList{"presenter", "--platform=wayland", "--receiver",
            "sim:in"} << QStringList{"presenter", "--receiver", "sim:in"};
        // There is no value to drop, and nothing may be read beyond the last argument.
        QTest::newRow("last, without a value")
            << QStringList{"presenter", "-platform"} << QStringList{"presenter"};
        // The argument begins with the option's name but is neither exactly it nor followed by an
        // equals sign, so it stays.
        QTest::newRow("another option's value") << QStringList{"presenter", "--services", "-platform.conf"}
                                                << QStringList{"presenter", "--services", "-platform.conf"};
    }

    void platformOptionDropped()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        // Owns the characters that argv points into, so it has to outlive the loop over the result
        // and stay unchanged once the pointers are taken.
        std::vector<QByteArray> bytes;
        for (const QString &argument : std::as_const(arguments))
            bytes.push_back(argument.toLocal8Bit());
        // Holds one pointer for each argument and, unlike main's argv, no null pointer at the end.
        std::vector<char *> argv;
        for (QByteArray &argument : bytes)
            argv.push_back(argument.data());
        QStringList result;
        for (const char *argument : withoutPlatformOption(argv))
            result << QString::fromLocal8Bit(argument);
        QCOMPARE(result, kept);
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestDisplayPlatform)
#include "tst_displayplatform.moc"
