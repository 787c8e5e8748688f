// A second process for the single-instance test: claims the instance and,
// when another holds it, asks that one to come forward or hands it a
// command. Prints what happened.
//   singleinstance_peer NAME [command VERB | await MS | serve SPARE]
// With serve, it holds the instance with only SPARE file descriptors left
// under its limit, prints every command it takes and ends on "quit".
#include "diagnostics/Log.h"
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Presenter::SingleInstance instance(args.value(1));
    const QString mode = args.value(2);
    int waitMs = 0;
    if (mode == u"await") {
        waitMs = args.value(3).toInt();
        std::puts("waiting");
        std::fflush(stdout);
    }
    if (instance.claim(waitMs)) {
        if (mode != u"serve") {
            std::puts("first");
            return 0;
        }
        // The log is open before the descriptors run short, as in the
        // application.
        Presenter::logWrite("serving");
        // One request served first: the undefined-behaviour sanitizer's
        // type checks need descriptors the first time they meet a type and
        // would fail for want of them, not for a fault.
        bool warm = false;
        QObject::connect(
            &instance, &Presenter::SingleInstance::activationRequested, &app, [&] { warm = true; });
        QLocalSocket self;
        self.connectToServer(instance.socketPath());
        self.write("activate\n");
        self.flush();
        QDeadlineTimer deadline(5000);
        while (!warm && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        self.abort();
        const rlimit limit = {rlim_t(QDir(QStringLiteral("/proc/self/fd")).count() + args.value(3).toInt()),
            rlim_t(QDir(QStringLiteral("/proc/self/fd")).count() + args.value(3).toInt())};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            std::puts("setrlimit failed");
            return 4;
        }
        QObject::connect(
            &instance, &Presenter::SingleInstance::commandReceived, &app, [&](const QString &verb) {
                std::printf("command %s\n", qPrintable(verb));
                std::fflush(stdout);
                if (verb == u"quit")
                    app.quit();
            });
        std::puts("serving");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == u"command") {
        QString reason;
        switch (instance.sendCommand(args.value(3), 3000, &reason)) {
        case Presenter::SingleInstance::Reply::Taken:
            std::puts("second: command taken");
            break;
        case Presenter::SingleInstance::Reply::Refused:
            std::printf("second: refused: %s\n", qPrintable(reason));
            break;
        case Presenter::SingleInstance::Reply::NoAnswer:
            std::puts("second: no answer");
            break;
        }
        return 3;
    }
    std::puts(instance.activateFirst() ? "second: first answered" : "second: no answer");
    return 3;
}
