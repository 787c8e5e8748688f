/*
 * Translates between instance commands and the verbs that name them on the command line. One table
 * serves both directions and the list of verbs, so its row order is also the order of the help.
 */
#include "core/InstanceCommand.h"

#include <array>
#include <utility>

namespace Presenter {

namespace {

constexpr std::array<std::pair<InstanceCommand, const char *>, 9> verbs{{
    {InstanceCommand::Settings, "settings"},
    {InstanceCommand::BlackScreen, "black-screen"},
    {InstanceCommand::ScreenTimer, "screen-timer"},
    {InstanceCommand::Markup, "markup"},
    {InstanceCommand::Quit, "quit"},
    {InstanceCommand::CheckUpdate, "check-update"},
    {InstanceCommand::TimerRestart, "timer-restart"},
    {InstanceCommand::TimerPause, "timer-pause"},
    {InstanceCommand::TimerResume, "timer-resume"},
}};

} // namespace

QString verbOf(InstanceCommand command)
{
    for (const auto &[each, verb] : verbs) {
        if (each == command)
            return QString::fromLatin1(verb);
    }
    return {};
}

std::optional<InstanceCommand> instanceCommandOf(const QString &verb)
{
    for (const auto &[command, each] : verbs) {
        // The match is exact, case included: "quit" gives Quit, while "Quit" or "quit " runs
        // through the table and gives nullopt.
        if (verb == QLatin1String(each))
            return command;
    }
    return std::nullopt;
}

QStringList instanceVerbs()
{
    QStringList list;
    for (const auto &entry : verbs)
        list << QString::fromLatin1(entry.second);
    return list;
}

} // namespace Presenter
