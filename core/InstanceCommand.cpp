#include "core/InstanceCommand.h"

#include "core/AppDelegate.h"
#include "diagnostics/Log.h"

namespace Presenter {

QString verbOf(InstanceCommand command)
{
    switch (command) {
    case InstanceCommand::CheckUpdate:
        return QStringLiteral("check-update");
    }
    return {};
}

std::optional<InstanceCommand> instanceCommandOf(const QString &verb)
{
    for (InstanceCommand command : {InstanceCommand::CheckUpdate}) {
        if (verbOf(command) == verb)
            return command;
    }
    return std::nullopt;
}

bool dispatchInstanceCommand(AppDelegate &delegate, const QString &verb)
{
    const std::optional<InstanceCommand> command = instanceCommandOf(verb);
    if (!command) {
        logWrite("未知的实例命令: %@", verb);
        return false;
    }
    switch (*command) {
    case InstanceCommand::CheckUpdate:
        // As the Support tab's button: the window starts the check.
        logWrite("检查软件更新");
        delegate.upgradeApplication();
        break;
    }
    return true;
}

} // namespace Presenter
