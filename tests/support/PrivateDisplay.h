#pragma once

// The main function of a test binary that drives an X display as a user
// would (keys, clicks, pointer moves, activating windows). It runs only on a
// display that tests/support/with-xvfb.sh started for it: the wrapper marks
// the root window of each display it starts with a random token and passes
// the token in PRESENTER_TEST_DISPLAY_TOKEN. A developer's desktop carries no
// such mark, so the binary started there by hand says why and ends instead
// of typing into it.

#include "tests/support/TestMain.h"

#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace Presenter::Testing {

// Empty when DISPLAY carries this run's mark; otherwise why it is refused.
inline QString privateDisplayRefusal()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString token = qEnvironmentVariable("PRESENTER_TEST_DISPLAY_TOKEN");
    if (display.isEmpty())
        return QStringLiteral("no X display is set");
    if (token.isEmpty())
        return QStringLiteral("display %1 was not started for this test").arg(display);
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        {QStringLiteral("-display"), display, QStringLiteral("-root"),
            QStringLiteral("PRESENTER_TEST_DISPLAY_TOKEN")});
    if (!xprop.waitForFinished(10000) || xprop.exitStatus() != QProcess::NormalExit || xprop.exitCode() != 0)
        return QStringLiteral("cannot read the root window of display %1").arg(display);
    if (!xprop.readAllStandardOutput().contains('"' + token.toLatin1() + '"'))
        return QStringLiteral("display %1 does not carry this run's mark").arg(display);
    return {};
}

inline void requirePrivateDisplay()
{
    const QString refusal = privateDisplayRefusal();
    if (refusal.isEmpty())
        return;
    std::fprintf(stderr,
        "refusing to run: %s; this test types and clicks, run it under tests/support/with-xvfb.sh\n",
        qPrintable(refusal));
    std::exit(1);
}

} // namespace Presenter::Testing

#define PRESENTER_PRIVATE_DISPLAY_TEST_MAIN(TestObject)                                                      \
    QTEST_MAIN_WRAPPER(TestObject, ::Presenter::Testing::requirePrivateDisplay();                            \
                       PRESENTER_PRIVATE_HOME QTEST_MAIN_SETUP())
