#pragma once

// The main functions of the test binaries. Each points HOME and every XDG
// folder at a fresh temporary directory before anything else runs, so a test
// binary started by hand in a real session is as harmless as one started by
// CTest: whatever it writes, reads back or deletes lies below that directory,
// which goes when the binary ends.

#include "diagnostics/Logger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace Presenter::Testing {

class PrivateHome
{
public:
    PrivateHome()
        : m_dir(QDir::tempPath() + QStringLiteral("/presenter-test-XXXXXX"))
    {
        if (!m_dir.isValid()) {
            std::fprintf(
                stderr, "no temporary folder for the test's home: %s\n", qPrintable(m_dir.errorString()));
            std::exit(1);
        }
        point("HOME", QString());
        point("XDG_CACHE_HOME", QStringLiteral("cache"));
        point("XDG_CONFIG_HOME", QStringLiteral("config"));
        point("XDG_DATA_HOME", QStringLiteral("data"));
        point("XDG_STATE_HOME", QStringLiteral("state"));
        // No settings of the machine leak in through the system folders.
        point("XDG_CONFIG_DIRS", QStringLiteral("etc-xdg"));
        point("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        sealBuses();
        // Windows stay off the user's screen: the offscreen display, the same
        // everywhere, whatever platform a desktop session names, unless the
        // display wrapper started a display for this run (it passes its mark).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
            || qEnvironmentVariableIsEmpty("PRESENTER_TEST_DISPLAY_TOKEN"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Rows of a table log the same lines many times a second; grouped,
        // a row's own line would go missing whenever the machine is fast.
        Logger::Limits limits;
        limits.repeatsPerSecond = 0;
        Logger::setSharedLimits(limits);
    }

    QString path() const { return m_dir.path(); }

private:
    // A session bus is the test's own only when with-session-bus.sh started
    // it. Any other (the desktop's, or one libdbus would start by itself on
    // an X display, with every service of the machine) is replaced by an
    // address where nothing listens; so is the system bus, which no test needs.
    void sealBuses()
    {
        const QByteArray ours = qgetenv("PRESENTER_TEST_BUS");
        if (ours.isEmpty() || qgetenv("DBUS_SESSION_BUS_ADDRESS") != ours)
            qputenv("DBUS_SESSION_BUS_ADDRESS", deadAddress("no-session-bus"));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", deadAddress("no-system-bus"));
    }
    QByteArray deadAddress(const char *name) const
    {
        return "unix:path="
            + QFile::encodeName(m_dir.filePath(QStringLiteral("runtime/") + QLatin1String(name)));
    }

    void point(const char *variable, const QString &folder)
    {
        const QString path = folder.isEmpty() ? m_dir.path() : m_dir.filePath(folder);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }

    QTemporaryDir m_dir;
};

} // namespace Presenter::Testing

// For a program that tools/deps.sh installs: by hand its absence skips the
// test and says why; in CI (CI=true), where tools/deps.sh ran first, it fails.
#define PRESENTER_MISSING_TOOL(message)                                                                      \
    do {                                                                                                     \
        if (qgetenv("CI") == "true")                                                                         \
            QFAIL(message);                                                                                  \
        QSKIP(message);                                                                                      \
    } while (false)

// Function-local static: set up before the application object and removed
// only after everything main created is gone.
#define PRESENTER_PRIVATE_HOME static const ::Presenter::Testing::PrivateHome presenterPrivateHome;

// Drop-in replacements of QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.
#define PRESENTER_TEST_MAIN(TestObject)                                                                      \
    QTEST_MAIN_WRAPPER(TestObject, PRESENTER_PRIVATE_HOME QTEST_MAIN_SETUP())
#define PRESENTER_TEST_GUILESS_MAIN(TestObject)                                                              \
    QTEST_MAIN_WRAPPER(TestObject, PRESENTER_PRIVATE_HOME QTEST_QAPP_SETUP(QCoreApplication))
#define PRESENTER_TEST_APPLESS_MAIN(TestObject) QTEST_MAIN_WRAPPER(TestObject, PRESENTER_PRIVATE_HOME)
