// A second process for the single-instance test: claims the instance and,
// when another holds it, asks that one to come forward or hands it a
// command. Prints what happened.
//   singleinstance_peer NAME [command VERB | await MS]
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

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
        std::puts("first");
        return 0;
    }
    if (mode == u"command") {
        std::puts(instance.sendCommand(args.value(3)) ? "second: command taken" : "second: no answer");
        return 3;
    }
    std::puts(instance.activateFirst() ? "second: first answered" : "second: no answer");
    return 3;
}
