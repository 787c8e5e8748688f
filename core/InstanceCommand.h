#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Presenter {

class AppDelegate;

// What a later start of the application may ask the running instance to do,
// by the verb it sends over the single-instance channel (`presenter
// --command VERB`, and --check-update). New verbs go here, into the table in
// InstanceCommandVerbs.cpp and into dispatchInstanceCommand, nowhere else.
enum class InstanceCommand {
    Settings,
    BlackScreen,
    ScreenTimer,
    Markup,
    Quit,
    CheckUpdate,
    TimerRestart,
    TimerPause,
    TimerResume,
};

QString verbOf(InstanceCommand command);
std::optional<InstanceCommand> instanceCommandOf(const QString &verb);
// Every verb, in the order the help lists them.
QStringList instanceVerbs();

// Carries out a command in this instance; an unknown verb is logged and
// ignored. Answers whether it was known.
bool dispatchInstanceCommand(AppDelegate &delegate, const QString &verb);

} // namespace Presenter
