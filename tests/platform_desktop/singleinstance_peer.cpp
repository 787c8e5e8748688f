// A second process for the single-instance test: claims the instance and,
// when another holds it, asks that one to come forward. Prints what happened.
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Presenter::SingleInstance instance(app.arguments().value(1));
    if (instance.claim()) {
        std::puts("first");
        return 0;
    }
    std::puts(instance.activateFirst() ? "second: first answered" : "second: no answer");
    return 3;
}
